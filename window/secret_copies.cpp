/*
 * Takes a line edit's selected text to the clipboard or primary selection through put_secret, with
 * the menu's actions sharing copy() and cut().
 */
#include "secret_copies.h"

#include "clipboard/secret_clipboard.h"
#include "huge_text.h"
#include "menu_actions.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>

namespace tovrelin::secret_copies {

// A huge text shows no selection, so there is none to copy.
void copy(QLineEdit& field)
{
    if (field.hasSelectedText() && !huge_text::unlaid(field)) {
        put_secret(field.selectedText());
    }
}

void cut(QLineEdit& field)
{
    // Copied before del(), which leaves no selection to read; a read-only field is not even copied
    // from.
    if (field.hasSelectedText() && !huge_text::unlaid(field) && !field.isReadOnly()) {
        put_secret(field.selectedText());
        field.del();
    }
}

void publish_selection(QLineEdit& field)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    // Without ownsSelection() this could replace another program's primary selection.
    if (field.hasSelectedText() && clipboard->supportsSelection() && clipboard->ownsSelection()) {
        put_secret(field.selectedText(), QClipboard::Selection);
    }
}

void route_menu(QMenu& menu, QLineEdit& field)
{
    // The lambdas hold the field by reference, so it must outlive the menu's actions.
    reroute_menu_action(menu, "edit-copy", field, [&field] { copy(field); });
    reroute_menu_action(menu, "edit-cut", field, [&field] { cut(field); });
}

} // namespace tovrelin::secret_copies
