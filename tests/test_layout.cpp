// The window's layout under one scale, font resolution and set of fonts, given by the
// environment: CTest runs this once per setting (tests/CMakeLists.txt). TOVRELIN_ROOMY=0 marks a
// setting where the window cannot hold everything: there controls may be cut, never covered.
// On Windows, under Wine, a setting is a Windows version and a display resolution
// (tests/wine_setting.sh): the style is the one Qt picks for that version.
#include "pinned_geometry.h"
#include "shown_window.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QLayout>
#include <QStyle>
#include <QTest>
#include <QVariant>
#include <QWidget>

using namespace Qt::StringLiterals;

namespace {

const char* const controls[] = {"check1", "check2",   "check3", "check4", "entry", "ib1",
                                "sp",     "entry_ps", "btnp",   "btn1",   "btn2",  "btn3"};
const char* const groups[] = {"from_p", "from_down", "from_btn"};

QRect in_window(const QWidget* widget, const QRect& rect)
{
    return rect.translated(widget->mapTo(widget->window(), QPoint(0, 0)));
}

QString describe(const char* name, const QRect& rect)
{
    return u"%1 (%2,%3 %4x%5)"_s.arg(QString::fromLatin1(name))
        .arg(rect.x())
        .arg(rect.y())
        .arg(rect.width())
        .arg(rect.height());
}

} // namespace

class TestLayout : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void windows_gives_its_style_and_resolution();
    void no_control_covers_another();
    void every_control_lies_inside_its_group();
    void every_text_is_fully_visible();
    void the_window_keeps_its_size();
    void the_layout_holds_its_groups_as_items();
    void a_new_size_hint_lays_the_window_out_again();
    void a_hidden_control_takes_no_room();
    void geometry_is_pinned();

private:
    QWidget* find(const char* name) const { return shown->find(name); }

    std::unique_ptr<ShownWindow> shown;
    tovrelin::PasswordWindow* top = nullptr;
    QString system_style; // before the window's style sheet wraps it
};

void TestLayout::initTestCase()
{
    system_style = QApplication::style()->name();
}

void TestLayout::init()
{
    shown = std::make_unique<ShownWindow>();
    top = shown->top;
    QVERIFY(shown->exposed());
}

void TestLayout::cleanup()
{
    shown.reset();
}

void TestLayout::no_control_covers_another()
{
    for (std::size_t a = 0; a < std::size(controls); ++a) {
        const QWidget* first = find(controls[a]);
        const QRect one = in_window(first, first->rect());
        for (std::size_t b = a + 1; b < std::size(controls); ++b) {
            const QWidget* second = find(controls[b]);
            const QRect other = in_window(second, second->rect());
            QVERIFY2(one.isEmpty() || other.isEmpty() || !one.intersects(other),
                     qPrintable(describe(controls[a], one) + u" covers "_s +
                                describe(controls[b], other)));
        }
    }
    for (std::size_t a = 0; a < std::size(groups); ++a) {
        for (std::size_t b = a + 1; b < std::size(groups); ++b) {
            const QRect one = find(groups[a])->geometry();
            const QRect other = find(groups[b])->geometry();
            QVERIFY2(
                one.isEmpty() || other.isEmpty() || !one.intersects(other),
                qPrintable(describe(groups[a], one) + u" covers "_s + describe(groups[b], other)));
        }
    }
}

// Inside the frame and below the caption, which stands one line of its font high.
void TestLayout::every_control_lies_inside_its_group()
{
    for (const char* name : controls) {
        const QWidget* control = find(name);
        const QWidget* group = control->parentWidget();
        QRect inside = group->contentsRect();
        if (const QVariant caption = group->property("title");
            caption.isValid() && !caption.toString().isEmpty()) {
            inside.setTop(std::max(inside.top(), QFontMetrics(group->font()).height()));
        }
        const QRect rect = control->geometry();
        QVERIFY2(rect.isEmpty() || inside.contains(rect),
                 qPrintable(describe(name, rect) + u" outside "_s +
                            describe(qPrintable(group->objectName()), inside)));
        QVERIFY(top->rect().contains(in_window(group, group->rect())) || group->rect().isEmpty());
    }
}

void TestLayout::windows_gives_its_style_and_resolution()
{
    const QByteArray version = qgetenv("TOVRELIN_WINDOWS_VERSION");
    if (version.isEmpty()) {
        QSKIP("not a Windows setting");
    }
    // windows11 from Windows 11 on, windowsvista before: the style the window is laid out with.
    QCOMPARE(system_style, version == "11" ? u"windows11"_s : u"windowsvista"_s);
    QCOMPARE(top->devicePixelRatio(), qgetenv("TOVRELIN_DPI").toInt() / 96.0);
    // The setting without Chinese fonts holds: Windows has none to offer.
    QCOMPARE(QFontDatabase::families(QFontDatabase::SimplifiedChinese).isEmpty(),
             qgetenv("TOVRELIN_LATIN_FONTS_ONLY") == "1");
}

// At every setting the window can hold, each control is at least as tall as its text and each
// caption as wide as its text. Text fields scroll, so they may be narrower than asked.
void TestLayout::every_text_is_fully_visible()
{
    if (qgetenv("TOVRELIN_ROOMY") == "0") {
        QSKIP("this setting asks for more than the window holds");
    }
    for (const char* name : controls) {
        const QWidget* control = find(name);
        QVERIFY2(control->height() >= control->sizeHint().height(),
                 qPrintable(describe(name, control->geometry()) + u" lower than "_s +
                            QString::number(control->sizeHint().height())));
        QString text;
        if (const auto* button = qobject_cast<const QAbstractButton*>(control)) {
            text = button->text();
        } else if (const auto* label = qobject_cast<const QLabel*>(control)) {
            text = label->text();
        }
        if (!text.isEmpty()) {
            const int needed = QFontMetrics(control->font()).horizontalAdvance(text);
            QVERIFY2(control->width() >= needed,
                     qPrintable(describe(name, control->geometry()) + u" narrower than "_s +
                                QString::number(needed)));
        }
    }
}

void TestLayout::the_window_keeps_its_size()
{
    QCOMPARE(top->size(), QSize(300, 329));
    for (const char* name : {"check1", "entry", "btn2"}) {
        QVERIFY2(find(name)->font().pointSize() > 0, name); // fonts keep their point sizes
    }
}

// The layout keeps what it places, as a QLayout must: the three groups in order, and a plain
// item added to it until it is taken back.
void TestLayout::the_layout_holds_its_groups_as_items()
{
    QLayout* layout = top->layout();
    QVERIFY(layout != nullptr);
    QCOMPARE(layout->count(), 3);
    for (int i = 0; i < 3; ++i) {
        QVERIFY(layout->itemAt(i) != nullptr);
        QCOMPARE(layout->itemAt(i)->widget(), find(groups[i]));
    }
    QCOMPARE(layout->itemAt(3), nullptr);

    auto* extra = new QWidget(top);
    layout->addWidget(extra);
    QCOMPARE(layout->count(), 4);
    QCOMPARE(layout->indexOf(extra), 3);
    QLayoutItem* taken = layout->takeAt(3);
    QVERIFY(taken != nullptr);
    QCOMPARE(taken->widget(), extra);
    delete taken;
    QCOMPARE(layout->count(), 3);
}

// A control's font changes while the window is shown: Qt lays the window out again by itself,
// and the control gets the width its new size hint asks for.
void TestLayout::a_new_size_hint_lays_the_window_out_again()
{
    QWidget* label = find("ib1");
    const QRect before = label->geometry();
    QFont smaller = label->font();
    smaller.setPointSize(smaller.pointSize() - 3);
    label->setFont(smaller);
    QVERIFY(label->sizeHint().width() < before.width());
    QTRY_COMPARE(label->width(), label->sizeHint().width());
    QVERIFY(label->geometry() != before);
}

// The controls are items of their frames' layouts: one that is hidden gives its row to the rows
// below it, which move up by as much, and shown again it takes it back.
void TestLayout::a_hidden_control_takes_no_room()
{
    QWidget* hidden = find("check4");
    QWidget* below = find("entry");
    const QRect before = below->geometry();
    const int row = below->y() - hidden->y();
    // Where something gave way, the freed room gives some of it back first.
    const bool roomy = top->layout()->sizeHint().height() <= top->height();
    hidden->hide();
    if (roomy) {
        QTRY_COMPARE(below->y(), before.y() - row);
    } else {
        QTRY_VERIFY(below->y() < before.y());
    }
    QCOMPARE(below->x(), before.x());
    hidden->show();
    QTRY_COMPARE(below->geometry(), before);
}

// Every frame and control where the window has always put it, at each setting pinned in
// pinned_geometry.h: a change of layout code must not move anything by a pixel. Where the
// window cannot hold everything (unscaled-dpi-144), the table shows which spaces gave way.
void TestLayout::geometry_is_pinned()
{
    const QString setting = qEnvironmentVariable("TOVRELIN_LAYOUT_SETTING");
    QStringList seen;
    for (const char* name : groups) {
        seen << describe(name, find(name)->geometry());
    }
    for (const char* name : controls) {
        seen << describe(name, find(name)->geometry());
    }
    // The rectangles hold for the fonts they were pinned with: the families the window's texts
    // resolve to on this machine name them.
    QStringList families;
    for (const char* name : groups) {
        families << QFontInfo(find(name)->font()).family();
    }
    for (const char* name : controls) {
        families << QFontInfo(find(name)->font()).family();
    }
    families.removeDuplicates();
    families.sort();
    const QString key = setting + u" Qt "_s + QString::number(QT_VERSION_MAJOR) + u'.' +
                        QString::number(QT_VERSION_MINOR) + u" ("_s + families.join(u", "_s) + u')';
    const auto pinned = pinned_geometry.find(key.toStdString());
    if (pinned == pinned_geometry.end()) {
        QSKIP(qPrintable(u"no geometry pinned for "_s + key + u": "_s + seen.join(u", "_s)));
    }
    QCOMPARE(seen.join(u", "_s),
             QString::fromLatin1(pinned->second.data(), qsizetype(pinned->second.size())));
}

QTEST_MAIN(TestLayout)
#include "test_layout.moc"
