#include "secret_marks.h"

#include <QByteArray>
#include <QMimeData>
#include <QString>

namespace tovrelin {

// KDE's Klipper and CopyQ honour the mark that KDE's password tools set.
void add_secret_marks(QMimeData& data)
{
    data.setData(QStringLiteral("x-kde-passwordManagerHint"), QByteArrayLiteral("secret"));
}

void add_placed_secret_marks() {}

} // namespace tovrelin
