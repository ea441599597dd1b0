#pragma once

namespace tovrelin {

// Whether the user asked the desktop for high contrast, and so for their own colours: on
// Windows its high-contrast mode; elsewhere a GTK theme named HighContrast or
// HighContrastInverse (GTK_THEME, or gtk-theme-name in GTK 3's settings.ini). One file per
// platform.
bool high_contrast_requested();

} // namespace tovrelin
