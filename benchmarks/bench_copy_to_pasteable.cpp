// Copy to pasteable on a real X server: from the press of the copy button (a key press made by
// the XTest extension) to the first answer with the text that a reader asking the clipboard over
// and over gets. The reader takes the clipboard itself before each press, so every answer it
// counts comes from the copy just made. The program is started once (TOVRELIN_BINARY, or the
// build's own), focused by Tab as a user would, and ended by PID.
#include <benchmark/benchmark.h>

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// Handed to posix_spawn below, so the program runs with this process's environment and so meets
// the same DISPLAY.
extern char** environ;

namespace {

// xcb allocates replies with malloc and leaves them to the caller. The deleter is a plain function
// pointer, so every Reply must be built with &std::free.
template <typename T> using Reply = std::unique_ptr<T, decltype(&std::free)>;
using Clock = std::chrono::steady_clock;

// Waits for the server's answer. The 0 asks the server to create a name it does not know yet, so
// XCB_ATOM_NONE comes back only when the request itself fails.
xcb_atom_t atom(xcb_connection_t* connection, const char* name)
{
    const Reply<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, std::strlen(name), name),
                              nullptr),
        &std::free);
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

// Plays both the user's keyboard and the pasting reader over one X connection. The constructor
// brings the program to its copy button, and copy_once may then be called repeatedly. It must not
// be called while failure holds a message.
class Session
{
public:
    Session()
    {
        connection = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(connection)) {
            failure = "no X server (set DISPLAY)";
            return;
        }
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
        reader = xcb_generate_id(connection);
        const std::uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
        // Never mapped: the window exists only to own the clipboard, to ask for it and to hold the
        // pasted property. The property events selected here reach the loop in copy_once, which
        // passes over them.
        xcb_create_window(connection, XCB_COPY_FROM_PARENT, reader, screen->root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK,
                          &events);
        clipboard = atom(connection, "CLIPBOARD");
        utf8 = atom(connection, "UTF8_STRING");
        property = atom(connection, "BENCH_PASTE");
        // Must come before the first press, since the key codes are 0 until then.
        find_keys();
        const char* given = std::getenv("TOVRELIN_BINARY");
        const std::string program = given != nullptr ? given : TOVRELIN_PROGRAM;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        char* const arguments[] = {const_cast<char*>(program.c_str()), nullptr};
        if (posix_spawn(&pid, program.c_str(), &actions, nullptr, arguments, environ) != 0) {
            failure = "cannot start " + program;
            // Zero tells the destructor that there is no child. kill with pid 0 would signal this
            // whole process group.
            pid = 0;
        }
        posix_spawn_file_actions_destroy(&actions);
        // Mapped and focused by the window manager; then to the length box, Return, and on to
        // the copy button.
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        for (int i = 0; i < 6; ++i) {
            press(tab);
        }
        press(enter);
        for (int i = 0; i < 3; ++i) {
            press(tab);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }

    ~Session()
    {
        if (pid > 0) {
            kill(pid, SIGTERM);
            // Reaps the child, so that none is left as a zombie.
            waitpid(pid, nullptr, 0);
        }
        // xcb_connect returns an object even when it fails, and that one has to be released here
        // too.
        if (connection != nullptr) {
            xcb_disconnect(connection);
        }
    }

    // One copy: the seconds from the press to the first answer with text, or a negative number.
    double copy_once()
    {
        xcb_set_selection_owner(connection, reader, clipboard, XCB_CURRENT_TIME);
        xcb_flush(connection);
        // An answer left over from the previous copy would otherwise be taken for one to this
        // press.
        drain();
        const Clock::time_point pressed = Clock::now();
        // The usual 40 ms pause would be counted in the result.
        press(space, false);
        ask();
        const Clock::time_point bound = pressed + std::chrono::seconds(5);
        while (Clock::now() < bound) {
            xcb_generic_event_t* event = xcb_wait_for_event(connection);
            if (event == nullptr) {
                return -1;
            }
            const std::unique_ptr<xcb_generic_event_t, decltype(&std::free)> held(event,
                                                                                  &std::free);
            // The top bit marks events sent by another client, as selection answers are: a
            // SelectionNotify, 31, then arrives as 159, and the mask brings it back to 31.
            const std::uint8_t type = event->response_type & 0x7f;
            if (type == XCB_SELECTION_REQUEST) {
                // Our own question while the clipboard is still ours: no text.
                const auto* request = reinterpret_cast<xcb_selection_request_event_t*>(event);
                xcb_selection_notify_event_t refusal{};
                refusal.response_type = XCB_SELECTION_NOTIFY;
                refusal.time = request->time;
                refusal.requestor = request->requestor;
                refusal.selection = request->selection;
                refusal.target = request->target;
                // No property means refused. The refusal comes back to this same loop as a
                // SelectionNotify, which leads to the next question.
                refusal.property = XCB_ATOM_NONE;
                xcb_send_event(connection, 0, request->requestor, XCB_EVENT_MASK_NO_EVENT,
                               reinterpret_cast<const char*>(&refusal));
                xcb_flush(connection);
            } else if (type == XCB_SELECTION_NOTIFY) {
                const auto* notify = reinterpret_cast<xcb_selection_notify_event_t*>(event);
                // The property is read only after an answer that names one. An empty text counts
                // as no answer yet.
                if (notify->property != XCB_ATOM_NONE && has_text()) {
                    return std::chrono::duration<double>(Clock::now() - pressed).count();
                }
                // Asked only once the last question is answered, so one question at a time is
                // under way.
                ask();
            }
        }
        return -1;
    }

    std::string failure;

private:
    void find_keys()
    {
        const xcb_setup_t* setup = xcb_get_setup(connection);
        // Both ends count: key codes 8 to 255 make 248.
        const int count = setup->max_keycode - setup->min_keycode + 1;
        const Reply<xcb_get_keyboard_mapping_reply_t> mapping(
            xcb_get_keyboard_mapping_reply(
                connection,
                xcb_get_keyboard_mapping(connection, setup->min_keycode,
                                         static_cast<std::uint8_t>(count)),
                nullptr),
            &std::free);
        if (!mapping) {
            return;
        }
        const xcb_keysym_t* symbols = xcb_get_keyboard_mapping_keysyms(mapping.get());
        const int per = mapping->keysyms_per_keycode;
        for (int code = 0; code < count; ++code) {
            // Each key code has a row of per symbols, and the first is the one without modifiers.
            // With 7 per row, code 15 reads symbols[105] and stands for key code 23 when the
            // lowest is 8.
            const xcb_keysym_t symbol = symbols[code * per];
            const auto keycode = static_cast<xcb_keycode_t>(setup->min_keycode + code);
            if (symbol == 0xff09 && tab == 0) {
                tab = keycode;
            } else if (symbol == 0xff0d && enter == 0) {
                enter = keycode;
            } else if (symbol == 0x20 && space == 0) {
                space = keycode;
            }
        }
    }

    // Without a pause after it when timed.
    void press(xcb_keycode_t key, bool pause = true)
    {
        // Press and release leave in one flush, so the key is not held down and does not repeat.
        xcb_test_fake_input(connection, XCB_KEY_PRESS, key, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_test_fake_input(connection, XCB_KEY_RELEASE, key, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_flush(connection);
        if (pause) {
            std::this_thread::sleep_for(std::chrono::milliseconds(40));
        }
    }

    void ask()
    {
        // The server passes the question to whoever owns the clipboard at that moment: this
        // connection before the copy, the program after it.
        xcb_convert_selection(connection, reader, clipboard, utf8, property, XCB_CURRENT_TIME);
        xcb_flush(connection);
    }

    bool has_text()
    {
        // The 1 deletes the property once it is read to its end, leaving nothing for the next
        // answer. The limit of 64 counts four-byte units, so up to 256 bytes are fetched, enough
        // to see whether there is text.
        const Reply<xcb_get_property_reply_t> reply(
            xcb_get_property_reply(
                connection,
                xcb_get_property(connection, 1, reader, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 64),
                nullptr),
            &std::free);
        return reply && xcb_get_property_value_length(reply.get()) > 0;
    }

    void drain()
    {
        // Polling does not block: it returns null once no event is waiting.
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection)) {
            std::free(event);
        }
    }

    xcb_connection_t* connection = nullptr;
    xcb_window_t reader = XCB_NONE;
    xcb_atom_t clipboard = XCB_ATOM_NONE, utf8 = XCB_ATOM_NONE, property = XCB_ATOM_NONE;
    // X key codes start at 8, so 0 can mean not found yet.
    xcb_keycode_t tab = 0, enter = 0, space = 0;
    pid_t pid = 0;
};

void copy_to_pasteable(benchmark::State& state)
{
    // Built on the first call and kept until the process exits, so later calls reuse the running
    // program.
    static Session session;
    if (!session.failure.empty()) {
        state.SkipWithError(session.failure.c_str());
        return;
    }
    for (auto _ : state) {
        const double seconds = session.copy_once();
        if (seconds < 0) {
            state.SkipWithError("no reader got the text within 5 s");
            return;
        }
        // Only this figure is reported, which leaves the pause below and the preparation inside
        // copy_once out of the result.
        state.SetIterationTime(seconds);
        // The next copy starts from a settled window.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}
// UseManualTime makes the library use the seconds set above instead of its own clock, and the
// count is fixed at 20 copies.
BENCHMARK(copy_to_pasteable)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace

BENCHMARK_MAIN();
