/*
 * Reads the high-contrast flag through SystemParametersInfoW; a query that fails counts as high
 * contrast being off.
 */
#include "high_contrast.h"

#include <windows.h>

namespace tovrelin {

bool high_contrast_requested()
{
    HIGHCONTRASTW setting{};
    setting.cbSize = sizeof setting;
    return SystemParametersInfoW(SPI_GETHIGHCONTRAST, sizeof setting, &setting, 0) != FALSE &&
           (setting.dwFlags & HCF_HIGHCONTRASTON) != 0;
}

} // namespace tovrelin
