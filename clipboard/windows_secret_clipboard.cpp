#include "windows_secret_clipboard.h"

#include "keep_seconds.h"
#include "keeper_protocol.h"
#include "secret_marks.h"
#include "win32_clipboard.h"

#include "process/secure_wipe.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMimeData>

#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

namespace tovrelin {

namespace {

void close_all(std::initializer_list<HANDLE> handles)
{
    for (HANDLE handle : handles) {
        if (handle != nullptr) {
            CloseHandle(handle);
        }
    }
}

// The forms of a program's path to try with CreateProcessW. Under MAX_PATH characters, the
// path itself. Longer, its long form (\\?\), which Windows takes where long paths are allowed;
// then its 8.3 form, where the volume makes short names, which is short enough elsewhere (Wine,
// Windows without the long-path setting).
std::vector<std::wstring> program_forms(const QString& path)
{
    const std::wstring native = QDir::toNativeSeparators(path).toStdWString();
    if (native.size() < MAX_PATH || native.starts_with(L"\\\\")) {
        return {native};
    }
    std::vector<std::wstring> forms{L"\\\\?\\" + native};
    std::wstring shorter(32768, L'\0');
    const DWORD length =
        GetShortPathNameW(forms.front().c_str(), shorter.data(), DWORD(shorter.size()));
    if (length > 4 && length < shorter.size()) {
        shorter.resize(length);
        if (shorter.starts_with(L"\\\\?\\") && shorter.size() - 4 < MAX_PATH) {
            shorter.erase(0, 4);
        }
        forms.push_back(shorter);
    }
    return forms;
}

// Starts the keeper beside the program with the text; true once the text is on the clipboard
// in its name. Otherwise failure says why.
bool start_keeper(const QString& text, std::string& failure)
{
    const QString name = QLatin1StringView(keeper_protocol::program_name) + QStringLiteral(".exe");
    const QString path = QCoreApplication::applicationDirPath() + u'/' + name;
    if (!QFileInfo(path).isFile()) {
        failure = name.toStdString() + " is missing beside tovrelin.exe";
        return false;
    }
    // Only the child's ends are inherited.
    SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE child_input = nullptr, to_keeper = nullptr, from_keeper = nullptr,
           child_output = nullptr;
    if (!CreatePipe(&child_input, &to_keeper, &inherited, 0)) {
        failure = "no pipe to it";
        return false;
    }
    if (!CreatePipe(&from_keeper, &child_output, &inherited, 0)) {
        close_all({child_input, to_keeper});
        failure = "no pipe from it";
        return false;
    }
    SetHandleInformation(to_keeper, HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(from_keeper, HANDLE_FLAG_INHERIT, 0);

    const std::wstring seconds =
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
    bool running = false;
    DWORD error = 0;
    for (const std::wstring& program : program_forms(path)) {
        std::wstring command = L'"' + program + L"\" " + seconds;
        running = CreateProcessW(program.c_str(), command.data(), nullptr, nullptr, TRUE,
                                 CREATE_NO_WINDOW | CREATE_UNICODE_ENVIRONMENT, nullptr,
                                 length > 0 && length < MAX_PATH ? system_folder : nullptr,
                                 &startup, &started) != FALSE;
        if (running) {
            break;
        }
        error = GetLastError();
    }
    close_all({child_input, child_output});
    if (!running) {
        failure = "Windows could not start it from a " + std::to_string(path.size()) +
                  "-character path (error " + std::to_string(error) + ")";
    }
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
    if (running && answer != keeper_protocol::ready) {
        failure = "it did not take the clipboard";
    }
    return answer == keeper_protocol::ready;
}

} // namespace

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

bool WindowsSecretClipboard::hand_over()
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!holds_our_copy()) {
        return true;
    }
    // Once the keeper owns the clipboard, Qt no longer does and leaves it alone at its end;
    // without a keeper the password goes now rather than stay for good.
    if (std::string failure; !start_keeper(clipboard->mimeData()->text(), failure)) {
        clipboard->clear();
        std::fprintf(stderr,
                     "tovrelin: the copied password could not be handed to the clipboard keeper "
                     "(%s), so it is removed from the clipboard as the window closes\n",
                     failure.c_str());
    }
    return true;
}

} // namespace tovrelin
