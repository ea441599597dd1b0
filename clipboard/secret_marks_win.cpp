#include "secret_marks.h"

#include <QByteArray>
#include <QMimeData>
#include <QString>

#include <windows.h>

#include <cstring>

namespace tovrelin {

void add_secret_marks(QMimeData& data)
{
    data.setData(QStringLiteral("ExcludeClipboardContentFromMonitorProcessing"),
                 QByteArray(1, '1'));
}

// Qt 6.4 offers custom formats to Windows under long names of its own, so that Windows would
// never see these: they go on through the Win32 API, beside Qt's data, as password managers
// set them. A DWORD 0 keeps the text out of the clipboard history and the cloud clipboard;
// older clipboard managers (Ditto, and KeePass's convention) skip data that carries
// "Clipboard Viewer Ignore" at all, whatever its value.
void add_placed_secret_marks()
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
    for (const wchar_t* name : {L"CanIncludeInClipboardHistory", L"CanUploadToCloudClipboard",
                                L"Clipboard Viewer Ignore"}) {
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

} // namespace tovrelin
