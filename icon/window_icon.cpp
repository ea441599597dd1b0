#include "window_icon.h"

#include "icon.h"

#include <QByteArray>
#include <QPixmap>

namespace tovrelin {

QIcon window_icon()
{
    const Icon icon;
    const QByteArray ico = QByteArray::fromBase64(
        QByteArray::fromRawData(icon.img.data(), static_cast<qsizetype>(icon.img.size())));
    QPixmap pixmap;
    if (!pixmap.loadFromData(ico, "ICO")) {
        return {};
    }
    return QIcon(pixmap);
}

} // namespace tovrelin
