#include "chinese_fonts.h"

#include <QString>
#include <QStringList>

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

} // namespace tovrelin
