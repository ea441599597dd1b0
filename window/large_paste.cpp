/*
 * Takes over a paste only from 4096 UTF-16 units up, rebuilding the field's whole text around it;
 * a shorter one is declined, and the menu handler then calls Qt's own paste.
 */
#include "large_paste.h"

#include "huge_text.h"
#include "menu_actions.h"

#include <QAction>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenu>
#include <QString>

namespace tovrelin::large_paste {

bool paste(QLineEdit& field, QClipboard::Mode mode)
{
    const QString text = QGuiApplication::clipboard()->text(mode);
    if (text.size() < length) {
        return false;
    }
    insert(field, text);
    return true;
}

void insert(QLineEdit& field, const QString& inserted)
{
    const int start = field.hasSelectedText() ? field.selectionStart() : field.cursorPosition();
    const int removed = field.hasSelectedText() ? field.selectionLength() : 0;
    QString changed = field.text();
    changed.replace(start, removed, inserted);
    // Comes before setText(), so the field is already in the mode for the new size when the text
    // arrives.
    huge_text::fit_mode(field, changed.size());
    field.setText(changed);
    // setText() leaves the caret at the very end, past any text that followed the insertion.
    field.setCursorPosition(start + static_cast<int>(inserted.size()));
}

void route_menu(QMenu& menu, QLineEdit& field)
{
    reroute_menu_action(menu, "edit-paste", field, [&field] {
        if (!paste(field, QClipboard::Clipboard)) {
            field.paste();
        }
    });
}

} // namespace tovrelin::large_paste
