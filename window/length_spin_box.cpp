/*
 * Keeps the line edit's text as the only state: the number is parsed from it afresh for each step
 * and each screen reader query. A step writes its result back as text before it is announced, so a
 * listener that reads the text gets the new value.
 */
#include "length_spin_box.h"

#include "char_width.h"
#include "generator/length_text.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionSpinBox>

#include <algorithm>

namespace tovrelin {

LengthSpinBox::LengthSpinBox(int width_in_chars, QWidget* parent)
    : QAbstractSpinBox(parent), width_in_chars(width_in_chars)
{
    setAccelerated(false);
}

QString LengthSpinBox::text_value() const
{
    return lineEdit()->text();
}

QVariant LengthSpinBox::accessible_value() const
{
    const auto length = parse_length(text_value().toStdU32String());
    return length ? QVariant(static_cast<qulonglong>(*length)) : QVariant();
}

void LengthSpinBox::set_text_value(const QString& text)
{
    lineEdit()->setText(text);
}

void LengthSpinBox::stepBy(int steps)
{
    const auto length = parse_length(text_value().toStdU32String());
    long long value = minimum;
    if (length) {
        // Text "40" stepped by -1 gives 39, which is clamped to 23; "23" stepped by 1 stays 23.
        value = std::clamp(static_cast<long long>(*length) + steps, static_cast<long long>(minimum),
                           static_cast<long long>(maximum));
    }
    set_text_value(QString::number(value));
    emit stepped();
}

QSize LengthSpinBox::sizeHint() const
{
    ensurePolished();
    // Measured after polishing, when the style sheet's font is in place; the style then adds room
    // for frame and arrows.
    const QSize text(chars_wide(this, width_in_chars) + 2, lineEdit()->sizeHint().height());
    QStyleOptionSpinBox option;
    initStyleOption(&option);
    return style()->sizeFromContents(QStyle::CT_SpinBox, &option, text, this);
}

QSize LengthSpinBox::minimumSizeHint() const
{
    return sizeHint();
}

QAbstractSpinBox::StepEnabled LengthSpinBox::stepEnabled() const
{
    // Both arrows always work: a step at an end of the range still asks for a password.
    return StepUpEnabled | StepDownEnabled;
}

QValidator::State LengthSpinBox::validate(QString& /*input*/, int& /*pos*/) const
{
    // Acceptable for every text, so the base class neither refuses a key nor calls fixup().
    return QValidator::Acceptable;
}

void LengthSpinBox::keyPressEvent(QKeyEvent* event)
{
    // Return and Enter stop here: the base class would select the text and pass the key on to the
    // parent.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        emit return_pressed();
        event->accept();
        return;
    }
    QAbstractSpinBox::keyPressEvent(event);
}

} // namespace tovrelin
