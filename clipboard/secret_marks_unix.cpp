/*
 * Attaches the mark as one more format in the QMimeData, leaving nothing to add after placing.
 */
#include "secret_marks.h"

#include "secret_mark.h"

#include <QByteArray>
#include <QMimeData>
#include <QString>

namespace tovrelin {

void add_secret_marks(QMimeData& data)
{
    data.setData(QLatin1StringView(secret_mark_type), QByteArray(secret_mark_value));
}

void add_placed_secret_marks() {}

} // namespace tovrelin
