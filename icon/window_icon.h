#pragma once

#include <QIcon>

namespace tovrelin {

// Decodes the embedded ICO in memory: no file is written. A null icon if it cannot be read,
// and the window then shows the window system's own.
QIcon window_icon();

} // namespace tovrelin
