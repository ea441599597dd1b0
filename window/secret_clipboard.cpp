#include "secret_clipboard.h"

#include <QByteArray>
#include <QGuiApplication>
#include <QMimeData>

#if defined(Q_OS_WIN)
#include <windows.h>

#include <cstring>
#endif

using namespace Qt::StringLiterals;

namespace tovrelin {

namespace {

#if defined(Q_OS_WIN)
// Qt 6.4 offers custom formats to Windows under long names of its own, so that Windows would
// never see these two: they go on through the Win32 API, beside Qt's data, as password managers
// set them. A DWORD 0 keeps the text out of the clipboard history and the cloud clipboard.
void add_windows_marks()
{
    bool opened = false;
    for (int attempt = 0; attempt < 10 && !opened; ++attempt) {
        opened = OpenClipboard(nullptr) != FALSE;
        if (!opened) {
            Sleep(5); // another program has it open for a moment
        }
    }
    if (!opened) {
        return;
    }
    for (const wchar_t* name : {L"CanIncludeInClipboardHistory", L"CanUploadToCloudClipboard"}) {
        const UINT format = RegisterClipboardFormatW(name);
        HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, sizeof(DWORD));
        if (format == 0 || memory == nullptr) {
            continue;
        }
        const DWORD off = 0;
        std::memcpy(GlobalLock(memory), &off, sizeof off);
        GlobalUnlock(memory);
        if (SetClipboardData(format, memory) == nullptr) {
            GlobalFree(memory);
        }
    }
    CloseClipboard();
}
#endif

} // namespace

void put_secret(const QString& text, QClipboard::Mode mode)
{
    auto* data = new QMimeData;
    data->setText(text);
#if defined(Q_OS_MACOS)
    data->setData(u"application/x-nspasteboard-concealed-type"_s, text.toUtf8());
#elif defined(Q_OS_WIN)
    data->setData(u"ExcludeClipboardContentFromMonitorProcessing"_s, QByteArray(1, '1'));
#else
    data->setData(u"x-kde-passwordManagerHint"_s, QByteArrayLiteral("secret"));
#endif
    QGuiApplication::clipboard()->setMimeData(data, mode);
#if defined(Q_OS_WIN)
    add_windows_marks();
#endif
}

} // namespace tovrelin
