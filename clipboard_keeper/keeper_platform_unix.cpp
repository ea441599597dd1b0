#include "keeper_platform.h"

#include "keep_schedule.h"
#include "selection_owner.h"
#include "wayland_keeper.h"

#include "clipboard/keeper_protocol.h"
#include "process/secure_wipe.h"

#include <xcb/xcb.h>

#include <chrono>
#include <csignal>
#include <optional>
#include <string>

#include <sys/signalfd.h>
#include <unistd.h>

namespace tovrelin {

int keep_on_clipboard(int seconds, bool primary)
{
    // A ready byte written after the window has stopped waiting must not end the keeper.
    std::signal(SIGPIPE, SIG_IGN);
    // Read as events, so that the clipboard is still emptied properly when told to end.
    sigset_t ending;
    sigemptyset(&ending);
    for (const int signal : {SIGTERM, SIGHUP, SIGINT}) {
        sigaddset(&ending, signal);
    }
    sigprocmask(SIG_BLOCK, &ending, nullptr);
    const int signal_fd = signalfd(-1, &ending, SFD_CLOEXEC | SFD_NONBLOCK);
    if (signal_fd < 0) {
        // Without it a logout could not end us properly: keep nothing, and the window empties
        // the clipboard as it closes.
        sigprocmask(SIG_UNBLOCK, &ending, nullptr);
        return 1;
    }

    // Where the compositor can be given the text itself, its native apps can paste it
    // whichever window has the focus; elsewhere (X11, and mutter through XWayland) on X11.
    // The primary selection stays on X11 (XWayland's) in every session.
    if (const std::optional<int> status =
            primary ? std::nullopt : keep_on_wayland(seconds, signal_fd)) {
        close(signal_fd);
        return *status;
    }
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        close(signal_fd);
        return 1;
    }
    int status = 0;
    std::optional<std::string> text;
    {
        SelectionOwner owner(connection, primary ? "PRIMARY" : "CLIPBOARD");
        text = keeper_protocol::read_frame();
        // Text past the largest request would need the INCR protocol; a password never comes
        // near: the window keeps such a copy itself.
        if (text &&
            text->size() + 64 <= std::size_t{xcb_get_maximum_request_length(connection)} * 4) {
            KeepSchedule schedule{std::chrono::seconds(seconds), &KeepSchedule::boot_time,
                                  KeepSchedule::Start::Held};
            status = 1;
            if (owner.own(*text)) {
                status = 0;
                (void)!write(STDOUT_FILENO, &keeper_protocol::ready, 1);
                close(STDOUT_FILENO);
                owner.keep(schedule, signal_fd, STDIN_FILENO);
            }
        } else if (text) {
            status = 1;
        }
    }
    if (text) {
        secure_wipe(*text);
    }
    xcb_disconnect(connection);
    close(signal_fd);
    return status;
}

} // namespace tovrelin
