#pragma once

#include "request_budget.h"

#include <xcb/xcb.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace tovrelin {

// Owns the CLIPBOARD selection on an X server and answers the requests for it with a text and
// the secret mark, as ICCCM asks, within the request budget. The text is the caller's; a copy
// of it in Latin-1, for STRING, is wiped when this ends.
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

    SelectionOwner(xcb_connection_t* connection, const std::string& text);
    ~SelectionOwner();
    SelectionOwner(const SelectionOwner&) = delete;
    SelectionOwner& operator=(const SelectionOwner&) = delete;

    // Takes the clipboard; false if someone else has it after all.
    bool own();

    // Until the deadline, whatever arrives, or until the X server says another program took
    // the clipboard, or a signal can be read from signal_fd.
    End serve_until(RequestBudget::Clock::time_point deadline, int signal_fd);

    // Leaves the clipboard empty in a way that clipboard managers record. Mutter and the like
    // copy a text when its owner changes and take it over when the owner goes, so simply
    // letting go would leave them the password. Instead the clipboard is taken anew by an
    // owner that offers no text, the managers get a moment to look (they ask for its targets
    // at once), and only then is it let go. Returns how long that took.
    std::chrono::milliseconds empty_and_let_go();

private:
    bool fit_requestor(xcb_window_t requestor) const;
    void put(const xcb_selection_request_event_t& request, xcb_atom_t property, xcb_atom_t type,
             std::uint8_t format, std::size_t count, const void* data);
    xcb_atom_t convert(const xcb_selection_request_event_t& request);
    void answer(const xcb_selection_request_event_t& request, bool within_budget);
    xcb_window_t take_clipboard();

    xcb_connection_t* connection;
    const std::string& text;
    std::optional<std::string> text_latin1;
    std::vector<xcb_window_t> roots;
    xcb_window_t window = XCB_NONE;
    xcb_timestamp_t owned_since = XCB_CURRENT_TIME;
    bool emptied = false;
    RequestBudget budget;
    xcb_atom_t clipboard, targets, timestamp, utf8, plain, plain_utf8, compound, mark;
};

} // namespace tovrelin
