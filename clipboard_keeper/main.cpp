// tovrelin-clipboard-keeper: owns a password copied in Tovrelin's window from the copy on, and
// keeps it pasteable after the window has closed, for two minutes at most; then empties the
// clipboard. Started ahead of the copy, it gets ready for the display, reads the text from
// standard input (keeper_protocol.h), puts it on the clipboard with the same secret marks as
// Tovrelin and writes one byte to standard output once it is there. Its time starts when its
// standard input ends. It keeps the text until another program (or a new copy) replaces it,
// the time is up, or it is told to end (on X11 SIGTERM, SIGHUP at logout and SIGINT; on Windows
// WM_CLOSE, as the installer sends, and the end of the session); then empties the clipboard if
// it still holds the text, wipes the text and ends. With --primary it owns the window's primary
// selection instead (X11), for as long as its standard input is open.
// Usage: tovrelin-clipboard-keeper [SECONDS | --primary]   (default 120)
#include "keeper_platform.h"

#include "clipboard/keep_seconds.h"
#include "clipboard/keeper_protocol.h"
#include "process/memory_protection.h"

#include <cstdio>
#include <optional>
#include <string_view>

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
        std::fputs("usage: tovrelin-clipboard-keeper [SECONDS | --primary]\n", stderr);
        return 2;
    }
    if (argc == 2 && std::string_view(argv[1]) == keeper_protocol::primary_argument) {
        return keep_on_clipboard(0, true);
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
    return keep_on_clipboard(seconds, false);
}
