/*
 * Plain XCB helpers for a selection's owner: intern_atoms turns names into atoms, answer_property
 * chooses where a reply's data goes, and send_notify reports the outcome, so it comes after the
 * data is written.
 */
#include "x11_selection.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

namespace tovrelin::x11_selection {

void intern_atoms(xcb_connection_t* connection, std::span<const NamedAtom> atoms)
{
    std::vector<xcb_intern_atom_cookie_t> cookies;
    cookies.reserve(atoms.size());
    for (const NamedAtom& atom : atoms) {
        // The 0 is only_if_exists: a name new to the server is created.
        cookies.push_back(xcb_intern_atom(
            connection, 0, static_cast<std::uint16_t>(atom.name.size()), atom.name.data()));
    }
    // The waiting starts here, so many names cost about one round trip instead of one each;
    // cookies[i] belongs to atoms[i].
    for (std::size_t i = 0; i < atoms.size(); ++i) {
        const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
            xcb_intern_atom_reply(connection, cookies[i], nullptr), &std::free);
        *atoms[i].atom = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    }
}

xcb_atom_t answer_property(const xcb_selection_request_event_t& request)
{
    return request.property == XCB_ATOM_NONE ? request.target : request.property;
}

void send_notify(xcb_connection_t* connection, const xcb_selection_request_event_t& request,
                 xcb_atom_t property)
{
    xcb_selection_notify_event_t notify{};
    notify.response_type = XCB_SELECTION_NOTIFY;
    // Time, selection and target are echoed so that the requestor can match the answer to its
    // request.
    notify.time = request.time;
    notify.requestor = request.requestor;
    notify.selection = request.selection;
    notify.target = request.target;
    notify.property = property;
    xcb_send_event(connection, 0, request.requestor, XCB_EVENT_MASK_NO_EVENT,
                   reinterpret_cast<const char*>(&notify));
}

} // namespace tovrelin::x11_selection
