// Every text of the window against the background it is drawn on, under a light and a dark
// application palette (what a dark desktop theme hands Qt): the window keeps its own light
// colours, so that its red and blue texts stay readable. WCAG's contrast ratio: 4.5 : 1 for
// body texts, 3 : 1 for the coloured button and length texts and for disabled texts.
#include "generator/system_random_source.h"
#include "window/password_window.h"
#include "window/theme.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QPalette>
#include <QPushButton>
#include <QTest>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

double channel(int value)
{
    const double c = value / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double luminance(const QColor& colour)
{
    return 0.2126 * channel(colour.red()) + 0.7152 * channel(colour.green()) +
           0.0722 * channel(colour.blue());
}

double contrast(const QColor& a, const QColor& b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// What a dark desktop theme gives the application (Adwaita dark's colours).
QPalette dark_palette()
{
    QPalette palette(QColor(238, 238, 236), QColor(53, 53, 53));
    palette.setColor(QPalette::Base, QColor(45, 45, 45));
    palette.setColor(QPalette::Text, QColor(238, 238, 236));
    palette.setColor(QPalette::Button, QColor(53, 53, 53));
    palette.setColor(QPalette::ButtonText, QColor(238, 238, 236));
    palette.setColor(QPalette::WindowText, QColor(238, 238, 236));
    return palette;
}

// The colour that fills most of a picture, to within a shade (gradients count as one): what the
// widget's text stands on.
QColor most_common(const QImage& image)
{
    QMap<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            ++counts[image.pixel(x, y) & 0xfff0f0f0];
        }
    }
    QRgb best = 0;
    int most = 0;
    for (auto it = counts.begin(); it != counts.end(); ++it) {
        if (it.value() > most) {
            most = it.value();
            best = it.key();
        }
    }
    return QColor::fromRgb(best);
}

} // namespace

class TestColours : public QObject
{
    Q_OBJECT

private slots:
    void every_text_is_readable_data();
    void every_text_is_readable();
};

void TestColours::every_text_is_readable_data()
{
    QTest::addColumn<bool>("dark");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<double>("at_least");

    const struct
    {
        const char* name;
        bool enabled;
        double at_least;
    } texts[] = {
        {"from_p", true, 4.5},   {"check1", true, 4.5}, {"check2", true, 4.5},
        {"check3", true, 4.5},   {"check4", true, 4.5}, {"entry", true, 4.5},
        {"ib1", true, 4.5},      {"sp", true, 3},       {"from_down", true, 4.5},
        {"entry_ps", true, 4.5}, {"btnp", true, 3},     {"btn1", false, 3},
        {"btn1", true, 3},       {"btn2", true, 4.5},   {"btn3", true, 4.5},
    };
    for (const bool dark : {false, true}) {
        for (const auto& text : texts) {
            QTest::addRow("%s palette, %s%s", dark ? "dark" : "light", text.name,
                          text.enabled ? "" : " (disabled)")
                << dark << QString::fromLatin1(text.name) << text.enabled << text.at_least;
        }
    }
}

void TestColours::every_text_is_readable()
{
    QFETCH(bool, dark);
    QFETCH(QString, name);
    QFETCH(bool, enabled);
    QFETCH(double, at_least);

    QApplication::setPalette(dark ? dark_palette() : QPalette());
    tovrelin::apply_theme();
    tovrelin::PasswordWindow shown(std::make_unique<tovrelin::SystemRandomSource>());
    QWidget* window = &shown;
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    auto* widget = window->findChild<QWidget*>(name);
    QVERIFY(widget != nullptr);
    if (enabled && !widget->isEnabled()) {
        window->findChild<QPushButton*>(u"btnp"_s)->click(); // enables the copy button
    }
    QCOMPARE(widget->isEnabled(), enabled);

    // The colours the style is handed for the text and for what it stands on.
    QPalette::ColorRole text = QPalette::WindowText;
    QPalette::ColorRole background = QPalette::Window;
    if (qobject_cast<QPushButton*>(widget)) {
        text = QPalette::ButtonText;
        background = QPalette::Button;
    } else if (qobject_cast<QLineEdit*>(widget) || qobject_cast<QAbstractSpinBox*>(widget)) {
        text = QPalette::Text;
        background = QPalette::Base;
    }
    const QPalette palette = widget->palette();
    const QPalette::ColorGroup group = enabled ? QPalette::Active : QPalette::Disabled;
    const double ratio = contrast(palette.color(group, text), palette.color(group, background));
    QVERIFY2(ratio >= at_least, qPrintable(u"%1 : 1"_s.arg(ratio, 0, 'f', 2)));

    // And what is really drawn there is that background: light, as the window's own colours.
    const QColor drawn = most_common(widget->grab().toImage());
    QVERIFY2(luminance(drawn) > 0.6, qPrintable(drawn.name()));
    QVERIFY2(contrast(drawn, palette.color(group, background)) < 1.3, qPrintable(drawn.name()));
}

QTEST_MAIN(TestColours)
#include "test_colours.moc"
