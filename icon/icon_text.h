#pragma once

#include <string_view>

namespace tovrelin {

// The window icon, carried in the program as the Base64 text of a 64 x 64, 32-bit ICO file
// (tools/make_icon.py writes it), so that no icon file is ever shipped or written.
extern const std::string_view icon_ico_base64;

} // namespace tovrelin
