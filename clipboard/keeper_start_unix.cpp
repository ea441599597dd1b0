#include "keeper_start.h"

#include "keep_seconds.h"
#include "keeper_protocol.h"

#include "process/secure_wipe.h"
#include "process/standard_streams.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QFileInfo>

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

} // namespace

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

} // namespace tovrelin
