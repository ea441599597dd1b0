/*
 * Halves the leftover screen space, offset per axis.
 */
#include "window_placement.h"

namespace tovrelin {

QPoint window_position(QSize screen, QSize window)
{
    // Division truncates toward zero, so odd negatives need one less: -3 gives -2.
    const auto floor_half = [](int value) { return value / 2 - (value < 0 && value % 2 != 0); };
    return {floor_half(screen.width() - window.width() + 23),
            floor_half(screen.height() - window.height() - 260)};
}

} // namespace tovrelin
