/*
 * Answers selection requests ahead of Qt when this application owns the selection and its text
 * does not fit Latin-1. nativeEventFilter finds the selection, makes a UTF-8 copy of its text and
 * passes it to answer, which either replies and returns true, ending the event there, or returns
 * false and leaves it to Qt. The atoms compared against are interned at the first selection
 * request and kept for later ones.
 */
#include "x11_exact_string_targets.h"

#include "latin1.h"
#include "x11_selection.h"

#include "process/secure_wipe.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <iterator>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tovrelin {

bool X11ExactStringTargets::nativeEventFilter(const QByteArray& type, void* message, qintptr*)
{
    // The top bit of response_type marks an event that came through SendEvent, so it is masked off
    // before the comparison.
    if (type != "xcb_generic_event_t" ||
        (static_cast<xcb_generic_event_t*>(message)->response_type & 0x7f) !=
            XCB_SELECTION_REQUEST) {
        return false;
    }
    const auto& request = *static_cast<xcb_selection_request_event_t*>(message);
    // This one atom stands for the whole set; if the server could not give it, the next request
    // tries again.
    if (clipboard == XCB_ATOM_NONE) {
        intern_names();
    }
    const QClipboard* board = QGuiApplication::clipboard();
    QClipboard::Mode mode;
    if (request.selection == clipboard && board->ownsClipboard()) {
        mode = QClipboard::Clipboard;
    } else if (request.selection == XCB_ATOM_PRIMARY && board->ownsSelection()) {
        mode = QClipboard::Selection;
    } else {
        return false;
    }
    const QMimeData* data = board->mimeData(mode);
    if (data == nullptr || !data->hasText()) {
        return false;
    }
    QByteArray utf8_text = data->text().toUtf8();
    std::optional<std::string> latin1 = latin1_from_utf8(
        std::string_view(utf8_text.constData(), static_cast<std::size_t>(utf8_text.size())));
    // A text that Latin-1 can hold skips answer, as Qt's STRING loses nothing then: é fits, € does
    // not.
    const bool handled = !latin1 && answer(request, *data, utf8_text);
    if (latin1) {
        secure_wipe(*latin1);
    }
    // Wiped only now, because answer reads this buffer.
    secure_wipe(utf8_text.data(), static_cast<std::size_t>(utf8_text.size()));
    return handled;
}

// Once someone asks, not at start-up; all requests go out before any answer is awaited.
void X11ExactStringTargets::intern_names()
{
    const x11_selection::NamedAtom atoms[] = {
        {"CLIPBOARD", &clipboard},      {"TARGETS", &targets}, {"TIMESTAMP", &timestamp},
        {"MULTIPLE", &multiple},        {"TEXT", &text_atom},  {"UTF8_STRING", &utf8},
        {"SAVE_TARGETS", &save_targets}};
    x11_selection::intern_atoms(connection, atoms);
}

// For a text that Latin-1 cannot hold; false leaves the request to Qt.
bool X11ExactStringTargets::answer(const xcb_selection_request_event_t& request,
                                   const QMimeData& data, const QByteArray& utf8_text)
{
    const xcb_atom_t property = x11_selection::answer_property(request);
    xcb_atom_t given = XCB_ATOM_NONE;
    if (request.target == XCB_ATOM_STRING || request.target == multiple) {
        // Refused: MULTIPLE could ask for STRING among others; a client then asks singly.
    } else if (request.target == text_atom) {
        // The maximum length counts units of 4 bytes, and 64 bytes stay spare for the request's
        // own fields: at 65535 units, up to 262076 bytes of text fit. A longer text leaves given
        // at none, which refuses the request.
        if (static_cast<std::size_t>(utf8_text.size()) + 64 <=
            std::size_t{xcb_get_maximum_request_length(connection)} * 4) {
            xcb_change_property(connection, XCB_PROP_MODE_REPLACE, request.requestor, property,
                                utf8, 8, static_cast<std::uint32_t>(utf8_text.size()),
                                utf8_text.constData());
            given = property;
        }
    } else if (request.target == targets) {
        // What Qt offers, STRING and MULTIPLE left out.
        const QStringList formats = data.formats();
        std::vector<std::string> names;
        for (const QString& format : formats) {
            names.push_back(format.toStdString());
        }
        // At full size before the addresses of its elements are taken: named points into both
        // names and format_atoms, so neither may grow until intern_atoms is done.
        std::vector<xcb_atom_t> format_atoms(names.size(), XCB_ATOM_NONE);
        std::vector<x11_selection::NamedAtom> named;
        for (std::size_t i = 0; i < names.size(); ++i) {
            named.push_back({names[i], &format_atoms[i]});
        }
        x11_selection::intern_atoms(connection, named);
        std::vector<xcb_atom_t> offered{targets, timestamp, save_targets, utf8, text_atom};
        offered.insert(offered.end(), format_atoms.begin(), format_atoms.end());
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, request.requestor, property,
                            XCB_ATOM_ATOM, 32, static_cast<std::uint32_t>(offered.size()),
                            offered.data());
        given = property;
    } else {
        // UTF8_STRING and TIMESTAMP, among others, come here.
        return false;
    }
    // The property is written before the notify, since the requestor reads it on that event.
    x11_selection::send_notify(connection, request, given);
    xcb_flush(connection);
    return true;
}

} // namespace tovrelin
