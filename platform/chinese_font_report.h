#pragma once

namespace tovrelin {

// Where no installed font covers Chinese, says so once on stderr and names what brings one
// (a package on Linux, an optional feature on Windows): otherwise the window is a row of boxes without a word. Call once the application
// object exists.
void report_missing_chinese_font();

} // namespace tovrelin
