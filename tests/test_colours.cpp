// Every text of the window against the background it is drawn on, under a light and a dark
// application palette (what a dark desktop theme hands Qt): the window keeps its own light
// colours, so that its red and blue texts stay readable. WCAG's contrast ratio: 4.5 : 1 for
// body texts, 3 : 1 for the coloured button and length texts and for disabled texts.
#include "shown_window.h"

#include "generator/system_random_source.h"
#include "window/theme.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QPalette>
#include <QPushButton>
#include <QStyle>
#include <QStyleHints>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <utility>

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

// What a high-contrast theme gives the application: white on black, yellow selections.
QPalette high_contrast_palette()
{
    QPalette palette(Qt::white, Qt::black);
    for (const QPalette::ColorRole role : {QPalette::Base, QPalette::Button, QPalette::Window}) {
        palette.setColor(role, Qt::black);
    }
    for (const QPalette::ColorRole role :
         {QPalette::Text, QPalette::ButtonText, QPalette::WindowText}) {
        palette.setColor(role, Qt::white);
    }
    palette.setColor(QPalette::Highlight, Qt::yellow);
    return palette;
}

// The roles of a control's text and of what it stands on, as the style draws them.
std::pair<QPalette::ColorRole, QPalette::ColorRole> text_roles(const QWidget* widget)
{
    if (qobject_cast<const QPushButton*>(widget)) {
        return {QPalette::ButtonText, QPalette::Button};
    }
    if (qobject_cast<const QLineEdit*>(widget) || qobject_cast<const QAbstractSpinBox*>(widget)) {
        return {QPalette::Text, QPalette::Base};
    }
    return {QPalette::WindowText, QPalette::Window};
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
    void initTestCase();
    void every_text_is_readable_data();
    void every_text_is_readable();
    void high_contrast_keeps_the_users_colours_data();
    void high_contrast_keeps_the_users_colours();
    void high_contrast_is_read_from_gtk_data();
    void high_contrast_is_read_from_gtk();

private:
    QString system_style; // before the window's style sheet wraps it
};

// Under Wine (tests/wine_setting.sh): Qt sees Windows' app mode, dark where it is set so, before
// the window asks for its own light colours.
void TestColours::initTestCase()
{
    system_style = QApplication::style()->name();
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
    const QByteArray light = qgetenv("TOVRELIN_LIGHT");
    if (!light.isEmpty()) {
        QCOMPARE(QGuiApplication::styleHints()->colorScheme(),
                 light == "0" ? Qt::ColorScheme::Dark : Qt::ColorScheme::Light);
    }
    tovrelin::apply_theme(false);
    // A platform that takes the request reports light; one that cannot take it (offscreen, or
    // xcb without a desktop's theme) reports no scheme. Dark would mean the request was lost.
    const Qt::ColorScheme scheme = QGuiApplication::styleHints()->colorScheme();
    if (!light.isEmpty()) {
        QCOMPARE(scheme, Qt::ColorScheme::Light);
    }
    QVERIFY2(scheme != Qt::ColorScheme::Dark, "the window's light scheme was not taken");
#endif
}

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
    const ShownWindow shown(std::make_unique<tovrelin::SystemRandomSource>(),
                            ShownWindow::Theme::Light);
    QWidget* window = shown.top;
    QVERIFY(shown.exposed());
    auto* widget = window->findChild<QWidget*>(name);
    QVERIFY(widget != nullptr);
    if (enabled && !widget->isEnabled()) {
        window->findChild<QPushButton*>(u"btnp"_s)->click(); // enables the copy button
    }
    QCOMPARE(widget->isEnabled(), enabled);

    // The colours the style is handed for the text and for what it stands on.
    const auto [text, background] = text_roles(widget);
    const QPalette palette = widget->palette();
    const QPalette::ColorGroup group = enabled ? QPalette::Active : QPalette::Disabled;
    const double ratio = contrast(palette.color(group, text), palette.color(group, background));
    QVERIFY2(ratio >= at_least, qPrintable(u"%1 : 1"_s.arg(ratio, 0, 'f', 2)));

    // And what is really drawn there is that background: light, as the window's own colours.
    const QColor drawn = most_common(widget->grab().toImage());
    QVERIFY2(luminance(drawn) > 0.6, qPrintable(drawn.name()));
    QVERIFY2(contrast(drawn, palette.color(group, background)) < 1.3, qPrintable(drawn.name()));
}

void TestColours::high_contrast_keeps_the_users_colours_data()
{
    QTest::addColumn<QString>("name");
    for (const char* name :
         {"from_p", "check1", "entry", "ib1", "sp", "entry_ps", "btnp", "btn1", "btn2"}) {
        QTest::addRow("%s", name) << QString::fromLatin1(name);
    }
}

// Under high contrast every text, the coloured ones included, keeps the user's colour, and
// stands on the user's background.
void TestColours::high_contrast_keeps_the_users_colours()
{
    QFETCH(QString, name);

    const QPalette users = high_contrast_palette();
    QApplication::setPalette(users);
    const ShownWindow shown(std::make_unique<tovrelin::SystemRandomSource>(),
                            ShownWindow::Theme::HighContrast);
    QVERIFY(shown.exposed());
    shown.find<QPushButton>("btnp")->click(); // the copy button enabled too
    auto* widget = shown.top->findChild<QWidget*>(name);
    QVERIFY(widget != nullptr);
    const auto [text, background] = text_roles(widget);
    QCOMPARE(widget->palette().color(QPalette::Active, text), users.color(text));
    QCOMPARE(widget->palette().color(QPalette::Active, background), users.color(background));
    // windowsvista leaves fields and buttons to Windows' visual styles, which a high-contrast
    // session turns off (then it paints with the palette); a palette set here keeps them on.
    const bool themed = system_style == u"windowsvista"_s &&
                        (qobject_cast<QPushButton*>(widget) || qobject_cast<QLineEdit*>(widget) ||
                         qobject_cast<QAbstractSpinBox*>(widget));
    if (!themed) {
        const QColor drawn = most_common(widget->grab().toImage());
        QVERIFY2(luminance(drawn) < 0.1, qPrintable(drawn.name()));
    }
    tovrelin::apply_theme(false); // the next test's start again
}

void TestColours::high_contrast_is_read_from_gtk_data()
{
    QTest::addColumn<QString>("gtk_theme");    // GTK_THEME; empty: unset
    QTest::addColumn<QString>("settings_ini"); // GTK 3's settings.ini; empty: none
    QTest::addColumn<bool>("high_contrast");

    const QString ini = u"[Settings]\ngtk-theme-name = %1\ngtk-font-name=Sans 10\n"_s;
    QTest::addRow("GTK_THEME=HighContrast") << u"HighContrast"_s << QString() << true;
    QTest::addRow("GTK_THEME=HighContrastInverse") << u"HighContrastInverse"_s << QString() << true;
    QTest::addRow("GTK_THEME=HighContrast:dark") << u"HighContrast:dark"_s << QString() << true;
    QTest::addRow("GTK_THEME=Adwaita:dark") << u"Adwaita:dark"_s << QString() << false;
    QTest::addRow("GTK_THEME wins over settings.ini")
        << u"Adwaita"_s << ini.arg(u"HighContrast"_s) << false;
    QTest::addRow("settings.ini: HighContrast") << QString() << ini.arg(u"HighContrast"_s) << true;
    QTest::addRow("settings.ini: Adwaita") << QString() << ini.arg(u"Adwaita"_s) << false;
    QTest::addRow("settings.ini: the name in another group")
        << QString() << u"[Other]\ngtk-theme-name=HighContrast\n"_s << false;
    QTest::addRow("neither") << QString() << QString() << false;
}

void TestColours::high_contrast_is_read_from_gtk()
{
#ifdef Q_OS_WIN
    QSKIP("Windows reads high contrast from its own setting");
#endif
    QFETCH(QString, gtk_theme);
    QFETCH(QString, settings_ini);
    QFETCH(bool, high_contrast);

    QTemporaryDir config;
    if (!settings_ini.isEmpty()) {
        QVERIFY(QDir(config.path()).mkdir(u"gtk-3.0"_s));
        QFile ini(config.filePath(u"gtk-3.0/settings.ini"_s));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write(settings_ini.toUtf8());
    }
    const QByteArray saved_config = qgetenv("XDG_CONFIG_HOME");
    const QByteArray saved_theme = qgetenv("GTK_THEME");
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    if (gtk_theme.isEmpty()) {
        qunsetenv("GTK_THEME");
    } else {
        qputenv("GTK_THEME", gtk_theme.toUtf8());
    }
    const bool found = tovrelin::high_contrast_requested();
    qputenv("XDG_CONFIG_HOME", saved_config);
    qputenv("GTK_THEME", saved_theme);
    QCOMPARE(found, high_contrast);
}

QTEST_MAIN(TestColours)
#include "test_colours.moc"
