#include "huge_text_accessible.h"

#include "text_field.h"

#include <QLineEdit>

#include <algorithm>

namespace tovrelin {

namespace {

QAccessibleInterface* huge_text_factory(const QString&, QObject* object)
{
    auto* field = qobject_cast<TextField*>(object);
    return field != nullptr && field->holds_huge_text() ? new HugeTextAccessible(field) : nullptr;
}

} // namespace

HugeTextAccessible::HugeTextAccessible(QLineEdit* field)
    : QAccessibleWidget(field, QAccessible::EditableText)
{
}

QLineEdit* HugeTextAccessible::field() const
{
    return static_cast<QLineEdit*>(widget());
}

void* HugeTextAccessible::interface_cast(QAccessible::InterfaceType type)
{
    if (type == QAccessible::TextInterface) {
        // The result is a void pointer, so the cast has to pick the right base here: with several
        // bases, their addresses inside the object can differ.
        return static_cast<QAccessibleTextInterface*>(this);
    }
    if (type == QAccessible::EditableTextInterface) {
        return static_cast<QAccessibleEditableTextInterface*>(this);
    }
    return QAccessibleWidget::interface_cast(type);
}

QString HugeTextAccessible::text(QAccessible::Text type) const
{
    return type == QAccessible::Value ? field()->text() : QAccessibleWidget::text(type);
}

void HugeTextAccessible::setText(QAccessible::Text type, const QString& text)
{
    if (type != QAccessible::Value) {
        QAccessibleWidget::setText(type, text);
    } else if (!field()->isReadOnly()) {
        field()->setText(text);
    }
}

QAccessible::State HugeTextAccessible::state() const
{
    QAccessible::State state = QAccessibleWidget::state();
    state.readOnly = field()->isReadOnly();
    state.editable = !field()->isReadOnly();
    state.selectableText = true;
    return state;
}

void HugeTextAccessible::selection(int index, int* start, int* end) const
{
    *start = *end = 0;
    // Without a selection QLineEdit reports a start of -1, so the empty range 0, 0 stands instead.
    if (index == 0 && field()->hasSelectedText()) {
        *start = field()->selectionStart();
        *end = field()->selectionEnd();
    }
}

int HugeTextAccessible::selectionCount() const
{
    return field()->hasSelectedText() ? 1 : 0;
}

void HugeTextAccessible::addSelection(int start, int end)
{
    setSelection(0, start, end);
}

void HugeTextAccessible::removeSelection(int index)
{
    if (index == 0) {
        field()->deselect();
    }
}

void HugeTextAccessible::setSelection(int index, int start, int end)
{
    if (index == 0) {
        // QLineEdit takes a start and a length, not an end: 3 to 7 becomes 3 and 4.
        field()->setSelection(start, end - start);
    }
}

int HugeTextAccessible::cursorPosition() const
{
    return field()->cursorPosition();
}

void HugeTextAccessible::setCursorPosition(int position)
{
    field()->setCursorPosition(position);
}

QString HugeTextAccessible::text(int start, int end) const
{
    return start > end ? QString() : field()->text().mid(start, end - start);
}

int HugeTextAccessible::characterCount() const
{
    return static_cast<int>(field()->text().size());
}

// Nothing is laid out, so no character has a place of its own on the screen.
QRect HugeTextAccessible::characterRect(int) const
{
    return {};
}

int HugeTextAccessible::offsetAtPoint(const QPoint&) const
{
    return -1;
}

void HugeTextAccessible::scrollToSubstring(int, int) {}

QString HugeTextAccessible::attributes(int offset, int* start, int* end) const
{
    *start = *end = std::clamp(offset, 0, characterCount());
    return {};
}

void HugeTextAccessible::deleteText(int start, int end)
{
    replaceText(start, end, QString());
}

void HugeTextAccessible::insertText(int offset, const QString& text)
{
    replaceText(offset, offset, text);
}

void HugeTextAccessible::replaceText(int start, int end, const QString& text)
{
    // A bad range changes nothing. An end equal to the count is allowed, so text can be appended.
    if (field()->isReadOnly() || start < 0 || start > end || end > characterCount()) {
        return;
    }
    QLineEdit* const edit = field();
    QString changed = edit->text();
    changed.replace(start, end - start, text);
    edit->setText(changed);
    // setText leaves the cursor at the end, so it is moved afterwards to just behind the new text:
    // "ab" put over 2 to 5 leaves it at 4.
    edit->setCursorPosition(start + static_cast<int>(text.size()));
}

void install_huge_text_accessible()
{
    // The static's initializer runs once, so repeated calls install a single factory.
    static const bool installed = [] {
        QAccessible::installFactory(huge_text_factory);
        return true;
    }();
    (void)installed;
}

// From the event loop: the view to drop may be the one whose edit changed the mode, and it is
// still running.
void forget_accessible(QObject* field)
{
    QMetaObject::invokeMethod(
        field,
        [field] {
            if (QAccessibleInterface* view = QAccessible::queryAccessibleInterface(field)) {
                QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(view));
            }
        },
        Qt::QueuedConnection);
}

} // namespace tovrelin
