#include "latin1.h"

#include "process/secure_wipe.h"

namespace tovrelin {

// Latin-1 holds U+0000 to U+00FF: in UTF-8, ASCII bytes and the two-byte forms led by C2 or C3.
std::optional<std::string> latin1_from_utf8(std::string_view utf8)
{
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const auto byte = static_cast<unsigned char>(utf8[i]);
        if (byte < 0x80) {
            out.push_back(static_cast<char>(byte));
        } else if ((byte == 0xc2 || byte == 0xc3) && i + 1 < utf8.size() &&
                   (static_cast<unsigned char>(utf8[i + 1]) & 0xc0) == 0x80) {
            out.push_back(static_cast<char>(((byte & 0x03) << 6) |
                                            (static_cast<unsigned char>(utf8[++i]) & 0x3f)));
        } else {
            secure_wipe(out);
            return std::nullopt;
        }
    }
    return out;
}

} // namespace tovrelin
