#pragma once

#include <xcb/xcb.h>

#include <span>
#include <string_view>

// What the window and the keeper both do as owners of an X11 selection, without Qt.
namespace tovrelin::x11_selection {

// An atom's name, and where its value goes.
struct NamedAtom
{
    std::string_view name;
    xcb_atom_t* atom;
};

// Every atom named, with all the requests sent before any reply is awaited; an atom the server
// could not make is XCB_ATOM_NONE.
void intern_atoms(xcb_connection_t* connection, std::span<const NamedAtom> atoms);

// The property an answer to request goes into: obsolete clients name none and get the target.
xcb_atom_t answer_property(const xcb_selection_request_event_t& request);

// Tells the requestor that its answer is in property, or, with XCB_ATOM_NONE, that it was
// refused.
void send_notify(xcb_connection_t* connection, const xcb_selection_request_event_t& request,
                 xcb_atom_t property);

} // namespace tovrelin::x11_selection
