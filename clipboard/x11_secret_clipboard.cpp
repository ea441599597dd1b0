#include "x11_secret_clipboard.h"

#include "keep_seconds.h"
#include "keeper_protocol.h"

#include "process/secure_wipe.h"
#include "process/standard_streams.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMimeData>

#include <csignal>
#include <cstdlib>
#include <string>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <unistd.h>

extern char** environ;

namespace tovrelin {

namespace {

// Beside the program in the build tree; under libexec once installed.
QString keeper_path()
{
    const QString dir = QCoreApplication::applicationDirPath();
    const QLatin1StringView name(keeper_protocol::program_name);
    for (const QString& path :
         {dir + u'/' + name, dir + QStringLiteral("/../libexec/tovrelin/") + name}) {
        if (QFileInfo(path).isExecutable()) {
            return path;
        }
    }
    return {};
}

// Starts the keeper with the text; true once it owns the clipboard.
bool start_keeper(const QString& text)
{
    const QByteArray keeper = keeper_path().toLocal8Bit();
    int to_keeper[2];
    int from_keeper[2];
    if (keeper.isEmpty() || pipe2(to_keeper, O_CLOEXEC) != 0) {
        return false;
    }
    if (pipe2(from_keeper, O_CLOEXEC) != 0) {
        close(to_keeper[0]);
        close(to_keeper[1]);
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, to_keeper[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, from_keeper[1], STDOUT_FILENO);
    // Nothing of our caller's goes with it: a script reading our standard error, or any other
    // pipe we were given, to its end would otherwise wait for the keeper's two minutes.
    if (isatty(STDERR_FILENO) != 1) {
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    }
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
    const std::string seconds =
        std::to_string(keep_seconds_for(std::getenv(keep_seconds_variable)));
    char* const arguments[] = {const_cast<char*>(keeper.constData()),
                               const_cast<char*>(seconds.c_str()), nullptr};
    pid_t pid = 0;
    const bool started =
        posix_spawn(&pid, keeper.constData(), &actions, nullptr, arguments, environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    close(to_keeper[0]);
    close(from_keeper[1]);
    if (started) {
        QByteArray utf8 = text.toUtf8();
        write_all(to_keeper[1], utf8.constData(), static_cast<std::size_t>(utf8.size()));
        secure_wipe(utf8.data(), static_cast<std::size_t>(utf8.size()));
    }
    close(to_keeper[1]);
    char answer = 0;
    if (started) {
        // Until the keeper owns the clipboard, or says it will not.
        pollfd ready{from_keeper[0], POLLIN, 0};
        if (poll(&ready, 1, 2000) == 1 && read(from_keeper[0], &answer, 1) != 1) {
            answer = 0;
        }
        // Too late or not at all: a keeper that takes the clipboard after all is told to end,
        // and empties it, so the password is gone at the close either way.
        if (answer != keeper_protocol::ready) {
            kill(pid, SIGTERM);
        }
    }
    close(from_keeper[0]);
    return answer == keeper_protocol::ready;
}

} // namespace

X11SecretClipboard::X11SecretClipboard(xcb_connection_t* connection)
    : exact_string_targets(connection)
{
    QCoreApplication::instance()->installNativeEventFilter(&exact_string_targets);
}

X11SecretClipboard::~X11SecretClipboard()
{
    QCoreApplication::instance()->removeNativeEventFilter(&exact_string_targets);
}

bool X11SecretClipboard::hand_over()
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    const bool secret = holds_our_copy(QClipboard::Clipboard);
    // Qt offers a clipboard manager what it still owns, the clipboard as well, when it
    // ends; so with a password about, the selection goes first.
    if (clipboard->ownsSelection() && (secret || holds_our_copy(QClipboard::Selection))) {
        clipboard->clear(QClipboard::Selection);
    }
    if (!secret) {
        return true;
    }
    if (!start_keeper(clipboard->mimeData()->text())) {
        clipboard->clear(); // better gone now than kept by whoever takes it
        return true;
    }
    // Qt has to see that it lost the clipboard, or it would still offer it at its end. A
    // window that was stopped or starved meanwhile may not have: then Qt must not end at all.
    QDeadlineTimer bound(1000);
    while (clipboard->ownsClipboard() && !bound.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return !clipboard->ownsClipboard();
}

} // namespace tovrelin
