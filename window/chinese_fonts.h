#pragma once

#include <QFont>

namespace tovrelin {

// "黑体" (Hei) and "楷体" (Kai) at a size in points: the Windows families first, then the same
// styles under the names other systems give them.
QFont hei_ti(int points);
QFont kai_ti(int points);

} // namespace tovrelin
