#pragma once

namespace tovrelin {

// The window's own look, for the whole application: light colours whatever the desktop's
// theme (its red and blue texts are chosen for a light background), and ridge borders on its
// groups. Call once the application object exists, before the window is made.
void apply_theme();

} // namespace tovrelin
