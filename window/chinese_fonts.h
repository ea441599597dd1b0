#pragma once

#include <QFont>

namespace tovrelin {

// "黑体" (Hei) and "楷体" (Kai) at a size in points: the Windows families first, then the same
// styles under the names other systems give them.
QFont hei_ti(int points);
QFont kai_ti(int points);

// Where no installed font covers Chinese, says so once on stderr and names the package that
// brings one: otherwise the window is a row of boxes without a word. Call once the application
// object exists.
void report_missing_chinese_font();

} // namespace tovrelin
