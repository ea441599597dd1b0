#include "theme.h"

#include "object_names.h"

#include <QApplication>
#include <QColor>
#include <QPalette>
#include <QString>
#include <QStyleHints>

namespace tovrelin {

namespace {

// The light values of Qt's Fusion palette, with disabled text dark enough to stay readable
// (4 : 1 on the buttons).
QPalette light_palette()
{
    const QColor window(239, 239, 239);
    const QColor disabled_text(118, 118, 118);
    QPalette palette(Qt::black, window, window.lighter(150), window.darker(150), window.darker(130),
                     Qt::black, Qt::white);
    palette.setColor(QPalette::Button, window);
    palette.setColor(QPalette::ButtonText, Qt::black);
    palette.setColor(QPalette::Midlight, window.darker(130).lighter(110));
    palette.setColor(QPalette::Shadow, window.darker(150).darker(135));
    palette.setColor(QPalette::Highlight, QColor(48, 140, 198));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::PlaceholderText, QColor(0, 0, 0, 128));
    palette.setColor(QPalette::ToolTipBase, QColor(255, 255, 220));
    palette.setColor(QPalette::ToolTipText, Qt::black);
    palette.setColor(QPalette::Link, Qt::blue);
    for (const QPalette::ColorRole role :
         {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        palette.setColor(QPalette::Disabled, role, disabled_text);
    }
    palette.setColor(QPalette::Disabled, QPalette::Base, window);
    palette.setColor(QPalette::Disabled, QPalette::Highlight, QColor(145, 145, 145));
    return palette;
}

bool colours_are_ours = true;

// Ridge borders 5 pixels wide; a caption sits in the top border, at the left.
QString frame_style(const QString& border)
{
    return QStringLiteral(R"(
QGroupBox { border: 5px ridge %1; margin-top: 0.5em; }
QGroupBox::title { subcontrol-origin: margin; subcontrol-position: top left; left: 10px; padding: 0 3px; }
QFrame#%2 { border: 5px ridge %1; }
)")
        .arg(border, QLatin1StringView(object_names::button_strip));
}

} // namespace

void apply_theme(bool high_contrast)
{
    colours_are_ours = !high_contrast;
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
    // A dark system scheme would otherwise reach what styles paint from the scheme rather than
    // the palette (windows11's buttons and boxes, the title bar); high contrast keeps the user's.
    QGuiApplication::styleHints()->setColorScheme(high_contrast ? Qt::ColorScheme::Unknown
                                                                : Qt::ColorScheme::Light);
#endif
    if (high_contrast) {
        qApp->setStyleSheet(frame_style(QStringLiteral("palette(window-text)")));
        return;
    }
    // For the whole application: a palette set on the window alone gives way to the desktop's
    // once the style sheet polishes the controls.
    QApplication::setPalette(light_palette());
    qApp->setStyleSheet(frame_style(QStringLiteral("#b8b8b8")));
}

bool own_colours()
{
    return colours_are_ours;
}

} // namespace tovrelin
