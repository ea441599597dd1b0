/*
 * Answers some X11 selection requests before Qt sees them. The filter, installed on the
 * application and kept for the rest of the process, picks out requests for the clipboard or
 * primary selection while this program owns it, and tries to convert the offered text to Latin-1.
 * If that succeeds, Qt replies as usual; if not, answer() writes the requestor's property where
 * there is something to give and sends the closing notification itself. The atoms it compares
 * against are looked up at the first selection request and then shared by both steps.
 */
#include "exact_string_targets.h"

#include "latin1.h"

#include "process/secure_wipe.h"

#include <QAbstractNativeEventFilter>
#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMimeData>

#include <xcb/xcb.h>

#include <cstdlib>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tovrelin {

namespace {

// Waits for a round trip to the server. The 0 asks for the name to be created if it is new, so
// XCB_ATOM_NONE means that the request failed, not that the name was unknown.
xcb_atom_t intern(xcb_connection_t* connection, std::string_view name)
{
    const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
        xcb_intern_atom_reply(
            connection,
            xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(name.size()), name.data()),
            nullptr),
        &std::free);
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

// Answers, in Qt's place, the requests for our own text that Qt would answer with another text;
// everything else goes on to Qt.
class ExactStringTargets : public QAbstractNativeEventFilter
{
public:
    explicit ExactStringTargets(xcb_connection_t* connection) : connection(connection) {}

    // Returning true ends the event here; after false Qt handles it, so a request must never be
    // answered and then reported as false.
    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override
    {
        // The mask drops the top bit, which marks events sent by another client through SendEvent.
        if (type != "xcb_generic_event_t" ||
            (static_cast<xcb_generic_event_t*>(message)->response_type & 0x7f) !=
                XCB_SELECTION_REQUEST) {
            return false;
        }
        const auto& request = *static_cast<xcb_selection_request_event_t*>(message);
        // The CLIPBOARD atom doubles as the "names are known" flag; if its lookup failed, the next
        // request tries again.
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
        // With "é" (U+00E9) latin1 has a value and Qt answers; with "汉" (U+6C49) it is empty and
        // answer() decides. The wipes come after, since answer() reads utf8_text.
        const bool handled = !latin1 && answer(request, *data, utf8_text);
        if (latin1) {
            secure_wipe(*latin1);
        }
        secure_wipe(utf8_text.data(), static_cast<std::size_t>(utf8_text.size()));
        return handled;
    }

private:
    // Once someone asks, not at start-up; all requests go out before any answer is awaited.
    void intern_names()
    {
        constexpr std::string_view names[] = {"CLIPBOARD", "TARGETS",     "TIMESTAMP",   "MULTIPLE",
                                              "TEXT",      "UTF8_STRING", "SAVE_TARGETS"};
        xcb_intern_atom_cookie_t cookies[std::size(names)];
        for (std::size_t i = 0; i < std::size(names); ++i) {
            cookies[i] = xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(names[i].size()),
                                         names[i].data());
        }
        // Must keep the order of names: the two arrays are matched by index.
        xcb_atom_t* const atoms[] = {&clipboard, &targets, &timestamp,   &multiple,
                                     &text,      &utf8,    &save_targets};
        for (std::size_t i = 0; i < std::size(names); ++i) {
            const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
                xcb_intern_atom_reply(connection, cookies[i], nullptr), &std::free);
            *atoms[i] = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
        }
    }

    // For a text that Latin-1 cannot hold; false leaves the request to Qt.
    bool answer(const xcb_selection_request_event_t& request, const QMimeData& data,
                const QByteArray& utf8_text)
    {
        // Older clients may name no property; by convention the target atom then serves as the
        // property.
        const xcb_atom_t property =
            request.property == XCB_ATOM_NONE ? request.target : request.property;
        // Left at XCB_ATOM_NONE, this tells the client that the conversion was refused.
        xcb_atom_t given = XCB_ATOM_NONE;
        if (request.target == XCB_ATOM_STRING || request.target == multiple) {
            // Refused: MULTIPLE could ask for STRING among others; a client then asks singly.
        } else if (request.target == text) {
            // The limit is in units of 4 bytes, and 64 bytes are set aside for the request's
            // header and padding. A limit of 65,535 units is 262,140 bytes, so up to 262,076 bytes
            // of text fit; a longer text is refused.
            if (static_cast<std::size_t>(utf8_text.size()) + 64 <=
                std::size_t{xcb_get_maximum_request_length(connection)} * 4) {
                xcb_change_property(connection, XCB_PROP_MODE_REPLACE, request.requestor, property,
                                    utf8, 8, static_cast<std::uint32_t>(utf8_text.size()),
                                    utf8_text.constData());
                given = property;
            }
        } else if (request.target == targets) {
            // What Qt offers, STRING and MULTIPLE left out.
            std::vector<xcb_atom_t> offered{targets, timestamp, save_targets, utf8, text};
            for (const QString& format : data.formats()) {
                offered.push_back(intern(connection, format.toStdString()));
            }
            xcb_change_property(connection, XCB_PROP_MODE_REPLACE, request.requestor, property,
                                XCB_ATOM_ATOM, 32, static_cast<std::uint32_t>(offered.size()),
                                offered.data());
            given = property;
        } else {
            // UTF8_STRING, for instance, ends up here and is left to Qt.
            return false;
        }
        // Sent after the property is written: the server handles one connection's requests in
        // order, so the client finds the data when the event arrives.
        xcb_selection_notify_event_t notify{};
        notify.response_type = XCB_SELECTION_NOTIFY;
        notify.time = request.time;
        notify.requestor = request.requestor;
        notify.selection = request.selection;
        notify.target = request.target;
        notify.property = given;
        xcb_send_event(connection, 0, request.requestor, XCB_EVENT_MASK_NO_EVENT,
                       reinterpret_cast<const char*>(&notify));
        // xcb buffers requests; without the flush the client could be left waiting.
        xcb_flush(connection);
        return true;
    }

    xcb_connection_t* connection;
    xcb_atom_t clipboard = XCB_ATOM_NONE, targets = XCB_ATOM_NONE, timestamp = XCB_ATOM_NONE,
               multiple = XCB_ATOM_NONE, text = XCB_ATOM_NONE, utf8 = XCB_ATOM_NONE,
               save_targets = XCB_ATOM_NONE;
};

} // namespace

void install_exact_string_targets()
{
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (x11 == nullptr) {
        return;
    }
    // Static because Qt stores just the pointer, so the filter has to outlive this call.
    static ExactStringTargets filter(x11->connection());
    QCoreApplication::instance()->installNativeEventFilter(&filter);
}

} // namespace tovrelin
