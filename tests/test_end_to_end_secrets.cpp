// The password on a real X server, as someone else on the desktop would look for it: in the
// clipboard and the primary selection, in the program's memory and core files, and in the
// clipboard after the window has closed, where another client may forge events or flood it.
#include "end_to_end.h"
#include "keeper_frame.h"
#include "keepers.h"
#include "skip.h"
#include "x_client.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <xcb/xcb.h>

#include <csignal>
#include <cstdlib>
#include <memory>
#include <optional>
#include <utility>

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace end_to_end;

namespace {

QStringList targets(const QString& selection)
{
    return tool(u"xclip"_s, {u"-selection"_s, selection, u"-t"_s, u"TARGETS"_s, u"-o"_s})
        .split(u'\n', Qt::SkipEmptyParts);
}

QString offered(const QString& selection, const QString& target)
{
    return tool(u"xclip"_s, {u"-selection"_s, selection, u"-t"_s, target, u"-o"_s});
}

// What another client on the desktop may send the keeper.
enum class Forgery
{
    SelectionClear,
    RootRequestor
};

// A password made by keyboard, the output field then holding the focus.
void password_in_focused_field()
{
    keys(tab_to(u"sp"_s) + QStringList{u"Return"_s} + tab_to(u"entry_ps"_s, u"sp"_s));
}

// A process stopped for as long as this lives, then let go on.
class Stopped
{
public:
    explicit Stopped(qint64 pid) : pid(static_cast<pid_t>(pid)) { ::kill(this->pid, SIGSTOP); }
    ~Stopped() { ::kill(pid, SIGCONT); }
    Stopped(const Stopped&) = delete;
    Stopped& operator=(const Stopped&) = delete;

private:
    pid_t pid;
};

// The keeper run alone, offering `text` for `seconds`, once it owns the clipboard.
class Keeper
{
public:
    Keeper(const QByteArray& text, int seconds)
    {
        process.start(QString::fromUtf8(TOVRELIN_KEEPER), {QString::number(seconds)});
        process.write(keeper_frame(text));
        process.closeWriteChannel();
        owns = process.waitForReadyRead(5000);
    }
    ~Keeper()
    {
        process.kill();
        process.waitForFinished();
    }

    QProcess process;
    bool owns = false;
};

} // namespace

class TestEndToEndSecrets : public QObject
{
    Q_OBJECT

public:
    static void initMain() { skip::unless_display(); }

private slots:
    void initTestCase();
    void cleanupTestCase();
    void every_way_out_of_the_field_is_marked_data();
    void every_way_out_of_the_field_is_marked();
    void memory_is_closed_to_other_processes();
    void copied_password_outlives_the_window();
    void copy_is_kept_from_the_copy_to_its_time_data();
    void copy_is_kept_from_the_copy_to_its_time();
    void each_copy_replaces_the_last();
    void copy_without_a_keeper_says_why_and_goes_at_the_close();
    void callers_pipes_close_with_the_window();
    void keeper_lets_go_when_its_time_is_up();
    void keeper_counts_the_time_asleep();
    void keeper_outlives_a_reader_that_gave_up();
    void keeper_keeps_its_time_under_a_flood();
    void keeper_ignores_forged_events_data();
    void keeper_ignores_forged_events();
    void keeper_offers_what_the_window_offered_data();
    void keeper_offers_what_the_window_offered();
};

void TestEndToEndSecrets::initTestCase()
{
    QVERIFY(adopt_keepers());
}

void TestEndToEndSecrets::cleanupTestCase()
{
    end_our_keepers();
}

void TestEndToEndSecrets::every_way_out_of_the_field_is_marked_data()
{
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<bool>("to_clipboard");

    QTest::addRow("Ctrl+A: the selection") << QStringList{u"ctrl+a"_s} << false;
    QTest::addRow("Shift+Home: the selection") << QStringList{u"End"_s, u"shift+Home"_s} << false;
    QTest::addRow("Ctrl+A, Ctrl+C") << QStringList{u"ctrl+a"_s, u"ctrl+c"_s} << true;
    QTest::addRow("Ctrl+A, Ctrl+Insert") << QStringList{u"ctrl+a"_s, u"ctrl+Insert"_s} << true;
    QTest::addRow("Ctrl+A, Ctrl+X") << QStringList{u"ctrl+a"_s, u"ctrl+x"_s} << true;
}

// Whatever the password leaves the field by, CLIPBOARD and PRIMARY offer it with the mark, and
// a keeper offers it: the window, stopped, could answer nobody.
void TestEndToEndSecrets::every_way_out_of_the_field_is_marked()
{
    QFETCH(QStringList, keys);
    QFETCH(bool, to_clipboard);

    App app;
    QVERIFY(!app.window.isEmpty());
    set_clipboard(u"held before"_s);
    password_in_focused_field();
    end_to_end::keys(keys);
    QTRY_VERIFY_WITH_TIMEOUT(offered(u"primary"_s, u"UTF8_STRING"_s).size() == 8, 5000);
    const Stopped stopped(app.process.processId());
    const QString password = offered(u"primary"_s, u"UTF8_STRING"_s);
    QCOMPARE(password.size(), 8);
    QVERIFY2(targets(u"primary"_s).contains(u"x-kde-passwordManagerHint"_s),
             qPrintable(targets(u"primary"_s).join(u' ')));
    QCOMPARE(offered(u"primary"_s, u"x-kde-passwordManagerHint"_s), u"secret"_s);
    if (to_clipboard) {
        QTRY_COMPARE_WITH_TIMEOUT(clipboard(), password, 5000);
        QVERIFY2(targets(u"clipboard"_s).contains(u"x-kde-passwordManagerHint"_s),
                 qPrintable(targets(u"clipboard"_s).join(u' ')));
    } else {
        QCOMPARE(clipboard(), u"held before"_s);
    }
}

// As the same user: /proc/PID/mem cannot be opened (what gcore and debuggers need), core files
// are switched off, and a crash leaves none, although the shell allowed them.
void TestEndToEndSecrets::memory_is_closed_to_other_processes()
{
    if (geteuid() != 0) {
        QSKIP("needs root: the program and the reader run as the user nobody");
    }
    Launch launch;
    launch.unprivileged = true;
    launch.shell = u"ulimit -c unlimited; exec \"$0\" \"$@\""_s;
    App app(launch);
    QVERIFY(!app.window.isEmpty());
    const QString pid = QString::number(app.process.processId());
    int opened = -1;
    tool(u"setpriv"_s,
         {u"--reuid=65534"_s, u"--regid=65534"_s, u"--clear-groups"_s, u"bash"_s, u"-c"_s,
          u"exec 3</proc/%1/mem"_s.arg(pid)},
         &opened);
    QVERIFY(opened != 0);
    QFile limits(u"/proc/%1/limits"_s.arg(pid));
    QVERIFY(limits.open(QIODevice::ReadOnly));
    QVERIFY2(QRegularExpression(u"Max core file size\\s+0\\s+0\\s"_s)
                 .match(QString::fromLatin1(limits.readAll()))
                 .hasMatch(),
             "core files are still allowed");
    QVERIFY(::kill(app.process.processId(), SIGSEGV) == 0);
    QVERIFY(app.process.waitForFinished(10000));
    // Killed by the signal; a sanitizer build reports the crash and exits instead.
    QVERIFY(app.process.exitStatus() == QProcess::CrashExit || app.process.exitCode() != 0);
    QCOMPARE(app.listing(), app.before);
}

// No clipboard manager here (openbox alone): the keeper offers the password, mark included,
// once the program has ended, until another program takes the clipboard.
void TestEndToEndSecrets::copied_password_outlives_the_window()
{
    const QList<pid_t> before = our_keepers();
    App app;
    QVERIFY(!app.window.isEmpty());
    const QString password = copy_and_cancel();
    QVERIFY(!password.isEmpty());
    int exit_code = -1;
    QVERIFY(app.finished(&exit_code));
    QCOMPARE(exit_code, 0);

    QCOMPARE(clipboard(), password);
    QVERIFY(targets(u"clipboard"_s).contains(u"x-kde-passwordManagerHint"_s));
    QCOMPARE(offered(u"clipboard"_s, u"x-kde-passwordManagerHint"_s), u"secret"_s);
    const pid_t keeper = new_keeper(before);
    QVERIFY(running(keeper));
    set_clipboard(u"someone else's"_s);
    QTRY_VERIFY_WITH_TIMEOUT(!running(keeper), 5000);
    QCOMPARE(clipboard(), u"someone else's"_s);
}

void TestEndToEndSecrets::copy_is_kept_from_the_copy_to_its_time_data()
{
    QTest::addColumn<bool>("killed"); // the window dies instead of closing

    QTest::addRow("the window closes") << false;
    QTest::addRow("the window is killed") << true;
}

// The keeper holds the copy from the moment it is made: its time does not run while the window
// is open, however long, and starts when the window is gone, closed or killed; then the
// password is gone.
void TestEndToEndSecrets::copy_is_kept_from_the_copy_to_its_time()
{
    QFETCH(bool, killed);
    constexpr int seconds = 2;
    const QList<pid_t> before = our_keepers();
    Launch launch;
    launch.set.insert(u"TOVRELIN_CLIPBOARD_SECONDS"_s, QString::number(seconds));
    App app(launch);
    QVERIFY(!app.window.isEmpty());
    set_clipboard(u"held before"_s);
    const QString password = generate_and_copy();
    QVERIFY(!password.isEmpty());
    {
        const Stopped stopped(app.process.processId());
        QTest::qWait((seconds + 1) * 1000);
        QCOMPARE(clipboard(), password);
    }
    if (killed) {
        QVERIFY(::kill(static_cast<pid_t>(app.process.processId()), SIGKILL) == 0);
        QVERIFY(app.process.waitForFinished(5000));
    } else {
        keys(tab_to(u"btn3"_s, u"btn1"_s) + QStringList{u"space"_s});
        int exit_code = -1;
        QVERIFY(app.finished(&exit_code));
        QCOMPARE(exit_code, 0);
    }
    QElapsedTimer gone;
    gone.start();
    const pid_t keeper = new_keeper(before);
    QVERIFY(running(keeper));
    QCOMPARE(clipboard(), password);
    QCOMPARE(offered(u"clipboard"_s, u"x-kde-passwordManagerHint"_s), u"secret"_s);
    // Its time, the emptying and room for a slow machine.
    QTRY_VERIFY_WITH_TIMEOUT(!running(keeper), (seconds + 8) * 1000);
    QVERIFY2(gone.elapsed() >= seconds * 1000 - 500, qPrintable(QString::number(gone.elapsed())));
    QCOMPARE(clipboard(), QString());
}

// Every copy goes to a keeper of its own, which replaces the last one's: after many copies the
// window has one keeper holding a copy and one ready for the next, never more.
void TestEndToEndSecrets::each_copy_replaces_the_last()
{
    App app;
    QVERIFY(!app.window.isEmpty());
    const QString first = generate_and_copy();
    QVERIFY(!first.isEmpty());
    QString last = first;
    for (int copy = 0; copy < 5; ++copy) {
        keys(tab_to(u"btnp"_s, u"btn1"_s) + QStringList{u"space"_s} + tab_to(u"btn1"_s, u"btnp"_s) +
             QStringList{u"space"_s});
        QTRY_VERIFY_WITH_TIMEOUT(clipboard() != last, 5000);
        last = clipboard();
        QCOMPARE(last.size(), 8);
    }
    const pid_t window = static_cast<pid_t>(app.process.processId());
    QTRY_VERIFY_WITH_TIMEOUT(our_keepers(window).size() <= 2, 5000);
    QCOMPARE(our_keepers(window).size(), 2);
    keys({u"alt+F4"_s});
}

// A program without its keeper: the copy is pasteable while the window is open, one line on
// standard error says why as it is made, and the clipboard is empty once the window has closed.
void TestEndToEndSecrets::copy_without_a_keeper_says_why_and_goes_at_the_close()
{
    QTemporaryDir alone;
    const QString program = alone.filePath(u"tovrelin"_s);
    QVERIFY(QFile::copy(qEnvironmentVariable("TOVRELIN_BINARY", QString::fromUtf8(TOVRELIN_BINARY)),
                        program));
    Launch launch;
    launch.program = program;
    App app(launch);
    QVERIFY(!app.window.isEmpty());
    set_clipboard(u"held before"_s);
    const QString password = generate_and_copy();
    QVERIFY(!password.isEmpty());
    QString said;
    QTRY_VERIFY_WITH_TIMEOUT(
        (said += QString::fromUtf8(app.process.readAllStandardError())).contains(u'\n'), 5000);
    QCOMPARE(said, u"tovrelin: the clipboard keeper could not take the copy "
                   "(tovrelin-clipboard-keeper is not beside the program), so the password stays "
                   "on the clipboard only while the window is open\n"_s);
    QCOMPARE(offered(u"clipboard"_s, u"x-kde-passwordManagerHint"_s), u"secret"_s);
    keys(tab_to(u"btn3"_s, u"btn1"_s) + QStringList{u"space"_s});
    int exit_code = -1;
    QVERIFY(app.finished(&exit_code));
    QCOMPARE(exit_code, 0);
    QCOMPARE(clipboard(), QString());
}

// A caller that reads the program's standard output and error to their end, as $(...) or a
// launcher does, has both as soon as the window has closed: the keeper holds neither, nor any
// other descriptor it was given.
void TestEndToEndSecrets::callers_pipes_close_with_the_window()
{
    const QList<pid_t> before = our_keepers();
    Launch launch;
    launch.shell = u"\"$0\" \"$@\" 2>&1 3>&1 | cat"_s;
    App app(launch);
    QVERIFY(!app.window.isEmpty());
    const QString password = copy_and_cancel();
    QVERIFY(!password.isEmpty());
    int exit_code = -1;
    QVERIFY2(app.finished(&exit_code), "the pipe stayed open after the window had closed");
    QCOMPARE(exit_code, 0);
    // Not because no keeper ran: it still offers the password.
    const pid_t keeper = new_keeper(before);
    QVERIFY(running(keeper));
    QCOMPARE(clipboard(), password);
    set_clipboard(u"someone else's"_s);
    QTRY_VERIFY_WITH_TIMEOUT(!running(keeper), 5000);
}

// Left alone, the keeper ends when its time is up, and the clipboard is then empty.
void TestEndToEndSecrets::keeper_lets_go_when_its_time_is_up()
{
    Keeper keeper("kept for a second", 1);
    QVERIFY(keeper.owns);
    QCOMPARE(clipboard(), u"kept for a second"_s);
    QCOMPARE(offered(u"clipboard"_s, u"x-kde-passwordManagerHint"_s), u"secret"_s);
    QVERIFY(keeper.process.waitForFinished(5000));
    QCOMPARE(keeper.process.exitCode(), 0);
    QCOMPARE(clipboard(), QString());
}

// The real keeper's deadline is on the clock that counts a suspend, absolute: as the kernel
// sees it (the clock itself is read without a system call).
void TestEndToEndSecrets::keeper_counts_the_time_asleep()
{
    QTemporaryDir folder;
    const QString trace = folder.filePath(u"keeper.trace"_s);
    QProcess keeper;
    // The leak checker stops the process with ptrace at its end, which a traced one cannot
    // have; the other keepers' runs check for leaks.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"ASAN_OPTIONS"_s,
                       environment.value(u"ASAN_OPTIONS"_s) + u":detect_leaks=0"_s);
    keeper.setProcessEnvironment(environment);
    keeper.start(u"strace"_s,
                 {u"-f"_s, u"-qq"_s, u"-e"_s, u"trace=timerfd_create,timerfd_settime"_s, u"-o"_s,
                  trace, QString::fromUtf8(TOVRELIN_KEEPER), u"1"_s});
    keeper.write(keeper_frame("kept for a second"));
    keeper.closeWriteChannel();
    QVERIFY(keeper.waitForFinished(10000));
    QCOMPARE(keeper.exitCode(), 0);
    QFile traced(trace);
    QVERIFY(traced.open(QIODevice::ReadOnly));
    const QByteArray calls = traced.readAll();
    QVERIFY2(calls.contains("timerfd_create(CLOCK_BOOTTIME"), calls.constData());
    QVERIFY2(calls.contains("timerfd_settime(") && calls.contains("TFD_TIMER_ABSTIME"),
             calls.constData());
    QCOMPARE(clipboard(), QString());
}

// The window stops waiting for the ready byte after 2 s, and then tells the keeper to end. A
// keeper that writes it after that still keeps its text for its time, rather than dying of
// the broken pipe and leaving the clipboard as it was.
void TestEndToEndSecrets::keeper_outlives_a_reader_that_gave_up()
{
    // Its standard output a pipe whose reader has already gone; bash gives its status.
    QProcess keeper;
    keeper.start(u"bash"_s,
                 {u"-c"_s, u"set -o pipefail; \"$0\" 2 | :"_s, QString::fromUtf8(TOVRELIN_KEEPER)});
    keeper.write(keeper_frame("kept for nobody"));
    keeper.closeWriteChannel();
    QTRY_COMPARE_WITH_TIMEOUT(clipboard(), u"kept for nobody"_s, 5000);
    QTest::qWait(500);
    QCOMPARE(clipboard(), u"kept for nobody"_s);
    QVERIFY(keeper.waitForFinished(10000));
    QCOMPARE(keeper.exitCode(), 0);
    QCOMPARE(clipboard(), QString());
}

// Another client asks for the text without pause: the keeper still ends when its time is up,
// and answers no more than its bound of requests a second (30, with as many at once).
void TestEndToEndSecrets::keeper_keeps_its_time_under_a_flood()
{
    constexpr int seconds = 2;
    constexpr int flood_ms = 15000;
    Keeper keeper("flooded", seconds);
    QVERIFY(keeper.owns);
    XClient flood;
    QVERIFY(flood.connected());
    const xcb_atom_t utf8 = flood.atom("UTF8_STRING");
    const xcb_atom_t into = flood.atom("TOVRELIN_TEST_FLOOD");
    int answered = 0;
    for (QDeadlineTimer flooding(flood_ms);
         !flooding.hasExpired() && !keeper.process.waitForFinished(0);) {
        for (int i = 0; i < 50; ++i) {
            flood.convert(flood.window, utf8, into);
        }
        xcb_flush(flood.connection);
        answered += flood.answers_with_data();
    }
    QVERIFY2(keeper.process.state() == QProcess::NotRunning,
             "the keeper outlived its time under the flood");
    QCOMPARE(keeper.process.exitCode(), 0);
    answered += flood.answers_with_data();
    QVERIFY(answered > 0);
    // A full bucket at the start, then 30 a second for as long as it serves; one for rounding.
    QVERIFY2(answered <= 30 + 30 * seconds + 1, qPrintable(QString::number(answered)));
}

void TestEndToEndSecrets::keeper_ignores_forged_events_data()
{
    QTest::addColumn<Forgery>("forgery");

    QTest::addRow("a SelectionClear sent by a client") << Forgery::SelectionClear;
    QTest::addRow("a request naming the root window") << Forgery::RootRequestor;
}

// What any client can send: a SelectionClear of its own making, or a request that would leave
// the text on the root window for good. The keeper goes on as if it had not come.
void TestEndToEndSecrets::keeper_ignores_forged_events()
{
    QFETCH(Forgery, forgery);

    Keeper keeper("kept against forgeries", 30);
    QVERIFY(keeper.owns);
    XClient forger;
    QVERIFY(forger.connected());
    const xcb_window_t owner = forger.clipboard_owner();
    QVERIFY(owner != XCB_NONE);
    const xcb_atom_t utf8 = forger.atom("UTF8_STRING");
    const xcb_atom_t on_root = forger.atom("TOVRELIN_TEST_ON_ROOT");
    switch (forgery) {
    case Forgery::SelectionClear: {
        xcb_selection_clear_event_t clear{};
        clear.response_type = XCB_SELECTION_CLEAR;
        clear.time = XCB_CURRENT_TIME;
        clear.owner = owner;
        clear.selection = forger.clipboard;
        xcb_send_event(forger.connection, 0, owner, XCB_EVENT_MASK_NO_EVENT,
                       reinterpret_cast<const char*>(&clear));
        break;
    }
    case Forgery::RootRequestor:
        forger.convert(forger.screen->root, utf8, on_root);
        break;
    }
    // Answered after the forgery, in order: by then the keeper has dealt with it.
    const auto answer = forger.request(utf8);
    QVERIFY2(answer, "the keeper no longer offers the clipboard");
    QCOMPARE(answer->first, QByteArray("kept against forgeries"));
    QCOMPARE(forger.clipboard_owner(), owner);
    QCOMPARE(forger.take_property(forger.screen->root, on_root).first, QByteArray());
    QCOMPARE(keeper.process.state(), QProcess::Running);
}

void TestEndToEndSecrets::keeper_offers_what_the_window_offered_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("has_string"); // every character in ISO 8859-1

    QTest::addRow("ASCII") << u"Ab3$x!y~"_s << true;
    QTest::addRow("ISO 8859-1 beyond ASCII") << u"Größe¿ÿ"_s << true;
    QTest::addRow("CJK") << u"密码Ab3"_s << false;
}

// STRING as ISO 8859-1 where the text has it, TEXT always, UTF-8 as before.
void TestEndToEndSecrets::keeper_offers_what_the_window_offered()
{
    QFETCH(QString, text);
    QFETCH(bool, has_string);

    Keeper keeper(text.toUtf8(), 30);
    QVERIFY(keeper.owns);
    XClient paster;
    QVERIFY(paster.connected());
    const xcb_atom_t string = XCB_ATOM_STRING;
    const xcb_atom_t utf8 = paster.atom("UTF8_STRING");

    const auto as_utf8 = paster.request(utf8);
    QVERIFY(as_utf8);
    QCOMPARE(*as_utf8, std::make_pair(text.toUtf8(), utf8));
    QCOMPARE(targets(u"clipboard"_s).contains(u"STRING"_s), has_string);
    QVERIFY(targets(u"clipboard"_s).contains(u"TEXT"_s));
    const auto as_string = paster.request(string);
    QCOMPARE(as_string.has_value(), has_string);
    if (has_string) {
        QCOMPARE(*as_string, std::make_pair(text.toLatin1(), string));
    }
    const auto as_text = paster.request(paster.atom("TEXT"));
    QVERIFY(as_text);
    QCOMPARE(*as_text, has_string ? std::make_pair(text.toLatin1(), string)
                                  : std::make_pair(text.toUtf8(), utf8));
}

QTEST_MAIN(TestEndToEndSecrets)
#include "test_end_to_end_secrets.moc"
