#pragma once

#include "platform/high_contrast.h"

namespace tovrelin {

// The window's look, for the whole application: its own light colours whatever the desktop's
// theme (its red and blue texts are chosen for a light background), and ridge borders on its
// groups. Under high contrast the user asked for their own colours: the system's palette stays,
// the borders take its text colour, and the window colours none of its texts. Call once the
// application object exists, before the window is made.
void apply_theme(bool high_contrast = high_contrast_requested());

// Whether the window colours its texts itself (not under high contrast).
bool own_colours();

} // namespace tovrelin
