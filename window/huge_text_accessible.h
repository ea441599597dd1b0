#pragma once

#include <QAccessibleWidget>

class QLineEdit;

namespace tovrelin {

class TextField;

// What a screen reader sees of a field whose text is too long to be laid out. Qt's own view of
// a line edit reports text only while the field echoes normally, and such a field does not;
// this one reports and edits the whole text as it is, like Qt's does for a normal field.
class HugeTextAccessible : public QAccessibleWidget,
                           public QAccessibleTextInterface,
                           public QAccessibleEditableTextInterface
{
public:
    explicit HugeTextAccessible(QLineEdit* field);

    void* interface_cast(QAccessible::InterfaceType type) override;
    QString text(QAccessible::Text type) const override;
    void setText(QAccessible::Text type, const QString& text) override;
    QAccessible::State state() const override;

    void selection(int index, int* start, int* end) const override;
    int selectionCount() const override;
    void addSelection(int start, int end) override;
    void removeSelection(int index) override;
    void setSelection(int index, int start, int end) override;
    int cursorPosition() const override;
    void setCursorPosition(int position) override;
    QString text(int start, int end) const override;
    int characterCount() const override;
    QRect characterRect(int offset) const override;
    int offsetAtPoint(const QPoint& point) const override;
    void scrollToSubstring(int start, int end) override;
    QString attributes(int offset, int* start, int* end) const override;

    void deleteText(int start, int end) override;
    void insertText(int offset, const QString& text) override;
    void replaceText(int start, int end, const QString& text) override;

private:
    QLineEdit* field() const;
};

// Makes the fields that hold a huge text use HugeTextAccessible; once for the application.
void install_huge_text_accessible();

// Drops what a screen reader was given for the field, so that the next look at it gets the
// view that fits how it is shown now.
void forget_accessible(QObject* field);

} // namespace tovrelin
