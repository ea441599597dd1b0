#pragma once

namespace tovrelin {

// Where no installed font covers Chinese, says so once on stderr and names the package that
// brings one: otherwise the window is a row of boxes without a word. Call once the application
// object exists.
void report_missing_chinese_font();

} // namespace tovrelin
