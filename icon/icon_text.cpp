/*
 * Defines the Base64 text that window_icon decodes; the header's extern gives this const external
 * linkage.
 */
#include "icon_text.h"

namespace tovrelin {

const std::string_view icon_ico_base64 =
#include "icon_img.inc"
    ;

} // namespace tovrelin
