/*
 * Starts a separate keeper program and writes it the clipboard's text, provided this application
 * owns the clipboard, the content carries the secret mark and no X11 clipboard manager is running.
 * Two pipes become the child's standard input and output: the text goes down one, and the other is
 * waited on for an answer. Nothing is reported to the caller when a step fails.
 */
#include "clipboard_handover.h"

#include "keeper_protocol.h"
#include "secret_mark.h"

#include "process/secure_wipe.h"
#include "process/standard_streams.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMimeData>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <unistd.h>

extern char** environ;

namespace tovrelin {

namespace {

// A running manager owns the selection of this name, so any owner but XCB_NONE means one is there.
// A failed reply counts as no manager.
bool clipboard_manager_present(xcb_connection_t* connection)
{
    constexpr char name[] = "CLIPBOARD_MANAGER";
    // XCB allocates replies with malloc and leaves them to the caller, hence std::free as the
    // deleter.
    const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> atom(
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, sizeof name - 1, name),
                              nullptr),
        &std::free);
    if (!atom) {
        return false;
    }
    const std::unique_ptr<xcb_get_selection_owner_reply_t, decltype(&std::free)> owner(
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, atom->atom),
                                      nullptr),
        &std::free);
    return owner && owner->owner != XCB_NONE;
}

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

void hand_over_clipboard()
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    // The ownership test comes first, so another client's content is never requested.
    const QMimeData* data = clipboard->ownsClipboard() ? clipboard->mimeData() : nullptr;
    if (data == nullptr || !data->hasFormat(QLatin1StringView(secret_mark_type))) {
        return;
    }
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (x11 == nullptr || clipboard_manager_present(x11->connection())) {
        return;
    }
    const QByteArray keeper = keeper_path().toLocal8Bit();
    int to_keeper[2];
    int from_keeper[2];
    // Close-on-exec keeps our pipe ends out of the child; the copies that dup2 makes on 0 and 1
    // lose the flag and stay open.
    if (keeper.isEmpty() || pipe2(to_keeper, O_CLOEXEC) != 0) {
        return;
    }
    if (pipe2(from_keeper, O_CLOEXEC) != 0) {
        close(to_keeper[0]);
        close(to_keeper[1]);
        return;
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
    // Must follow the two dup2 actions, whose source descriptors it closes along with everything
    // else from 3 up.
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
    char* const arguments[] = {const_cast<char*>(keeper.constData()), nullptr};
    pid_t pid = 0;
    const bool started =
        posix_spawn(&pid, keeper.constData(), &actions, nullptr, arguments, environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    // With our copy of the child's output end closed, a keeper that exits hangs up the pipe and
    // ends the poll below early.
    close(to_keeper[0]);
    close(from_keeper[1]);
    if (started) {
        QByteArray text = data->text().toUtf8();
        write_all(to_keeper[1], text.constData(), static_cast<std::size_t>(text.size()));
        secure_wipe(text.data(), static_cast<std::size_t>(text.size()));
    }
    // The keeper's input ends here, as no other write end is left open.
    close(to_keeper[1]);
    if (started) {
        // Until the keeper owns the clipboard, or says it will not.
        pollfd ready{from_keeper[0], POLLIN, 0};
        // A byte, a hangup and the two-second limit all lead on alike, so the result is not looked
        // at.
        poll(&ready, 1, 2000);
    }
    close(from_keeper[0]);
}

} // namespace tovrelin
