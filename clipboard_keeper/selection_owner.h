#pragma once

#include "client_budgets.h"
#include "clipboard_histories.h"
#include "keep_schedule.h"
#include "request_budget.h"

#include <xcb/xcb.h>

#include <chrono>
#include <deque>
#include <optional>
#include <string>
#include <vector>

namespace tovrelin {

// Owns the CLIPBOARD selection (or PRIMARY, for the window's select to paste) on an X server and
// answers the requests for it with a text and the secret mark, as ICCCM asks, within the request
// budgets. The text is the caller's; a copy of it in Latin-1, for STRING, is wiped when this ends.
// Once it owns the clipboard it never waits for the X server: a reply would come behind whatever
// other clients queued before it, and xcb would read all of that into memory meanwhile.
class SelectionOwner
{
public:
    enum class End
    {
        TimeUp,
        Taken, // another program took the clipboard
        Signalled,
        Disconnected
    };

    // Ready to take the clipboard: the names it answers by are known before there is a text.
    SelectionOwner(xcb_connection_t* connection, const char* selection = "CLIPBOARD");
    ~SelectionOwner();
    SelectionOwner(const SelectionOwner&) = delete;
    SelectionOwner& operator=(const SelectionOwner&) = delete;

    // Takes the clipboard for the text, which is the caller's and outlives this; false if
    // someone else has it after all.
    bool own(const std::string& text);

    // Offers the text until the schedule's deadline or a signal on signal_fd, checking the
    // deadline before each answer; a held schedule is released when input_fd ends; then, unless
    // another program took the clipboard, leaves it empty in a way that clipboard managers record.
    // Mutter and the like copy a text when its owner changes and take it over when the owner goes,
    // so simply letting go would leave them the password. Instead the clipboard is taken anew by an
    // owner that offers no text, the managers get a moment to look (they ask for its targets at
    // once), and only then is it let go.
    End keep(KeepSchedule& schedule, int signal_fd, int input_fd);

private:
    xcb_window_t new_window() const;
    void start_emptying();
    void answer(const xcb_selection_request_event_t& request, KeepSchedule& schedule,
                std::chrono::nanoseconds arrived);
    // Answers the requests for the text whose client is known by now, in the order they came.
    void answer_identified(KeepSchedule& schedule);
    void refuse_awaiting();
    xcb_atom_t convert(const xcb_selection_request_event_t& request, std::chrono::nanoseconds now);
    void put(const xcb_selection_request_event_t& request, xcb_atom_t property, xcb_atom_t type,
             std::uint8_t format, std::size_t count, const void* data);

    xcb_connection_t* connection;
    const std::string* text = nullptr;
    std::optional<std::string> text_latin1;
    std::vector<xcb_window_t> roots;
    xcb_window_t window = XCB_NONE;
    xcb_timestamp_t owned_since = XCB_CURRENT_TIME;
    bool emptied = false;
    RequestBudget texts; // every client's requests for the text together
    ClientBudgets clients;
    // A request for the text waits for the X server to name its client's process (X-Resource),
    // so that the histories that ignore the mark are refused it; where the server cannot name
    // it, every client is served.
    bool names_clients = false;
    struct Awaiting
    {
        xcb_selection_request_event_t request;
        unsigned int sequence;
    };
    std::deque<Awaiting> awaiting;
    ClipboardHistories histories;
    xcb_atom_t clipboard, targets, timestamp, utf8, plain, plain_utf8, text_target, mark, wm_name;
};

} // namespace tovrelin
