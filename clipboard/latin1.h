#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tovrelin {

// The UTF-8 text as ISO 8859-1, which is what an X11 client asking for STRING gets; nothing
// where a character has no place there, or the text is not UTF-8, since a client given
// anything else would paste another password.
std::optional<std::string> latin1_from_utf8(std::string_view utf8);

} // namespace tovrelin
