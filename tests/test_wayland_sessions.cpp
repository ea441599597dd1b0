// A copied password in Wayland sessions, as their users meet it: the program started as a
// desktop starts it (WAYLAND_DISPLAY, DISPLAY and XDG_SESSION_TYPE=wayland; it runs on
// XWayland), pasted into native Wayland apps: while the window is open, after the close with a
// native window focused, marked as a secret, and gone with no offer left once the keeper's time
// (shortened here) is up. Each compositor runs headless, with a runtime folder, home and session
// bus of the row's own, as an unprivileged user where the test runs as root.
// Debian 13's compositors are tested by running this test in its root (scripts/test's
// debian13-build leg).
#include "end_to_end.h"
#include "keeper_frame.h"
#include "keepers.h"
#include "process_memory.h"
#include "skip.h"
#include "started.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <memory>
#include <utility>
#include <vector>

#include <unistd.h>

using namespace end_to_end;

namespace {

constexpr int keep_seconds = 8;
// The keeper's end that another program's copy brings.
constexpr int replaced = -1;
constexpr char secret_mark[] = "x-kde-passwordManagerHint";

enum class Compositor
{
    Mutter,
    KWin,
    Sway
};

// What the compositor does with a window that asks to stay on top.
enum class OnTop
{
    Above,   // kept above others (_NET_WM_STATE_ABOVE, as its window manager records it)
    Floating // a tiling compositor: floating, since its size is fixed, and no more
};

bool as_root()
{
    return geteuid() == 0;
}

// A program run as the session's user: as root, nobody.
QStringList as_user(const QStringList& command)
{
    if (!as_root()) {
        return command;
    }
    return QStringList{u"setpriv"_s, u"--reuid=65534"_s, u"--regid=65534"_s, u"--clear-groups"_s} +
           command;
}

// One headless compositor with XWayland, its session bus and its folders. DISPLAY points at its
// XWayland while it lives, for the helpers and the program alike.
class WaylandSession
{
public:
    explicit WaylandSession(Compositor compositor) : kind(compositor)
    {
        QFile::setPermissions(folder.path(), QFile::ReadOwner | QFile::WriteOwner |
                                                 QFile::ExeOwner | QFile::ReadOther |
                                                 QFile::ExeOther);
        for (const QString& name : {u"runtime"_s, u"home"_s}) {
            QDir(folder.path()).mkdir(name);
            QFile::setPermissions(folder.filePath(name),
                                  QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            if (as_root()) {
                tool(u"chown"_s, {u"65534:65534"_s, folder.filePath(name)});
            }
        }
        const QString runtime = folder.filePath(u"runtime"_s);
        const QString bus = u"unix:path="_s + runtime + u"/bus"_s;
        base.insert(u"PATH"_s, qEnvironmentVariable("PATH"));
        base.insert(u"HOME"_s, folder.filePath(u"home"_s));
        base.insert(u"XDG_RUNTIME_DIR"_s, runtime);
        base.insert(u"DBUS_SESSION_BUS_ADDRESS"_s, bus);
        base.insert(u"XDG_SESSION_TYPE"_s, u"wayland"_s);
        base.insert(u"LANG"_s, u"C.UTF-8"_s);
        bus_daemon =
            std::make_unique<Started>(as_user({u"dbus-daemon"_s, u"--session"_s, u"--nofork"_s,
                                               u"--nopidfile"_s, u"--address="_s + bus}),
                                      base);
        for (QDeadlineTimer up(5000); !QFile::exists(runtime + u"/bus"_s) && !up.hasExpired();) {
            QTest::qWait(50);
        }

        // Each runs this once it is up: it writes down its XWayland display and the file of its
        // X authority (mutter's). Given "stay", it stays while its parent does: mutter ends
        // with the program it starts.
        const QString announce = folder.filePath(u"announce"_s);
        QFile script(announce);
        script.open(QIODevice::WriteOnly);
        script.write("#!/bin/sh\nprintf '%s\\n%s\\n' \"$DISPLAY\" \"$XAUTHORITY\" > "
                     "\"$XDG_RUNTIME_DIR/display\"\n"
                     "[ \"$1\" != stay ] || exec tail --pid=$PPID -f /dev/null\n");
        script.close();
        QFile::setPermissions(announce, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                            QFile::ReadOther | QFile::ExeOther);
        QProcessEnvironment environment = base;
        QStringList command;
        switch (compositor) {
        case Compositor::Mutter:
            command = {u"mutter"_s,     u"--wayland"_s,
                       u"--headless"_s, u"--virtual-monitor"_s,
                       u"1024x768"_s,   u"--wayland-display"_s,
                       u"wayland-0"_s,  u"--"_s,
                       announce,        u"stay"_s};
            break;
        case Compositor::KWin: {
            // Its file capability makes exec refuse it where the test may not grant one: a
            // copy without it does the same.
            const QString copy = folder.filePath(u"kwin_wayland"_s);
            QFile::copy(u"/usr/bin/kwin_wayland"_s, copy);
            QFile::setPermissions(copy, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther |
                                            QFile::ExeOther);
            command = {copy,
                       u"--virtual"_s,
                       u"--xwayland"_s,
                       u"--no-lockscreen"_s,
                       u"--no-global-shortcuts"_s,
                       u"--width"_s,
                       u"1024"_s,
                       u"--height"_s,
                       u"768"_s,
                       u"--socket"_s,
                       u"wayland-0"_s,
                       announce};
            break;
        }
        case Compositor::Sway: {
            QFile config(folder.filePath(u"sway.conf"_s));
            config.open(QIODevice::WriteOnly);
            config.write("xwayland enable\nexec " + announce.toUtf8() + "\n");
            config.close();
            QFile::setPermissions(config.fileName(),
                                  QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther);
            environment.insert(u"WLR_BACKENDS"_s, u"headless"_s);
            environment.insert(u"WLR_LIBINPUT_NO_DEVICES"_s, u"1"_s);
            environment.insert(u"WLR_RENDERER"_s, u"pixman"_s);
            command = {u"sway"_s, u"-c"_s, config.fileName()};
            break;
        }
        }
        compositor_process = std::make_unique<Started>(as_user(command), environment, false,
                                                       folder.filePath(u"log"_s));
        // sway names its socket itself.
        QFile display(runtime + u"/display"_s);
        for (QDeadlineTimer up(30000); !up.hasExpired(); QTest::qWait(100)) {
            const QStringList sockets =
                QDir(runtime).entryList({u"wayland-?"_s}, QDir::System | QDir::Files);
            socket = sockets.isEmpty() ? QString() : runtime + u'/' + sockets.first();
            if (!socket.isEmpty() && display.open(QIODevice::ReadOnly)) {
                const QStringList lines = QString::fromUtf8(display.readAll()).split(u'\n');
                display.close();
                x_display = lines.value(0);
                x_authority = lines.value(1);
                if (!x_display.isEmpty()) {
                    break;
                }
            }
        }
        clients = base;
        clients.insert(u"WAYLAND_DISPLAY"_s, socket);
        clients.insert(u"DISPLAY"_s, x_display);
        saved_display = qgetenv("DISPLAY");
        saved_authority = qgetenv("XAUTHORITY");
        qputenv("DISPLAY", x_display.toLatin1());
        if (!x_authority.isEmpty()) {
            clients.insert(u"XAUTHORITY"_s, x_authority);
            qputenv("XAUTHORITY", x_authority.toLocal8Bit());
        }
        // XWayland lets its own user in alone; the test's X tools are root's.
        if (as_root() && up()) {
            run(as_user({u"xhost"_s, u"+si:localuser:root"_s}));
        }
        if (compositor == Compositor::Mutter && !x_display.isEmpty()) {
            give_mutter_a_keyboard();
        }
    }

    ~WaylandSession()
    {
        keyboard.reset();
        compositor_process.reset();
        bus_daemon.reset();
        qputenv("DISPLAY", saved_display);
        if (saved_authority.isNull()) {
            qunsetenv("XAUTHORITY");
        } else {
            qputenv("XAUTHORITY", saved_authority);
        }
    }

    // What the compositor said, its last lines.
    QByteArray log() const
    {
        QFile file(folder.filePath(u"log"_s));
        return file.open(QIODevice::ReadOnly) ? file.readAll().right(2000) : QByteArray();
    }

    bool up() const
    {
        return !x_display.isEmpty() && compositor_process->process.state() == QProcess::Running &&
               (kind != Compositor::Mutter || keyboard_started);
    }

    // What a client of the session is started with.
    const QProcessEnvironment& environment() const { return clients; }

    // The program as the session's desktop starts it, as its user, once XWayland answers: a
    // loaded machine may take longer to bring it up than the program waits for a display.
    Launch launch() const
    {
        for (QDeadlineTimer answers(30000); !answers.hasExpired(); QTest::qWait(200)) {
            int status = -1;
            run(as_user({u"xdpyinfo"_s}), &status, 10000);
            if (status == 0) {
                break;
            }
        }
        Launch launch;
        launch.unprivileged = as_root();
        for (const QString& name : {u"WAYLAND_DISPLAY"_s, u"DISPLAY"_s, u"XAUTHORITY"_s,
                                    u"XDG_SESSION_TYPE"_s, u"DBUS_SESSION_BUS_ADDRESS"_s}) {
            if (clients.contains(name)) {
                launch.set.insert(name, clients.value(name));
            }
        }
        return launch;
    }

    // Output of a program of the session's user; status -1 when it did not end in time.
    QString run(const QStringList& command, int* status = nullptr, int timeout_ms = 5000) const
    {
        QProcess process;
        process.setProcessEnvironment(clients);
        process.start(command.first(), command.mid(1));
        const bool ended = process.waitForFinished(timeout_ms);
        if (!ended) {
            process.kill();
            process.waitForFinished();
        }
        if (status != nullptr) {
            *status =
                ended && process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        }
        return QString::fromUtf8(process.readAllStandardOutput());
    }

    // Whether the window named title floats, as sway's tree says.
    bool floating(const QString& title) const
    {
        const QStringList sockets = QDir(clients.value(u"XDG_RUNTIME_DIR"_s))
                                        .entryList({u"sway-ipc.*.sock"_s}, QDir::System);
        if (sockets.isEmpty()) {
            return false;
        }
        const QString tree = run(as_user(
            {u"swaymsg"_s, u"-s"_s, clients.value(u"XDG_RUNTIME_DIR"_s) + u'/' + sockets.first(),
             u"-t"_s, u"get_tree"_s, u"-r"_s}));
        return has_floating(QJsonDocument::fromJson(tree.toUtf8()).object(), title, false);
    }

private:
    static bool has_floating(const QJsonObject& node, const QString& title, bool in_floating)
    {
        if (in_floating && node.value(u"name"_s).toString() == title) {
            return true;
        }
        for (const QJsonValue child : node.value(u"nodes"_s).toArray()) {
            if (has_floating(child.toObject(), title, in_floating)) {
                return true;
            }
        }
        for (const QJsonValue child : node.value(u"floating_nodes"_s).toArray()) {
            if (has_floating(child.toObject(), title, true)) {
                return true;
            }
        }
        return false;
    }

    // Headless, mutter's seat has no keyboard, so no client can have the focus (and with it the
    // clipboard) until a remote desktop session brings virtual input devices
    // (tests/mutter_keyboard.cpp), a client of the session's bus as its user.
    void give_mutter_a_keyboard()
    {
        keyboard = std::make_unique<Started>(as_user({QString::fromUtf8(TOVRELIN_MUTTER_KEYBOARD)}),
                                             clients, true);
        keyboard->process.waitForReadyRead(15000);
        keyboard_started = keyboard->process.readLine().startsWith("started");
    }

    Compositor kind;
    QTemporaryDir folder;
    QProcessEnvironment base;
    QProcessEnvironment clients;
    QString socket;
    QString x_display;
    QString x_authority;
    QByteArray saved_display;
    QByteArray saved_authority;
    std::unique_ptr<Started> bus_daemon;
    std::unique_ptr<Started> compositor_process;
    std::unique_ptr<Started> keyboard;
    bool keyboard_started = false;
};

// A native Wayland app to paste into (tests/wayland_paster.cpp).
class Paster
{
public:
    struct Pasted
    {
        bool answered = false;
        QStringList types;
        QString text;
    };

    explicit Paster(const WaylandSession& session)
        : app(as_user({QString::fromUtf8(TOVRELIN_WAYLAND_PASTER)}), session.environment(), true)
    {
        app.process.setReadChannel(QProcess::StandardOutput);
    }

    // Once the compositor has given it the keyboard focus.
    bool focused()
    {
        for (QDeadlineTimer deadline(15000); !deadline.hasExpired();) {
            if (line(deadline) == "focused") {
                return true;
            }
        }
        return false;
    }

    // The clipboard as it sees it, if it answers within `wait_ms`.
    Pasted paste(int wait_ms = 3000)
    {
        app.process.readAll();
        app.process.write("paste\n");
        QDeadlineTimer deadline(wait_ms);
        Pasted pasted;
        QByteArray types;
        while (!types.startsWith("types") && !deadline.hasExpired()) {
            types = line(deadline);
        }
        const QByteArray text = line(deadline);
        if (types.startsWith("types") && text.startsWith("text")) {
            pasted.answered = true;
            pasted.types = QString::fromUtf8(types.mid(6)).split(u' ', Qt::SkipEmptyParts);
            pasted.text = QString::fromUtf8(text.mid(5));
        }
        return pasted;
    }

private:
    QByteArray line(const QDeadlineTimer& deadline)
    {
        while (!app.process.canReadLine() && !deadline.hasExpired() &&
               app.process.state() == QProcess::Running) {
            app.process.waitForReadyRead(
                static_cast<int>(std::max<qint64>(deadline.remainingTime(), 1)));
        }
        return app.process.canReadLine() ? app.process.readLine().chopped(1) : QByteArray();
    }

    Started app;
};

} // namespace

class TestWaylandSessions : public QObject
{
    Q_OBJECT

public:
    static void initMain()
    {
        skip::unless(skip::installed("Xwayland"),
                     "XWayland is not installed, for the compositors' X11 clients (scripts/test "
                     "installs it)");
    }

private slots:
    void initTestCase();
    void cleanupTestCase();
    void native_apps_paste_it_its_time_marked_data();
    void native_apps_paste_it_its_time_marked();
    void histories_leave_it_out_data();
    void histories_leave_it_out();
    void readers_that_never_read_do_not_stretch_its_time_data();
    void readers_that_never_read_do_not_stretch_its_time();
    void every_one_of_many_readers_gets_it_whole_data();
    void every_one_of_many_readers_gets_it_whole();
    void a_keeper_stopped_past_its_time_answers_nobody_data();
    void a_keeper_stopped_past_its_time_answers_nobody();
};

void TestWaylandSessions::initTestCase()
{
    QVERIFY(adopt_keepers());
}

void TestWaylandSessions::cleanupTestCase()
{
    end_our_keepers();
}

void TestWaylandSessions::native_apps_paste_it_its_time_marked_data()
{
    QTest::addColumn<Compositor>("compositor");
    QTest::addColumn<bool>("data_control"); // the program gives the copy to the compositor
    QTest::addColumn<OnTop>("on_top");
    QTest::addColumn<int>("end"); // how the keeper ends: 0 its time, else the signal it is sent,
                                  // or replaced: another program's copy

    struct Session
    {
        const char* name;
        Compositor compositor;
        bool data_control;
        OnTop on_top;
    };
    const Session sessions[] = {{"GNOME (mutter)", Compositor::Mutter, false, OnTop::Above},
                                {"Plasma (KWin)", Compositor::KWin, true, OnTop::Above},
                                {"wlroots (sway)", Compositor::Sway, true, OnTop::Floating}};
    for (const Session& session : sessions) {
        for (const auto& [end, name] : {std::pair{0, "time up"}, std::pair{int{SIGHUP}, "logout"},
                                        std::pair{replaced, "another copy"}}) {
            QTest::addRow("%s, %s", session.name, name)
                << session.compositor << session.data_control << session.on_top << end;
        }
    }
}

void TestWaylandSessions::native_apps_paste_it_its_time_marked()
{
    QFETCH(Compositor, compositor);
    QFETCH(bool, data_control);
    QFETCH(OnTop, on_top);
    QFETCH(int, end);

    WaylandSession session(compositor);
    QVERIFY2(session.up(), session.log().constData());

    // The session works: one native client's copy is another's paste.
    Paster paster(session);
    QVERIFY(paster.focused());
    {
        Started copy(as_user({u"wl-copy"_s, u"--foreground"_s, u"control copy"_s}),
                     session.environment());
        QTRY_COMPARE_WITH_TIMEOUT(paster.paste().text, u"control copy"_s, 10000);
    }
    // Where the copy goes through XWayland, the mark can reach native apps only if the
    // compositor passes on an X client's types beyond text (mutter 48 does not): an X client's
    // copy of the mark alone shows whether it does.
    bool marks_reach = data_control;
    if (!data_control) {
        Started mark(as_user({u"sh"_s, u"-c"_s,
                              u"printf secret | xclip -quiet -selection clipboard -t "_s +
                                  QLatin1StringView(secret_mark)}),
                     session.environment());
        for (QDeadlineTimer deadline(5000); !marks_reach && !deadline.hasExpired();
             QTest::qWait(200)) {
            marks_reach = paster.paste().types.contains(secret_mark);
        }
        qInfo("an X client's types beyond text reach native apps: %s", marks_reach ? "yes" : "no");
    }

    const QList<pid_t> before = our_keepers();
    Launch launch = session.launch();
    launch.set.insert(u"TOVRELIN_CLIPBOARD_SECONDS"_s,
                      QString::number(end == 0 ? keep_seconds : 600));
    App app(launch);
    QVERIFY(!app.window.isEmpty());
    const QString password = generate_and_copy();
    QCOMPARE(password.size(), 8);

    // While the window is open, as a native client reads it: the app if it still has the
    // focus (mutter 48 may leave it there), or else wl-paste, through data control or taking
    // the focus for a moment. Headless mutter 48 lets neither have it while the X window has
    // the keyboard; its paste after the close is checked all the same.
    Paster::Pasted while_open = paster.paste();
    bool read_while_open = while_open.text == password;
    if (!read_while_open) {
        int status = -1;
        while_open.text = session.run(as_user({u"wl-paste"_s, u"-n"_s}), &status);
        while_open.types = session.run(as_user({u"wl-paste"_s, u"-l"_s})).split(u'\n');
        read_while_open = status != -1 || data_control;
    }
    if (read_while_open) {
        QCOMPARE(while_open.text, password);
        // Our own offer carries the mark; the window's copy through XWayland is mutter's to
        // pass on, as the keeper's after the close is.
        if (data_control) {
            QVERIFY2(while_open.types.contains(secret_mark),
                     qPrintable(while_open.types.join(u' ')));
        } else {
            qInfo("types while open: %s", qPrintable(while_open.types.join(u' ')));
        }
    } else {
        qInfo("no native client could read the clipboard while the window had the focus");
    }
    if (on_top == OnTop::Above) {
        QVERIFY2(app.property(u"_NET_WM_STATE"_s).contains(u"_NET_WM_STATE_ABOVE"_s),
                 qPrintable(app.property(u"_NET_WM_STATE"_s)));
    } else {
        QVERIFY(session.floating(u"Tovrelin"_s));
    }

    keys(tab_to(u"btn3"_s, u"btn1"_s) + QStringList{u"space"_s});
    int exit_code = -1;
    QVERIFY(app.finished(&exit_code));
    QCOMPARE(exit_code, 0);
    const pid_t keeper = new_keeper(before);
    QVERIFY(running(keeper));

    // After the close, pasted into the native app that now has the focus.
    QTest::qWait(3000);
    const Paster::Pasted after_close = paster.paste();
    QVERIFY(after_close.answered);
    QCOMPARE(after_close.text, password);
    // Wherever the compositor passes the mark on; a loaded machine may only have been slow to
    // show the probe's.
    QVERIFY2(!marks_reach || after_close.types.contains(secret_mark),
             qPrintable(after_close.types.join(u' ')));

    // Another program's copy ends the keeper, and stays: the keeper takes back only its own.
    if (end == replaced) {
        // A native app's copy where the compositor has data control; an X client's on mutter,
        // where a native one would need the focus.
        const QStringList copy =
            data_control
                ? QStringList{u"wl-copy"_s, u"--foreground"_s, u"later copy"_s}
                : QStringList{u"sh"_s, u"-c"_s,
                              u"printf 'later copy' | xclip -quiet -selection clipboard"_s};
        Started later(as_user(copy), session.environment());
        QTRY_VERIFY_WITH_TIMEOUT(!running(keeper), 5000);
        QTest::qWait(1000);
        QCOMPARE(paster.paste().text, u"later copy"_s);
        return;
    }
    if (end != 0) {
        QVERIFY(::kill(keeper, end) == 0);
    }
    // Once the keeper's time is up, or it is told to end, the copy is gone, with no offer left
    // that a reader would wait on.
    QTRY_VERIFY_WITH_TIMEOUT(!running(keeper), (keep_seconds + 10) * 1000);
    const Paster::Pasted after_keeper = paster.paste();
    QVERIFY2(after_keeper.answered, "a native app's paste hangs");
    QCOMPARE(after_keeper.text, QString());
    // On a loaded machine the compositor may still show the emptied clipboard's own offer (its
    // targets alone) for a moment after the keeper has gone; then nothing.
    QTRY_COMPARE_WITH_TIMEOUT(paster.paste().types, QStringList(), 5000);
    QVERIFY(clipboard() != password);
}

void TestWaylandSessions::histories_leave_it_out_data()
{
    QTest::addColumn<Compositor>("compositor");
    QTest::addColumn<QStringList>("history"); // started in the session
    QTest::addColumn<QStringList>("entries"); // prints the history
    // Plasma 5's own, on Qt 5's Wayland platform as its session runs it; Plasma 6 has it in
    // plasmashell, which no headless session here runs.
    if (!QStandardPaths::findExecutable(u"klipper"_s).isEmpty()) {
        QTest::addRow("Plasma (KWin), klipper")
            << Compositor::KWin << QStringList{u"env"_s, u"QT_QPA_PLATFORM=wayland"_s, u"klipper"_s}
            << QStringList{u"gdbus"_s,
                           u"call"_s,
                           u"--session"_s,
                           u"--dest"_s,
                           u"org.kde.klipper"_s,
                           u"--object-path"_s,
                           u"/klipper"_s,
                           u"--method"_s,
                           u"org.kde.klipper.klipper.getClipboardHistoryMenu"_s};
    }
}

// A Wayland desktop's clipboard history records a native app's copy, and not the password.
void TestWaylandSessions::histories_leave_it_out()
{
    if (QTest::currentDataTag() == nullptr) {
        QSKIP("no clipboard history of its own here: Plasma 6 keeps klipper in plasmashell");
    }
    QFETCH(Compositor, compositor);
    QFETCH(QStringList, history);
    QFETCH(QStringList, entries);
    WaylandSession session(compositor);
    QVERIFY2(session.up(), session.log().constData());
    Started recorder(as_user(history), session.environment());
    // It records the changes it sees once it is up: the copy comes after it answers.
    for (QDeadlineTimer up(20000); !up.hasExpired(); QTest::qWait(200)) {
        int status = -1;
        session.run(as_user(entries), &status);
        if (status == 0) {
            break;
        }
    }
    QTest::qWait(1000);
    {
        Started copy(as_user({u"wl-copy"_s, u"--foreground"_s, u"control copy"_s}),
                     session.environment());
        QTRY_VERIFY_WITH_TIMEOUT(session.run(as_user(entries)).contains(u"control copy"_s), 20000);
    }

    const QList<pid_t> before = our_keepers();
    Launch launch = session.launch();
    launch.set.insert(u"TOVRELIN_CLIPBOARD_SECONDS"_s, QString::number(keep_seconds));
    App app(launch);
    const QString password = copied_as_the_program_ends(app);
    QVERIFY(!password.isEmpty());
    QCOMPARE(session.run(as_user({u"wl-paste"_s, u"-n"_s})), password);
    const pid_t keeper = new_keeper(before);
    // A copy after it is recorded again: the history was watching all along.
    {
        Started copy(as_user({u"wl-copy"_s, u"--foreground"_s, u"later copy"_s}),
                     session.environment());
        QTRY_VERIFY_WITH_TIMEOUT(session.run(as_user(entries)).contains(u"later copy"_s), 20000);
    }
    const QString recorded = session.run(as_user(entries));
    QVERIFY2(recorded.contains(u"control copy"_s), qPrintable(recorded));
    QVERIFY2(!recorded.contains(password), qPrintable(recorded));
    QTRY_VERIFY_WITH_TIMEOUT(!running(keeper), (keep_seconds + 10) * 1000);
}

namespace {

// The keeper run alone in the session as its user, with the text for `seconds` from now; true
// once it holds the clipboard.
bool keeper_holds(const WaylandSession& session, QProcess& keeper, const QByteArray& text,
                  int seconds)
{
    keeper.setProcessEnvironment(session.environment());
    keeper.start(as_user({QString::fromUtf8(TOVRELIN_KEEPER)}).first(),
                 as_user({QString::fromUtf8(TOVRELIN_KEEPER), QString::number(seconds)}).mid(1));
    if (!keeper.waitForStarted()) {
        return false;
    }
    keeper.write(keeper_frame(text));
    keeper.closeWriteChannel();
    return keeper.waitForReadyRead(5000) && keeper.read(1) == "1";
}

} // namespace

void TestWaylandSessions::readers_that_never_read_do_not_stretch_its_time_data()
{
    QTest::addColumn<Compositor>("compositor");
    QTest::addRow("Plasma (KWin)") << Compositor::KWin;
    QTest::addRow("wlroots (sway)") << Compositor::Sway;
}

// The keeper given a text far larger than a pipe holds (the window can copy one), while
// readers ask for it and never read: their writes are given up, a reader that reads still gets
// it whole, and the keeper ends on time.
void TestWaylandSessions::readers_that_never_read_do_not_stretch_its_time()
{
    QFETCH(Compositor, compositor);
    WaylandSession session(compositor);
    QVERIFY2(session.up(), session.log().constData());

    // 1 MiB, each line of 16 bytes its own, so that any part of it stands once in a copy.
    QByteArray text;
    for (int line = 0; line < (1 << 16); ++line) {
        text += QByteArray::number(line, 16).rightJustified(15, '0') + '\n';
    }
    constexpr int seconds = 4;
    QProcess keeper;
    QVERIFY(keeper_holds(session, keeper, text, seconds));
    QElapsedTimer kept;
    kept.start();

    std::vector<std::unique_ptr<Started>> stalled;
    for (int i = 0; i < 8; ++i) {
        stalled.push_back(std::make_unique<Started>(
            as_user({u"sh"_s, u"-c"_s, u"wl-paste -n -t text/plain | sleep 600"_s}),
            session.environment()));
    }
    QTest::qWait(500);
    // Their writes wait on a view of the offer's own text: no copy of it is made for them. The
    // text is held twice, as UTF-8 and as Latin-1 for STRING.
    if (as_root()) {
        const QByteArray tail = text.right(4096);
        const int held = occurrences_in_memory(static_cast<pid_t>(keeper.processId()), tail);
        QVERIFY2(held == 2, qPrintable(QString::number(held)));
    }
    int status = -1;
    const QString whole = session.run(as_user({u"wl-paste"_s, u"-n"_s}), &status, 10000);
    QCOMPARE(status, 0);
    QVERIFY(whole.toLatin1() == text);

    // Its time, and the 1.55 s its end may take after it, with room for a loaded machine.
    QVERIFY(keeper.waitForFinished((seconds + 10) * 1000));
    QVERIFY2(kept.elapsed() < (seconds + 3) * 1000, qPrintable(QString::number(kept.elapsed())));
    QCOMPARE(keeper.exitCode(), 0);
}

void TestWaylandSessions::every_one_of_many_readers_gets_it_whole_data()
{
    readers_that_never_read_do_not_stretch_its_time_data();
}

// Fifty readers ask for a text far larger than a pipe holds, and read it only once all have
// asked: each one gets it whole, none an empty paste.
void TestWaylandSessions::every_one_of_many_readers_gets_it_whole()
{
    QFETCH(Compositor, compositor);
    WaylandSession session(compositor);
    QVERIFY2(session.up(), session.log().constData());

    const QByteArray text = QByteArray("0123456789abcdef").repeated(1 << 16); // 1 MiB
    QProcess keeper;
    QVERIFY(keeper_holds(session, keeper, text, 30));
    const QByteArray expected = QCryptographicHash::hash(text, QCryptographicHash::Md5).toHex();
    std::vector<std::unique_ptr<Started>> readers;
    for (int i = 0; i < 50; ++i) {
        readers.push_back(std::make_unique<Started>(
            as_user({u"sh"_s, u"-c"_s, u"wl-paste -n -t text/plain | { sleep 1; md5sum; }"_s}),
            session.environment(), true));
    }
    int whole = 0;
    QStringList got;
    for (const auto& reader : readers) {
        reader->process.waitForFinished(20000);
        const QByteArray sum = reader->process.readAllStandardOutput().left(32);
        whole += sum == expected ? 1 : 0;
        got << QString::fromLatin1(sum);
    }
    QVERIFY2(whole == 50, qPrintable(QString::number(whole) + u" whole: "_s + got.join(u' ')));
    keeper.kill();
    keeper.waitForFinished();
}

void TestWaylandSessions::a_keeper_stopped_past_its_time_answers_nobody_data()
{
    readers_that_never_read_do_not_stretch_its_time_data();
}

// A keeper stopped before its time is up, asked for the text meanwhile and let go on after it:
// the reader that asked gets nothing, and the keeper ends.
void TestWaylandSessions::a_keeper_stopped_past_its_time_answers_nobody()
{
    QFETCH(Compositor, compositor);
    WaylandSession session(compositor);
    QVERIFY2(session.up(), session.log().constData());

    constexpr int seconds = 2;
    QProcess keeper;
    QVERIFY(keeper_holds(session, keeper, "kept for two seconds", seconds));
    QCOMPARE(session.run(as_user({u"wl-paste"_s, u"-n"_s})), u"kept for two seconds"_s);
    const auto pid = static_cast<pid_t>(keeper.processId());
    QVERIFY(::kill(pid, SIGSTOP) == 0);
    Started reader(as_user({u"wl-paste"_s, u"-n"_s, u"-t"_s, u"text/plain"_s}),
                   session.environment(), true);
    QTest::qWait((seconds + 2) * 1000);
    QVERIFY(::kill(pid, SIGCONT) == 0);
    QVERIFY(reader.process.waitForFinished(10000));
    QCOMPARE(reader.process.readAllStandardOutput(), QByteArray());
    QVERIFY(keeper.waitForFinished(5000));
    QCOMPARE(keeper.exitCode(), 0);
}

QTEST_GUILESS_MAIN(TestWaylandSessions)
#include "test_wayland_sessions.moc"
