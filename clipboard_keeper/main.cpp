// tovrelin-clipboard-keeper: keeps a copied password pasteable after Tovrelin's window has
// closed, for two minutes at most, and then empties the clipboard. Reads the text from standard
// input, puts it on the clipboard with the same secret marks as Tovrelin and writes one byte to
// standard output once it is there; keeps it until another program replaces it, the time is up,
// or it is told to end (on X11 SIGTERM, SIGHUP at logout and SIGINT; on Windows WM_CLOSE, as
// the installer sends, and the end of the session); then empties the clipboard if it still
// holds the text, wipes the text and ends.
// Usage: tovrelin-clipboard-keeper [SECONDS]   (default 120)
#include "keeper_platform.h"

#include "clipboard/keep_seconds.h"
#include "clipboard/keeper_protocol.h"
#include "process/memory_protection.h"
#include "process/secure_wipe.h"
#include "process/standard_streams.h"

#include <cstdio>
#include <optional>
#include <string>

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
    std::string text = read_standard_input(keeper_protocol::max_text_bytes);
    const int status = keep_on_clipboard(text, seconds);
    secure_wipe(text);
    return status;
}
