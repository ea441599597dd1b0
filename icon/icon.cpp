/*
 * Points img at Base64 text built into the program, with no copy made.
 */
#include "icon.h"

namespace tovrelin {

namespace {

constexpr std::string_view icon_base64 =
#include "icon_img.inc"
    ;

} // namespace

Icon::Icon() : img(icon_base64) {}

} // namespace tovrelin
