#include "selection_owner.h"

#include "input_end.h"

#include <xcb/res.h>
#include <xcb/sync.h>
#include <xcb/xcbext.h>

#include "clipboard/latin1.h"
#include "clipboard/secret_marks.h"
#include "clipboard/x11_selection.h"
#include "process/secure_wipe.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <string_view>

#include <poll.h>
#include <sys/signalfd.h>
#include <sys/timerfd.h>
#include <unistd.h>

namespace tovrelin {

namespace {

// xcb allocates replies with malloc and leaves them to the caller, so they are released with free.
template <typename T> using Reply = std::unique_ptr<T, decltype(&std::free)>;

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

SelectionOwner::SelectionOwner(xcb_connection_t* connection, const char* selection)
    : connection(connection), texts(KeepSchedule::boot_time()),
      clients(xcb_get_setup(connection)->resource_id_mask)
{
    const x11_selection::NamedAtom atoms[] = {
        {selection, &clipboard},   {"TARGETS", &targets},
        {"TIMESTAMP", &timestamp}, {"UTF8_STRING", &utf8},
        {"text/plain", &plain},    {"text/plain;charset=utf-8", &plain_utf8},
        {"TEXT", &text_target},    {secret_marks::kde_type, &mark},
        {"WM_NAME", &wm_name}};
    x11_selection::intern_atoms(connection, atoms);
    // The server takes our requests ahead of other clients': under a flood, a person's paste
    // would otherwise wait behind it twice, for the question of who asks and for the answer.
    const xcb_query_extension_reply_t* sync = xcb_get_extension_data(connection, &xcb_sync_id);
    if (sync != nullptr && sync->present) {
        xcb_discard_reply(connection, xcb_sync_initialize(connection, 3, 1).sequence);
        xcb_sync_set_priority(connection, XCB_NONE, 1);
    }
    // Naming a client's process takes X-Resource 1.2.
    const xcb_query_extension_reply_t* resource = xcb_get_extension_data(connection, &xcb_res_id);
    if (resource != nullptr && resource->present) {
        const Reply<xcb_res_query_version_reply_t> version(
            xcb_res_query_version_reply(connection, xcb_res_query_version(connection, 1, 2),
                                        nullptr),
            &std::free);
        names_clients = version && (version->server_major > 1 ||
                                    (version->server_major == 1 && version->server_minor >= 2));
    }
    for (xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(connection)); it.rem > 0;
         xcb_screen_next(&it)) {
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

xcb_window_t SelectionOwner::new_window() const
{
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    const xcb_window_t created = xcb_generate_id(connection);
    const std::uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, created, screen->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK,
                      &events);
    return created;
}

// The only waits for the X server, before anyone can ask us for anything.
bool SelectionOwner::own(const std::string& kept)
{
    text = &kept;
    text_latin1 = latin1_from_utf8(kept);
    const xcb_window_t taker = new_window();
    owned_since = server_time(connection, taker, wm_name);
    xcb_set_selection_owner(connection, taker, clipboard, owned_since);
    const Reply<xcb_get_selection_owner_reply_t> owner(
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, clipboard),
                                      nullptr),
        &std::free);
    window = owner && owner->owner == taker ? taker : xcb_window_t{XCB_NONE};
    return window != XCB_NONE;
}

// A new owner that offers no text, at the time we have owned the clipboard since: the server
// takes that as long as nobody took the clipboard after us, and no reply is needed to know it.
// Had someone, the clipboard is theirs, and our requests change nothing.
void SelectionOwner::start_emptying()
{
    emptied = true;
    if (text_latin1) {
        secure_wipe(*text_latin1);
        text_latin1.reset();
    }
    const xcb_window_t full = window;
    window = new_window();
    xcb_set_selection_owner(connection, window, clipboard, owned_since);
    xcb_destroy_window(connection, full);
}

// One loop from the first request to the last answer. While offering, it waits on the X
// connection, the signals and a timer at the schedule's next change; once the schedule is done
// it lets go of the clipboard and answers the requests that came before the server saw that,
// until the reply to a request sent after letting go shows they are all in, or the last answer's
// time has come.
SelectionOwner::End SelectionOwner::keep(KeepSchedule& schedule, int signal_fd, int input_fd)
{
    const int timer = timerfd_create(CLOCK_BOOTTIME, TFD_CLOEXEC | TFD_NONBLOCK);
    pollfd readable[] = {{xcb_get_file_descriptor(connection), POLLIN, 0},
                         {signal_fd, POLLIN, 0},
                         {timer, POLLIN, 0},
                         {schedule.held() ? input_fd : -1, POLLIN, 0}};
    End end = End::TimeUp;
    bool taken = false;
    bool letting_go = false;
    bool all_in = false;
    unsigned int marker = 0;
    for (;;) {
        // What one read brought shares one reading of the clock; a flood is mostly dropped,
        // and whatever is answered looks at the deadline again first.
        const std::chrono::nanoseconds now = schedule.now();
        if (!letting_go) {
            const KeepSchedule::Phase phase = schedule.phase(now);
            if (phase != KeepSchedule::Phase::Offering && !emptied) {
                start_emptying();
            }
            if (phase == KeepSchedule::Phase::Done) {
                // Requests that came before the server saw us let go are ours to answer still;
                // later ones the server refuses itself.
                xcb_set_selection_owner(connection, XCB_NONE, clipboard, owned_since);
                marker = xcb_get_input_focus(connection).sequence;
                xcb_flush(connection);
                letting_go = true;
                continue;
            }
        } else {
            if (now >= schedule.last_answer()) {
                break;
            }
            void* reply = nullptr;
            all_in = xcb_poll_for_reply(connection, marker, &reply, nullptr) != 0;
            std::free(reply);
        }
        bool read_some = false;
        for (xcb_generic_event_t* next = letting_go ? xcb_poll_for_queued_event(connection)
                                                    : xcb_poll_for_event(connection);
             next != nullptr && !taken; next = xcb_poll_for_queued_event(connection)) {
            const std::unique_ptr<xcb_generic_event_t, decltype(&std::free)> event(next,
                                                                                   &std::free);
            read_some = true;
            // Sent by a client (XSendEvent), not made by the server: no proof of anything.
            const bool forged = (event->response_type & 0x80) != 0;
            const std::uint8_t type = event->response_type & 0x7f;
            if (type == XCB_SELECTION_CLEAR && !forged && !letting_go &&
                reinterpret_cast<xcb_selection_clear_event_t*>(event.get())->owner == window) {
                // Someone else's now: not ours to empty, nor to let go.
                taken = true;
                end = emptied ? end : End::Taken;
            } else if (type == XCB_SELECTION_REQUEST) {
                answer(*reinterpret_cast<xcb_selection_request_event_t*>(event.get()), schedule,
                       now);
            }
        }
        answer_identified(schedule);
        if (taken || all_in) {
            break;
        }
        if (read_some && !letting_go) {
            continue;
        }
        if (xcb_connection_has_error(connection)) {
            end = letting_go ? end : End::Disconnected;
            break;
        }
        xcb_flush(connection);
        if (letting_go) {
            const auto left =
                std::chrono::ceil<std::chrono::milliseconds>(schedule.last_answer() - now);
            poll(readable, 1, static_cast<int>(left.count()));
            continue;
        }
        // The timer wakes us at the next change even across a suspend; the timeout, which
        // does not count sleep, only in case there is no timer.
        const std::chrono::nanoseconds next = schedule.next_change();
        if (timer >= 0 && !schedule.held()) {
            KeepSchedule::arm_boot_timer(timer, next);
        }
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(
            std::max(std::chrono::nanoseconds(0), next - KeepSchedule::boot_time()));
        poll(readable, 4, static_cast<int>(std::min<long long>(left.count(), 60'000)));
        if (readable[3].revents != 0 && input_ended(input_fd)) {
            readable[3].fd = -1;
            schedule.release(schedule.now());
        }
        if (readable[1].revents != 0) {
            signalfd_siginfo signal{};
            (void)!read(signal_fd, &signal, sizeof signal);
            if (!emptied) {
                end = End::Signalled;
            }
            schedule.end_now(schedule.now());
        }
        if (readable[2].revents != 0) {
            std::uint64_t expirations = 0;
            (void)!read(timer, &expirations, sizeof expirations);
        }
    }
    if (timer >= 0) {
        close(timer);
    }
    if (end != End::Disconnected) {
        refuse_awaiting();
        xcb_destroy_window(connection, window);
        xcb_flush(connection);
    }
    return end;
}

void SelectionOwner::put(const xcb_selection_request_event_t& request, xcb_atom_t property,
                         xcb_atom_t type, std::uint8_t format, std::size_t count, const void* data)
{
    // count is in units of format bits, not bytes: two atoms at format 32 are a count of 2 and 8
    // bytes of data.
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, request.requestor, property, type,
                        format, static_cast<std::uint32_t>(count), data);
}

// The property the answer went into, or none for a refusal. Only the text itself counts
// against the budget of texts: the targets and the mark tell nobody anything.
xcb_atom_t SelectionOwner::convert(const xcb_selection_request_event_t& request,
                                   std::chrono::nanoseconds now)
{
    const xcb_atom_t property = x11_selection::answer_property(request);
    const xcb_atom_t target = request.target;
    if (target == targets) {
        std::vector<xcb_atom_t> offered = {targets, timestamp};
        if (!emptied) {
            offered.insert(offered.end(), {utf8, plain, plain_utf8, text_target, mark});
        }
        if (text_latin1) {
            offered.push_back(XCB_ATOM_STRING);
        }
        put(request, property, XCB_ATOM_ATOM, 32, offered.size(), offered.data());
    } else if (target == timestamp) {
        put(request, property, XCB_ATOM_INTEGER, 32, 1, &owned_since);
    } else if (emptied) {
        return XCB_ATOM_NONE;
    } else if (target == mark) {
        put(request, property, mark, 8, secret_marks::kde_value.size(),
            secret_marks::kde_value.data());
    } else if (target != utf8 && target != plain && target != plain_utf8 &&
               target != XCB_ATOM_STRING && target != text_target) {
        return XCB_ATOM_NONE;
    } else if (!texts.take(now)) {
        return XCB_ATOM_NONE;
    } else if (target == utf8 || target == plain || target == plain_utf8) {
        put(request, property, target, 8, text->size(), text->data());
    } else if (target == XCB_ATOM_STRING && text_latin1) {
        put(request, property, XCB_ATOM_STRING, 8, text_latin1->size(), text_latin1->data());
    } else if (target == text_target) {
        // TEXT lets the owner choose: STRING where it can, UTF-8 otherwise.
        const std::string& chosen = text_latin1 ? *text_latin1 : *text;
        put(request, property, text_latin1 ? xcb_atom_t{XCB_ATOM_STRING} : utf8, 8, chosen.size(),
            chosen.data());
    } else {
        return XCB_ATOM_NONE;
    }
    return property;
}

// A client past its budget gets nothing; the rest get the answer or a refusal, the deadline
// looked at first. A root window would keep the text for good. Whether the requestor's window
// exists is not asked: that would be a round trip, and the server drops a property for a
// window that is gone.
void SelectionOwner::answer(const xcb_selection_request_event_t& request, KeepSchedule& schedule,
                            std::chrono::nanoseconds arrived)
{
    if (!clients.take(request.requestor, arrived)) {
        schedule.flooded();
        return;
    }
    const std::chrono::nanoseconds now = schedule.now();
    if (schedule.phase(now) != KeepSchedule::Phase::Offering && !emptied) {
        start_emptying();
    }
    // Clipboard managers look at the emptied clipboard's targets; a flood of requests for the
    // text does not make the emptying wait.
    if (request.target == targets) {
        schedule.asked(now);
    }
    const bool served = request.selection == clipboard && request.owner == window &&
                        std::find(roots.begin(), roots.end(), request.requestor) == roots.end();
    const xcb_atom_t target = request.target;
    const bool text_asked = target == utf8 || target == plain || target == plain_utf8 ||
                            target == XCB_ATOM_STRING || target == text_target;
    if (served && text_asked && !emptied && names_clients) {
        const xcb_res_client_id_spec_t spec{request.requestor,
                                            XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID};
        awaiting.push_back({request, xcb_res_query_client_ids(connection, 1, &spec).sequence});
        return;
    }
    x11_selection::send_notify(connection, request,
                               served ? convert(request, now) : xcb_atom_t{XCB_ATOM_NONE});
}

namespace {

// The process the reply names, or 0 where it names none (a client from another machine).
pid_t client_process(const xcb_res_query_client_ids_reply_t* reply)
{
    if (reply == nullptr) {
        return 0;
    }
    for (xcb_res_client_id_value_iterator_t it = xcb_res_query_client_ids_ids_iterator(reply);
         it.rem > 0; xcb_res_client_id_value_next(&it)) {
        if ((it.data->spec.mask & XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID) != 0 &&
            xcb_res_client_id_value_value_length(it.data) == 1) {
            return static_cast<pid_t>(*xcb_res_client_id_value_value(it.data));
        }
    }
    return 0;
}

} // namespace

void SelectionOwner::answer_identified(KeepSchedule& schedule)
{
    while (!awaiting.empty()) {
        void* reply = nullptr;
        xcb_generic_error_t* error = nullptr;
        if (xcb_poll_for_reply(connection, awaiting.front().sequence, &reply, &error) == 0) {
            return;
        }
        const pid_t pid = client_process(static_cast<xcb_res_query_client_ids_reply_t*>(reply));
        std::free(reply);
        std::free(error);
        const xcb_selection_request_event_t request = awaiting.front().request;
        awaiting.pop_front();
        // The deadline looked at again: the answer is given now.
        const std::chrono::nanoseconds now = schedule.now();
        if (schedule.phase(now) != KeepSchedule::Phase::Offering && !emptied) {
            start_emptying();
        }
        const bool refused = pid > 0 && histories.ignores_the_mark(pid);
        x11_selection::send_notify(connection, request,
                                   refused ? xcb_atom_t{XCB_ATOM_NONE} : convert(request, now));
    }
}

void SelectionOwner::refuse_awaiting()
{
    for (const Awaiting& waiting : awaiting) {
        x11_selection::send_notify(connection, waiting.request, XCB_ATOM_NONE);
    }
    awaiting.clear();
}

} // namespace tovrelin
