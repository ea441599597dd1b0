// tovrelin-clipboard-keeper: keeps a copied password pasteable after Tovrelin's window has
// closed, on an X11 desktop without a clipboard manager to take it over. Reads the text from
// standard input, takes the CLIPBOARD selection and offers the text with the same secret mark
// as Tovrelin, until another program takes the clipboard or the time is up; then wipes the text
// and ends. Writes one byte to standard output once it owns the clipboard.
// Usage: tovrelin-clipboard-keeper [SECONDS]   (default 120)
#include "generator/secure_wipe.h"
#include "platform/memory_protection.h"

#include <xcb/xcb.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <poll.h>
#include <unistd.h>

namespace {

template <typename T> using Reply = std::unique_ptr<T, decltype(&std::free)>;

class Atoms
{
public:
    explicit Atoms(xcb_connection_t* connection) : connection(connection) {}
    xcb_atom_t operator()(std::string_view name) const
    {
        const Reply<xcb_intern_atom_reply_t> reply(
            xcb_intern_atom_reply(connection,
                                  xcb_intern_atom(connection, 0,
                                                  static_cast<std::uint16_t>(name.size()),
                                                  name.data()),
                                  nullptr),
            &std::free);
        return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    }

private:
    xcb_connection_t* connection;
};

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

// A server time stamp for taking the selection, as ICCCM asks: the time of a property change
// on our own window.
xcb_timestamp_t server_time(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t name)
{
    xcb_change_property(connection, XCB_PROP_MODE_APPEND, window, name, XCB_ATOM_STRING, 8, 0,
                        nullptr);
    xcb_flush(connection);
    while (xcb_generic_event_t* event = xcb_wait_for_event(connection)) {
        const bool notify = (event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY;
        const xcb_timestamp_t time =
            notify ? reinterpret_cast<xcb_property_notify_event_t*>(event)->time : 0;
        std::free(event);
        if (notify) {
            return time;
        }
    }
    return XCB_CURRENT_TIME;
}

} // namespace

int main(int argc, char* argv[])
{
    tovrelin::protect_process_memory();
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 120;
    // A million characters of CJK text in UTF-8 are 3 MB; more would be no password of ours.
    std::string text = read_all(STDIN_FILENO, std::size_t{16} << 20);
    const auto finish = [&text](int status) {
        tovrelin::secure_wipe(text);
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
    const Atoms atom(connection);
    const xcb_atom_t clipboard = atom("CLIPBOARD");
    const xcb_atom_t targets = atom("TARGETS");
    const xcb_atom_t timestamp = atom("TIMESTAMP");
    const xcb_atom_t utf8 = atom("UTF8_STRING");
    const xcb_atom_t plain_utf8 = atom("text/plain;charset=utf-8");
    const xcb_atom_t mark = atom("x-kde-passwordManagerHint");
    const xcb_atom_t offered[] = {targets, timestamp, utf8, plain_utf8, mark};

    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    const xcb_window_t window = xcb_generate_id(connection);
    const std::uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK,
                      &events);
    const xcb_timestamp_t owned_since = server_time(connection, window, atom("WM_NAME"));
    xcb_set_selection_owner(connection, window, clipboard, owned_since);
    const Reply<xcb_get_selection_owner_reply_t> owner(
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, clipboard),
                                      nullptr),
        &std::free);
    if (!owner || owner->owner != window) {
        return finish(1);
    }
    (void)!write(STDOUT_FILENO, "1", 1);
    close(STDOUT_FILENO);

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    pollfd readable{xcb_get_file_descriptor(connection), POLLIN, 0};
    for (;;) {
        xcb_generic_event_t* event = xcb_poll_for_event(connection);
        if (event == nullptr) {
            if (xcb_connection_has_error(connection)) {
                break;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) {
                break;
            }
            poll(&readable, 1, static_cast<int>(left.count()));
            continue;
        }
        const std::uint8_t type = event->response_type & 0x7f;
        if (type == XCB_SELECTION_CLEAR) {
            std::free(event);
            break; // another program took the clipboard: nothing left to keep
        }
        if (type == XCB_SELECTION_REQUEST) {
            const auto* request = reinterpret_cast<xcb_selection_request_event_t*>(event);
            xcb_atom_t property =
                request->property == XCB_ATOM_NONE ? request->target : request->property;
            if (request->target == targets) {
                xcb_change_property(connection, XCB_PROP_MODE_REPLACE, request->requestor, property,
                                    XCB_ATOM_ATOM, 32, std::size(offered), offered);
            } else if (request->target == timestamp) {
                xcb_change_property(connection, XCB_PROP_MODE_REPLACE, request->requestor, property,
                                    XCB_ATOM_INTEGER, 32, 1, &owned_since);
            } else if (request->target == utf8 || request->target == plain_utf8) {
                xcb_change_property(connection, XCB_PROP_MODE_REPLACE, request->requestor, property,
                                    request->target, 8, static_cast<std::uint32_t>(text.size()),
                                    text.data());
            } else if (request->target == mark) {
                xcb_change_property(connection, XCB_PROP_MODE_REPLACE, request->requestor, property,
                                    mark, 8, 6, "secret");
            } else {
                property = XCB_ATOM_NONE; // refused
            }
            xcb_selection_notify_event_t notify{};
            notify.response_type = XCB_SELECTION_NOTIFY;
            notify.time = request->time;
            notify.requestor = request->requestor;
            notify.selection = request->selection;
            notify.target = request->target;
            notify.property = property;
            xcb_send_event(connection, 0, request->requestor, XCB_EVENT_MASK_NO_EVENT,
                           reinterpret_cast<const char*>(&notify));
            xcb_flush(connection);
        }
        std::free(event);
    }
    xcb_disconnect(connection);
    return finish(0);
}
