#include "text_field.h"

#include "char_width.h"

#include <QMargins>
#include <QStyle>
#include <QStyleOptionFrame>

#include <limits>

namespace tovrelin {

TextField::TextField(int width_in_chars, QWidget* parent)
    : QLineEdit(parent), width_in_chars(width_in_chars)
{
    // Without this Qt cuts text at 32,767 characters, long passwords included.
    setMaxLength(std::numeric_limits<int>::max());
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

} // namespace tovrelin
