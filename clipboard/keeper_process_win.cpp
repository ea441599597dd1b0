#include "keeper_process.h"

#include "keep_seconds.h"
#include "keeper_protocol.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>

#include <windows.h>

#include <vector>

namespace tovrelin {

struct KeeperProcess::Handles
{
    HANDLE process = nullptr;
    HANDLE to_keeper = nullptr;
    HANDLE from_keeper = nullptr;
};

namespace {

void close_all(std::initializer_list<HANDLE> handles)
{
    for (HANDLE handle : handles) {
        if (handle != nullptr) {
            CloseHandle(handle);
        }
    }
}

void close_if_open(HANDLE& handle)
{
    if (handle != nullptr) {
        CloseHandle(handle);
        handle = nullptr;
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

bool write_all_to(HANDLE pipe, const char* next, std::size_t size)
{
    DWORD written = 0;
    for (DWORD left = static_cast<DWORD>(size); left > 0; left -= written, next += written) {
        if (WriteFile(pipe, next, left, &written, nullptr) == FALSE) {
            return false;
        }
    }
    return true;
}

} // namespace

KeeperProcess::KeeperProcess(std::unique_ptr<Handles> handles) : handles(std::move(handles)) {}

std::unique_ptr<KeeperProcess> KeeperProcess::start(Selection selection, std::string& failure)
{
    if (selection != Selection::Clipboard) {
        failure = "Windows has no primary selection";
        return nullptr;
    }
    const QString name = QLatin1StringView(keeper_protocol::program_name) + QStringLiteral(".exe");
    const QString path = QCoreApplication::applicationDirPath() + u'/' + name;
    if (!QFileInfo(path).isFile()) {
        failure = name.toStdString() + " is missing beside tovrelin.exe";
        return nullptr;
    }
    // Only the child's ends are inherited.
    SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE child_input = nullptr, to_keeper = nullptr, from_keeper = nullptr,
           child_output = nullptr;
    if (!CreatePipe(&child_input, &to_keeper, &inherited, 0)) {
        failure = "no pipe to it";
        return nullptr;
    }
    if (!CreatePipe(&from_keeper, &child_output, &inherited, 0)) {
        close_all({child_input, to_keeper});
        failure = "no pipe from it";
        return nullptr;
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
        close_all({to_keeper, from_keeper});
        failure = "Windows could not start it from a " + std::to_string(path.size()) +
                  "-character path (error " + std::to_string(error) + ")";
        return nullptr;
    }
    CloseHandle(started.hThread);
    auto handles = std::make_unique<Handles>();
    handles->process = started.hProcess;
    handles->to_keeper = to_keeper;
    handles->from_keeper = from_keeper;
    return std::unique_ptr<KeeperProcess>(new KeeperProcess(std::move(handles)));
}

KeeperProcess::~KeeperProcess()
{
    close_if_open(handles->to_keeper);
    close_if_open(handles->from_keeper);
    close_if_open(handles->process);
}

bool KeeperProcess::hand(std::string_view utf8, std::string& failure)
{
    const std::string header = keeper_protocol::frame_header(utf8.size());
    const bool sent = write_all_to(handles->to_keeper, header.data(), header.size()) &&
                      write_all_to(handles->to_keeper, utf8.data(), utf8.size());
    char answer = 0;
    bool ended = false;
    if (sent) {
        // Until the keeper has the clipboard, or says it will not by ending.
        for (QDeadlineTimer bound(2000); !bound.hasExpired();) {
            DWORD available = 0;
            if (PeekNamedPipe(handles->from_keeper, nullptr, 0, nullptr, &available, nullptr) ==
                FALSE) {
                ended = true;
                break;
            }
            if (available > 0) {
                DWORD got = 0;
                ReadFile(handles->from_keeper, &answer, 1, &got, nullptr);
                break;
            }
            // The keeper's EmptyClipboard waits on a clipboard window of ours where Qt holds
            // an earlier copy: serve it meanwhile.
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_SENDMESSAGE);
            MSG message;
            PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
        }
    }
    close_if_open(handles->from_keeper);
    if (answer == keeper_protocol::ready) {
        return true;
    }
    // A keeper that takes the clipboard after all is left its time, which starts as our end
    // goes, and ends at once when the copy that the program makes instead replaces it.
    failure = !sent   ? "it ended before it was given the text"
              : ended ? "it could not take the clipboard"
                      : "it did not take the clipboard within 2 s";
    return false;
}

} // namespace tovrelin
