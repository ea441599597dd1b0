// Drives the built program on a real X server as a person would: keyboard through xdotool,
// results through the clipboard (xclip) and the window's properties (xprop, xwininfo).
#include "skip.h"
#include "window/window_placement.h"

#include "end_to_end.h"
#include "started.h"
#include "test_texts.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QMap>
#include <QProcess>
#include <QRect>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

using namespace end_to_end;

namespace {

// A session bus of the test's own, for as long as the object lives.
class PrivateBus
{
public:
    PrivateBus()
    {
        daemon.start(u"dbus-daemon"_s, {u"--session"_s, u"--nofork"_s, u"--print-address"_s});
        if (daemon.waitForReadyRead(5000)) {
            address = QString::fromUtf8(daemon.readLine()).trimmed();
        }
    }
    ~PrivateBus()
    {
        daemon.kill();
        daemon.waitForFinished();
    }

    // dbus-send's reply to a method called on an object of the bus.
    QString send(const QString& destination, const QString& object, const QString& method,
                 const QStringList& arguments = {}) const
    {
        return tool(u"dbus-send"_s, QStringList{u"--bus="_s + address, u"--print-reply"_s,
                                                u"--dest="_s + destination, object, method} +
                                        arguments);
    }

    // The same, on the bus daemon itself.
    QString call(const QString& method, const QStringList& arguments = {}) const
    {
        return send(u"org.freedesktop.DBus"_s, u"/org/freedesktop/DBus"_s,
                    u"org.freedesktop.DBus."_s + method, arguments);
    }

    QProcess daemon;
    QString address;
};

// A headless Wayland compositor with XWayland, for as long as the object lives.
class WestonSession
{
public:
    WestonSession()
    {
        const QString log = runtime.filePath(u"weston.log"_s);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(u"XDG_RUNTIME_DIR"_s, runtime.path());
        compositor.setProcessEnvironment(environment);
        compositor.start(u"weston"_s,
                         {u"--backend=headless-backend.so"_s, u"--xwayland"_s,
                          u"--socket="_s + socket, u"--idle-time=0"_s, u"--log="_s + log});
        const QRegularExpression listening(u"xserver listening on display (:\\d+)"_s);
        for (int i = 0; i < 100 && x_display.isEmpty(); ++i) {
            QTest::qWait(100);
            QFile file(log);
            if (file.open(QIODevice::ReadOnly)) {
                x_display = listening.match(QString::fromUtf8(file.readAll())).captured(1);
            }
        }
    }
    ~WestonSession()
    {
        compositor.terminate();
        if (!compositor.waitForFinished(5000)) {
            compositor.kill();
            compositor.waitForFinished();
        }
    }

    QTemporaryDir runtime;
    QString socket = u"wayland-tovrelin-test"_s;
    QString x_display;
    QProcess compositor;
};

// An X display on loopback whose server takes connections and never says a word, for as
// long as the object lives.
class SilentDisplay
{
public:
    SilentDisplay()
    {
        socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        for (int n = 50; n < 100 && socket >= 0 && display.isEmpty(); ++n) {
            sockaddr_in address{};
            address.sin_family = AF_INET;
            address.sin_port = htons(static_cast<std::uint16_t>(6000 + n));
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            if (bind(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
                listen(socket, 8) == 0) {
                display = u"127.0.0.1:%1"_s.arg(n);
            }
        }
    }
    ~SilentDisplay()
    {
        if (socket >= 0) {
            close(socket);
        }
    }
    SilentDisplay(const SilentDisplay&) = delete;
    SilentDisplay& operator=(const SilentDisplay&) = delete;

    QString display;

private:
    int socket = -1;
};

// Closes the shown window as the window manager does, and reads what the program said on
// standard error; fails the test unless it ended with status 0.
void close_and_read_errors(App& app, QString* errors)
{
    QVERIFY(!app.window.isEmpty());
    keys({u"alt+F4"_s});
    int exit_code = -1;
    QVERIFY(app.finished(&exit_code));
    QCOMPARE(exit_code, 0);
    *errors = QString::fromLocal8Bit(app.process.readAllStandardError());
}

} // namespace

class TestEndToEnd : public QObject
{
    Q_OBJECT

public:
    static void initMain() { skip::unless_display(); }

private slots:
    void window_as_the_window_system_sees_it();
    void window_opens_on_the_primary_monitor_data();
    void window_opens_on_the_primary_monitor();
    void password_by_keyboard();
    void letters_as_length_give_an_empty_field();
    void special_characters_alone_give_the_refusal();
    void text_targets_never_alter_the_text_data();
    void text_targets_never_alter_the_text();
    void ok_writes_its_line_and_cancel_ends_the_program();
    void window_manager_close_ends_the_program();
    void unwritable_working_directory();
    void ok_ignores_a_dead_standard_output_data();
    void ok_ignores_a_dead_standard_output();
    void ok_never_waits_for_a_reader_data();
    void ok_never_waits_for_a_reader();
    void start_up_failure_names_its_cause_data();
    void start_up_failure_names_its_cause();
    void missing_chinese_font_is_reported_data();
    void missing_chinese_font_is_reported();
    void no_runtime_folder_is_no_news();
    void no_display_data();
    void no_display();
    void no_session_bus_leaves_nothing_behind();
    void a_session_bus_is_used_when_there_is_one();
    void screen_reader_reads_every_input();
    void screen_reader_cannot_switch_off_every_class();
    void screen_reader_reads_a_huge_text();
    void orca_speaks_every_control_and_outcome();
    void pinyin_learns_nothing_from_the_password();
    void wayland_session_data();
    void wayland_session();
    void screenshot_at_every_scale_data();
    void screenshot_at_every_scale();
    void desktop_theme_leaves_the_window_light_data();
    void desktop_theme_leaves_the_window_light();
};

void TestEndToEnd::window_as_the_window_system_sees_it()
{
    App app;
    QVERIFY(app.opened_notes);
    QVERIFY(!app.window.isEmpty());
    QVERIFY(app.property(u"WM_NAME"_s).contains(u"\"Tovrelin\""_s));
    QVERIFY(app.property(u"_NET_WM_STATE"_s).contains(u"_NET_WM_STATE_ABOVE"_s));
    const QString hints = app.property(u"WM_NORMAL_HINTS"_s);
    QVERIFY2(hints.contains(u"minimum size: 300 by 329"_s), qPrintable(hints));
    QVERIFY2(hints.contains(u"maximum size: 300 by 329"_s), qPrintable(hints));

    const QString info = tool(u"xwininfo"_s, {u"-id"_s, app.window});
    const auto number = [&info](const QString& label) {
        return QRegularExpression(label + u":\\s+(-?\\d+)"_s).match(info).captured(1).toInt();
    };
    QCOMPARE(number(u"Width"_s), 300);
    QCOMPARE(number(u"Height"_s), 329);

    const QString root = tool(u"xwininfo"_s, {u"-root"_s});
    const auto root_number = [&root](const QString& label) {
        return QRegularExpression(label + u":\\s+(\\d+)"_s).match(root).captured(1).toInt();
    };
    const QPoint expected = tovrelin::window_position(
        QSize(root_number(u"Width"_s), root_number(u"Height"_s)), QSize(300, 329));
    // The corner is that of the frame that the window manager puts around the window.
    const QPoint frame(number(u"Absolute upper-left X"_s) - number(u"Relative upper-left X"_s),
                       number(u"Absolute upper-left Y"_s) - number(u"Relative upper-left Y"_s));
    QCOMPARE(frame, expected);

    const QStringList icon = app.property(u"_NET_WM_ICON"_s).split(u'\n');
    QVERIFY2(icon.value(0).contains(u"Icon (64 x 64)"_s), qPrintable(icon.value(0)));

    // Shown, and still nothing written anywhere.
    QCOMPARE(app.listing(), app.before);
    QCOMPARE(app.temp_files(), QStringList());
}

namespace {

// A RandR monitor: its name (a leading * makes it the primary) and its rectangle.
struct Monitor
{
    QString name;
    QRect rectangle;
};

} // namespace

void TestEndToEnd::window_opens_on_the_primary_monitor_data()
{
    QTest::addColumn<QList<Monitor>>("monitors"); // none: the screen alone
    QTest::addColumn<QRect>("primary");

    QTest::addRow("one monitor") << QList<Monitor>{} << QRect(0, 0, 1600, 1200);
    QTest::addRow("the primary on the right")
        << QList<Monitor>{{u"left"_s, {0, 0, 800, 600}}, {u"*right"_s, {800, 0, 800, 600}}}
        << QRect(800, 0, 800, 600);
    QTest::addRow("the primary below")
        << QList<Monitor>{{u"top"_s, {0, 0, 1024, 600}}, {u"*bottom"_s, {0, 600, 1024, 600}}}
        << QRect(0, 600, 1024, 600);
    QTest::addRow("three, the middle one the primary")
        << QList<Monitor>{{u"a"_s, {0, 0, 600, 700}},
                          {u"*b"_s, {600, 0, 600, 700}},
                          {u"c"_s, {1200, 0, 400, 700}}}
        << QRect(600, 0, 600, 700);
}

// On an X server of the test's own, its screen split into RandR monitors: the window is placed
// by the primary's size, from the primary's corner, so it opens whole on that monitor; a single
// monitor keeps the position of the screen's.
void TestEndToEnd::window_opens_on_the_primary_monitor()
{
    QFETCH(QList<Monitor>, monitors);
    QFETCH(QRect, primary);

    QProcess server;
    server.start(u"Xvfb"_s, {u"-displayfd"_s, u"1"_s, u"-nolisten"_s, u"tcp"_s, u"-screen"_s,
                             u"0"_s, u"1600x1200x24"_s});
    QVERIFY2(server.waitForReadyRead(10000), "Xvfb reported no display");
    const QByteArray display = ":" + server.readLine().trimmed();
    const QByteArray shared = qgetenv("DISPLAY");
    qputenv("DISPLAY", display);
    const auto restore = qScopeGuard([&] {
        qputenv("DISPLAY", shared);
        server.terminate();
        server.waitForFinished();
    });
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    Started manager({u"openbox"_s}, environment);
    for (const Monitor& monitor : monitors) {
        const QRect& r = monitor.rectangle;
        int status = -1;
        tool(u"xrandr"_s,
             {u"--setmonitor"_s, monitor.name,
              u"%1/%2x%3/%4+%5+%6"_s.arg(r.width())
                  .arg(r.width() / 4)
                  .arg(r.height())
                  .arg(r.height() / 4)
                  .arg(r.x())
                  .arg(r.y()),
              u"none"_s},
             &status);
        QCOMPARE(status, 0);
    }
    QTest::qWait(500);
    App app;
    QVERIFY(!app.window.isEmpty());
    const QString info = tool(u"xwininfo"_s, {u"-id"_s, app.window});
    const auto number = [&info](const QString& label) {
        return QRegularExpression(label + u":\\s+(-?\\d+)"_s).match(info).captured(1).toInt();
    };
    // The corner of the window manager's frame, as the placement asks.
    const QPoint frame(number(u"Absolute upper-left X"_s) - number(u"Relative upper-left X"_s),
                       number(u"Absolute upper-left Y"_s) - number(u"Relative upper-left Y"_s));
    QCOMPARE(frame, primary.topLeft() + tovrelin::window_position(primary.size(), QSize(300, 329)));
    QVERIFY2(primary.contains(QRect(frame, QSize(300, 329))),
             "the window is not wholly on the primary monitor");
    keys({u"alt+F4"_s});
}

void TestEndToEnd::password_by_keyboard()
{
    App app;
    QVERIFY(!app.window.isEmpty());
    // No control has the focus at first.
    keys(tab_to(u"sp"_s) + QStringList{u"ctrl+a"_s, u"1"_s, u"2"_s, u"Return"_s});
    keys(tab_to(u"btn1"_s, u"sp"_s) + QStringList{u"space"_s});
    QString password;
    QTRY_VERIFY_WITH_TIMEOUT((password = clipboard()).size() == 12, 5000);
    QVERIFY2(QRegularExpression(u"^[A-Za-z][A-Za-z0-9]{11}$"_s).match(password).hasMatch(),
             qPrintable(password));
    // Offered as text and with the hint that keeps clipboard histories from storing it.
    const QStringList targets =
        tool(u"xclip"_s, {u"-selection"_s, u"clipboard"_s, u"-t"_s, u"TARGETS"_s, u"-o"_s})
            .split(u'\n', Qt::SkipEmptyParts);
    QVERIFY2(targets.contains(u"UTF8_STRING"_s) && targets.contains(u"x-kde-passwordManagerHint"_s),
             qPrintable(targets.join(u' ')));
    QCOMPARE(tool(u"xclip"_s, {u"-selection"_s, u"clipboard"_s, u"-t"_s,
                               u"x-kde-passwordManagerHint"_s, u"-o"_s}),
             u"secret"_s);
    keys(tab_to(u"btn3"_s, u"btn1"_s) + QStringList{u"space"_s});
    int exit_code = -1;
    QVERIFY(app.finished(&exit_code));
    QCOMPARE(exit_code, 0);
    QCOMPARE(app.listing(), app.before);
    QCOMPARE(app.temp_files(), QStringList());
}

void TestEndToEnd::letters_as_length_give_an_empty_field()
{
    App app;
    QVERIFY(!app.window.isEmpty());
    set_clipboard(u"held before"_s);
    QTRY_COMPARE_WITH_TIMEOUT(clipboard(), u"held before"_s, 5000);
    keys(tab_to(u"sp"_s) + QStringList{u"ctrl+a"_s, u"a"_s, u"b"_s, u"c"_s, u"Return"_s});
    // The request enabled the copy button although it made no password; the copy empties.
    keys(tab_to(u"btn1"_s, u"sp"_s) + QStringList{u"space"_s});
    QTRY_COMPARE_WITH_TIMEOUT(clipboard(), QString(), 5000);
}

void TestEndToEnd::special_characters_alone_give_the_refusal()
{
    App app;
    QVERIFY(!app.window.isEmpty());
    // Tick special characters, then untick the three others.
    keys(tab_to(u"check4"_s) + QStringList{u"space"_s} + tab_to(u"check1"_s, u"check4"_s) +
         QStringList{u"space"_s} + tab_to(u"check2"_s, u"check1"_s) + QStringList{u"space"_s} +
         tab_to(u"check3"_s, u"check2"_s) + QStringList{u"space"_s});
    // The last box refuses to be unticked; then Return in the length control.
    keys(tab_to(u"check4"_s, u"check3"_s) + QStringList{u"space"_s} + tab_to(u"sp"_s, u"check4"_s) +
         QStringList{u"Return"_s});
    keys(tab_to(u"btn1"_s, u"sp"_s) + QStringList{u"space"_s});
    QTRY_COMPARE_WITH_TIMEOUT(clipboard(), refusal, 5000);
}

void TestEndToEnd::text_targets_never_alter_the_text_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("selection");
    QTest::addColumn<QByteArray>("string"); // null: refused

    const QString latin1 = u"pässwörd ©"_s;
    const QString chinese = u"密码é"_s;
    QTest::addRow("Latin-1, clipboard") << latin1 << u"clipboard"_s << latin1.toLatin1();
    QTest::addRow("Latin-1, primary") << latin1 << u"primary"_s << latin1.toLatin1();
    QTest::addRow("Chinese, clipboard") << chinese << u"clipboard"_s << QByteArray();
    QTest::addRow("Chinese, primary") << chinese << u"primary"_s << QByteArray();
    QTest::addRow("emoji, clipboard") << u"pw🔑"_s << u"clipboard"_s << QByteArray();
}

// A client that asks for STRING (Latin-1) or TEXT gets the text exactly, or a refusal, never
// question marks in place of what Latin-1 lacks. The text is pasted into the output field and
// leaves it by the copy button, or as the primary selection.
void TestEndToEnd::text_targets_never_alter_the_text()
{
    QFETCH(QString, text);
    QFETCH(QString, selection);
    QFETCH(QByteArray, string);

    App app;
    QVERIFY(!app.window.isEmpty());
    set_clipboard(text);
    QTRY_COMPARE_WITH_TIMEOUT(clipboard(), text, 5000);
    keys(tab_to(u"sp"_s) + QStringList{u"Return"_s} + tab_to(u"entry_ps"_s, u"sp"_s) +
         QStringList{u"ctrl+a"_s, u"ctrl+v"_s, u"ctrl+a"_s});
    if (selection == u"clipboard"_s) {
        set_clipboard(u"held before"_s);
        QTRY_COMPARE_WITH_TIMEOUT(clipboard(), u"held before"_s, 5000);
        keys(tab_to(u"btn1"_s, u"entry_ps"_s) + QStringList{u"space"_s});
    }
    const auto offered = [&selection](const QString& target, int* status) {
        QProcess xclip;
        xclip.start(u"xclip"_s, {u"-selection"_s, selection, u"-t"_s, target, u"-o"_s});
        xclip.waitForFinished(5000);
        *status = xclip.exitStatus() == QProcess::NormalExit ? xclip.exitCode() : -1;
        return xclip.readAllStandardOutput();
    };
    int status = -1;
    QTRY_COMPARE_WITH_TIMEOUT(offered(u"UTF8_STRING"_s, &status), text.toUtf8(), 5000);

    const QByteArray as_string = offered(u"STRING"_s, &status);
    const QStringList targets =
        QString::fromUtf8(offered(u"TARGETS"_s, &status)).split(u'\n', Qt::SkipEmptyParts);
    if (string.isNull()) {
        // Refused: xclip then writes nothing (the text is never empty here).
        QVERIFY2(as_string.isEmpty(), as_string.toHex(' ').constData());
        QVERIFY2(!targets.contains(u"STRING"_s), qPrintable(targets.join(u' ')));
    } else {
        QCOMPARE(status, 0);
        QCOMPARE(as_string, string);
        QVERIFY2(targets.contains(u"STRING"_s), qPrintable(targets.join(u' ')));
    }
    // TEXT: the Latin-1 bytes where they hold the text, UTF-8 otherwise.
    QCOMPARE(offered(u"TEXT"_s, &status), string.isNull() ? text.toUtf8() : string);
    QVERIFY2(targets.contains(u"UTF8_STRING"_s) && targets.contains(u"x-kde-passwordManagerHint"_s),
             qPrintable(targets.join(u' ')));
}

void TestEndToEnd::ok_writes_its_line_and_cancel_ends_the_program()
{
    App app;
    QVERIFY(!app.window.isEmpty());
    // The copy button is still disabled.
    keys(tab_to(u"btn2"_s, {}, false) + QStringList{u"space"_s, u"space"_s});
    QTRY_COMPARE_WITH_TIMEOUT(app.process.peek(1000),
                              QByteArray("self.copy_to_main\nself.copy_to_main\n"), 5000);
    keys(tab_to(u"btn3"_s, u"btn2"_s) + QStringList{u"space"_s});
    int exit_code = -1;
    QVERIFY(app.finished(&exit_code));
    QCOMPARE(exit_code, 0);
    QCOMPARE(app.process.readAllStandardOutput(),
             QByteArray("self.copy_to_main\nself.copy_to_main\n"));
    QCOMPARE(app.listing(), app.before);
}

void TestEndToEnd::window_manager_close_ends_the_program()
{
    App app;
    QVERIFY(!app.window.isEmpty());
    keys({u"alt+F4"_s});
    int exit_code = -1;
    QVERIFY(app.finished(&exit_code));
    QCOMPARE(exit_code, 0);
    QCOMPARE(app.process.readAllStandardOutput(), QByteArray());
    QCOMPARE(app.temp_files(), QStringList());
}

void TestEndToEnd::unwritable_working_directory()
{
    if (geteuid() != 0) {
        QSKIP("needs root: it runs the program as the user nobody in a folder of root's");
    }
    Launch launch;
    launch.unprivileged = true;
    App app(launch);
    QVERIFY(app.opened_notes);
    QVERIFY(!app.window.isEmpty());
    QFile status(u"/proc/%1/status"_s.arg(app.process.processId()));
    QVERIFY(status.open(QIODevice::ReadOnly));
    QVERIFY(
        QString::fromLatin1(status.readAll()).contains(QRegularExpression(u"Uid:\\s+65534\\s"_s)));
    QVERIFY(app.property(u"_NET_WM_ICON"_s).contains(u"Icon (64 x 64)"_s));
    QCOMPARE(app.listing(), app.before);
    QCOMPARE(app.temp_files(), QStringList());
}

void TestEndToEnd::ok_ignores_a_dead_standard_output_data()
{
    QTest::addColumn<QString>("shell");

    // Closed, the descriptor would be taken by the X connection and the line sent there.
    QTest::addRow("closed") << u"exec \"$0\" >&-"_s;
    // pipefail: the exit status is the program's, a death by SIGPIPE included.
    QTest::addRow("nobody reads it") << u"set -o pipefail; \"$0\" | true"_s;
}

// OK twice, then cancel: the program neither dies of SIGPIPE nor blocks.
void TestEndToEnd::ok_ignores_a_dead_standard_output()
{
    QFETCH(QString, shell);

    Launch launch;
    launch.shell = shell;
    App app(launch);
    QVERIFY(!app.window.isEmpty());
    keys(tab_to(u"btn2"_s, {}, false) + QStringList{u"space"_s, u"space"_s});
    keys(tab_to(u"btn3"_s, u"btn2"_s) + QStringList{u"space"_s});
    int exit_code = -1;
    QVERIFY(app.finished(&exit_code));
    QCOMPARE(exit_code, 0);
}

void TestEndToEnd::ok_never_waits_for_a_reader_data()
{
    QTest::addColumn<bool>("read_before_cancel");
    QTest::addRow("the reader comes late") << true;
    QTest::addRow("the reader never comes") << false;
}

// Standard output is a pipe of 4 KiB that nobody reads at first: 1,000 presses of OK are 18,000
// bytes, far more than it holds. The window stays alive; a late reader gets every line, whole;
// cancel ends the program at once, lines still waiting or not.
void TestEndToEnd::ok_never_waits_for_a_reader()
{
    QFETCH(bool, read_before_cancel);

    QTemporaryDir folder;
    const QString fifo = folder.filePath(u"output"_s);
    QVERIFY(mkfifo(fifo.toLocal8Bit().constData(), 0600) == 0);
    // Opened first, without blocking, so that the program's open finds a reader there.
    const int reader = open(fifo.toLocal8Bit().constData(), O_RDONLY | O_NONBLOCK);
    QVERIFY(reader >= 0);
    // The smallest pipe there is, so that however many presses the X server merges, far more
    // lines than it holds are written.
    const int pipe_size = fcntl(reader, F_SETPIPE_SZ, 4096);
    QVERIFY(pipe_size > 0);
    Launch launch;
    launch.shell = u"exec \"$0\" > '%1'"_s.arg(fifo);
    App app(launch);
    QVERIFY(!app.window.isEmpty());
    set_clipboard(u"held before"_s);
    constexpr int presses = 1000;
    keys(tab_to(u"btn2"_s, {}, false));
    tool(u"xdotool"_s,
         {u"key"_s, u"--delay"_s, u"1"_s, u"--repeat"_s, QString::number(presses), u"space"_s});
    // Alive: the window still answers, with a password made and copied by keyboard.
    keys(tab_to(u"btnp"_s, u"btn2"_s, false) + QStringList{u"space"_s} +
         tab_to(u"btn1"_s, u"btnp"_s) + QStringList{u"space"_s});
    QTRY_COMPARE_WITH_TIMEOUT(clipboard().size(), 8, 10000);
    if (read_before_cancel) {
        QByteArray read;
        pollfd readable{reader, POLLIN, 0};
        const qsizetype expected = presses * qsizetype{sizeof "self.copy_to_main\n" - 1};
        // Until all have come, or none for two seconds: at this rate the X server may merge a
        // few presses, so the count is checked exactly where the queue is tested alone.
        while (read.size() < expected && poll(&readable, 1, 2000) > 0) {
            {
                char chunk[65536];
                const ssize_t got = ::read(reader, chunk, sizeof chunk);
                if (got > 0) {
                    read.append(chunk, got);
                }
            }
        }
        const qsizetype lines = read.count('\n');
        QVERIFY2(lines > pipe_size / 18 && lines <= presses, qPrintable(QString::number(lines)));
        QVERIFY(read == QByteArray("self.copy_to_main\n").repeated(lines));
    }
    keys(tab_to(u"btn3"_s, u"btn1"_s) + QStringList{u"space"_s});
    int exit_code = -1;
    QVERIFY(app.finished(&exit_code));
    QCOMPARE(exit_code, 0);
    close(reader);
}

void TestEndToEnd::no_display_data()
{
    QTest::addColumn<QStringList>("unset");
    QTest::addColumn<QString>("display");
    QTest::addColumn<QString>("named");
    QTest::addColumn<bool>("silent"); // a server that takes the connection and never answers

    QTest::addRow("DISPLAY not set") << QStringList{u"DISPLAY"_s, u"WAYLAND_DISPLAY"_s} << QString()
                                     << u"DISPLAY is not set"_s << false;
    QTest::addRow("no server there")
        << QStringList{u"WAYLAND_DISPLAY"_s} << u":987"_s << u"\":987\""_s << false;
    QTest::addRow("a server that never answers")
        << QStringList{u"WAYLAND_DISPLAY"_s} << QString() << QString() << true;
}

// One line that names the display, exit status 1, no abort, no core file, nothing written.
void TestEndToEnd::no_display()
{
    QFETCH(QStringList, unset);
    QFETCH(QString, display);
    QFETCH(QString, named);
    QFETCH(bool, silent);

    SilentDisplay never_answers;
    if (silent) {
        QVERIFY(!never_answers.display.isEmpty());
        display = never_answers.display;
        named = u'"' + display + u'"';
    }
    Launch launch;
    launch.shell = u"ulimit -c unlimited; exec \"$0\""_s;
    launch.unset = unset;
    if (!display.isEmpty()) {
        launch.set.insert(u"DISPLAY"_s, display);
    }
    launch.expect_window = false;
    App app(launch);
    QVERIFY(app.opened_notes);
    int exit_code = -1;
    QVERIFY(app.finished(&exit_code));
    QCOMPARE(exit_code, 1);
    const QStringList lines =
        QString::fromLocal8Bit(app.process.readAllStandardError()).split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines[0].contains(u"display"_s) && lines[0].contains(named), qPrintable(lines[0]));
    QCOMPARE(app.process.readAllStandardOutput(), QByteArray());
    QCOMPARE(app.listing(), app.before);
    QCOMPARE(app.temp_files(), QStringList());
}

void TestEndToEnd::start_up_failure_names_its_cause_data()
{
    QTest::addColumn<QString>("shell");
    QTest::addColumn<QString>("named");

    QTest::addRow("QT_QPA_PLATFORM=nonsense")
        << u"QT_QPA_PLATFORM=nonsense exec \"$0\""_s << u"platform plugin \"nonsense\""_s;
    QTest::addRow("-platform nonsense")
        << u"exec \"$0\" -platform nonsense"_s << u"platform plugin \"nonsense\""_s;
    QTest::addRow("-display garbage")
        << u"exec \"$0\" -display garbage"_s << u"X display \"garbage\""_s;
    QTest::addRow("Wayland without WAYLAND_DISPLAY")
        << u"unset WAYLAND_DISPLAY; QT_QPA_PLATFORM=wayland exec \"$0\""_s
        << u"Wayland display (WAYLAND_DISPLAY is not set)"_s;
}

// One line that names what really failed, not the display that works; exit status 1, and no
// core file although core files are allowed.
void TestEndToEnd::start_up_failure_names_its_cause()
{
    QFETCH(QString, shell);
    QFETCH(QString, named);

    Launch launch;
    launch.shell = u"ulimit -c unlimited; "_s + shell;
    launch.expect_window = false;
    App app(launch);
    int exit_code = -1;
    QVERIFY(app.finished(&exit_code));
    QCOMPARE(exit_code, 1);
    const QStringList lines =
        QString::fromLocal8Bit(app.process.readAllStandardError()).split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines[0].startsWith(u"tovrelin: "_s) && lines[0].contains(named),
             qPrintable(lines[0]));
    QCOMPARE(app.listing(), app.before);
}

void TestEndToEnd::missing_chinese_font_is_reported_data()
{
    QTest::addColumn<bool>("dejavu_only");
    QTest::addRow("DejaVu alone") << true;
    QTest::addRow("the installed fonts") << false;
}

// Without a Chinese font every text is a box: one line says so and names a package.
void TestEndToEnd::missing_chinese_font_is_reported()
{
    QFETCH(bool, dejavu_only);

    QTemporaryDir folder;
    Launch launch;
    if (dejavu_only) {
        const QString config = latin_only_font_config(folder.path());
        QVERIFY(!config.isEmpty());
        launch.set.insert(u"FONTCONFIG_FILE"_s, config);
    }
    App app(launch);
    QString errors;
    close_and_read_errors(app, &errors);
    if (QTest::currentTestFailed()) {
        return;
    }
    const QStringList reports = errors.split(u'\n').filter(u"no Chinese font is installed"_s);
    QCOMPARE(reports.size(), dejavu_only ? 1 : 0);
    if (dejavu_only) {
        QVERIFY2(reports[0].contains(u"fonts-noto-cjk"_s), qPrintable(reports[0]));
    }
}

// Started through su or sudo there is no XDG_RUNTIME_DIR. Nothing here needs one, so nothing is
// said of it; Qt's other messages still come (its xcb plugin's, asked for here).
void TestEndToEnd::no_runtime_folder_is_no_news()
{
    Launch launch;
    launch.unset = QStringList{u"XDG_RUNTIME_DIR"_s};
    launch.set.insert(u"QT_LOGGING_RULES"_s, u"qt.qpa.xcb.debug=true"_s);
    App app(launch);
    QString errors;
    close_and_read_errors(app, &errors);
    if (QTest::currentTestFailed()) {
        return;
    }
    QVERIFY2(!errors.contains(u"XDG_RUNTIME_DIR"_s), qPrintable(errors));
    QVERIFY2(errors.contains(u"qt.qpa.xcb: Has MIT-SHM"_s), qPrintable(errors));
}

// Without a session bus, libdbus would launch one: a dbus-launch and a dbus-daemon left running,
// registered on the display's root window, and files under HOME. A display of its own, so that
// no bus from an earlier run is found there and reused.
void TestEndToEnd::no_session_bus_leaves_nothing_behind()
{
    QString display;
    for (int n = 150; n < 200 && display.isEmpty(); ++n) {
        if (!QFile::exists(u"/tmp/.X11-unix/X%1"_s.arg(n)) &&
            !QFile::exists(u"/tmp/.X%1-lock"_s.arg(n))) {
            display = u":%1"_s.arg(n);
        }
    }
    QVERIFY(!display.isEmpty());
    QProcess server;
    server.start(u"Xvfb"_s, {display, u"-nolisten"_s, u"tcp"_s, u"-noreset"_s});
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(u"/tmp/.X11-unix/X"_s + display.mid(1)), 10000);
    const auto bus_on_display = [&display] {
        return tool(u"xprop"_s, {u"-display"_s, display, u"-root"_s, u"_DBUS_SESSION_BUS_PID"_s});
    };
    QVERIFY(!bus_on_display().contains(u" = "_s));

    QTemporaryDir home;
    {
        Launch launch;
        launch.unset = QStringList{u"DBUS_SESSION_BUS_ADDRESS"_s};
        launch.set.insert(u"HOME"_s, home.path());
        launch.set.insert(u"DISPLAY"_s, display);
        launch.expect_window = false;
        App app(launch);
        // Once the window is up, the screen-reader bridge has asked for the bus.
        QTRY_VERIFY_WITH_TIMEOUT(
            !tool(u"xdotool"_s, {u"search"_s, u"--onlyvisible"_s, u"--name"_s, u"^Tovrelin$"_s},
                  nullptr, {{u"DISPLAY"_s, display}})
                 .trimmed()
                 .isEmpty(),
            15000);
        QCOMPARE(app.process.state(), QProcess::Running);
        const QString bus = bus_on_display();
        QVERIFY2(!bus.contains(u" = "_s), qPrintable(bus));
    }
    server.terminate();
    server.waitForFinished();
    QCOMPARE(QDir(home.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList());
}

// With a session bus, the screen-reader bridge still joins it: the program owns a connection.
void TestEndToEnd::a_session_bus_is_used_when_there_is_one()
{
    PrivateBus bus;
    QVERIFY(!bus.address.isEmpty());
    Launch launch;
    launch.set.insert(u"DBUS_SESSION_BUS_ADDRESS"_s, bus.address);
    App app(launch);
    QVERIFY(!app.window.isEmpty());
    const QString pid = QString::number(app.process.processId());
    bool connected = false;
    for (const QString& line : bus.call(u"ListNames"_s).split(u'\n')) {
        const QString name = line.trimmed().section(u'"', 1, 1);
        if (name.startsWith(u':')) {
            connected =
                connected || bus.call(u"GetConnectionUnixProcessID"_s, {u"string:"_s + name})
                                 .contains(u"uint32 "_s + pid);
        }
    }
    QVERIFY(connected);
}

namespace {

// The program's accessible tree as a screen reader reads it over AT-SPI (atspi_tree.py, with
// these arguments), on a bus of its own with accessibility switched on as a desktop does when
// a screen reader runs; empty if it could not be read. `before` acts on the window first.
QStringList read_over_atspi(const QStringList& arguments = {},
                            const std::function<void()>& before = {})
{
    PrivateBus bus;
    if (bus.address.isEmpty()) {
        return {};
    }
    bus.send(u"org.a11y.Bus"_s, u"/org/a11y/bus"_s, u"org.freedesktop.DBus.Properties.Set"_s,
             {u"string:org.a11y.Status"_s, u"string:IsEnabled"_s, u"variant:boolean:true"_s});
    Launch launch;
    launch.set.insert(u"DBUS_SESSION_BUS_ADDRESS"_s, bus.address);
    App app(launch);
    if (app.window.isEmpty()) {
        return {};
    }
    if (before) {
        before();
    }
    QProcess reader;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"DBUS_SESSION_BUS_ADDRESS"_s, bus.address);
    reader.setProcessEnvironment(environment);
    reader.start(u"/usr/bin/python3"_s,
                 QStringList{QFINDTESTDATA("atspi_tree.py"), u"tovrelin"_s} + arguments);
    if (!reader.waitForFinished(30000) || reader.exitCode() != 0) {
        qWarning("atspi_tree.py: %s", reader.readAllStandardError().constData());
        return {};
    }
    return QString::fromUtf8(reader.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
}

// The line of the object with this role and name, or nothing.
QString read_as(const QStringList& tree, const QString& role, const QString& name)
{
    for (const QString& line : tree) {
        if (line.startsWith(role + u'|' + name + u'|')) {
            return line;
        }
    }
    return QString();
}

} // namespace

// What a screen reader reads over AT-SPI: every input by its own words, the length as a number,
// and no container of the window taken for a window.
void TestEndToEnd::screen_reader_reads_every_input()
{
    const QStringList tree = read_over_atspi();
    QVERIFY(!tree.isEmpty());
    QVERIFY2(!read_as(tree, u"text"_s, u"特殊字符"_s).isEmpty(), qPrintable(tree.join(u'\n')));
    QVERIFY2(read_as(tree, u"spin button"_s, u"密码长度"_s).endsWith(u"|8"_s),
             qPrintable(tree.join(u'\n')));
    QVERIFY2(!read_as(tree, u"text"_s, u"生成的密码"_s).isEmpty(), qPrintable(tree.join(u'\n')));
    QVERIFY2(read_as(tree, u"push button"_s, u"确 定"_s).section(u'|', 2, 2).size() > 0,
             qPrintable(tree.join(u'\n')));
    // No frame: a screen reader takes one for a window of its own, and would keep its focus
    // away from the buttons inside it (the button strip, a QFrame for its border alone).
    QVERIFY2(tree.filter(QRegularExpression(u"^frame\\|"_s)).isEmpty(),
             qPrintable(tree.join(u'\n')));
}

// An assistive tool switches off every ticked class box through its toggle action: the last
// one, digits, stays ticked.
void TestEndToEnd::screen_reader_cannot_switch_off_every_class()
{
    const QStringList tree = read_over_atspi({u"--toggle-ticked"_s});
    QVERIFY(!tree.isEmpty());
    const QStringList boxes = tree.filter(QRegularExpression(u"^check box\\|"_s));
    QCOMPARE(boxes.size(), 4);
    QStringList ticked;
    for (const QString& box : boxes) {
        if (box.endsWith(u"|1"_s)) {
            ticked << box.section(u'|', 1, 1);
        }
    }
    QCOMPARE(ticked, QStringList{u"数字（1，2，3，...）"_s});
}

// A text too long to be laid out, pasted into the special characters' field, is still read
// whole: the field that draws it without a layout hides none of it from a screen reader.
void TestEndToEnd::screen_reader_reads_a_huge_text()
{
    QString huge;
    while (huge.size() <= 1'000'000) {
        huge += u"ab汉1é#"_s;
    }
    set_clipboard(huge);
    const QStringList read =
        read_over_atspi({u"--text"_s, u"特殊字符"_s, QString::number(huge.size())}, [] {
            keys(tab_to(u"entry"_s) + QStringList{u"ctrl+a"_s, u"ctrl+v"_s});
        });
    const QByteArray digest = QCryptographicHash::hash(huge.toUtf8(), QCryptographicHash::Sha256);
    QCOMPARE(read, QStringList{u"text|"_s + QString::number(huge.size()) + u'|' +
                               QString::fromLatin1(digest.toHex())});
}

namespace {

// Orca on a session bus of its own, with speech-dispatcher's silent module, for as long as the
// object lives. Orca's launcher is not used: it stops every other Orca of this user by name.
// What Orca speaks is read from its log.
class OrcaSession
{
public:
    OrcaSession()
    {
        if (bus.address.isEmpty() || !folder.isValid()) {
            return;
        }
        bus.send(u"org.a11y.Bus"_s, u"/org/a11y/bus"_s, u"org.freedesktop.DBus.Properties.Set"_s,
                 {u"string:org.a11y.Status"_s, u"string:IsEnabled"_s, u"variant:boolean:true"_s});
        QDir(folder.path()).mkpath(u"speechd"_s);
        QDir(folder.path()).mkpath(u"home"_s);
        QDir(folder.path()).mkpath(u"orca"_s);
        QFile config(folder.filePath(u"speechd/speechd.conf"_s));
        if (!config.open(QIODevice::WriteOnly)) {
            return;
        }
        // The silent module, played into ALSA's null device: with no sound server, speech
        // dispatcher would wait on audio for ever and never listen.
        config.write("AddModule \"dummy\" \"sd_dummy\" \"\"\nDefaultModule dummy\n"
                     "AudioOutputMethod \"alsa\"\nAudioALSADevice \"null\"\n");
        config.close();

        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(u"DBUS_SESSION_BUS_ADDRESS"_s, bus.address);
        environment.insert(u"HOME"_s, folder.filePath(u"home"_s));
        environment.insert(u"XDG_RUNTIME_DIR"_s, folder.path());
        for (const QString& name : {u"XDG_CONFIG_HOME"_s, u"XDG_DATA_HOME"_s, u"XDG_CACHE_HOME"_s,
                                    u"LANGUAGE"_s, u"LC_ALL"_s}) {
            environment.remove(name);
        }
        // Its own words in English, whatever the desktop's language: the test reads them.
        environment.insert(u"LANG"_s, u"C.UTF-8"_s);
        const QString socket = folder.filePath(u"speechd.sock"_s);
        environment.insert(u"SPEECHD_ADDRESS"_s, u"unix_socket:"_s + socket);
        speech.setProcessEnvironment(environment);
        speech.setStandardOutputFile(QProcess::nullDevice());
        speech.setStandardErrorFile(QProcess::nullDevice());
        speech.start(u"speech-dispatcher"_s,
                     {u"--run-single"_s, u"--timeout"_s, u"0"_s, u"--config-dir"_s,
                      folder.filePath(u"speechd"_s), u"--communication-method"_s, u"unix_socket"_s,
                      u"--socket-path"_s, socket, u"--pid-file"_s,
                      folder.filePath(u"speechd.pid"_s)});
        if (!speech.waitForStarted(5000)) {
            return;
        }
        QDeadlineTimer listening(10000);
        while (!QFileInfo::exists(socket) && !listening.hasExpired()) {
            QTest::qWait(50);
        }
        orca.setProcessEnvironment(environment);
        orca.setStandardOutputFile(folder.filePath(u"orca.out"_s));
        orca.setStandardErrorFile(folder.filePath(u"orca.err"_s));
        orca.start(u"/usr/bin/python3"_s,
                   {QFINDTESTDATA("orca_session.py"), log_path(), folder.filePath(u"orca"_s)});
        if (orca.waitForStarted(5000)) {
            ready = next_spoken(u"^Screen reader on"_s, 30000);
        }
        if (!ready) {
            QFile errors(folder.filePath(u"orca.err"_s));
            if (errors.open(QIODevice::ReadOnly)) {
                heard << QString::fromUtf8(errors.readAll().right(2000));
            }
        }
    }
    ~OrcaSession()
    {
        for (QProcess* process : {&orca, &speech}) {
            if (process->state() != QProcess::NotRunning) {
                process->terminate();
                if (!process->waitForFinished(5000)) {
                    process->kill();
                    process->waitForFinished();
                }
            }
        }
    }
    OrcaSession(const OrcaSession&) = delete;
    OrcaSession& operator=(const OrcaSession&) = delete;

    QString bus_address() const { return bus.address; }

    // Waits for Orca to speak words that match the pattern, after what was read so far;
    // whether it did. Everything it spoke on the way is kept in heard.
    bool next_spoken(const QString& pattern, int timeout_ms = 10000)
    {
        const QRegularExpression wanted(pattern);
        QDeadlineTimer deadline(timeout_ms);
        do {
            QFile log(log_path());
            if (log.open(QIODevice::ReadOnly) && log.seek(read_to)) {
                while (!log.atEnd()) {
                    const QByteArray bytes = log.readLine();
                    if (!bytes.endsWith('\n')) {
                        break; // the rest of the line is still being written
                    }
                    read_to = log.pos();
                    const QString line = QString::fromUtf8(bytes);
                    static const QRegularExpression spoken(
                        u"SPEECH OUTPUT: '(.*?)'(?:\\s.*|\\{.*)?$"_s);
                    const QString words = spoken.match(line).captured(1);
                    if (words.isEmpty()) {
                        continue;
                    }
                    heard << words;
                    if (wanted.match(words).hasMatch()) {
                        return true;
                    }
                }
            }
            QTest::qWait(50);
        } while (!deadline.hasExpired());
        return false;
    }

    bool ready = false;
    QStringList heard;

private:
    QString log_path() const { return folder.filePath(u"orca.log"_s); }

    PrivateBus bus;
    QTemporaryDir folder;
    QProcess speech;
    QProcess orca;
    qint64 read_to = 0;
};

} // namespace

// A user of Orca goes through the window by keyboard: every control is spoken by its own
// words as it takes the focus, and each request, copy and kept box is heard of, without the
// password's text.
void TestEndToEnd::orca_speaks_every_control_and_outcome()
{
    if (!QFileInfo::exists(u"/usr/bin/orca"_s) ||
        QStandardPaths::findExecutable(u"speech-dispatcher"_s).isEmpty()) {
        QSKIP("Orca or speech-dispatcher is not installed (scripts/test installs both).");
    }
    OrcaSession orca;
    QVERIFY2(orca.ready, qPrintable(orca.heard.join(u'\n')));
    Launch launch;
    launch.set.insert(u"DBUS_SESSION_BUS_ADDRESS"_s, orca.bus_address());
    App app(launch);
    QVERIFY(!app.window.isEmpty());
    QVERIFY2(orca.next_spoken(u"^Tovrelin"_s), qPrintable(orca.heard.join(u'\n')));

    // Orca's own words are matched loosely, its releases word roles and states apart; the
    // window's words are matched exactly.
    const auto words = [](const QString& text) { return QRegularExpression::escape(text); };
    const auto box = [&words](const QString& name, bool ticked) {
        return u"^"_s + words(name) + (ticked ? u" .*(?<!not )checked"_s : u" .*not checked"_s);
    };
    const QString upper = u"大写字母（A，B，C，...）"_s;
    const QString lower = u"小写字母（a，b，c，...）"_s;
    const QString digits = u"数字（1，2，3，...）"_s;
    const QString special = u"特殊字符"_s;
    const QString special_field = u"^特殊字符 (?!.*check)"_s;
    const QString length = u"^密码长度 (?:.*\\s)?8(?!\\d)"_s;
    const QString password_field = u"^生成的密码(?!，)"_s;
    const QString generate = u"^生成密码 "_s;
    struct Step
    {
        const char* key;
        QString spoken;
    };
    const Step steps[] = {
        {"Tab", box(upper, true)},
        {"Tab", box(lower, true)},
        {"Tab", box(digits, true)},
        {"Tab", box(special, false)},
        {"Tab", special_field},
        {"Tab", length},
        {"Tab", password_field},
        {"Tab", generate},
        {"space", words(u"已生成新密码，共 8 个字符"_s)},
        {"Tab", u"^复制密码 "_s},
        {"space", words(u"已复制到剪贴板"_s)},
        {"Tab", u"^确 定 "_s},
        {"Tab", u"^取 消 "_s},
        {"Tab", box(upper, true)},
        {"space", u"^not checked"_s},
        {"Tab", box(lower, true)},
        {"space", u"^not checked"_s},
        {"Tab", box(digits, true)},
        {"space", words(u"仍选中：至少要选一类字符"_s)},
        {"Tab", box(special, false)},
        {"space", u"^checked"_s},
        {"shift+Tab", box(digits, true)},
        {"space", u"^not checked"_s},
        {"Tab", box(special, true)},
        {"Tab", special_field},
        {"Tab", length},
        {"Tab", password_field},
        {"Tab", generate},
        {"space", words(u"别逗，哪有只用特殊符号做密码的..."_s)},
    };
    for (const Step& step : steps) {
        keys({QString::fromLatin1(step.key)});
        QVERIFY2(orca.next_spoken(step.spoken),
                 qPrintable(u"after %1, no \"%2\" in:\n"_s.arg(QString::fromLatin1(step.key),
                                                               step.spoken) +
                            orca.heard.join(u'\n')));
        // Heard of, not heard: the password is spoken only once the user goes to its field.
        if (step.spoken == words(u"已复制到剪贴板"_s)) {
            const QString password = clipboard();
            QCOMPARE(password.size(), 8);
            QVERIFY2(orca.heard.filter(password).isEmpty(), qPrintable(orca.heard.join(u'\n')));
        }
    }
    keys(tab_to(u"btn3"_s, u"btnp"_s) + QStringList{u"space"_s});
    int exit_code = -1;
    QVERIFY(app.finished(&exit_code));
    QCOMPARE(exit_code, 0);
}

namespace {

// fcitx5 with pinyin, switched on in every field, on a session bus and in a home of its own,
// for as long as the object lives.
class Fcitx5Session
{
public:
    Fcitx5Session()
    {
        if (bus.address.isEmpty() || !home.isValid() ||
            !QDir(home.path()).mkpath(u".config/fcitx5"_s)) {
            return;
        }
        QFile profile(home.filePath(u".config/fcitx5/profile"_s));
        QFile config(home.filePath(u".config/fcitx5/config"_s));
        if (!profile.open(QIODevice::WriteOnly) || !config.open(QIODevice::WriteOnly)) {
            return;
        }
        profile.write("[Groups/0]\nName=Default\nDefault Layout=us\nDefaultIM=pinyin\n\n"
                      "[Groups/0/Items/0]\nName=keyboard-us\nLayout=\n\n"
                      "[Groups/0/Items/1]\nName=pinyin\nLayout=\n\n[GroupOrder]\n0=Default\n");
        config.write("[Behavior]\nActiveByDefault=True\n");
        profile.close();
        config.close();
        QDir(home.path()).mkdir(u"runtime"_s);
        QFile::setPermissions(home.filePath(u"runtime"_s),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(u"DBUS_SESSION_BUS_ADDRESS"_s, bus.address);
        environment.insert(u"HOME"_s, home.path());
        environment.insert(u"XDG_RUNTIME_DIR"_s, home.filePath(u"runtime"_s));
        for (const QString& name : {u"XDG_CONFIG_HOME"_s, u"XDG_DATA_HOME"_s, u"XDG_CACHE_HOME"_s,
                                    u"WAYLAND_DISPLAY"_s}) {
            environment.remove(name);
        }
        daemon.setProcessEnvironment(environment);
        daemon.setStandardOutputFile(home.filePath(u"fcitx5.log"_s));
        daemon.setStandardErrorFile(home.filePath(u"fcitx5.log"_s), QIODevice::Append);
        daemon.start(u"fcitx5"_s, {});
        if (!daemon.waitForStarted(5000)) {
            return;
        }
        QDeadlineTimer deadline(20000);
        while (!deadline.hasExpired() && daemon.state() == QProcess::Running) {
            if (bus.call(u"NameHasOwner"_s, {u"string:org.fcitx.Fcitx5"_s}).contains(u"true"_s)) {
                ready = true;
                break;
            }
            QTest::qWait(100);
        }
        // Pinyin loads its dictionaries once asked; a first field would miss the first keys.
        QTest::qWait(1500);
    }
    ~Fcitx5Session() { stop(); }
    Fcitx5Session(const Fcitx5Session&) = delete;
    Fcitx5Session& operator=(const Fcitx5Session&) = delete;

    // Stops it as a session's end does: it saves what pinyin learned.
    void stop()
    {
        if (daemon.state() != QProcess::NotRunning) {
            daemon.terminate();
            if (!daemon.waitForFinished(10000)) {
                daemon.kill();
                daemon.waitForFinished();
            }
        }
    }

    // What pinyin keeps of what was typed: its history, read once it has stopped.
    QByteArray history() const
    {
        QFile file(home.filePath(u".local/share/fcitx5/pinyin/user.history"_s));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QString log() const
    {
        QFile file(home.filePath(u"fcitx5.log"_s));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll().right(3000))
                                              : QString();
    }

    PrivateBus bus;
    bool ready = false;

private:
    QTemporaryDir home;
    QProcess daemon;
};

// Types a pinyin word and takes the first candidate.
void type_pinyin(const QString& letters)
{
    tool(u"xdotool"_s, {u"type"_s, u"--delay"_s, u"80"_s, letters});
    keys({u"space"_s});
    QTest::qWait(300);
}

} // namespace

// A Chinese user types pinyin into both fields: each takes its characters, and the input
// method remembers only what went into the special characters' field.
void TestEndToEnd::pinyin_learns_nothing_from_the_password()
{
    const QString plugin = QLibraryInfo::path(QLibraryInfo::PluginsPath) +
                           u"/platforminputcontexts/libfcitx5platforminputcontextplugin.so"_s;
    if (QStandardPaths::findExecutable(u"fcitx5"_s).isEmpty() || !QFileInfo::exists(plugin) ||
        !QFileInfo::exists(u"/usr/share/fcitx5/addon/pinyin.conf"_s)) {
        QSKIP("fcitx5 with pinyin and its Qt 6 module are not installed (scripts/test installs "
              "fcitx5, fcitx5-chinese-addons and fcitx5-frontend-qt6).");
    }
    Fcitx5Session fcitx5;
    QVERIFY2(fcitx5.ready, qPrintable(fcitx5.log()));
    Launch launch;
    launch.set.insert(u"DBUS_SESSION_BUS_ADDRESS"_s, fcitx5.bus.address);
    launch.set.insert(u"QT_IM_MODULE"_s, u"fcitx"_s);
    launch.set.insert(u"XMODIFIERS"_s, u"@im=fcitx"_s);
    App app(launch);
    QVERIFY(!app.window.isEmpty());

    keys(tab_to(u"entry"_s) + QStringList{u"ctrl+a"_s, u"BackSpace"_s});
    type_pinyin(u"zhongguo"_s);
    keys({u"ctrl+a"_s, u"ctrl+c"_s});
    QTRY_COMPARE_WITH_TIMEOUT(clipboard(), u"中国"_s, 5000);

    keys(tab_to(u"entry_ps"_s, u"entry"_s, false));
    type_pinyin(u"shijie"_s);
    keys({u"ctrl+a"_s, u"ctrl+c"_s});
    QTRY_COMPARE_WITH_TIMEOUT(clipboard(), u"世界"_s, 5000);

    keys(tab_to(u"btn3"_s, u"entry_ps"_s, false) + QStringList{u"space"_s});
    int exit_code = -1;
    QVERIFY(app.finished(&exit_code));
    fcitx5.stop();
    const QByteArray history = fcitx5.history();
    QVERIFY2(history.contains(u"中国"_s.toUtf8()), qPrintable(fcitx5.log()));
    QVERIFY(!history.contains(u"世界"_s.toUtf8()));
}

void TestEndToEnd::wayland_session_data()
{
    QTest::addColumn<QString>("platform"); // QT_QPA_PLATFORM as the user set it
    QTest::addColumn<bool>("xwayland");    // DISPLAY names XWayland
    QTest::addColumn<bool>("on_x11");

    QTest::addRow("XWayland there: X11") << QString() << true << true;
    QTest::addRow("no XWayland: native") << QString() << false << false;
    QTest::addRow("wayland chosen: native") << u"wayland"_s << true << false;
}

// Where it can, the window runs on X11 to stay on top and be placed; natively it says why not.
void TestEndToEnd::wayland_session()
{
    QFETCH(QString, platform);
    QFETCH(bool, xwayland);
    QFETCH(bool, on_x11);

    WestonSession session;
    QVERIFY2(!session.x_display.isEmpty(), "weston started no XWayland");
    Launch launch;
    launch.unset = QStringList{u"QT_QPA_PLATFORM"_s, u"DISPLAY"_s};
    launch.set.insert(u"XDG_RUNTIME_DIR"_s, session.runtime.path());
    launch.set.insert(u"WAYLAND_DISPLAY"_s, session.socket);
    launch.set.insert(u"XDG_SESSION_TYPE"_s, u"wayland"_s);
    if (xwayland) {
        launch.set.insert(u"DISPLAY"_s, session.x_display);
    }
    if (!platform.isEmpty()) {
        launch.set.insert(u"QT_QPA_PLATFORM"_s, platform);
    }
    launch.expect_window = false;
    App app(launch);
    const auto x11_window = [&session] {
        return tool(u"xdotool"_s, {u"search"_s, u"--name"_s, u"^Tovrelin$"_s}, nullptr,
                    {{u"DISPLAY"_s, session.x_display}})
            .trimmed();
    };
    // Up on X11, or saying that it is not.
    QString said;
    QTRY_VERIFY_WITH_TIMEOUT(
        (said += QString::fromLocal8Bit(app.process.readAllStandardError()),
         on_x11 ? !x11_window().isEmpty() : said.contains(u"natively on Wayland"_s)),
        15000);
    QCOMPARE(app.process.state(), QProcess::Running);
    if (on_x11) {
        QVERIFY(!x11_window().isEmpty());
        QVERIFY2(!said.contains(u"Wayland"_s), qPrintable(said));
    } else {
        QVERIFY(x11_window().isEmpty());
        QVERIFY2(said.contains(u"natively on Wayland"_s) && said.contains(u"compositor"_s),
                 qPrintable(said));
    }
}

void TestEndToEnd::screenshot_at_every_scale_data()
{
    QTest::addColumn<QString>("scale");
    for (const char* scale : {"1", "1.25", "1.5", "2"}) {
        QTest::addRow("scale %s", scale) << QString::fromLatin1(scale);
    }
}

// A picture of the window at each scale, for people to look at: tests/screenshots/ in the build.
void TestEndToEnd::screenshot_at_every_scale()
{
    QFETCH(QString, scale);

    Launch launch;
    launch.set.insert(u"QT_SCALE_FACTOR"_s, scale);
    App app(launch);
    QVERIFY(!app.window.isEmpty());
    // Where the window is placed depends on the screen; moved into view, it is seen whole.
    const QString file = screenshot(app, u"scale-"_s + scale);
    QVERIFY(!file.isEmpty());
    const QString size = tool(u"identify"_s, {u"-format"_s, u"%w %h"_s, file});
    const double factor = scale.toDouble();
    QCOMPARE(size.section(u' ', 0, 0).toInt(), qRound(300 * factor));
    QVERIFY2(qAbs(size.section(u' ', 1, 1).toInt() - 329 * factor) <= 1, qPrintable(size));
}

void TestEndToEnd::desktop_theme_leaves_the_window_light_data()
{
    QTest::addColumn<QString>("gtk_theme");
    QTest::addRow("light") << u"Adwaita"_s;
    QTest::addRow("dark") << u"Adwaita:dark"_s;
}

// Under a GTK desktop theme, light or dark, the window keeps its own light colours: its mean
// luminance stays that of a light window. Pictures in tests/screenshots/ in the build.
void TestEndToEnd::desktop_theme_leaves_the_window_light()
{
    QFETCH(QString, gtk_theme);

    Launch launch;
    launch.set.insert(u"QT_QPA_PLATFORMTHEME"_s, u"gtk3"_s);
    launch.set.insert(u"GTK_THEME"_s, gtk_theme);
    App app(launch);
    QVERIFY(!app.window.isEmpty());
    keys(tab_to(u"sp"_s) + QStringList{u"Return"_s});
    const QString file =
        screenshot(app, u"theme-%1"_s.arg(gtk_theme.contains(u"dark"_s) ? u"dark"_s : u"light"_s));
    QVERIFY(!file.isEmpty());
    const double luminance = tool(u"convert"_s, {file, u"-colorspace"_s, u"Gray"_s, u"-format"_s,
                                                 u"%[fx:mean]"_s, u"info:"_s})
                                 .toDouble();
    QVERIFY2(luminance > 0.7, qPrintable(QString::number(luminance)));
}

QTEST_GUILESS_MAIN(TestEndToEnd)
#include "test_end_to_end.moc"
