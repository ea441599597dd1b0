#pragma once

#include <QAbstractNativeEventFilter>

#include <xcb/xcb.h>

class QMimeData;

namespace tovrelin {

// X11 clients that ask for STRING get Latin-1, and Qt writes a question mark for each character
// that Latin-1 lacks: such a client would paste another password without a word. While this
// filter is installed, a text of ours that Latin-1 cannot hold is refused as STRING and left
// out of the targets, and TEXT gives it as UTF8_STRING, as the clipboard keeper does; every
// other request goes on to Qt.
class X11ExactStringTargets : public QAbstractNativeEventFilter
{
public:
    explicit X11ExactStringTargets(xcb_connection_t* connection) : connection(connection) {}

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr* result) override;

private:
    void intern_names();
    bool answer(const xcb_selection_request_event_t& request, const QMimeData& data,
                const QByteArray& utf8_text);

    xcb_connection_t* connection;
    xcb_atom_t clipboard = XCB_ATOM_NONE, targets = XCB_ATOM_NONE, timestamp = XCB_ATOM_NONE,
               multiple = XCB_ATOM_NONE, text_atom = XCB_ATOM_NONE, utf8 = XCB_ATOM_NONE,
               save_targets = XCB_ATOM_NONE;
};

} // namespace tovrelin
