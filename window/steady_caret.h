#pragma once

#include <QObject>

class QLineEdit;

namespace tovrelin {

// Stops the caret blinking while the field holds a long text and has the focus: each blink
// repaints the line, and Qt shapes the whole text again for it. The blink rate is the
// application's, so it is set while the field has the focus and given back when it loses it.
class SteadyCaret : public QObject
{
public:
    // Longer texts keep a steady caret; far more than any password that is read character by
    // character, and below what a blink costs noticeably.
    static constexpr qsizetype long_text = 2000;

    explicit SteadyCaret(QLineEdit* field);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void update();

    QLineEdit* field;
};

} // namespace tovrelin
