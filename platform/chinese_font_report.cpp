/*
 * Asks Qt's font database for families that support Simplified Chinese and warns on stderr if
 * there are none; outside Linux it does nothing.
 */
#include "chinese_font_report.h"

#include <QFontDatabase>
#include <QStringList>

#include <cstdio>

namespace tovrelin {

void report_missing_chinese_font()
{
#if defined(__linux__)
    if (QFontDatabase::families(QFontDatabase::SimplifiedChinese).isEmpty()) {
        std::fputs("tovrelin: no Chinese font is installed, so the window's texts show as boxes; "
                   "install fonts-noto-cjk or fonts-wqy-microhei\n",
                   stderr);
    }
#endif
}

} // namespace tovrelin
