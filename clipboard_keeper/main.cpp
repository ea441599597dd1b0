// tovrelin-clipboard-keeper: keeps a copied password pasteable after Tovrelin's window has
// closed, on every X11 desktop, and then empties the clipboard. Reads the text from standard
// input, takes the CLIPBOARD selection and offers the text with the same secret mark as
// Tovrelin, until another program takes the clipboard, the time is up, or it is told to end
// (SIGTERM, SIGHUP at logout, SIGINT); then leaves the clipboard empty, as the desktop's
// clipboard managers see it, wipes the text and ends. Writes one byte to standard output once it
// owns the clipboard.
// Usage: tovrelin-clipboard-keeper [SECONDS]   (default 120)
#include "clipboard/keep_seconds.h"
#include "selection_owner.h"

#include "clipboard/keeper_protocol.h"
#include "process/memory_protection.h"
#include "process/secure_wipe.h"

#include <xcb/xcb.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <string>

#include <csignal>

#include <sys/signalfd.h>
#include <unistd.h>

namespace {

// The whole of the text, up to limit bytes; nothing past it is read.
std::string read_all(int fd, std::size_t limit)
{
    std::string text;
    char chunk[4096];
    while (text.size() < limit) {
        const ssize_t got = read(fd, chunk, std::min(sizeof chunk, limit - text.size()));
        if (got > 0) {
            text.append(chunk, static_cast<std::size_t>(got));
        } else if (got == 0 || errno != EINTR) {
            break;
        }
    }
    tovrelin::secure_wipe(chunk, sizeof chunk);
    return text;
}

} // namespace

int main(int argc, char* argv[])
{
    using namespace tovrelin;
    // Its standard error is a terminal or nothing: the program that starts it keeps no pipe open.
    if (const std::string unprotected = protect_process_memory(); !unprotected.empty()) {
        std::fprintf(stderr,
                     "tovrelin-clipboard-keeper: the memory is not closed to other "
                     "processes (%s)\n",
                     unprotected.c_str());
    }
    int seconds = keeper_protocol::default_seconds;
    if (argc > 2) {
        std::fputs("usage: tovrelin-clipboard-keeper [SECONDS]\n", stderr);
        return 2;
    }
    if (argc == 2) {
        const std::optional<int> parsed = parse_keep_seconds(argv[1]);
        if (!parsed) {
            std::fprintf(stderr,
                         "tovrelin-clipboard-keeper: SECONDS must be a whole number from 1 to "
                         "%d, not '%s'\n",
                         longest_keep_seconds, argv[1]);
            return 2;
        }
        seconds = *parsed;
    }
    std::string text = read_all(STDIN_FILENO, keeper_protocol::max_text_bytes);
    // Read as events, so that the clipboard is still emptied properly when told to end.
    sigset_t ending;
    sigemptyset(&ending);
    for (const int signal : {SIGTERM, SIGHUP, SIGINT}) {
        sigaddset(&ending, signal);
    }
    sigprocmask(SIG_BLOCK, &ending, nullptr);
    const int signal_fd = signalfd(-1, &ending, SFD_CLOEXEC);
    const auto finish = [&text](int status) {
        secure_wipe(text);
        return status;
    };

    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection)) {
        return finish(1);
    }
    // Text past the largest request would need the INCR protocol; a password never comes near.
    if (text.size() + 64 > std::size_t{xcb_get_maximum_request_length(connection)} * 4) {
        return finish(1);
    }
    {
        SelectionOwner owner(connection, text);
        if (!owner.own()) {
            return finish(1);
        }
        (void)!write(STDOUT_FILENO, &keeper_protocol::ready, 1);
        close(STDOUT_FILENO);
        const SelectionOwner::End end = owner.serve_until(
            RequestBudget::Clock::now() + std::chrono::seconds(seconds), signal_fd);
        if (end == SelectionOwner::End::TimeUp || end == SelectionOwner::End::Signalled) {
            owner.empty_and_let_go();
        }
    }
    xcb_disconnect(connection);
    return finish(0);
}
