#include "secret_marks.h"

#include <QMimeData>
#include <QString>

namespace tovrelin {

// The pasteboard type that password managers on macOS set, for clipboard histories.
void add_secret_marks(QMimeData& data)
{
    data.setData(QStringLiteral("application/x-nspasteboard-concealed-type"), data.text().toUtf8());
}

void add_placed_secret_marks() {}

} // namespace tovrelin
