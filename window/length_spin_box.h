#pragma once

#include <QAbstractSpinBox>
#include <QVariant>

namespace tovrelin {

// The length control: free text with arrows that step a whole number between 1 and 23.
// Nothing restricts or corrects what is typed; the text goes to the generator as it stands.
class LengthSpinBox : public QAbstractSpinBox
{
    Q_OBJECT
    // What screen readers announce: the number, where the text reads as one (QAccessible's
    // spin box reads these properties).
    Q_PROPERTY(QVariant value READ accessible_value)
    Q_PROPERTY(int minimum READ minimum_value CONSTANT)
    Q_PROPERTY(int maximum READ maximum_value CONSTANT)

public:
    static constexpr int minimum = 1;
    static constexpr int maximum = 23;

    explicit LengthSpinBox(int width_in_chars, QWidget* parent = nullptr);

    QString text_value() const;
    QVariant accessible_value() const;
    static int minimum_value() { return minimum; }
    static int maximum_value() { return maximum; }
    void set_text_value(const QString& text);

    // Text that reads as a length L becomes L + steps kept within 1 to 23, so a step at an
    // end of the range leaves the value as it is; any other text becomes 1. Every step,
    // even one that changes nothing, is reported by stepped().
    void stepBy(int steps) override;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void stepped();
    void return_pressed();

protected:
    StepEnabled stepEnabled() const override;
    QValidator::State validate(QString& input, int& pos) const override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    int width_in_chars;
};

} // namespace tovrelin
