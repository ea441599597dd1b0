#include "steady_caret.h"

#include <QEvent>
#include <QGuiApplication>
#include <QLineEdit>
#include <QStyleHints>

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

SteadyCaret::SteadyCaret(QLineEdit* field) : QObject(field), field(field)
{
    desktop_flash_time();
    field->installEventFilter(this);
    connect(field, &QLineEdit::textChanged, this, &SteadyCaret::update);
}

// Only the field with the focus blinks, so the rate is this one's to set while it has it.
bool SteadyCaret::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == field && event->type() == QEvent::FocusIn) {
        update();
    } else if (watched == field && event->type() == QEvent::FocusOut) {
        set_flash_time(desktop_flash_time());
    }
    return false;
}

void SteadyCaret::update()
{
    if (field->hasFocus()) {
        set_flash_time(field->text().size() > long_text ? 0 : desktop_flash_time());
    }
}

} // namespace tovrelin
