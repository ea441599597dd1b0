#include "windows_secret_clipboard.h"

#include "secret_marks.h"
#include "win32_clipboard.h"

#include <QMimeData>

#include <windows.h>

#include <string>

namespace tovrelin {

QString WindowsSecretClipboard::own_mark() const
{
    return QString::fromStdWString(std::wstring(secret_marks::windows_marks[0].format));
}

void WindowsSecretClipboard::add_marks(QMimeData& data) const
{
    const std::string_view value = secret_marks::windows_marks[0].data;
    data.setData(own_mark(), QByteArray(value.data(), static_cast<qsizetype>(value.size())));
}

// Qt carries only the first mark under the name Windows knows; the rest go on through the Win32
// API, beside Qt's data, as password managers set them.
void WindowsSecretClipboard::mark_placed_copy()
{
    if (win32_clipboard::open(nullptr, 10)) {
        win32_clipboard::set_secret_marks(1);
        CloseClipboard();
    }
}

} // namespace tovrelin
