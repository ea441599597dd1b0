#pragma once

#include <string_view>

namespace tovrelin {

// The window icon, carried in the program as the Base64 text of a 64 x 64, 32-bit ICO file.
class Icon
{
public:
    Icon();

    std::string_view img;
};

} // namespace tovrelin
