#pragma once

#include <QIcon>

class QByteArray;
class QImage;

namespace tovrelin {

// Decodes the embedded ICO in memory: no file is written. A null icon if it cannot be read,
// and the window then shows the window system's own.
QIcon window_icon();

// The picture of an ICO file that holds one uncompressed 32-bit image; a null image for
// anything else.
QImage decode_ico(const QByteArray& ico);

} // namespace tovrelin
