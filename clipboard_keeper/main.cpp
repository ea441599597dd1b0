// tovrelin-clipboard-keeper: keeps a copied password pasteable after Tovrelin's window has
// closed, on an X11 desktop without a clipboard manager to take it over. Reads the text from
// standard input, takes the CLIPBOARD selection and offers the text with the same secret mark
// as Tovrelin, until another program takes the clipboard or the time is up; then wipes the text
// and ends. Writes one byte to standard output once it owns the clipboard.
// Usage: tovrelin-clipboard-keeper [SECONDS]   (default 120)
#include "clipboard/keeper_protocol.h"
#include "clipboard/latin1.h"
#include "clipboard/secret_mark.h"
#include "process/memory_protection.h"
#include "process/secure_wipe.h"

#include <xcb/xcb.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <poll.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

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

// How many requests are answered: a paste costs two or three (the targets, the text, perhaps
// the mark), and a person pastes a few times a second at the most. A client that asks faster
// gets refusals, so it can neither keep the keeper busy nor have the password written out
// thousands of times.
class RequestBudget
{
public:
    static constexpr int per_second = 30;

    bool take(Clock::time_point now)
    {
        const double refill =
            std::chrono::duration<double>(now - last).count() * static_cast<double>(per_second);
        tokens = std::min(static_cast<double>(per_second), tokens + refill);
        last = now;
        if (tokens < 1.0) {
            return false;
        }
        tokens -= 1.0;
        return true;
    }

private:
    double tokens = per_second;
    Clock::time_point last = Clock::now();
};

class Keeper
{
public:
    Keeper(xcb_connection_t* connection, std::string& text) : connection(connection), text(text)
    {
        const Atoms atom(connection);
        clipboard = atom("CLIPBOARD");
        targets = atom("TARGETS");
        timestamp = atom("TIMESTAMP");
        utf8 = atom("UTF8_STRING");
        plain = atom("text/plain");
        plain_utf8 = atom("text/plain;charset=utf-8");
        compound = atom("TEXT");
        mark = atom(tovrelin::secret_mark_type);
        text_latin1 = tovrelin::latin1_from_utf8(text);
        for (xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(connection));
             it.rem > 0; xcb_screen_next(&it)) {
            roots.push_back(it.data->root);
        }
    }
    ~Keeper()
    {
        if (text_latin1) {
            tovrelin::secure_wipe(*text_latin1);
        }
    }
    Keeper(const Keeper&) = delete;
    Keeper& operator=(const Keeper&) = delete;

    // Takes the clipboard; false if someone else has it after all.
    bool own()
    {
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
        window = xcb_generate_id(connection);
        const std::uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK,
                          &events);
        owned_since = server_time(connection, window, Atoms(connection)("WM_NAME"));
        xcb_set_selection_owner(connection, window, clipboard, owned_since);
        const Reply<xcb_get_selection_owner_reply_t> owner(
            xcb_get_selection_owner_reply(connection,
                                          xcb_get_selection_owner(connection, clipboard), nullptr),
            &std::free);
        return owner && owner->owner == window;
    }

    // Until the deadline, whatever arrives, or until the X server says another program took
    // the clipboard.
    void serve_until(Clock::time_point deadline)
    {
        pollfd readable{xcb_get_file_descriptor(connection), POLLIN, 0};
        for (Clock::time_point now = Clock::now(); now < deadline; now = Clock::now()) {
            const std::unique_ptr<xcb_generic_event_t, decltype(&std::free)> event(
                xcb_poll_for_event(connection), &std::free);
            if (!event) {
                if (xcb_connection_has_error(connection)) {
                    return;
                }
                xcb_flush(connection);
                const auto left =
                    std::chrono::ceil<std::chrono::milliseconds>(deadline - now).count();
                poll(&readable, 1, static_cast<int>(left));
                continue;
            }
            // Sent by a client (XSendEvent), not made by the server: no proof of anything.
            const bool forged = (event->response_type & 0x80) != 0;
            const std::uint8_t type = event->response_type & 0x7f;
            if (type == XCB_SELECTION_CLEAR && !forged) {
                return; // another program took the clipboard: nothing left to keep
            }
            if (type == XCB_SELECTION_REQUEST) {
                answer(*reinterpret_cast<xcb_selection_request_event_t*>(event.get()),
                       budget.take(now));
            }
        }
    }

private:
    // A window a property can be left on for good, or none at all, gets nothing.
    bool fit_requestor(xcb_window_t requestor) const
    {
        if (std::find(roots.begin(), roots.end(), requestor) != roots.end()) {
            return false;
        }
        const Reply<xcb_get_window_attributes_reply_t> attributes(
            xcb_get_window_attributes_reply(
                connection, xcb_get_window_attributes(connection, requestor), nullptr),
            &std::free);
        return attributes != nullptr;
    }

    void put(const xcb_selection_request_event_t& request, xcb_atom_t property, xcb_atom_t type,
             std::uint8_t format, std::size_t count, const void* data)
    {
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, request.requestor, property, type,
                            format, static_cast<std::uint32_t>(count), data);
    }

    // The property the text went into, or none for a refusal.
    xcb_atom_t convert(const xcb_selection_request_event_t& request)
    {
        const xcb_atom_t property =
            request.property == XCB_ATOM_NONE ? request.target : request.property;
        const xcb_atom_t target = request.target;
        if (target == targets) {
            std::vector<xcb_atom_t> offered = {targets,    timestamp, utf8, plain,
                                               plain_utf8, compound,  mark};
            if (text_latin1) {
                offered.push_back(XCB_ATOM_STRING);
            }
            put(request, property, XCB_ATOM_ATOM, 32, offered.size(), offered.data());
        } else if (target == timestamp) {
            put(request, property, XCB_ATOM_INTEGER, 32, 1, &owned_since);
        } else if (target == utf8 || target == plain || target == plain_utf8) {
            put(request, property, target, 8, text.size(), text.data());
        } else if (target == XCB_ATOM_STRING && text_latin1) {
            put(request, property, XCB_ATOM_STRING, 8, text_latin1->size(), text_latin1->data());
        } else if (target == compound) {
            // TEXT lets the owner choose: STRING where it can, UTF-8 otherwise.
            const std::string& chosen = text_latin1 ? *text_latin1 : text;
            put(request, property, text_latin1 ? xcb_atom_t{XCB_ATOM_STRING} : utf8, 8,
                chosen.size(), chosen.data());
        } else if (target == mark) {
            put(request, property, mark, 8, std::strlen(tovrelin::secret_mark_value),
                tovrelin::secret_mark_value);
        } else {
            return XCB_ATOM_NONE;
        }
        return property;
    }

    void answer(const xcb_selection_request_event_t& request, bool within_budget)
    {
        const bool served = within_budget && request.selection == clipboard &&
                            request.owner == window && fit_requestor(request.requestor);
        xcb_selection_notify_event_t notify{};
        notify.response_type = XCB_SELECTION_NOTIFY;
        notify.time = request.time;
        notify.requestor = request.requestor;
        notify.selection = request.selection;
        notify.target = request.target;
        notify.property = served ? convert(request) : xcb_atom_t{XCB_ATOM_NONE};
        xcb_send_event(connection, 0, request.requestor, XCB_EVENT_MASK_NO_EVENT,
                       reinterpret_cast<const char*>(&notify));
    }

    xcb_connection_t* connection;
    std::string& text;
    std::optional<std::string> text_latin1;
    std::vector<xcb_window_t> roots;
    xcb_window_t window = XCB_NONE;
    xcb_timestamp_t owned_since = XCB_CURRENT_TIME;
    RequestBudget budget;
    xcb_atom_t clipboard, targets, timestamp, utf8, plain, plain_utf8, compound, mark;
};

} // namespace

int main(int argc, char* argv[])
{
    // Its standard error is a terminal or nothing: the program that starts it keeps no pipe open.
    if (const std::string unprotected = tovrelin::protect_process_memory(); !unprotected.empty()) {
        std::fprintf(stderr,
                     "tovrelin-clipboard-keeper: the memory is not closed to other "
                     "processes (%s)\n",
                     unprotected.c_str());
    }
    const int seconds = argc > 1 ? std::atoi(argv[1]) : tovrelin::keeper_protocol::default_seconds;
    std::string text = read_all(STDIN_FILENO, tovrelin::keeper_protocol::max_text_bytes);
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
    {
        Keeper keeper(connection, text);
        if (!keeper.own()) {
            return finish(1);
        }
        (void)!write(STDOUT_FILENO, &tovrelin::keeper_protocol::ready, 1);
        close(STDOUT_FILENO);
        keeper.serve_until(Clock::now() + std::chrono::seconds(seconds));
    }
    xcb_disconnect(connection);
    return finish(0);
}
