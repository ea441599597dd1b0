#pragma once

#include <QClipboard>
#include <QString>

namespace tovrelin {

// Puts text on the clipboard or the selection as plain text, marked the way password managers
// mark a password, so that clipboard histories and cloud clipboards that honour the mark leave
// it out.
void put_secret(const QString& text, QClipboard::Mode mode = QClipboard::Clipboard);

} // namespace tovrelin
