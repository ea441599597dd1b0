#include "text_field.h"

#include "char_width.h"
#include "huge_text_accessible.h"
#include "menu_actions.h"

#include <QAccessible>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QFontMetrics>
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

void set_flash_time(int wanted)
{
    if (QGuiApplication::styleHints()->cursorFlashTime() != wanted) {
        QGuiApplication::styleHints()->setCursorFlashTime(wanted);
    }
}

} // namespace

TextField::TextField(int width_in_chars, QWidget* parent)
    : QLineEdit(parent), width_in_chars(width_in_chars)
{
    // Without this Qt cuts text at 32,767 characters, long passwords included.
    setMaxLength(std::numeric_limits<int>::max());
    desktop_flash_time();
    install_huge_text_accessible();
    connect(this, &QLineEdit::textChanged, this, [this](const QString& now) {
        fit_mode(now.size());
        steady_caret();
    });
}

// No echo is Qt's own mode in which the text is kept, edited and reported but not laid out.
bool TextField::holds_huge_text() const
{
    return echoMode() == QLineEdit::NoEcho;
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

void TextField::prepare_menu(QMenu& menu)
{
    name_standard_actions(menu);
    reroute_menu_action(menu, "edit-paste", *this, [this] {
        if (!paste_large(QClipboard::Clipboard)) {
            paste();
        }
    });
}

void TextField::keyPressEvent(QKeyEvent* event)
{
    if (event->matches(QKeySequence::Paste) && !isReadOnly() &&
        paste_large(QClipboard::Clipboard)) {
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void TextField::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::MiddleButton && !isReadOnly() &&
        QGuiApplication::clipboard()->supportsSelection() && paste_large(QClipboard::Selection)) {
        event->accept();
        return;
    }
    QLineEdit::mouseReleaseEvent(event);
}

void TextField::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu* menu = createStandardContextMenu();
    prepare_menu(*menu);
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
    insert_large(text);
    event->acceptProposedAction();
    setFocus(Qt::MouseFocusReason);
}

// Qt's own paint measures the whole text on every call, laid out or not.
void TextField::paintEvent(QPaintEvent* event)
{
    if (!holds_huge_text()) {
        QLineEdit::paintEvent(event);
        return;
    }
    QPainter painter(this);
    QStyleOptionFrame frame;
    initStyleOption(&frame);
    style()->drawPrimitive(QStyle::PE_PanelLineEdit, &frame, &painter, this);
    const QRect area = style()
                           ->subElementRect(QStyle::SE_LineEditContents, &frame, this)
                           .marginsRemoved(textMargins())
                           .adjusted(2, 0, -2, 0); // Qt's own margin inside the frame
    painter.setClipRect(area);
    const QFontMetrics metrics = fontMetrics();
    const qsizetype shown = area.width() / std::max(1, metrics.averageCharWidth()) * 2 + 2;
    painter.setPen(palette().color(QPalette::Text));
    painter.drawText(area, Qt::AlignLeft | Qt::AlignVCenter,
                     metrics.elidedText(text().left(shown), Qt::ElideRight, area.width()));
}

// Only the field with the focus blinks, so the rate is this one's to set while it has it.
void TextField::focusInEvent(QFocusEvent* event)
{
    QLineEdit::focusInEvent(event);
    steady_caret();
}

void TextField::focusOutEvent(QFocusEvent* event)
{
    set_flash_time(desktop_flash_time());
    QLineEdit::focusOutEvent(event);
}

// The clipboard's or selection's text in one edit if it is large; false leaves a smaller one
// to Qt, whose paste can be undone.
bool TextField::paste_large(QClipboard::Mode mode)
{
    const QString text = QGuiApplication::clipboard()->text(mode);
    if (text.size() < large_paste) {
        return false;
    }
    insert_large(text);
    return true;
}

// What Qt's insert does, the selection replaced and the caret after the new text, in one
// setText that also clears the undo history, which then holds nothing of what the text was.
void TextField::insert_large(const QString& inserted)
{
    const int start = hasSelectedText() ? selectionStart() : cursorPosition();
    const int removed = hasSelectedText() ? selectionLength() : 0;
    QString changed = text();
    changed.replace(start, removed, inserted);
    // Before the text goes in: in the normal mode setText alone would lay all of it out.
    fit_mode(changed.size());
    setText(changed);
    setCursorPosition(start + static_cast<int>(inserted.size()));
}

void TextField::fit_mode(qsizetype text_length)
{
    const QLineEdit::EchoMode wanted =
        text_length > huge_text ? QLineEdit::NoEcho : QLineEdit::Normal;
    if (echoMode() != wanted) {
        setEchoMode(wanted);
        setInputMethodHints(inputMethodHints() | kept_hints);
        // A screen reader's view of the field is made anew for the new mode.
        forget_accessible(this);
    }
}

void TextField::keep_input_method_hints(Qt::InputMethodHints hints)
{
    kept_hints = hints;
    setInputMethodHints(inputMethodHints() | hints);
}

void TextField::steady_caret()
{
    if (hasFocus()) {
        set_flash_time(text().size() > long_text ? 0 : desktop_flash_time());
    }
}

} // namespace tovrelin
