#include "chinese_font_report.h"

#include <QFontDatabase>
#include <QStringList>

#include <cstdio>

namespace tovrelin {

void report_missing_chinese_font()
{
#if defined(__linux__) || defined(_WIN32)
    if (QFontDatabase::families(QFontDatabase::SimplifiedChinese).isEmpty()) {
        std::fputs("tovrelin: no Chinese font is installed, so the window's texts show as boxes; "
#if defined(_WIN32)
                   // An English Windows may lack them; Chinese Windows has SimHei and KaiTi.
                   "add Windows' optional feature \"Chinese (Simplified) Supplemental Fonts\"\n",
#else
                   "install fonts-noto-cjk or fonts-wqy-microhei\n",
#endif
                   stderr);
        // Windows' C library buffers stderr when it is a pipe or a file.
        std::fflush(stderr);
    }
#endif
}

} // namespace tovrelin
