#include "text_field.h"

#include "char_width.h"
#include "secret_clipboard.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMargins>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QStyle>
#include <QStyleHints>
#include <QStyleOptionFrame>

#include <algorithm>
#include <limits>

namespace tovrelin {

namespace {

// The desktop's blink rate, read before this program first changes it.
int desktop_flash_time()
{
    static const int flash_time = QGuiApplication::styleHints()->cursorFlashTime();
    return flash_time;
}

// An action of QLineEdit's standard menu, found by its text without the shortcut.
QAction* menu_action(QMenu* menu, const QString& text)
{
    for (QAction* action : menu->actions()) {
        if (action->text().section(u'\t', 0, 0) == text) {
            return action;
        }
    }
    return nullptr;
}

} // namespace

TextField::TextField(int width_in_chars, QWidget* parent)
    : QLineEdit(parent), width_in_chars(width_in_chars)
{
    // Without this Qt cuts text at 32,767 characters, long passwords included.
    setMaxLength(std::numeric_limits<int>::max());
    connect(this, &QLineEdit::textChanged, this, [this](const QString& now) {
        update_layout_mode(now.size());
        update_caret();
    });
}

void TextField::set_secret(bool is_secret)
{
    secret = is_secret;
    if (secret) {
        setDragEnabled(false);
    }
}

QSize TextField::sizeHint() const
{
    ensurePolished();
    const QMargins margins = textMargins();
    const int text_width = chars_wide(this, width_in_chars) + 4 + margins.left() + margins.right();
    QStyleOptionFrame option;
    initStyleOption(&option);
    const QSize framed =
        style()->sizeFromContents(QStyle::CT_LineEdit, &option, QSize(text_width, 0), this);
    return {framed.width(), QLineEdit::sizeHint().height()};
}

void TextField::keyPressEvent(QKeyEvent* event)
{
    if (secret && event->matches(QKeySequence::Copy)) {
        copy_secret();
        event->accept();
        return;
    }
    if (secret && event->matches(QKeySequence::Cut)) {
        cut_secret();
        event->accept();
        return;
    }
    if (event->matches(QKeySequence::Paste) && !isReadOnly() &&
        paste_large(QClipboard::Clipboard)) {
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
    // Qt offers every selection made by keys as the X11 primary selection.
    publish_selection();
}

void TextField::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::MiddleButton && !isReadOnly() &&
        QGuiApplication::clipboard()->supportsSelection() && paste_large(QClipboard::Selection)) {
        event->accept();
        return;
    }
    QLineEdit::mouseReleaseEvent(event);
    publish_selection();
}

void TextField::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu* menu = createStandardContextMenu();
    rewire_menu(menu);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
    event->accept();
}

void TextField::dropEvent(QDropEvent* event)
{
    const QString text = event->mimeData()->text();
    if (isReadOnly() || text.size() < large_paste) {
        QLineEdit::dropEvent(event);
        return;
    }
    deselect();
    setCursorPosition(cursorPositionAt(event->position().toPoint()));
    insert_without_undo(text);
    event->acceptProposedAction();
    setFocus(Qt::MouseFocusReason);
}

void TextField::focusInEvent(QFocusEvent* event)
{
    QLineEdit::focusInEvent(event);
    update_caret();
}

void TextField::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    if (QGuiApplication::styleHints()->cursorFlashTime() != desktop_flash_time()) {
        QGuiApplication::styleHints()->setCursorFlashTime(desktop_flash_time());
    }
}

// Only the field with the focus blinks, so the application-wide rate is its own to set.
void TextField::update_caret()
{
    if (!hasFocus()) {
        return;
    }
    const int wanted = text().size() > steady_caret_length ? 0 : desktop_flash_time();
    if (QGuiApplication::styleHints()->cursorFlashTime() != wanted) {
        QGuiApplication::styleHints()->setCursorFlashTime(wanted);
    }
}

// Pastes the clipboard's or selection's text in one edit if it is large; false leaves a smaller
// one to Qt, whose paste can be undone.
bool TextField::paste_large(QClipboard::Mode mode)
{
    const QString text = QGuiApplication::clipboard()->text(mode);
    if (text.size() < large_paste) {
        return false;
    }
    insert_without_undo(text);
    return true;
}

// What Qt's insert does, the selection replaced and the caret after the new text, but in one
// setText: it also clears the undo history, which then holds nothing of what the text was.
void TextField::insert_without_undo(const QString& inserted)
{
    const int start = hasSelectedText() ? selectionStart() : cursorPosition();
    const int removed = hasSelectedText() ? selectionLength() : 0;
    QString changed = text();
    changed.replace(start, removed, inserted);
    // Before the text goes in: in the normal mode, setText alone would lay all of it out.
    update_layout_mode(changed.size());
    setText(changed);
    setCursorPosition(start + static_cast<int>(inserted.size()));
}

// No echo is Qt's own mode in which the text is kept, edited and reported but not laid out.
void TextField::update_layout_mode(qsizetype length)
{
    const EchoMode wanted = length > huge_text ? QLineEdit::NoEcho : QLineEdit::Normal;
    if (echoMode() != wanted) {
        setEchoMode(wanted);
    }
}

// Qt's own paint measures the whole text on every call, laid out or not; a huge text is drawn
// here instead: the frame, and the start of the text, as much as the field can show of it.
void TextField::paintEvent(QPaintEvent* event)
{
    if (echoMode() != QLineEdit::NoEcho) {
        QLineEdit::paintEvent(event);
        return;
    }
    QPainter painter(this);
    QStyleOptionFrame option;
    initStyleOption(&option);
    style()->drawPrimitive(QStyle::PE_PanelLineEdit, &option, &painter, this);
    const QRect area = style()
                           ->subElementRect(QStyle::SE_LineEditContents, &option, this)
                           .marginsRemoved(textMargins())
                           .adjusted(2, 0, -2, 0); // Qt's own margin inside the frame
    painter.setClipRect(area);
    const QFontMetrics metrics = fontMetrics();
    const qsizetype shown = area.width() / std::max(1, metrics.averageCharWidth()) * 2 + 2;
    painter.setPen(palette().color(QPalette::Text));
    painter.drawText(area, Qt::AlignLeft | Qt::AlignVCenter,
                     metrics.elidedText(text().left(shown), Qt::ElideRight, area.width()));
}

void TextField::copy_secret()
{
    if (hasSelectedText() && echoMode() == QLineEdit::Normal) {
        put_secret(selectedText());
    }
}

void TextField::cut_secret()
{
    if (hasSelectedText() && echoMode() == QLineEdit::Normal && !isReadOnly()) {
        put_secret(selectedText());
        del();
    }
}

// Qt has just put the selection on the primary selection, unmarked; the mark goes on before the
// event loop can answer anyone who asks for it.
void TextField::publish_selection()
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (secret && hasSelectedText() && clipboard->supportsSelection() &&
        clipboard->ownsSelection()) {
        put_secret(selectedText(), QClipboard::Selection);
    }
}

void TextField::rewire_menu(QMenu* menu)
{
    if (QAction* paste = menu_action(menu, QLineEdit::tr("&Paste"))) {
        disconnect(paste, &QAction::triggered, this, nullptr);
        connect(paste, &QAction::triggered, this, [this] {
            if (!paste_large(QClipboard::Clipboard)) {
                QLineEdit::paste();
            }
        });
    }
    if (!secret) {
        return;
    }
    if (QAction* copy = menu_action(menu, QLineEdit::tr("&Copy"))) {
        disconnect(copy, &QAction::triggered, this, nullptr);
        connect(copy, &QAction::triggered, this, &TextField::copy_secret);
    }
    if (QAction* cut = menu_action(menu, QLineEdit::tr("Cu&t"))) {
        disconnect(cut, &QAction::triggered, this, nullptr);
        connect(cut, &QAction::triggered, this, &TextField::cut_secret);
    }
}

} // namespace tovrelin
