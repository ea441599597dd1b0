#include "window_icon.h"

#include "icon_text.h"

#include <QByteArray>
#include <QImage>
#include <QPixmap>

namespace tovrelin {

namespace {

quint32 field(const QByteArray& bytes, qsizetype offset, int size)
{
    quint32 value = 0;
    for (int i = size - 1; i >= 0; --i) {
        value = (value << 8) | static_cast<quint8>(bytes[offset + i]);
    }
    return value;
}

} // namespace

// Read here rather than through Qt's image plugins: the format is one fixed layout, and the
// plugins (ICO, and with it GIF and SVG) cost start-up time and memory for nothing else.
QImage decode_ico(const QByteArray& ico)
{
    constexpr qsizetype header = 6 + 16;
    constexpr qsizetype info = 40;
    if (ico.size() < header + info || field(ico, 0, 2) != 0 || field(ico, 2, 2) != 1 ||
        field(ico, 4, 2) != 1) {
        return {};
    }
    const int width = field(ico, 6, 1) == 0 ? 256 : static_cast<int>(field(ico, 6, 1));
    const int height = field(ico, 7, 1) == 0 ? 256 : static_cast<int>(field(ico, 7, 1));
    const qsizetype image = field(ico, 18, 4);
    const qsizetype row = qsizetype{width} * 4;
    const qsizetype mask_row = ((width + 31) / 32) * 4;
    // One image of 32 bits a pixel, uncompressed, rows bottom-up, its mask after the pixels.
    if (image != header || field(ico, image, 4) != info ||
        field(ico, image + 4, 4) != static_cast<quint32>(width) ||
        field(ico, image + 8, 4) != static_cast<quint32>(2 * height) ||
        field(ico, image + 14, 2) != 32 || field(ico, image + 16, 4) != 0 ||
        ico.size() < image + info + (row + mask_row) * height) {
        return {};
    }
    QImage picture(width, height, QImage::Format_ARGB32);
    const auto* pixels = reinterpret_cast<const uchar*>(ico.constData() + image + info);
    for (int y = 0; y < height; ++y) {
        const uchar* source = pixels + (height - 1 - y) * row;
        auto* target = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const uchar* bgra = source + x * 4;
            target[x] = qRgba(bgra[2], bgra[1], bgra[0], bgra[3]);
        }
    }
    return picture;
}

QIcon window_icon()
{
    const QImage picture = decode_ico(QByteArray::fromBase64(QByteArray::fromRawData(
        icon_ico_base64.data(), static_cast<qsizetype>(icon_ico_base64.size()))));
    if (picture.isNull()) {
        return {};
    }
    return QIcon(QPixmap::fromImage(picture));
}

} // namespace tovrelin
