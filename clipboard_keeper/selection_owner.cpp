/*
 * Answers X11 clipboard requests for one text, then puts an empty clipboard in its place. own()
 * must succeed first, since it sets the window that requests are checked against. serve_until()
 * then reads events until the deadline, a signal, a new owner or a lost connection, and hands
 * requests to answer(), which vets them and lets convert() write the property. empty_and_let_go()
 * sets emptied and takes the clipboard again with a second window, so the same answering code now
 * has no text to give. Both loops draw on one request budget.
 */
#include "selection_owner.h"

#include "clipboard/latin1.h"
#include "clipboard/secret_mark.h"
#include "process/secure_wipe.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>

#include <poll.h>

namespace tovrelin {

namespace {

// xcb allocates replies with malloc and leaves them to the caller, so they are released with free.
template <typename T> using Reply = std::unique_ptr<T, decltype(&std::free)>;

class Atoms
{
public:
    explicit Atoms(xcb_connection_t* connection) : connection(connection) {}
    xcb_atom_t operator()(std::string_view name) const
    {
        // The 0 has the server create a name it does not know yet. Each lookup waits for its
        // reply, and a failed one gives XCB_ATOM_NONE.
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

// A server time stamp for taking the selection, as ICCCM asks: the time of a property change
// on our own window.
xcb_timestamp_t server_time(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t name)
{
    // Appending zero bytes changes no content, yet the server still reports it with a
    // PropertyNotify that carries its time.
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
    // Reached only when xcb_wait_for_event returns null, that is, when the connection has failed.
    return XCB_CURRENT_TIME;
}

} // namespace

SelectionOwner::SelectionOwner(xcb_connection_t* connection, const std::string& text)
    : connection(connection), text(text), budget(RequestBudget::Clock::now())
{
    const Atoms atom(connection);
    clipboard = atom("CLIPBOARD");
    targets = atom("TARGETS");
    timestamp = atom("TIMESTAMP");
    utf8 = atom("UTF8_STRING");
    plain = atom("text/plain");
    plain_utf8 = atom("text/plain;charset=utf-8");
    compound = atom("TEXT");
    mark = atom(secret_mark_type);
    // Stays empty if a character lies above U+00FF, as the euro sign does; STRING is then neither
    // offered nor served.
    text_latin1 = latin1_from_utf8(text);
    for (xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(connection)); it.rem > 0;
         xcb_screen_next(&it)) {
        // Collected for each screen, so that fit_requestor() can refuse a root window wherever it
        // is.
        roots.push_back(it.data->root);
    }
}

SelectionOwner::~SelectionOwner()
{
    // Already gone if empty_and_let_go() has run; this covers the other ways out.
    if (text_latin1) {
        secure_wipe(*text_latin1);
    }
}

// A window of our own that takes the clipboard; XCB_NONE if someone else has it after all.
xcb_window_t SelectionOwner::take_clipboard()
{
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    const xcb_window_t taker = xcb_generate_id(connection);
    // server_time() waits for a PropertyNotify on this window; without this mask the event would
    // never come and the wait would not end.
    const std::uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, taker, screen->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK,
                      &events);
    // Kept in a member because TIMESTAMP requests are answered with it and the release in
    // empty_and_let_go() uses it again.
    owned_since = server_time(connection, taker, Atoms(connection)("WM_NAME"));
    xcb_set_selection_owner(connection, taker, clipboard, owned_since);
    // Taking a selection has no reply, and the server ignores a request older than the last change
    // of owner, so only asking back shows whether it worked.
    const Reply<xcb_get_selection_owner_reply_t> owner(
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, clipboard),
                                      nullptr),
        &std::free);
    return owner && owner->owner == taker ? taker : xcb_window_t{XCB_NONE};
}

bool SelectionOwner::own()
{
    window = take_clipboard();
    return window != XCB_NONE;
}

SelectionOwner::End SelectionOwner::serve_until(RequestBudget::Clock::time_point deadline,
                                                int signal_fd)
{
    using Clock = RequestBudget::Clock;
    pollfd readable[] = {{xcb_get_file_descriptor(connection), POLLIN, 0}, {signal_fd, POLLIN, 0}};
    for (Clock::time_point now = Clock::now(); now < deadline; now = Clock::now()) {
        // The queue is read before any poll(), because xcb may already hold events that it took
        // off the socket, and the descriptor would not show those as readable.
        const std::unique_ptr<xcb_generic_event_t, decltype(&std::free)> event(
            xcb_poll_for_event(connection), &std::free);
        if (!event) {
            if (xcb_connection_has_error(connection)) {
                return End::Disconnected;
            }
            // Answers are only buffered until now; sleeping without a flush would leave the
            // requestors waiting.
            xcb_flush(connection);
            // Rounded up, so that 0.4 ms left waits 1 ms instead of spinning on a timeout of 0. A
            // full day is 86400000 ms, which fits in an int.
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - now).count();
            if (poll(readable, 2, static_cast<int>(left)) > 0 && readable[1].revents != 0) {
                return End::Signalled;
            }
            continue;
        }
        // Sent by a client (XSendEvent), not made by the server: no proof of anything.
        const bool forged = (event->response_type & 0x80) != 0;
        const std::uint8_t type = event->response_type & 0x7f;
        // Only a clear that names the current window means that the clipboard was lost.
        if (type == XCB_SELECTION_CLEAR && !forged &&
            reinterpret_cast<xcb_selection_clear_event_t*>(event.get())->owner == window) {
            return End::Taken;
        }
        if (type == XCB_SELECTION_REQUEST) {
            // A request over budget is still answered, with a refusal: of 31 arriving at the same
            // instant on a full bucket, the last gets no property but does get its notification.
            answer(*reinterpret_cast<xcb_selection_request_event_t*>(event.get()),
                   budget.take(now));
        }
    }
    return End::TimeUp;
}

std::chrono::milliseconds SelectionOwner::empty_and_let_go()
{
    using Clock = RequestBudget::Clock;
    using namespace std::chrono_literals;
    // Long enough for a busy desktop's managers to ask; one that asks later than that finds
    // the clipboard empty anyway, and nothing waits on the keeper.
    constexpr auto longest = 1500ms;
    constexpr auto quiet = 300ms; // after the last question, all have asked
    const Clock::time_point start = Clock::now();
    // Set before the clipboard is taken again, so that no request answered from here on can get
    // the text.
    emptied = true;
    if (text_latin1) {
        secure_wipe(*text_latin1);
        text_latin1.reset();
    }
    // The old window is destroyed only after the new one has taken over: destroying the owner
    // first would leave the clipboard without an owner in between.
    const xcb_window_t full = window;
    window = take_clipboard();
    xcb_destroy_window(connection, full);
    // The clipboard is someone else's or the server did not answer, so there is nothing to
    // release.
    if (window == XCB_NONE) {
        return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
    }
    const Clock::time_point bound = start + longest;
    Clock::time_point until = bound;
    pollfd readable{xcb_get_file_descriptor(connection), POLLIN, 0};
    bool taken = false;
    for (Clock::time_point now = Clock::now(); now < until && !taken; now = Clock::now()) {
        const std::unique_ptr<xcb_generic_event_t, decltype(&std::free)> event(
            xcb_poll_for_event(connection), &std::free);
        if (!event) {
            if (xcb_connection_has_error(connection)) {
                break;
            }
            xcb_flush(connection);
            poll(&readable, 1,
                 static_cast<int>(
                     std::chrono::ceil<std::chrono::milliseconds>(until - now).count()));
            continue;
        }
        const bool forged = (event->response_type & 0x80) != 0;
        const std::uint8_t type = event->response_type & 0x7f;
        if (type == XCB_SELECTION_CLEAR && !forged &&
            reinterpret_cast<xcb_selection_clear_event_t*>(event.get())->owner == window) {
            taken = true; // someone else's now: not ours to let go
        } else if (type == XCB_SELECTION_REQUEST) {
            answer(*reinterpret_cast<xcb_selection_request_event_t*>(event.get()),
                   budget.take(now));
            // Each question moves the end to 300 ms after it, within the bound: one at 200 ms
            // gives 500, one at 450 gives 750, but one at 1400 gives 1500, not 1700.
            until = std::min(bound, now + quiet);
        }
    }
    if (!taken) {
        // The time is that of our own taking, so the server ignores this release if another
        // program has taken the clipboard later and its clear has not been read yet.
        xcb_set_selection_owner(connection, XCB_NONE, clipboard, owned_since);
    }
    xcb_destroy_window(connection, window);
    // The release and the destruction wait in xcb's buffer until this sends them.
    xcb_flush(connection);
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
}

// A window a property can be left on for good, or none at all, gets nothing.
bool SelectionOwner::fit_requestor(xcb_window_t requestor) const
{
    if (std::find(roots.begin(), roots.end(), requestor) != roots.end()) {
        return false;
    }
    const Reply<xcb_get_window_attributes_reply_t> attributes(
        xcb_get_window_attributes_reply(connection,
                                        xcb_get_window_attributes(connection, requestor), nullptr),
        &std::free);
    // The server answers with an error for a window that does not exist, which arrives here as a
    // null reply.
    return attributes != nullptr;
}

void SelectionOwner::put(const xcb_selection_request_event_t& request, xcb_atom_t property,
                         xcb_atom_t type, std::uint8_t format, std::size_t count, const void* data)
{
    // count is in units of format bits, not bytes: two atoms at format 32 are a count of 2 and 8
    // bytes of data.
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, request.requestor, property, type,
                        format, static_cast<std::uint32_t>(count), data);
}

// The property the text went into, or none for a refusal.
xcb_atom_t SelectionOwner::convert(const xcb_selection_request_event_t& request)
{
    // Older clients may name no property; ICCCM has the owner use the target atom as the property
    // name then.
    const xcb_atom_t property =
        request.property == XCB_ATOM_NONE ? request.target : request.property;
    const xcb_atom_t target = request.target;
    if (target == targets) {
        // These two are offered even when emptied, so a clipboard manager that asks gets a proper
        // list with no text format in it.
        std::vector<xcb_atom_t> offered = {targets, timestamp};
        if (!emptied) {
            offered.insert(offered.end(), {utf8, plain, plain_utf8, compound, mark});
        }
        if (text_latin1) {
            offered.push_back(XCB_ATOM_STRING);
        }
        put(request, property, XCB_ATOM_ATOM, 32, offered.size(), offered.data());
    } else if (target == timestamp) {
        put(request, property, XCB_ATOM_INTEGER, 32, 1, &owned_since);
    } else if (emptied) {
        // Must stand after TARGETS and TIMESTAMP, which are still answered, and before the
        // branches below, which hand out the text or its mark.
        return XCB_ATOM_NONE;
    } else if (target == utf8 || target == plain || target == plain_utf8) {
        // The bytes are the same for all three; the property's type repeats the target asked for.
        put(request, property, target, 8, text.size(), text.data());
    } else if (target == XCB_ATOM_STRING && text_latin1) {
        put(request, property, XCB_ATOM_STRING, 8, text_latin1->size(), text_latin1->data());
    } else if (target == compound) {
        // TEXT lets the owner choose: STRING where it can, UTF-8 otherwise.
        const std::string& chosen = text_latin1 ? *text_latin1 : text;
        // The type tells the client which encoding it got: "é" goes as STRING in the one byte E9,
        // "€" as UTF8_STRING in three bytes.
        put(request, property, text_latin1 ? xcb_atom_t{XCB_ATOM_STRING} : utf8, 8, chosen.size(),
            chosen.data());
    } else if (target == mark) {
        put(request, property, mark, 8, std::strlen(secret_mark_value), secret_mark_value);
    } else {
        return XCB_ATOM_NONE;
    }
    return property;
}

void SelectionOwner::answer(const xcb_selection_request_event_t& request, bool within_budget)
{
    // The cheap checks come first, so a request over budget or for another window does not cost
    // the round trip in fit_requestor().
    const bool served = within_budget && request.selection == clipboard &&
                        request.owner == window && fit_requestor(request.requestor);
    xcb_selection_notify_event_t notify{};
    notify.response_type = XCB_SELECTION_NOTIFY;
    notify.time = request.time;
    notify.requestor = request.requestor;
    notify.selection = request.selection;
    notify.target = request.target;
    // convert() writes the property before the event is sent, so the data is in place when the
    // client hears of it; XCB_ATOM_NONE tells it that it was refused.
    notify.property = served ? convert(request) : xcb_atom_t{XCB_ATOM_NONE};
    // With an empty event mask the server delivers this to the client that created the requestor
    // window, whatever events that client selected.
    xcb_send_event(connection, 0, request.requestor, XCB_EVENT_MASK_NO_EVENT,
                   reinterpret_cast<const char*>(&notify));
}

} // namespace tovrelin
