#include "clipboard_handover.h"

#include "keep_seconds.h"
#include "keeper_protocol.h"

#include "process/secure_wipe.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMimeData>

#include <windows.h>

#include <string>

namespace tovrelin {

namespace {

// Our own copy, with the mark that put_secret gives it through Qt.
bool holds_secret(const QClipboard& clipboard)
{
    const QMimeData* data = clipboard.ownsClipboard() ? clipboard.mimeData() : nullptr;
    return data != nullptr &&
           data->hasFormat(QStringLiteral("ExcludeClipboardContentFromMonitorProcessing"));
}

void close_all(std::initializer_list<HANDLE> handles)
{
    for (HANDLE handle : handles) {
        if (handle != nullptr) {
            CloseHandle(handle);
        }
    }
}

// Starts the keeper beside the program with the text; true once the text is on the clipboard
// in its name.
bool start_keeper(const QString& text)
{
    const QString path = QCoreApplication::applicationDirPath() + u'/' +
                         QLatin1StringView(keeper_protocol::program_name) + QStringLiteral(".exe");
    if (!QFileInfo(path).isFile()) {
        return false;
    }
    // Only the child's ends are inherited.
    SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE child_input = nullptr, to_keeper = nullptr, from_keeper = nullptr,
           child_output = nullptr;
    if (!CreatePipe(&child_input, &to_keeper, &inherited, 0)) {
        return false;
    }
    if (!CreatePipe(&from_keeper, &child_output, &inherited, 0)) {
        close_all({child_input, to_keeper});
        return false;
    }
    SetHandleInformation(to_keeper, HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(from_keeper, HANDLE_FLAG_INHERIT, 0);

    const std::wstring program = QDir::toNativeSeparators(path).toStdWString();
    std::wstring command =
        L'"' + program + L"\" " +
        std::to_wstring(keep_seconds_for(qEnvironmentVariableIsSet(keep_seconds_variable)
                                             ? qgetenv(keep_seconds_variable).constData()
                                             : nullptr));
    // Its working folder is the system's, so that it holds nothing of the program's folder.
    wchar_t system_folder[MAX_PATH];
    const UINT length = GetSystemDirectoryW(system_folder, MAX_PATH);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = child_input;
    startup.hStdOutput = child_output;
    startup.hStdError = nullptr;
    PROCESS_INFORMATION started{};
    const bool running = CreateProcessW(program.c_str(), command.data(), nullptr, nullptr, TRUE,
                                        CREATE_NO_WINDOW | CREATE_UNICODE_ENVIRONMENT, nullptr,
                                        length > 0 && length < MAX_PATH ? system_folder : nullptr,
                                        &startup, &started) != FALSE;
    close_all({child_input, child_output});
    if (running) {
        QByteArray utf8 = text.toUtf8();
        const char* next = utf8.constData();
        for (DWORD left = static_cast<DWORD>(utf8.size()), written = 0;
             left > 0 && WriteFile(to_keeper, next, left, &written, nullptr) != FALSE;
             left -= written, next += written) {
        }
        secure_wipe(utf8.data(), static_cast<std::size_t>(utf8.size()));
    }
    CloseHandle(to_keeper);
    char answer = 0;
    if (running) {
        // Until the keeper has the clipboard, or says it will not by ending.
        for (QDeadlineTimer bound(2000); !bound.hasExpired();) {
            DWORD available = 0;
            if (PeekNamedPipe(from_keeper, nullptr, 0, nullptr, &available, nullptr) == FALSE) {
                break;
            }
            if (available > 0) {
                DWORD got = 0;
                ReadFile(from_keeper, &answer, 1, &got, nullptr);
                break;
            }
            // The keeper's EmptyClipboard waits on our clipboard window: serve it meanwhile.
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_SENDMESSAGE);
            MSG message;
            PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
        }
        close_all({started.hProcess, started.hThread});
    }
    CloseHandle(from_keeper);
    return answer == keeper_protocol::ready;
}

} // namespace

bool hand_over_clipboard()
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!holds_secret(*clipboard)) {
        return true;
    }
    // Once the keeper owns the clipboard, Qt no longer does and leaves it alone at its end;
    // without a keeper the password goes now rather than stay for good.
    if (!start_keeper(clipboard->mimeData()->text())) {
        clipboard->clear();
    }
    return true;
}

} // namespace tovrelin
