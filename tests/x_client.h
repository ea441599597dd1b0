#pragma once

// A client of the test's own on the X server, through xcb: anyone on the desktop can do what
// it does (ask for the clipboard, forge events, flood its owner).
#include <QByteArray>
#include <QDeadlineTimer>
#include <QtGlobal>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <utility>

#include <poll.h>

namespace end_to_end {

// A client of the test's own on the X server: anyone on the desktop can do what it does.
class XClient
{
public:
    XClient() : connection(xcb_connect(nullptr, nullptr))
    {
        if (xcb_connection_has_error(connection) != 0) {
            return;
        }
        screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
        window = xcb_generate_id(connection);
        xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
        clipboard = atom("CLIPBOARD");
        xcb_flush(connection);
    }
    ~XClient() { xcb_disconnect(connection); }
    XClient(const XClient&) = delete;
    XClient& operator=(const XClient&) = delete;

    bool connected() const { return screen != nullptr; }

    xcb_atom_t atom(const char* name) const
    {
        const Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
            connection,
            xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(qstrlen(name)), name),
            nullptr));
        return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    }

    xcb_window_t clipboard_owner() const
    {
        const Reply<xcb_get_selection_owner_reply_t> reply(xcb_get_selection_owner_reply(
            connection, xcb_get_selection_owner(connection, clipboard), nullptr));
        return reply ? reply->owner : xcb_window_t{XCB_NONE};
    }

    // `time` comes back in the owner's answer.
    void convert(xcb_window_t requestor, xcb_atom_t target, xcb_atom_t property,
                 xcb_timestamp_t time = XCB_CURRENT_TIME) const
    {
        xcb_convert_selection(connection, requestor, clipboard, target, property, time);
    }

    // The property of the next SelectionNotify for our window; nothing if none comes in time.
    std::optional<xcb_atom_t> notified(int timeout_ms) const
    {
        xcb_flush(connection);
        pollfd readable{xcb_get_file_descriptor(connection), POLLIN, 0};
        for (QDeadlineTimer deadline(timeout_ms); !deadline.hasExpired();) {
            const Reply<xcb_generic_event_t> event(xcb_poll_for_event(connection));
            if (!event) {
                poll(&readable, 1, static_cast<int>(deadline.remainingTime()));
                continue;
            }
            if ((event->response_type & 0x7f) == XCB_SELECTION_NOTIFY) {
                return reinterpret_cast<xcb_selection_notify_event_t*>(event.get())->property;
            }
        }
        return std::nullopt;
    }

    // What a window's property holds, and its type; deleted from the window as it is read.
    std::pair<QByteArray, xcb_atom_t> take_property(xcb_window_t from, xcb_atom_t property) const
    {
        const Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
            connection,
            xcb_get_property(connection, 1, from, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 1 << 24),
            nullptr));
        if (!reply) {
            return {};
        }
        return {QByteArray(static_cast<const char*>(xcb_get_property_value(reply.get())),
                           xcb_get_property_value_length(reply.get())),
                reply->type};
    }

    // What a clipboard request for `target` brings, with its type; nothing if refused.
    std::optional<std::pair<QByteArray, xcb_atom_t>> request(xcb_atom_t target) const
    {
        const xcb_atom_t into = atom("TOVRELIN_TEST_PASTE");
        convert(window, target, into);
        // The keeper answers every request it takes: load may delay the answer, never lose it.
        const std::optional<xcb_atom_t> property = notified(60000);
        if (!property || *property == XCB_ATOM_NONE) {
            return std::nullopt;
        }
        return take_property(window, *property);
    }

    // Events for our window that have come so far: how many answers carried a property.
    int answers_with_data() const
    {
        int count = 0;
        while (const Reply<xcb_generic_event_t> event{xcb_poll_for_event(connection)}) {
            if ((event->response_type & 0x7f) == XCB_SELECTION_NOTIFY &&
                reinterpret_cast<xcb_selection_notify_event_t*>(event.get())->property !=
                    XCB_ATOM_NONE) {
                ++count;
            }
        }
        return count;
    }

    xcb_connection_t* connection;
    const xcb_screen_t* screen = nullptr;
    xcb_window_t window = XCB_NONE;
    xcb_atom_t clipboard = XCB_ATOM_NONE;

private:
    struct Free
    {
        void operator()(void* reply) const { std::free(reply); }
    };
    template <typename T> using Reply = std::unique_ptr<T, Free>;
};

} // namespace end_to_end
