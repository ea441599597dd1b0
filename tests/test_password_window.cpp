/*
 * Drives a real password window with mouse clicks, key presses, clipboard calls and accessibility
 * queries, and checks what a user or a screen reader would notice. A slot ending in _data fills a
 * table, and the slot of the same name then runs once per row, usually on a fresh Window, so no
 * window state passes from row to row. The counting random source shows whether a request really
 * drew random data, while a recording clipboard or the system clipboard shows what was copied. The
 * system clipboard and standard output belong to the whole process, so tests that check the
 * clipboard first put known text on it, and the capture of standard output gives it back when it
 * ends.
 */
#include "window/announcer.h"
#include "window/password_window.h"
#include "window/theme.h"
#include "window/window_placement.h"

#include "counting_random_source.h"
#include "shown_window.h"
#include "test_texts.h"

#include <QAbstractSpinBox>
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDeadlineTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleHints>
#include <QStyleOptionSpinBox>
#include <QTest>
#include <QVariant>

#include <cstdio>
#include <memory>
#include <poll.h>
#include <unistd.h>
#include <utility>
#include <vector>

using namespace Qt::StringLiterals;

using tovrelin::PasswordWindow;

namespace {

// A shown window on a counting random source, its controls found by name as a user would see
// them.
struct Window : ShownWindow
{
    // With no clipboard passed in, the copy tests look for the text on
    // QGuiApplication::clipboard(). The source made here is a bare pointer only for the length of
    // this call: the private constructor wraps it at once.
    explicit Window(std::unique_ptr<tovrelin::SecretClipboard> clipboard = nullptr)
        : Window(new CountingRandomSource, std::move(clipboard))
    {
    }
    // Boxes are numbered 1 to 4, as in their object names "check1" to "check4"; the flag strings
    // used below are indexed from 0, hence the k - 1 there.
    QCheckBox* box(int k) const
    {
        return find<QCheckBox>(QByteArray("check" + QByteArray::number(k)).constData());
    }
    QLineEdit* output() const { return find<QLineEdit>("entry_ps"); }
    QAbstractSpinBox* length() const { return find<QAbstractSpinBox>("sp"); }
    // QAbstractSpinBox::lineEdit() is protected, so the inner field is looked up as a child
    // instead.
    QLineEdit* length_edit() const { return length()->findChild<QLineEdit*>(); }
    QPushButton* button(const char* name) const { return find<QPushButton>(name); }

    // Ticks first, then unticks: the way there never passes through no box at all.
    void set_boxes(const QString& flags) const
    {
        // Going from "1110" to "0001", the first pass ticks box 4 to give "1111" and the second
        // unticks boxes 1 to 3. Unticking first would reach the last ticked box before box 4 was
        // on, and the window keeps a last box ticked, so the wanted state would be missed.
        for (const bool ticked : {true, false}) {
            for (int k = 1; k <= 4; ++k) {
                // The string must hold at least four characters; '1' means ticked and any other
                // character means unticked.
                if ((flags[k - 1] == u'1') == ticked) {
                    box(k)->setChecked(ticked);
                }
            }
        }
    }
    // Gives the same format that set_boxes() takes, box 1 first, so a test can compare the state
    // with the string it set.
    QString boxes() const
    {
        QString flags;
        for (int k = 1; k <= 4; ++k) {
            flags += box(k)->isChecked() ? u'1' : u'0';
        }
        return flags;
    }
    // Writes straight into the inner field without a key event, so a test can start from text such
    // as "40", "abc" or nothing at all.
    void set_length(const QString& text) const { length_edit()->setText(text); }

    // Steps the length as a mouse user does. The arrow has no widget of its own, so its place has
    // to be asked of the style and the click sent to the spin box at that point.
    void click_arrow(QStyle::SubControl arrow) const
    {
        // initStyleOption() is protected, so the option is filled by hand. Frame, sub-controls and
        // enabled steps should describe the spin box as it is drawn, or the style may return a
        // rectangle that misses the arrow.
        QStyleOptionSpinBox option;
        option.initFrom(length());
        option.subControls =
            QStyle::SC_SpinBoxUp | QStyle::SC_SpinBoxDown | QStyle::SC_SpinBoxFrame;
        option.stepEnabled = QAbstractSpinBox::StepUpEnabled | QAbstractSpinBox::StepDownEnabled;
        option.frame = true;
        const QRect rect =
            length()->style()->subControlRect(QStyle::CC_SpinBox, &option, arrow, length());
        QTest::mouseClick(length(), Qt::LeftButton, {}, rect.center());
    }

    // Not owned: the unique_ptr handed to ShownWindow holds the object, and this pointer is only
    // for reading the call count.
    CountingRandomSource* source;

private:
    // Takes the raw pointer so that one object can both be given away to the base and be
    // remembered here. The base is initialised first, and the parameter still points to the source
    // after the unique_ptr has taken it over.
    Window(CountingRandomSource* counting, std::unique_ptr<tovrelin::SecretClipboard> clipboard)
        : ShownWindow(std::unique_ptr<tovrelin::RandomSource>(counting), Theme::AsTheSystemAsks,
                      std::move(clipboard)),
          source(counting)
    {
        // Asks for activation only; it may come later, so tests that depend on keyboard focus also
        // wait with qWaitForWindowActive().
        top->activateWindow();
    }
};

// A clipboard that only records what the window puts on it.
class RecordingClipboard : public tovrelin::SecretClipboard
{
public:
    // One call of put(), kept with its mode so that a test can tell the ordinary clipboard from
    // the primary selection.
    struct Put
    {
        QString text;
        QClipboard::Mode mode;
    };

    // The window takes ownership of the recorder, so the records live in a vector of the test's
    // own. That vector must outlive the window, which is why the tests declare it before the
    // Window.
    explicit RecordingClipboard(std::vector<Put>& puts) : puts(puts) {}
    void put(const QString& text, QClipboard::Mode mode) override { puts.push_back({text, mode}); }

private:
    std::vector<Put>& puts;
};

// Collects what the program writes to standard output while it lives; standard output is
// given back however the test ends, so a failed check cannot leave it in a pipe.
class StdoutCapture
{
public:
    // Puts a pipe in place of descriptor 1 itself, so output from any thread is caught, whether it
    // goes through stdio or straight to the descriptor. If pipe() fails, standard output stays
    // where it was.
    StdoutCapture()
    {
        // Text still buffered from before must go to the real output now; flushed later, it would
        // land in the pipe and be taken for the program's lines.
        std::fflush(stdout);
        saved = dup(STDOUT_FILENO);
        if (pipe(fds) == 0) {
            dup2(fds[1], STDOUT_FILENO);
        }
    }
    // After finish() the restore() here does nothing, and only the read end is left to close. When
    // a failed check leaves the test early, this is the call that gives standard output back.
    ~StdoutCapture()
    {
        restore();
        if (fds[0] >= 0) {
            close(fds[0]);
        }
    }
    // Two copies would each put back and close the same descriptors.
    StdoutCapture(const StdoutCapture&) = delete;
    StdoutCapture& operator=(const StdoutCapture&) = delete;

    // What was written, once at least `expected` bytes have arrived or two seconds have gone:
    // the lines leave through a thread of their own.
    QByteArray finish(qsizetype expected)
    {
        // Nothing empties the pipe before this call, so whatever is written until then has to fit
        // in the pipe's buffer.
        QByteArray all;
        const QDeadlineTimer deadline(2000);
        pollfd readable{fds[0], POLLIN, 0};
        // A caller that asks for exactly the right number of bytes returns as soon as they arrive.
        // One that asks for more waits out the whole two seconds, which is how surplus output can
        // be noticed.
        while (all.size() < expected && !deadline.hasExpired()) {
            // read() alone could block for good, because this process still holds the write end
            // and no end of file will come. Waiting in steps of 100 ms lets the loop look at the
            // deadline again.
            if (poll(&readable, 1, 100) > 0) {
                char chunk[256];
                const ssize_t got = read(fds[0], chunk, sizeof chunk);
                if (got <= 0) {
                    break;
                }
                all.append(chunk, got);
            }
        }
        // Given back before the caller compares anything, so that a failure message reaches the
        // real output and not the pipe.
        restore();
        return all;
    }

private:
    void restore()
    {
        // A negative descriptor means the output was already given back, so finish() and the
        // destructor can both call this.
        if (saved < 0) {
            return;
        }
        // Flushed while descriptor 1 still leads to the pipe; after the dup2() below, leftover
        // captured text would appear in the test's own output.
        std::fflush(stdout);
        dup2(saved, STDOUT_FILENO);
        close(saved);
        close(fds[1]);
        // Marks the work as done, so that a second call cannot close descriptor numbers that may
        // by then belong to something else.
        saved = -1;
    }

    int saved = -1;
    int fds[2] = {-1, -1};
};

} // namespace

// Qt Test finds its tests through the private slots and runs them in the order declared, so a new
// test has to be listed here to run at all. A _data slot must carry the exact name of its test, or
// its rows are not found.
class TestPasswordWindow : public QObject
{
    Q_OBJECT

private slots:
    void start_state();
    void placement_data();
    void placement();
    void placed_on_its_screen();
    void guard_data();
    void guard();
    void guard_by_keyboard();
    void last_class_stays_by_every_path_data();
    void last_class_stays_by_every_path();
    void requests_data();
    void requests();
    void events_that_make_no_request();
    void unusable_length_leaves_field_empty();
    void refusal_shown_in_output();
    void copy_data();
    void copy();
    void copy_button_is_dead_until_first_request();
    void generation_leaves_clipboard_alone();
    void ok_button_writes_one_line_per_press();
    void cancel_and_close_destroy_the_window_data();
    void cancel_and_close_destroy_the_window();
    void tab_order();
    void long_texts_stand_whole();
    void undo_never_brings_back_an_earlier_password();
    void password_leaves_the_field_only_marked_data();
    void password_leaves_the_field_only_marked();
    void password_cannot_be_dragged_out();
    void copies_go_through_the_clipboard_given_data();
    void copies_go_through_the_clipboard_given();
    void long_text_keeps_the_caret_still_data();
    void long_text_keeps_the_caret_still();
    void paste_data();
    void paste();
    void screen_readers_read_a_huge_text_whole_data();
    void screen_readers_read_a_huge_text_whole();
    void input_methods_learn_nothing_from_the_password_data();
    void input_methods_learn_nothing_from_the_password();
    void screen_readers_name_every_control_data();
    void screen_readers_name_every_control();
    void length_is_announced_as_a_number_data();
    void length_is_announced_as_a_number();
    void length_label_names_the_length_control();
    void screen_readers_hear_what_an_action_did_data();
    void screen_readers_hear_what_an_action_did();
};

// Pins down what the window shows before anything is done to it; several later tests count on
// these values, such as boxes "1110" and length 8.
void TestPasswordWindow::start_state()
{
    Window w;
    QVERIFY(QTest::qWaitForWindowExposed(w.top));
    QCOMPARE(w.top->windowTitle(), u"Tovrelin"_s);
    QCOMPARE(w.top->size(), QSize(300, 329));
    // Minimum and maximum both equal the size, which means the user cannot resize the window. The
    // placement tests use the same 300 by 329.
    QCOMPARE(w.top->minimumSize(), QSize(300, 329));
    QCOMPARE(w.top->maximumSize(), QSize(300, 329));
    QVERIFY(w.top->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    QCOMPARE(w.boxes(), u"1110"_s);
    QCOMPARE(w.find<QLineEdit>("entry")->text(), default_special);
    QCOMPARE(w.find<QLineEdit>("entry")->text().size(), 32);
    QCOMPARE(w.length_edit()->text(), u"8"_s);
    QCOMPARE(w.output()->text(), QString());
    QVERIFY(!w.button("btn1")->isEnabled());
    // Opening the window must not draw any random data; only a request may.
    QCOMPARE(w.source->calls, 0);
    QVERIFY(!w.top->windowIcon().isNull());

    // Object names are paired with captions and looked up as QAbstractButton, the common base of
    // check boxes and push buttons, so one loop covers both kinds.
    const QList<std::pair<const char*, QString>> texts = {{"check1", u"大写字母（A，B，C，...）"_s},
                                                          {"check2", u"小写字母（a，b，c，...）"_s},
                                                          {"check3", u"数字（1，2，3，...）"_s},
                                                          {"check4", u"特殊字符"_s},
                                                          {"btnp", u"生成密码"_s},
                                                          {"btn1", u"复制密码"_s},
                                                          {"btn2", u"确 定"_s},
                                                          {"btn3", u"取 消"_s}};
    for (const auto& [name, text] : texts) {
        QCOMPARE(w.find<QAbstractButton>(name)->text(), text);
    }
}

// The corners all fit x = floor((width - 300) / 2) + 11 and y = floor((height - 329) / 2) - 130.
// For 800 x 600 that is 250 + 11 = 261 and 135 - 130 = 5.
void TestPasswordWindow::placement_data()
{
    QTest::addColumn<QSize>("screen");
    QTest::addColumn<QPoint>("corner");

    QTest::addRow("800 x 600") << QSize(800, 600) << QPoint(261, 5);
    // Here y is 123 - 130 = -7: a corner above the screen is kept as it is and not moved back to
    // 0.
    QTest::addRow("720 x 576: above the top") << QSize(720, 576) << QPoint(221, -7);
    QTest::addRow("640 x 480: halves floor") << QSize(640, 480) << QPoint(181, -55);
    QTest::addRow("1920 x 1080") << QSize(1920, 1080) << QPoint(821, 245);
    // Shows which way halves go for negative numbers: -229 / 2 has to become -115 to reach -245,
    // while C++ integer division would give -114 and so -244.
    QTest::addRow("tiny screen: both negative") << QSize(100, 100) << QPoint(-89, -245);
}

void TestPasswordWindow::placement()
{
    QFETCH(QSize, screen);
    QFETCH(QPoint, corner);
    QCOMPARE(tovrelin::window_position(screen, QSize(300, 329)), corner);
}

// Ties the pure calculation to the window on screen. The size used is that of the whole screen,
// not of the area that panels leave free.
void TestPasswordWindow::placed_on_its_screen()
{
    Window w;
    const QSize screen = QGuiApplication::primaryScreen()->size();
    QCOMPARE(w.top->pos(), tovrelin::window_position(screen, QSize(300, 329)));
}

// Builds 15 states times 4 boxes, 60 rows. State 0, with no box ticked, is left out because the
// window never lets a user get there.
void TestPasswordWindow::guard_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<int>("box");
    QTest::addColumn<QString>("after");

    // Every reachable state, every box: the box flips unless it is the last one ticked.
    for (int state = 1; state < 16; ++state) {
        QString before;
        // Box 1 is the highest of the four bits, so state 14 is written "1110" and state 1 is
        // "0001".
        for (int k = 0; k < 4; ++k) {
            before += (state >> (3 - k)) & 1 ? u'1' : u'0';
        }
        for (int k = 1; k <= 4; ++k) {
            QString after = before;
            // From "0010", box 3 is the last one ticked and the state stays "0010", while box 1 is
            // free to change and gives "1010".
            if (before.count(u'1') > 1 || before[k - 1] == u'0') {
                after[k - 1] = before[k - 1] == u'1' ? u'0' : u'1';
            }
            QTest::addRow("%s, box %d", qPrintable(before), k) << before << k << after;
        }
    }
}

void TestPasswordWindow::guard()
{
    QFETCH(QString, before);
    QFETCH(int, box);
    QFETCH(QString, after);

    Window w;
    // A marker: if a click on a box made a request, this text would be replaced.
    w.output()->setText(u"kept"_s);
    w.set_boxes(before);
    QCOMPARE(w.boxes(), before); // set from code: no guard ran
    QTest::mouseClick(w.box(box), Qt::LeftButton);
    QCOMPARE(w.boxes(), after);
    QCOMPARE(w.output()->text(), u"kept"_s);
    // The copy button comes alive with the first request, so a disabled button is further proof
    // that the click made none.
    QVERIFY(!w.button("btn1")->isEnabled());
    QCOMPARE(w.source->calls, 0);
}

// The states run from "1110" to "0010", where box 3 refuses to go. Ticking box 4 gives "0011", box
// 3 may then leave, and at "0001" box 4 refuses in its turn.
void TestPasswordWindow::guard_by_keyboard()
{
    Window w;
    // Focus only takes effect in an active window, and the space key acts on the focused box.
    QVERIFY(QTest::qWaitForWindowActive(w.top));
    for (int k = 1; k <= 2; ++k) {
        w.box(k)->setFocus();
        QTest::keyClick(w.box(k), Qt::Key_Space);
    }
    QCOMPARE(w.boxes(), u"0010"_s);
    w.box(3)->setFocus();
    QTest::keyClick(w.box(3), Qt::Key_Space);
    QCOMPARE(w.boxes(), u"0010"_s);
    // Special characters alone: the refusal comes instead of a password.
    w.box(4)->setFocus();
    QTest::keyClick(w.box(4), Qt::Key_Space);
    w.box(3)->setFocus();
    QTest::keyClick(w.box(3), Qt::Key_Space);
    QCOMPARE(w.boxes(), u"0001"_s);
    w.box(4)->setFocus();
    QTest::keyClick(w.box(4), Qt::Key_Space);
    QCOMPARE(w.boxes(), u"0001"_s);
}

namespace {

// The ways a box can be switched off other than by the user's mouse or keys.
enum class BoxPath
{
    // These paths differ in the signals Qt sends: toggle() and setChecked() emit toggled but not
    // clicked, whereas click() emits clicked as well. A guard that listened to clicked alone would
    // miss the first two.
    AccessibleToggle,
    Toggle,
    SetCheckedOff,
    Click
};

} // namespace

// Crosses each box with each path, 16 rows, since any of the four can be the last one left.
void TestPasswordWindow::last_class_stays_by_every_path_data()
{
    QTest::addColumn<int>("box");
    QTest::addColumn<BoxPath>("path");

    const std::pair<BoxPath, const char*> paths[] = {
        {BoxPath::AccessibleToggle, "a screen reader's toggle action"},
        {BoxPath::Toggle, "toggle()"},
        {BoxPath::SetCheckedOff, "setChecked(false)"},
        {BoxPath::Click, "click()"},
    };
    for (int k = 1; k <= 4; ++k) {
        for (const auto& [path, name] : paths) {
            QTest::addRow("box %d alone, %s", k, name) << k << path;
        }
    }
}

// Whoever asks, the one box still ticked stays ticked and nothing else changes.
void TestPasswordWindow::last_class_stays_by_every_path()
{
    QFETCH(int, box);
    QFETCH(BoxPath, path);

    Window w;
    w.output()->setText(u"kept"_s);
    // Turns box 3, for example, into "0010": the box under test is the only one ticked.
    QString alone = u"0000"_s;
    alone[box - 1] = u'1';
    w.set_boxes(alone);
    QCOMPARE(w.boxes(), alone);
    QCheckBox* last = w.box(box);
    switch (path) {
    case BoxPath::AccessibleToggle: {
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(last);
        QVERIFY(accessible && accessible->actionInterface());
        // The action has to be on offer first; an assistive program picks from this list, and
        // doAction() with an unknown name would change nothing and let the test pass for the wrong
        // reason.
        QVERIFY(accessible->actionInterface()->actionNames().contains(
            QAccessibleActionInterface::toggleAction()));
        accessible->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
        break;
    }
    case BoxPath::Toggle:
        last->toggle();
        break;
    case BoxPath::SetCheckedOff:
        last->setChecked(false);
        break;
    case BoxPath::Click:
        last->click();
        break;
    }
    QCOMPARE(w.boxes(), alone);
    QCOMPARE(w.output()->text(), u"kept"_s);
    QVERIFY(!w.button("btn1")->isEnabled());
    QCOMPARE(w.source->calls, 0);
    // Once another box is ticked, this one can be let go again.
    w.box(box % 4 + 1)->setChecked(true);
    // The neighbour just ticked is box % 4 + 1, so box 2 gets help from 3 and box 4 wraps round to
    // 1; it is never the tested box itself. This guards against a rule that would lock a box for
    // good.
    last->toggle();
    QVERIFY(!last->isChecked());
}

namespace {

// What starts a request: the generate button, an arrow of the length box, or a key in it.
enum class RequestEvent
{
    Button,
    UpArrow,
    DownArrow,
    UpKey,
    DownKey,
    Return,
    Enter
};

} // namespace

// The last column does double duty in requests(): it is the text expected in the length box and
// also the number of characters expected in the password.
void TestPasswordWindow::requests_data()
{
    QTest::addColumn<RequestEvent>("event");
    QTest::addColumn<QString>("length_before");
    QTest::addColumn<QString>("length_after");

    using enum RequestEvent;
    QTest::addRow("generate button") << Button << u"8"_s << u"8"_s;
    QTest::addRow("up arrow") << UpArrow << u"8"_s << u"9"_s;
    QTest::addRow("down arrow") << DownArrow << u"8"_s << u"7"_s;
    // At either end of the range the text cannot move, yet the press still counts as a request and
    // a password of the unchanged length is made.
    QTest::addRow("up arrow at 23") << UpArrow << u"23"_s << u"23"_s;
    QTest::addRow("down arrow at 1") << DownArrow << u"1"_s << u"1"_s;
    QTest::addRow("up key") << UpKey << u"12"_s << u"13"_s;
    QTest::addRow("down key at 1") << DownKey << u"1"_s << u"1"_s;
    QTest::addRow("Return") << Return << u"8"_s << u"8"_s;
    // The range of 1 to 23 binds only the steps. A typed 40 is taken as it stands and gives 40
    // characters.
    QTest::addRow("Return with 40 typed") << Return << u"40"_s << u"40"_s;
    QTest::addRow("Enter on the keypad") << Enter << u"15"_s << u"15"_s;
    // A step from text outside 1 to 23: a length stays within the range, anything else is 1.
    QTest::addRow("up arrow from 40") << UpArrow << u"40"_s << u"23"_s;
    // A step down from 40 gives 23 and not 39, because the result is brought back into the range.
    QTest::addRow("down arrow from 40") << DownArrow << u"40"_s << u"23"_s;
    QTest::addRow("up arrow from letters") << UpArrow << u"abc"_s << u"1"_s;
    // Text that is no number has nothing to count from, so the direction does not matter and both
    // steps lead to 1.
    QTest::addRow("down key from empty") << DownKey << u""_s << u"1"_s;
    QTest::addRow("up arrow from 0") << UpArrow << u"0"_s << u"1"_s;
    // Full-width digits are read as a number, 12 + 1 = 13, and the result is written back in
    // ordinary digits.
    QTest::addRow("up arrow from full-width 12") << UpArrow << u"１２"_s << u"13"_s;
    // Spaces around the number are ignored: 9 - 1 = 8, written back without them.
    QTest::addRow("down key from spaced 9") << DownKey << u" 9 "_s << u"8"_s;
}

// Runs one event from a chosen length and checks the whole outcome: the length text, a password of
// that length, a live copy button, and boxes and special characters left alone.
void TestPasswordWindow::requests()
{
    QFETCH(RequestEvent, event);
    QFETCH(QString, length_before);
    QFETCH(QString, length_after);

    Window w;
    QVERIFY(QTest::qWaitForWindowActive(w.top));
    w.set_length(length_before);
    // Puts text in the field beforehand, so the test also shows that a request replaces what the
    // user typed there.
    w.output()->setText(u"typed by the user"_s);
    // Keys are sent to the spin box after giving it focus, the way a user would reach it. The
    // lambda holds w by reference and must not outlive this test.
    const auto key = [&w](Qt::Key pressed) {
        w.length()->setFocus();
        QTest::keyClick(w.length(), pressed);
    };
    switch (event) {
    case RequestEvent::Button:
        QTest::mouseClick(w.button("btnp"), Qt::LeftButton);
        break;
    case RequestEvent::UpArrow:
        w.click_arrow(QStyle::SC_SpinBoxUp);
        break;
    case RequestEvent::DownArrow:
        w.click_arrow(QStyle::SC_SpinBoxDown);
        break;
    case RequestEvent::UpKey:
        key(Qt::Key_Up);
        break;
    case RequestEvent::DownKey:
        key(Qt::Key_Down);
        break;
    case RequestEvent::Return:
        key(Qt::Key_Return);
        break;
    case RequestEvent::Enter:
        key(Qt::Key_Enter);
        break;
    }

    // Checked after the event because a step first changes the length and the password is then
    // made with the new one: the up arrow at 8 must give 9 characters.
    QCOMPARE(w.length_edit()->text(), length_after);
    QVERIFY(w.button("btn1")->isEnabled());
    const QString password = w.output()->text();
    QCOMPARE(password.size(), length_after.toInt());
    // isLetter() accepts letters of any script, so the bound of 128 narrows it to A to Z and a to
    // z. Reading index 0 is fine because every row expects at least one character.
    QVERIFY2(password[0].isLetter() && password[0].unicode() < 128, qPrintable(password));
    // Only a lower bound: how many draws one password takes is not fixed by this test.
    QVERIFY(w.source->calls >= 1);
    QCOMPARE(w.boxes(), u"1110"_s);
    QCOMPARE(w.find<QLineEdit>("entry")->text(), default_special);
}

// Changes boxes, length text and special characters, and presses Return in both text fields, then
// checks once at the end that none of it drew random data or touched the output.
void TestPasswordWindow::events_that_make_no_request()
{
    Window w;
    QVERIFY(QTest::qWaitForWindowActive(w.top));
    // Ticking box 4 and then unticking box 1 gives "1111" and then "0111", so both clicks really
    // change something and are not stopped by the rule about the last box.
    QTest::mouseClick(w.box(4), Qt::LeftButton);
    QTest::mouseClick(w.box(1), Qt::LeftButton);
    w.length()->setFocus();
    QTest::keyClicks(w.length(), u"abc"_s);
    QTest::keyClick(w.length(), Qt::Key_Backspace);
    QTest::keyClick(w.length(), Qt::Key_Tab); // leaving the control is no request either
    QTest::keyClicks(w.find<QLineEdit>("entry"), u"xyz"_s);
    QTest::keyClick(w.find<QLineEdit>("entry"), Qt::Key_Return);
    QTest::keyClick(w.output(), Qt::Key_Return);
    QCOMPARE(w.source->calls, 0);
    QVERIFY(!w.button("btn1")->isEnabled());
    QCOMPARE(w.output()->text(), QString());
}

// An unusable length still counts as a request: the old text goes and the copy button comes alive,
// but no random data is drawn and the typed length stays for the user to correct.
void TestPasswordWindow::unusable_length_leaves_field_empty()
{
    Window w;
    QVERIFY(QTest::qWaitForWindowActive(w.top));
    w.output()->setText(u"old"_s);
    w.length()->setFocus();
    // Without the selection the typed letters would be added to the "8" already there instead of
    // replacing it.
    w.length_edit()->selectAll();
    QTest::keyClicks(w.length(), u"abc"_s);
    QTest::keyClick(w.length(), Qt::Key_Return);
    QVERIFY(w.button("btn1")->isEnabled());
    QCOMPARE(w.output()->text(), QString());
    QCOMPARE(w.length_edit()->text(), u"abc"_s);
    QCOMPARE(w.source->calls, 0);
}

// With special characters as the only class, the refusal takes the password's place in the field.
// The copy button is live too, and copy() has a row where that text is copied.
void TestPasswordWindow::refusal_shown_in_output()
{
    Window w;
    w.set_boxes(u"0001"_s);
    QTest::mouseClick(w.button("btnp"), Qt::LeftButton);
    QCOMPARE(w.output()->text(), refusal);
    QVERIFY(w.button("btn1")->isEnabled());
}

void TestPasswordWindow::copy_data()
{
    QTest::addColumn<QString>("boxes");
    QTest::addColumn<QString>("length");
    QTest::addColumn<QString>("typed"); // typed into the output field after the request
    QTest::addColumn<QString>("expected");

    // A null QString in the typed column means that nothing is typed. The length "x" leaves the
    // field empty, and copying it must then replace the old clipboard text with nothing.
    QTest::addRow("empty field after no result") << u"1110"_s << u"x"_s << QString() << QString();
    QTest::addRow("refusal text") << u"0001"_s << u"8"_s << QString() << refusal;
    QTest::addRow("text typed by the user")
        << u"1110"_s << u"8"_s << u"my own 密码"_s << u"my own 密码"_s;
    // Such characters take two UTF-16 units each, so the row fails if a copy splits a pair or
    // drops half of it.
    QTest::addRow("characters beyond the BMP")
        << u"1110"_s << u"8"_s << QString::fromUcs4(U"😀𝔘🀄 z") << QString::fromUcs4(U"😀𝔘🀄 z");
}

void TestPasswordWindow::copy()
{
    QFETCH(QString, boxes);
    QFETCH(QString, length);
    QFETCH(QString, typed);
    QFETCH(QString, expected);

    Window w;
    // Known text to start from, so a copy that silently did nothing would still show "held before"
    // and fail.
    QGuiApplication::clipboard()->setText(u"held before"_s);
    w.set_boxes(boxes);
    w.set_length(length);
    QTest::mouseClick(w.button("btnp"), Qt::LeftButton);
    if (!typed.isNull()) {
        w.output()->setText(typed);
    }
    QTest::mouseClick(w.button("btn1"), Qt::LeftButton);
    QCOMPARE(QGuiApplication::clipboard()->text(), expected);
    // Marked secret, so that clipboard histories leave it out.
    QCOMPARE(QGuiApplication::clipboard()->mimeData()->data(u"x-kde-passwordManagerHint"_s),
             QByteArray("secret"));
    // A second press must behave like the first: the same text is copied, and the field is neither
    // cleared nor changed.
    QTest::mouseClick(w.button("btn1"), Qt::LeftButton);
    QCOMPARE(QGuiApplication::clipboard()->text(), expected);
    QCOMPARE(w.output()->text(), expected);
    QCOMPARE(w.boxes(), boxes);
}

// Text in the field is not enough to make the button live; only a request does that, so a click
// before the first one must leave the clipboard as it was.
void TestPasswordWindow::copy_button_is_dead_until_first_request()
{
    Window w;
    QGuiApplication::clipboard()->setText(u"held before"_s);
    w.output()->setText(u"typed"_s);
    QTest::mouseClick(w.button("btn1"), Qt::LeftButton);
    QCOMPARE(QGuiApplication::clipboard()->text(), u"held before"_s);
}

// Making a password and copying it are separate steps; the clipboard changes only when the user
// asks for a copy.
void TestPasswordWindow::generation_leaves_clipboard_alone()
{
    Window w;
    QGuiApplication::clipboard()->setText(u"held before"_s);
    QTest::mouseClick(w.button("btnp"), Qt::LeftButton);
    QCOMPARE(w.output()->text().size(), 8);
    QCOMPARE(QGuiApplication::clipboard()->text(), u"held before"_s);
}

void TestPasswordWindow::ok_button_writes_one_line_per_press()
{
    Window w;
    QTest::mouseClick(w.button("btnp"), Qt::LeftButton);
    const QString password = w.output()->text();
    QGuiApplication::clipboard()->setText(u"held before"_s);
    // Starts after the password was made, so only output from the ten presses is collected.
    StdoutCapture capture;
    for (int press = 0; press < 10; ++press) {
        QTest::mouseClick(w.button("btn2"), Qt::LeftButton);
    }
    const QByteArray lines = QByteArray("self.copy_to_main\n").repeated(10);
    // The expected text is 18 bytes ten times over, 180 in all. Asking for 181 makes finish() wait
    // for a byte that should not come, so an extra line would be seen; the price is that a passing
    // run takes the full two seconds.
    QCOMPARE(capture.finish(lines.size() + 1), lines);
    QVERIFY(w.top->isVisible());
    QCOMPARE(w.output()->text(), password);
    // Whatever the printed words suggest, the press copies nothing: clipboard and password field
    // stay as they were.
    QCOMPARE(QGuiApplication::clipboard()->text(), u"held before"_s);
    QCOMPARE(w.boxes(), u"1110"_s);
}

void TestPasswordWindow::cancel_and_close_destroy_the_window_data()
{
    QTest::addColumn<bool>("by_cancel");
    QTest::addRow("cancel button") << true;
    QTest::addRow("close request") << false;
}

void TestPasswordWindow::cancel_and_close_destroy_the_window()
{
    QFETCH(bool, by_cancel);

    Window w;
    QVERIFY(QTest::qWaitForWindowExposed(w.top));
    // The spy has to exist before the window closes, or the signal could be missed.
    QSignalSpy destroyed(w.top, &QObject::destroyed);
    if (by_cancel) {
        QTest::mouseClick(w.button("btn3"), Qt::LeftButton);
    } else {
        w.top->close();
    }
    QVERIFY(!w.top->isVisible());
    // Hiding is immediate but deletion may wait for the event loop, so the check is retried for a
    // while. Afterwards top reads as null, and nothing in the test may use the window.
    QTRY_COMPARE(destroyed.count(), 1);
    QVERIFY(w.top.isNull());
}

void TestPasswordWindow::tab_order()
{
    Window w;
    QVERIFY(QTest::qWaitForWindowActive(w.top));
    const QStringList controls = {u"check1"_s, u"check2"_s, u"check3"_s,   u"check4"_s,
                                  u"entry"_s,  u"sp"_s,     u"entry_ps"_s, u"btnp"_s,
                                  u"btn1"_s,   u"btn2"_s,   u"btn3"_s};
    // Focus inside the spin box rests on an unnamed inner field, so the search climbs to the
    // nearest parent with a name, here "sp". With no focus or no named parent it returns an empty
    // string.
    const auto focused = [] {
        QWidget* widget = QApplication::focusWidget();
        while (widget && widget->objectName().isEmpty()) {
            widget = widget->parentWidget(); // the spin box's own line edit
        }
        return widget ? widget->objectName() : QString();
    };
    // At the start no control may hold the focus, so that the first Tab leads to check1.
    QVERIFY2(!controls.contains(focused()), qPrintable(focused()));

    // A disabled button is skipped by Tab, so the round is made once without btn1 and once with
    // it. The button is switched directly, with no request needed.
    for (const bool copy_enabled : {false, true}) {
        w.button("btn1")->setEnabled(copy_enabled);
        QStringList order;
        for (int press = 0; press < 12; ++press) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            order << focused();
        }
        QStringList expected = controls;
        if (!copy_enabled) {
            expected.removeOne(u"btn1"_s);
        }
        // Twelve presses go past the end: 10 controls are followed by the first 2 again, and 11 by
        // the first 1, which proves that the order closes into a ring.
        expected += expected.mid(0, 12 - expected.size());
        QCOMPARE(order, expected);
        // Back to the last control, so that the first Tab of the next round lands on check1 again.
        w.button("btn3")->setFocus();
    }
}

// QLineEdit cuts text at 32,767 characters unless told otherwise, so 100,000 in both fields shows
// that the limit was raised in each.
void TestPasswordWindow::long_texts_stand_whole()
{
    Window w;
    const QString special(100000, u'#');
    w.find<QLineEdit>("entry")->setText(special);
    QCOMPARE(w.find<QLineEdit>("entry")->text().size(), 100000);
    w.set_length(u"100000"_s);
    QTest::mouseClick(w.button("btnp"), Qt::LeftButton);
    QCOMPARE(w.output()->text().size(), 100000);
}

// A request replaces the field without an undo record; the user's own edits stay undoable.
void TestPasswordWindow::undo_never_brings_back_an_earlier_password()
{
    Window w;
    QVERIFY(QTest::qWaitForWindowActive(w.top));
    w.output()->setFocus();
    // Real key presses leave an undo record, which the requests that follow must make useless.
    QTest::keyClicks(w.output(), u"typed"_s);
    QStringList shown;
    for (int press = 0; press < 3; ++press) {
        QTest::mouseClick(w.button("btnp"), Qt::LeftButton);
        shown << w.output()->text();
    }
    w.output()->setFocus();
    // Five undos are more than the three requests made, so neither an earlier password nor the
    // typed text may come back at any depth.
    for (int undo = 0; undo < 5; ++undo) {
        QTest::keyClick(w.output(), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(w.output()->text(), shown.last());
    }
    QVERIFY(!w.output()->isUndoAvailable());

    // Moves the caret to the end, so that the new character is appended and does not land inside
    // the password.
    QTest::keyClick(w.output(), Qt::Key_End);
    QTest::keyClicks(w.output(), u"x"_s);
    QCOMPARE(w.output()->text(), shown.last() + u"x"_s);
    QTest::keyClick(w.output(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(w.output()->text(), shown.last());
}

void TestPasswordWindow::input_methods_learn_nothing_from_the_password_data()
{
    QTest::addColumn<QByteArray>("field");
    // -1 is a switch and not a count: the field first gets the huge text and then a short one.
    QTest::addColumn<int>("characters"); // the text it holds, past the huge text's limit or not
    QTest::addColumn<bool>("sensitive");

    QTest::newRow("password, empty") << QByteArray("entry_ps") << 0 << true;
    QTest::newRow("password, a huge text") << QByteArray("entry_ps") << 1'000'001 << true;
    QTest::newRow("password, a huge text, then a short one")
        << QByteArray("entry_ps") << -1 << true;
    QTest::newRow("special characters, an ordinary field") << QByteArray("entry") << 0 << false;
    QTest::newRow("special characters, after a huge text") << QByteArray("entry") << -1 << false;
}

// The password field tells input methods that its text is sensitive, with nothing to learn
// and no prediction, in every echo mode the field takes; the special-character field does not.
void TestPasswordWindow::input_methods_learn_nothing_from_the_password()
{
    QFETCH(QByteArray, field);
    QFETCH(int, characters);
    QFETCH(bool, sensitive);
    Window w;
    QLineEdit* edit = w.find<QLineEdit>(field.constData());
    QVERIFY(edit);
    if (characters != 0) {
        edit->setText(QString(1'000'001, u'x'));
        // One character past 1,000,000 puts the field into NoEcho, the mode in which it does not
        // lay the text out.
        QCOMPARE(edit->echoMode(), QLineEdit::NoEcho);
    }
    // QLineEdit::setEchoMode() rewrites these hints itself, setting them for hidden text and
    // clearing them for Normal. The way back is therefore where the password field could lose its
    // marks, and where the ordinary field has to lose them.
    if (characters < 0) {
        edit->setText(u"short"_s);
        QCOMPARE(edit->echoMode(), QLineEdit::Normal);
    }
    const Qt::InputMethodHints hints = edit->inputMethodHints();
    QCOMPARE(hints.testFlag(Qt::ImhSensitiveData), sensitive);
    QCOMPARE(hints.testFlag(Qt::ImhNoPredictiveText), sensitive);
    // What Qt's input method support reads of the focused field.
    edit->setFocus();
    const Qt::InputMethodHints queried{edit->inputMethodQuery(Qt::ImHints).toInt()};
    QCOMPARE(queried.testFlag(Qt::ImhSensitiveData), sensitive);
}

void TestPasswordWindow::screen_readers_read_a_huge_text_whole_data()
{
    QTest::addColumn<QByteArray>("field");
    QTest::newRow("special characters") << QByteArray("entry");
    QTest::newRow("password") << QByteArray("entry_ps");
}

// Past 1,000,000 characters the text is not laid out, and a screen reader still reads it whole,
// with no mask; an edit made through it that brings the text back under the limit leaves the
// field in its normal form, read as before.
void TestPasswordWindow::screen_readers_read_a_huge_text_whole()
{
    QFETCH(QByteArray, field);
    // Switched on for this test so that the accessibility code runs as it would with a screen
    // reader present; the last line switches it off again for the tests that follow.
    QAccessible::setActive(true);
    Window w;
    QLineEdit* edit = w.find<QLineEdit>(field.constData());
    QString huge;
    // Each round adds 6 characters, so the text ends at 1,000,002, just over the limit. The mix of
    // scripts would show a text that was masked or cut in the wrong place.
    while (huge.size() <= 1'000'000) {
        huge += u"ab汉1é#"_s;
    }
    edit->setText(huge);
    QCoreApplication::processEvents();
    QAccessibleInterface* view = QAccessible::queryAccessibleInterface(edit);
    QVERIFY(view != nullptr);
    QCOMPARE(view->role(), QAccessible::EditableText);
    // Qt's own interface reports a line edit in any echo mode but Normal as a password and masks
    // its text; for this field the mode is only a way to avoid the layout.
    QVERIFY(!view->state().passwordEdit);
    QCOMPARE(view->text(QAccessible::Value), huge);
    QAccessibleTextInterface* text = view->textInterface();
    QVERIFY(text != nullptr);
    QCOMPARE(text->characterCount(), huge.size());
    // The end offset is exclusive, so this reads the last four characters, across the limit of
    // 1,000,000.
    QCOMPARE(text->text(999'998, 1'000'002), huge.mid(999'998, 4));

    QAccessibleEditableTextInterface* editable = view->editableTextInterface();
    QVERIFY(editable != nullptr);
    editable->replaceText(0, text->characterCount(), u"short"_s);
    QCoreApplication::processEvents();
    QCOMPARE(edit->text(), u"short"_s);
    // Asked for again, since the interface obtained before the edit need not be the one that
    // serves the field now.
    view = QAccessible::queryAccessibleInterface(edit);
    QVERIFY(view != nullptr);
    QCOMPARE(view->text(QAccessible::Value), u"short"_s);
    QCOMPARE(view->textInterface()->text(0, 5), u"short"_s);
    QAccessible::setActive(false);
}

void TestPasswordWindow::screen_readers_name_every_control_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QAccessible::Role>("role");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("described");

    // Check boxes carry their meaning in the caption and need no description; the other controls
    // listed here must have one.
    QTest::addRow("entry") << u"entry"_s << QAccessible::EditableText << u"特殊字符"_s << true;
    QTest::addRow("sp") << u"sp"_s << QAccessible::SpinBox << u"密码长度"_s << true;
    QTest::addRow("entry_ps") << u"entry_ps"_s << QAccessible::EditableText << u"生成的密码"_s
                              << true;
    QTest::addRow("check1") << u"check1"_s << QAccessible::CheckBox << u"大写字母（A，B，C，...）"_s
                            << false;
    QTest::addRow("check4") << u"check4"_s << QAccessible::CheckBox << u"特殊字符"_s << false;
    QTest::addRow("btnp") << u"btnp"_s << QAccessible::Button << u"生成密码"_s << true;
    QTest::addRow("btn1") << u"btn1"_s << QAccessible::Button << u"复制密码"_s << true;
    QTest::addRow("btn2") << u"btn2"_s << QAccessible::Button << u"确 定"_s << true;
    QTest::addRow("btn3") << u"btn3"_s << QAccessible::Button << u"取 消"_s << true;
}

// Each input is read by its own words, not by the caption of its group.
void TestPasswordWindow::screen_readers_name_every_control()
{
    QFETCH(QString, control);
    QFETCH(QAccessible::Role, role);
    QFETCH(QString, name);
    QFETCH(bool, described);

    Window w;
    QAccessibleInterface* accessible =
        QAccessible::queryAccessibleInterface(w.find(control.toLatin1().constData()));
    QVERIFY(accessible);
    QCOMPARE(accessible->role(), role);
    QCOMPARE(accessible->text(QAccessible::Name), name);
    // Only the presence of a description is checked, so its wording can change without touching
    // this test.
    QCOMPARE(!accessible->text(QAccessible::Description).isEmpty(), described);
}

void TestPasswordWindow::length_is_announced_as_a_number_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QVariant>("value");

    QTest::addRow("start") << u"8"_s << QVariant(8);
    QTest::addRow("typed beyond the arrows") << u"40"_s << QVariant(40);
    QTest::addRow("full-width digits") << u"１２"_s << QVariant(12);
    // An invalid QVariant stands for "no number": the control must report no value at all, not 0.
    QTest::addRow("letters") << u"abc"_s << QVariant();
    QTest::addRow("empty") << QString() << QVariant();
}

void TestPasswordWindow::length_is_announced_as_a_number()
{
    QFETCH(QString, text);
    QFETCH(QVariant, value);

    Window w;
    w.set_length(text);
    QAccessibleValueInterface* accessible =
        QAccessible::queryAccessibleInterface(w.length())->valueInterface();
    QVERIFY(accessible);
    // Validity is compared first because toInt() on an invalid value gives 0, which would look
    // like a real length.
    QCOMPARE(accessible->currentValue().isValid(), value.isValid());
    if (value.isValid()) {
        QCOMPARE(accessible->currentValue().toInt(), value.toInt());
    }
    // The announced range stays 1 to 23 even when the typed length is 40, just as the arrows keep
    // to it while Return does not.
    QCOMPARE(accessible->minimumValue().toInt(), 1);
    QCOMPARE(accessible->maximumValue().toInt(), 23);
}

void TestPasswordWindow::length_label_names_the_length_control()
{
    Window w;
    auto* label = w.find<QLabel>("ib1");
    // The buddy is the widget side of the link; the loop below checks that the same link reaches
    // accessibility clients.
    QCOMPARE(label->buddy(), w.length());
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(label);
    bool labels_length = false;
    for (const auto& [other, relation] : accessible->relations(QAccessible::Labelled)) {
        // Once true it stays true, so other relations of the label do no harm whatever their
        // order.
        labels_length = labels_length || other->object() == w.length();
    }
    QVERIFY(labels_length);
}

namespace {

// Counts the paint events a widget receives.
class PaintCounter : public QObject
{
public:
    // The widget keeps only a plain pointer to the filter, and QObject takes the filter off again
    // when the counter is destroyed.
    explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        paints += event->type() == QEvent::Paint ? 1 : 0;
        // Lets each event through, so that counting does not change what the widget does.
        return false;
    }
};

// Opens the field's context menu and triggers the action of that object name.
void trigger_menu_action(QLineEdit* field, const QString& name)
{
    // Built as a keyboard request, which needs no mouse press. Since sendEvent() delivers it
    // directly, the menu should be the active popup on the next line.
    QContextMenuEvent event(QContextMenuEvent::Keyboard, field->rect().center(),
                            field->mapToGlobal(field->rect().center()));
    QApplication::sendEvent(field, &event);
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    // A failed check here returns from this helper only: the test is marked as failed, but the
    // caller carries on with its next line.
    QVERIFY(menu != nullptr);
    // Found by object name because the visible caption depends on the language.
    auto* found = menu->findChild<QAction*>(name);
    QVERIFY2(found != nullptr, qPrintable(name));
    found->trigger();
    menu->close();
}

} // namespace

void TestPasswordWindow::password_leaves_the_field_only_marked_data()
{
    QTest::addColumn<QKeyCombination>("keys"); // none: the context menu's action below
    QTest::addColumn<QString>("menu_action");
    QTest::addColumn<bool>("cuts");

    // A row fills either the keys or the menu action; the test looks at whether the menu action is
    // empty to choose.
    QTest::addRow("Ctrl+C") << QKeyCombination(Qt::ControlModifier, Qt::Key_C) << QString()
                            << false;
    QTest::addRow("Ctrl+Insert") << QKeyCombination(Qt::ControlModifier, Qt::Key_Insert)
                                 << QString() << false;
    QTest::addRow("Ctrl+X") << QKeyCombination(Qt::ControlModifier, Qt::Key_X) << QString() << true;
    QTest::addRow("Shift+Delete") << QKeyCombination(Qt::ShiftModifier, Qt::Key_Delete) << QString()
                                  << true;
    QTest::addRow("menu: Copy") << QKeyCombination() << u"edit-copy"_s << false;
    QTest::addRow("menu: Cut") << QKeyCombination() << u"edit-cut"_s << true;
}

// Every way the password leaves the field carries the same secret mark as the copy button.
void TestPasswordWindow::password_leaves_the_field_only_marked()
{
    QFETCH(QKeyCombination, keys);
    QFETCH(QString, menu_action);
    QFETCH(bool, cuts);

    Window w;
    QVERIFY(QTest::qWaitForWindowActive(w.top));
    QTest::mouseClick(w.button("btnp"), Qt::LeftButton);
    const QString password = w.output()->text();
    QGuiApplication::clipboard()->setText(u"held before"_s);
    w.output()->setFocus();
    // Copy and cut act on the selection, so the whole password has to be selected for the
    // comparison below to hold.
    w.output()->selectAll();
    if (menu_action.isEmpty()) {
        QTest::keyClick(w.output(), keys.key(), keys.keyboardModifiers());
    } else {
        trigger_menu_action(w.output(), menu_action);
    }
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    QCOMPARE(data->text(), password);
    QCOMPARE(data->data(u"x-kde-passwordManagerHint"_s), QByteArray("secret"));
    // A cut must both deliver the marked text and empty the field; a copy leaves the field as it
    // was.
    QCOMPARE(w.output()->text(), cuts ? QString() : password);
}

void TestPasswordWindow::copies_go_through_the_clipboard_given_data()
{
    QTest::addColumn<QKeyCombination>("keys"); // none: the copy button
    QTest::addColumn<QString>("menu_action");  // the field's context menu instead of keys

    QTest::addRow("copy button") << QKeyCombination() << QString();
    QTest::addRow("Ctrl+C") << QKeyCombination(Qt::ControlModifier, Qt::Key_C) << QString();
    QTest::addRow("Shift+Delete") << QKeyCombination(Qt::ShiftModifier, Qt::Key_Delete)
                                  << QString();
    QTest::addRow("menu: Cut") << QKeyCombination() << u"edit-cut"_s;
}

// The window puts a password nowhere but on the clipboard it was handed: each way out is one
// put of the whole password, and Qt's own clipboard is never touched behind its back.
void TestPasswordWindow::copies_go_through_the_clipboard_given()
{
    QFETCH(QKeyCombination, keys);
    QFETCH(QString, menu_action);

    // Declared before the window because the recorder writes into it for as long as the window
    // lives.
    std::vector<RecordingClipboard::Put> puts;
    Window w(std::make_unique<RecordingClipboard>(puts));
    QVERIFY(QTest::qWaitForWindowActive(w.top));
    QTest::mouseClick(w.button("btnp"), Qt::LeftButton);
    const QString password = w.output()->text();
    QGuiApplication::clipboard()->setText(u"held before"_s);
    // No keys and no menu action together stand for the copy button, which needs no selection.
    if (keys == QKeyCombination() && menu_action.isEmpty()) {
        QTest::mouseClick(w.button("btn1"), Qt::LeftButton);
    } else {
        w.output()->setFocus();
        w.output()->selectAll();
        puts.clear(); // a selection may be offered as the primary selection
        if (menu_action.isEmpty()) {
            QTest::keyClick(w.output(), keys.key(), keys.keyboardModifiers());
        } else {
            trigger_menu_action(w.output(), menu_action);
        }
    }
    // Exactly one put: a second would mean that the same action also copied by another path.
    QCOMPARE(puts.size(), std::size_t{1});
    QCOMPARE(puts.front().text, password);
    QCOMPARE(puts.front().mode, QClipboard::Clipboard);
    // The window was handed a recorder, so Qt's clipboard must still hold the old text; a change
    // here means that a copy went round the recorder.
    QCOMPARE(QGuiApplication::clipboard()->text(), u"held before"_s);
}

void TestPasswordWindow::password_cannot_be_dragged_out()
{
    Window w;
    // A drag would hand over the selected text through QLineEdit's own code, past the clipboard
    // object that the copies go through.
    QVERIFY(!w.output()->dragEnabled());
}

void TestPasswordWindow::long_text_keeps_the_caret_still_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<int>("length");
    QTest::addColumn<bool>("blinks");

    QTest::addRow("password of 8: blinks") << u"entry_ps"_s << 8 << true;
    // By the limit used in the other tests, 1,000,000 is the longest text still laid out and so
    // the costliest to repaint; one character more and the field shows nothing.
    QTest::addRow("password of 1,000,000: still") << u"entry_ps"_s << 1000000 << false;
    QTest::addRow("special text of 32: blinks") << u"entry"_s << 32 << true;
    QTest::addRow("special text of 1,000,000: still") << u"entry"_s << 1000000 << false;
}

// Each blink repaints the field, which lays out the whole text again: a long text keeps the
// caret still, so an idle window repaints nothing.
void TestPasswordWindow::long_text_keeps_the_caret_still()
{
    QFETCH(QString, field);
    QFETCH(int, length);
    QFETCH(bool, blinks);

    // The flash time is one full on-and-off cycle in milliseconds, and half of it is one phase.
    // Below 2 that half is 0, so there is no blink to measure.
    if (QGuiApplication::styleHints()->cursorFlashTime() < 2) {
        QSKIP("the platform's caret does not blink at all");
    }
    Window w;
    QVERIFY(QTest::qWaitForWindowActive(w.top));
    auto* edit = w.find<QLineEdit>(field.toLatin1().constData());
    edit->setText(QString(length, u'x'));
    edit->setFocus();
    // Lets the repaints caused by the new text and the focus pass before counting starts;
    // otherwise a still caret would seem to blink.
    QTest::qWait(100);
    PaintCounter counter(edit);
    // Two whole cycles, long enough for several changes of a blinking caret.
    QTest::qWait(2 * QGuiApplication::styleHints()->cursorFlashTime());
    QCOMPARE(counter.paints > 0, blinks);
    // Another control's focus gives the desktop's blink back.
    w.button("btnp")->setFocus();
    edit->setText(u"short"_s);
    edit->setFocus();
    QTRY_VERIFY(counter.paints > 0);
}

void TestPasswordWindow::paste_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<int>("length");
    QTest::addColumn<bool>("undoable");

    QTest::addRow("special text, 20 characters") << u"entry"_s << 20 << true;
    // Far above the limit, so the row also covers a paste into a field that stops laying out its
    // text.
    QTest::addRow("special text, 10,000,000 characters") << u"entry"_s << 10000000 << false;
    QTest::addRow("password field, 2,000,000 characters") << u"entry_ps"_s << 2000000 << false;
}

// A large paste goes in whole, as one edit without Qt's record per character; a small one
// stays undoable. The text reaches the generator unchanged.
void TestPasswordWindow::paste()
{
    QFETCH(QString, field);
    QFETCH(int, length);
    QFETCH(bool, undoable);

    Window w;
    QVERIFY(QTest::qWaitForWindowActive(w.top));
    auto* edit = w.find<QLineEdit>(field.toLatin1().constData());
    // The pattern has 19 characters, so one extra repeat always gives enough: for 20 it is
    // repeated 20 / 19 + 1 = 2 times, 38 characters, then cut to 20.
    QString pasted = u"!#%&*+,-.:;<=>?@^_~"_s.repeated(length / 19 + 1);
    pasted.truncate(length);
    QGuiApplication::clipboard()->setText(pasted);
    edit->setText(u"ab"_s);
    edit->setFocus();
    // With the caret between "a" and "b", the result shows that the paste goes in at the caret and
    // keeps the text on both sides.
    edit->setCursorPosition(1);
    QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(edit->text().size(), length + 2);
    // A plain QVERIFY, so that a failure does not try to print millions of characters.
    QVERIFY(edit->text() == u"a"_s + pasted + u"b"_s);
    // The caret stood at 1 and must end just behind the pasted text, at 1 + length.
    QCOMPARE(edit->cursorPosition(), length + 1);
    QCOMPARE(edit->isUndoAvailable(), undoable);
}

namespace {

// What a user does, after which a screen reader should hear of the outcome.
enum class Action
{
    GenerateButton,
    ReturnInLength,
    CopyButton,
    CopyKeys,
    CutKeys,
    UntickLastBox
};

} // namespace

void TestPasswordWindow::screen_readers_hear_what_an_action_did_data()
{
    QTest::addColumn<QString>("boxes");
    QTest::addColumn<QString>("length");
    QTest::addColumn<Action>("action");
    QTest::addColumn<QString>("heard");

    const QString copied = u"已复制到剪贴板"_s;
    QTest::addRow("a password by the button")
        << u"1110"_s << u"12"_s << Action::GenerateButton << u"已生成新密码，共 12 个字符"_s;
    // The message counts in ordinary digits although the length was typed in full-width ones, and
    // it uses the real length of 123, beyond the range of the arrows.
    QTest::addRow("a password by Return, full-width length")
        << u"0100"_s << u"１２３"_s << Action::ReturnInLength << u"已生成新密码，共 123 个字符"_s;
    QTest::addRow("the refusal") << u"0001"_s << u"8"_s << Action::GenerateButton
                                 << u"别逗，哪有只用特殊符号做密码的..."_s;
    // An emptied field makes no sound of its own, so the failed request has to be announced as
    // well.
    QTest::addRow("an unusable length")
        << u"1000"_s << u"abc"_s << Action::ReturnInLength << u"没有生成密码，密码框已清空"_s;
    QTest::addRow("copy button") << u"1110"_s << u"8"_s << Action::CopyButton << copied;
    QTest::addRow("Ctrl+C in the field") << u"1110"_s << u"8"_s << Action::CopyKeys << copied;
    QTest::addRow("Ctrl+X in the field") << u"1110"_s << u"8"_s << Action::CutKeys << copied;
    QTest::addRow("the last box kept")
        << u"0010"_s << u"8"_s << Action::UntickLastBox << u"仍选中：至少要选一类字符"_s;
}

// The outcome is heard once, without the password itself, and nothing new is shown for it.
void TestPasswordWindow::screen_readers_hear_what_an_action_did()
{
    QFETCH(QString, boxes);
    QFETCH(QString, length);
    QFETCH(Action, action);
    QFETCH(QString, heard);

    std::vector<RecordingClipboard::Put> puts;
    Window w(std::make_unique<RecordingClipboard>(puts));
    w.set_boxes(boxes);
    w.set_length(length);
    // Counted before the action, so that a label or popup added to carry the message would show up
    // in the last check.
    const auto widgets = w.top->findChildren<QWidget*>().size();
    const bool copying =
        action == Action::CopyButton || action == Action::CopyKeys || action == Action::CutKeys;
    if (copying) {
        // Copying needs a live button and a password. This request comes before the spy exists, so
        // its own announcement is not counted.
        w.button("btnp")->click();
    }
    const auto* announcer = w.top->findChild<tovrelin::Announcer*>();
    QVERIFY(announcer);
    QSignalSpy heard_now(announcer, &tovrelin::Announcer::announced);
    switch (action) {
    case Action::GenerateButton:
    case Action::CopyButton:
        w.button(action == Action::CopyButton ? "btn1" : "btnp")->click();
        break;
    case Action::ReturnInLength:
        // The key goes straight to the inner field, which is where a user's key press would
        // arrive.
        QTest::keyClick(w.length_edit(), Qt::Key_Return);
        break;
    case Action::CopyKeys:
    case Action::CutKeys:
        w.output()->setFocus();
        QTest::keyClick(w.output(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(w.output(), action == Action::CutKeys ? Qt::Key_X : Qt::Key_C,
                        Qt::ControlModifier);
        break;
    case Action::UntickLastBox:
        // In "0010" the first '1' is at index 2, so box 3 is clicked; the row has only that one
        // ticked, and the click must be refused.
        w.box(boxes.indexOf(u'1') + 1)->click();
        break;
    }
    // Exactly one message, since a repeated one would be read out twice.
    QCOMPARE(heard_now.size(), 1);
    QCOMPARE(heard_now.at(0).at(0).toString(), heard);
    if (copying) {
        // Hearing "copied" is not enough: text must really have been put. The last record is the
        // one to look at, because a selection may have been recorded before it.
        QVERIFY(!puts.empty() && !puts.back().text.isEmpty());
    }
    QCOMPARE(w.top->findChildren<QWidget*>().size(), widgets);
}

// Supplies main() with a QApplication and runs the slots. Because the class with Q_OBJECT is
// defined in a .cpp file, the generated moc code has to be included below it.
QTEST_MAIN(TestPasswordWindow)
#include "test_password_window.moc"
