#include "secret_field.h"

#include "menu_actions.h"

#include "clipboard/secret_clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>

namespace tovrelin {

SecretField::SecretField(int width_in_chars, SecretClipboard& clipboard, QWidget* parent)
    : TextField(width_in_chars, parent), clipboard(clipboard)
{
    setDragEnabled(false);
    // An input method learns nothing from it and predicts nothing into it (fcitx5 would keep
    // what is typed here in its pinyin history).
    keep_input_method_hints(Qt::ImhSensitiveData | Qt::ImhNoPredictiveText);
}

void SecretField::prepare_menu(QMenu& menu)
{
    TextField::prepare_menu(menu);
    reroute_menu_action(menu, "edit-copy", *this, [this] { copy_secret(); });
    reroute_menu_action(menu, "edit-cut", *this, [this] { cut_secret(); });
}

void SecretField::keyPressEvent(QKeyEvent* event)
{
    if (event->matches(QKeySequence::Copy)) {
        copy_secret();
        event->accept();
        return;
    }
    if (event->matches(QKeySequence::Cut)) {
        cut_secret();
        event->accept();
        return;
    }
    TextField::keyPressEvent(event);
    // Qt offers every selection made by keys as the X11 primary selection.
    publish_selection();
}

void SecretField::mouseReleaseEvent(QMouseEvent* event)
{
    TextField::mouseReleaseEvent(event);
    publish_selection();
}

// A huge text shows no selection, so there is none to copy.
void SecretField::copy_secret()
{
    if (hasSelectedText() && !holds_huge_text()) {
        clipboard.put(selectedText());
        emit copied();
    }
}

void SecretField::cut_secret()
{
    if (hasSelectedText() && !holds_huge_text() && !isReadOnly()) {
        clipboard.put(selectedText());
        del();
        emit copied();
    }
}

// Qt has just put the selection on the primary selection, unmarked; the mark goes on before
// the event loop can answer anyone who asks for it.
void SecretField::publish_selection()
{
    const QClipboard* qt_clipboard = QGuiApplication::clipboard();
    if (hasSelectedText() && qt_clipboard->supportsSelection() && qt_clipboard->ownsSelection()) {
        clipboard.put(selectedText(), QClipboard::Selection);
    }
}

} // namespace tovrelin
