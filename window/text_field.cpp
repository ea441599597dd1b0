#include "text_field.h"

#include "char_width.h"
#include "huge_text.h"
#include "large_paste.h"
#include "menu_actions.h"
#include "secret_copies.h"
#include "steady_caret.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMargins>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>

#include <limits>

namespace tovrelin {

TextField::TextField(int width_in_chars, QWidget* parent)
    : QLineEdit(parent), width_in_chars(width_in_chars)
{
    // Without this Qt cuts text at 32,767 characters, long passwords included.
    setMaxLength(std::numeric_limits<int>::max());
    new SteadyCaret(this);
    connect(this, &QLineEdit::textChanged, this,
            [this](const QString& now) { huge_text::fit_mode(*this, now.size()); });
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
        secret_copies::copy(*this);
        event->accept();
        return;
    }
    if (secret && event->matches(QKeySequence::Cut)) {
        secret_copies::cut(*this);
        event->accept();
        return;
    }
    if (event->matches(QKeySequence::Paste) && !isReadOnly() &&
        large_paste::paste(*this, QClipboard::Clipboard)) {
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
    // Qt offers every selection made by keys as the X11 primary selection.
    if (secret) {
        secret_copies::publish_selection(*this);
    }
}

void TextField::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::MiddleButton && !isReadOnly() &&
        QGuiApplication::clipboard()->supportsSelection() &&
        large_paste::paste(*this, QClipboard::Selection)) {
        event->accept();
        return;
    }
    QLineEdit::mouseReleaseEvent(event);
    if (secret) {
        secret_copies::publish_selection(*this);
    }
}

void TextField::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu* menu = createStandardContextMenu();
    name_standard_actions(*menu);
    large_paste::route_menu(*menu, *this);
    if (secret) {
        secret_copies::route_menu(*menu, *this);
    }
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
    event->accept();
}

void TextField::dropEvent(QDropEvent* event)
{
    const QString text = event->mimeData()->text();
    if (isReadOnly() || text.size() < large_paste::length) {
        QLineEdit::dropEvent(event);
        return;
    }
    deselect();
    setCursorPosition(cursorPositionAt(event->position().toPoint()));
    large_paste::insert(*this, text);
    event->acceptProposedAction();
    setFocus(Qt::MouseFocusReason);
}

void TextField::paintEvent(QPaintEvent* event)
{
    if (!huge_text::unlaid(*this)) {
        QLineEdit::paintEvent(event);
        return;
    }
    QPainter painter(this);
    QStyleOptionFrame option;
    initStyleOption(&option);
    huge_text::paint(*this, painter, option);
}

} // namespace tovrelin
