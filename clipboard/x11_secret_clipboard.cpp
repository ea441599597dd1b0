#include "x11_secret_clipboard.h"

#include "keeper_start.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QMimeData>

namespace tovrelin {

X11SecretClipboard::X11SecretClipboard(xcb_connection_t* connection)
    : exact_string_targets(connection)
{
    QCoreApplication::instance()->installNativeEventFilter(&exact_string_targets);
}

X11SecretClipboard::~X11SecretClipboard()
{
    QCoreApplication::instance()->removeNativeEventFilter(&exact_string_targets);
}

void X11SecretClipboard::let_go_of_selection(bool password_about)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    // Qt offers a clipboard manager what it still owns, the clipboard as well, when it
    // ends; so with a password about, the selection goes first.
    if (clipboard->ownsSelection() && (password_about || holds_our_copy(QClipboard::Selection))) {
        clipboard->clear(QClipboard::Selection);
    }
}

bool X11SecretClipboard::hand_over()
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    const bool secret = holds_our_copy(QClipboard::Clipboard);
    let_go_of_selection(secret);
    if (!secret) {
        return true;
    }
    if (!start_keeper(clipboard->mimeData()->text())) {
        clipboard->clear(); // better gone now than kept by whoever takes it
        return true;
    }
    // Qt has to see that it lost the clipboard, or it would still offer it at its end. A
    // window that was stopped or starved meanwhile may not have: then Qt must not end at all.
    QDeadlineTimer bound(1000);
    while (clipboard->ownsClipboard() && !bound.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return !clipboard->ownsClipboard();
}

} // namespace tovrelin
