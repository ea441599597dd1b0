/*
 * Builds and parses the length-prefixed frame; read_frame checks the announced size before it
 * allocates anything for the text.
 */
#include "keeper_protocol.h"

#include "process/secure_wipe.h"
#include "process/standard_streams.h"

namespace tovrelin::keeper_protocol {

std::string frame_header(std::size_t size)
{
    return std::to_string(size) + '\n';
}

std::optional<std::string> read_frame()
{
    std::size_t size = 0;
    int digits = 0;
    for (char next = 0;; ++digits) {
        if (!read_standard_input_exactly(&next, 1)) {
            return std::nullopt;
        }
        if (next == '\n' && digits > 0) {
            break;
        }
        // A tenth digit is refused, so size stays at or below 999999999 and cannot overflow.
        if (next < '0' || next > '9' || digits == 9) {
            return std::nullopt;
        }
        size = size * 10 + static_cast<std::size_t>(next - '0');
    }
    if (size > max_text_bytes) {
        return std::nullopt;
    }
    std::string text(size, '\0');
    if (!read_standard_input_exactly(text.data(), size)) {
        // Part of the text may already have arrived before the input ended.
        secure_wipe(text);
        return std::nullopt;
    }
    return text;
}

} // namespace tovrelin::keeper_protocol
