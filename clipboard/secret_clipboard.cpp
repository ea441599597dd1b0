/*
 * Places marked text through Qt; the final call must follow setMimeData, because it adds to data
 * already placed.
 */
#include "secret_clipboard.h"

#include "secret_marks.h"

#include <QGuiApplication>
#include <QMimeData>

namespace tovrelin {

void put_secret(const QString& text, QClipboard::Mode mode)
{
    auto* data = new QMimeData;
    data->setText(text);
    add_secret_marks(*data);
    QGuiApplication::clipboard()->setMimeData(data, mode);
    add_placed_secret_marks();
}

} // namespace tovrelin
