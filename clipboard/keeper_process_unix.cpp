#include "keeper_process.h"

#include "keep_seconds.h"
#include "keeper_protocol.h"

#include "process/standard_streams.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QFileInfo>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace tovrelin {

struct KeeperProcess::Handles
{
    pid_t pid = 0;
    int to_keeper = -1;
    int from_keeper = -1;
};

namespace {

// Beside the program in the build tree; where the installation put it, relative to the
// program, once installed.
QString keeper_path()
{
    const QString dir = QCoreApplication::applicationDirPath();
    const QLatin1StringView name(keeper_protocol::program_name);
    for (const QString& path :
         {dir + u'/' + name,
          dir + u'/' + QStringLiteral(TOVRELIN_INSTALLED_KEEPER_DIR) + u'/' + name}) {
        if (QFileInfo(path).isExecutable()) {
            return path;
        }
    }
    return {};
}

// Keepers whose copy has gone, kept by PID until they have ended, to be reaped then: one that
// keeps the last copy outlives the program, and whoever adopts it reaps it.
std::vector<pid_t>& retired()
{
    static std::vector<pid_t> pids;
    return pids;
}

void reap_retired()
{
    std::erase_if(retired(), [](pid_t pid) { return waitpid(pid, nullptr, WNOHANG) != 0; });
}

void close_if_open(int& fd)
{
    if (fd >= 0) {
        close(fd);
        fd = -1;
    }
}

} // namespace

KeeperProcess::KeeperProcess(std::unique_ptr<Handles> handles) : handles(std::move(handles)) {}

std::unique_ptr<KeeperProcess> KeeperProcess::start(Selection selection, std::string& failure)
{
    reap_retired();
    const QByteArray keeper = keeper_path().toLocal8Bit();
    if (keeper.isEmpty()) {
        failure = std::string(keeper_protocol::program_name) + " is not beside the program";
        return nullptr;
    }
    int to_keeper[2];
    int from_keeper[2];
    if (pipe2(to_keeper, O_CLOEXEC) != 0) {
        failure = "no pipe to it";
        return nullptr;
    }
    if (pipe2(from_keeper, O_CLOEXEC) != 0) {
        close(to_keeper[0]);
        close(to_keeper[1]);
        failure = "no pipe from it";
        return nullptr;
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
        selection == Selection::Primary
            ? std::string(keeper_protocol::primary_argument)
            : std::to_string(keep_seconds_for(std::getenv(keep_seconds_variable)));
    char* const arguments[] = {const_cast<char*>(keeper.constData()),
                               const_cast<char*>(seconds.c_str()), nullptr};
    auto handles = std::make_unique<Handles>();
    const int spawned =
        posix_spawn(&handles->pid, keeper.constData(), &actions, nullptr, arguments, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(to_keeper[0]);
    close(from_keeper[1]);
    if (spawned != 0) {
        close(to_keeper[1]);
        close(from_keeper[0]);
        failure = "it could not be started (" + std::string(std::strerror(spawned)) + ")";
        return nullptr;
    }
    handles->to_keeper = to_keeper[1];
    handles->from_keeper = from_keeper[0];
    return std::unique_ptr<KeeperProcess>(new KeeperProcess(std::move(handles)));
}

KeeperProcess::~KeeperProcess()
{
    close_if_open(handles->to_keeper);
    close_if_open(handles->from_keeper);
    retired().push_back(handles->pid);
    reap_retired();
}

bool KeeperProcess::hand(std::string_view utf8, std::string& failure)
{
    const std::string header = keeper_protocol::frame_header(utf8.size());
    // A keeper that has ended breaks the pipe: SIGPIPE is ignored from the start.
    const bool sent = write_all(handles->to_keeper, header.data(), header.size()) &&
                      write_all(handles->to_keeper, utf8.data(), utf8.size());
    char answer = 0;
    int polled = 0;
    if (sent) {
        // Until the keeper owns the clipboard, or says it will not by ending.
        pollfd ready{handles->from_keeper, POLLIN, 0};
        do {
            polled = poll(&ready, 1, 2000);
        } while (polled < 0 && errno == EINTR);
        if (polled == 1 && read(handles->from_keeper, &answer, 1) != 1) {
            answer = 0;
        }
    }
    close_if_open(handles->from_keeper);
    if (answer == keeper_protocol::ready) {
        return true;
    }
    // Too late or not at all: a keeper that takes the clipboard after all is told to end, and
    // empties it as it does.
    kill(handles->pid, SIGTERM);
    failure = !sent         ? "it ended before it was given the text"
              : polled == 1 ? "it could not take the clipboard"
                            : "it did not take the clipboard within 2 s";
    return false;
}

} // namespace tovrelin
