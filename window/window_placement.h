#pragma once

#include <QPoint>
#include <QSize>

namespace tovrelin {

// Top-left corner of the window on a screen of the given size: right of centre by 11.5 pixels
// and 130 pixels above, halves floored. Never clamped to the screen, so on a small screen the
// top edge may lie above it.
QPoint window_position(QSize screen, QSize window);

} // namespace tovrelin
