#include "chinese_fonts.h"

#include <QFontDatabase>
#include <QString>
#include <QStringList>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace tovrelin {

// WenQuanYi Micro Hei comes before Noto Sans CJK: where both are installed, Noto's large
// collection costs some 4 MiB more memory at start for the same Hei style.
QFont hei_ti(int points)
{
    QFont font;
    font.setFamilies({u"黑体"_s, u"SimHei"_s, u"Microsoft YaHei"_s, u"WenQuanYi Micro Hei"_s,
                      u"Noto Sans CJK SC"_s, u"Source Han Sans SC"_s, u"PingFang SC"_s});
    font.setPointSize(points);
    return font;
}

QFont kai_ti(int points)
{
    QFont font;
    font.setFamilies({u"楷体"_s, u"KaiTi"_s, u"AR PL UKai CN"_s, u"Kaiti SC"_s, u"STKaiti"_s});
    font.setPointSize(points);
    return font;
}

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
