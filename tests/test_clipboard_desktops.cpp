// A copied password after the window has closed, on each desktop's own clipboard daemon: still
// pasteable at first, then gone once the keeper's time is up (shortened here), or once it is
// told to end, and not brought back by the daemon. Each desktop runs on an X server of the
// test's own, so that a daemon never outlives its row nor meets the user's session.
// With TOVRELIN_MUTTER set to a command that starts another system's mutter (scripts/test:
// Debian 13's, in its root), the rows are that mutter's alone.
#include "end_to_end.h"
#include "keepers.h"
#include "process_memory.h"
#include "skip.h"
#include "started.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <xcb/xcb.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <unistd.h>

using namespace end_to_end;

namespace {

constexpr int keep_seconds = 3;

// How a row shows that its daemon really runs, before the program starts.
enum class Control
{
    None,         // a copy whose owner ends is gone
    TakesOver,    // a copy whose owner ends stays: the daemon copied it
    ManagerOwner, // it owns CLIPBOARD_MANAGER, as a clipboard manager of the ICCCM does
};

QString selection_owner(const char* name)
{
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    QString owner;
    if (xcb_connection_has_error(connection) == 0) {
        std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> atom(
            xcb_intern_atom_reply(
                connection,
                xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name),
                nullptr),
            &std::free);
        std::unique_ptr<xcb_get_selection_owner_reply_t, decltype(&std::free)> reply(
            atom ? xcb_get_selection_owner_reply(
                       connection, xcb_get_selection_owner(connection, atom->atom), nullptr)
                 : nullptr,
            &std::free);
        if (reply && reply->owner != XCB_NONE) {
            owner = QString::number(reply->owner, 16);
        }
    }
    xcb_disconnect(connection);
    return owner;
}

// An X server of the test's own with a window manager, a session bus and one desktop's daemon.
// DISPLAY points at it while it lives, for the helpers and the program alike.
class Desktop
{
public:
    Desktop(const QStringList& window_manager, const QStringList& daemon)
    {
        int number = 140;
        while (QFile::exists(u"/tmp/.X11-unix/X%1"_s.arg(number)) ||
               QFile::exists(u"/tmp/.X%1-lock"_s.arg(number))) {
            ++number;
        }
        const QString display = u":%1"_s.arg(number);
        saved_display = qgetenv("DISPLAY");
        saved_bus = qgetenv("DBUS_SESSION_BUS_ADDRESS");
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        server = std::make_unique<Started>(QStringList{u"Xvfb"_s, display, u"-screen"_s, u"0"_s,
                                                       u"1024x768x24"_s, u"-nolisten"_s, u"tcp"_s,
                                                       u"-noreset"_s},
                                           environment);
        qputenv("DISPLAY", display.toLatin1());
        environment.insert(u"DISPLAY"_s, display);
        for (QDeadlineTimer up(10000); !up.hasExpired();) {
            int status = -1;
            tool(u"xdpyinfo"_s, {}, &status);
            if (status == 0) {
                break;
            }
            QTest::qWait(100);
        }
        const QString bus = u"unix:path="_s + home.filePath(u"bus"_s);
        bus_daemon =
            std::make_unique<Started>(QStringList{u"dbus-daemon"_s, u"--session"_s, u"--nofork"_s,
                                                  u"--nopidfile"_s, u"--address="_s + bus},
                                      environment);
        qputenv("DBUS_SESSION_BUS_ADDRESS", bus.toLatin1());
        environment.insert(u"DBUS_SESSION_BUS_ADDRESS"_s, bus);
        // Their settings and histories go to a home of the row's own.
        environment.insert(u"HOME"_s, home.path());
        environment.insert(u"XDG_CONFIG_HOME"_s, home.filePath(u"config"_s));
        environment.insert(u"XDG_DATA_HOME"_s, home.filePath(u"data"_s));
        environment.insert(u"XDG_CACHE_HOME"_s, home.filePath(u"cache"_s));
        environment.insert(u"GSETTINGS_BACKEND"_s, u"memory"_s);
        QTest::qWait(300);
        manager = std::make_unique<Started>(window_manager, environment);
        if (!daemon.isEmpty()) {
            if (daemon.first() == u"ukui-settings-daemon"_s) {
                environment.insert(u"GSETTINGS_SCHEMA_DIR"_s, ukui_schemas());
            }
            clipboard_daemon = std::make_unique<Started>(daemon, environment);
        }
    }
    ~Desktop()
    {
        clipboard_daemon.reset();
        manager.reset();
        bus_daemon.reset();
        server.reset();
        qputenv("DISPLAY", saved_display);
        qputenv("DBUS_SESSION_BUS_ADDRESS", saved_bus);
    }

    bool daemon_running() const
    {
        return !clipboard_daemon || clipboard_daemon->process.state() == QProcess::Running;
    }

    // The daemon's processes: those in its process group.
    QList<pid_t> daemon_processes() const
    {
        return clipboard_daemon
                   ? processes_in_group(static_cast<pid_t>(clipboard_daemon->process.processId()))
                   : QList<pid_t>{};
    }

    // Where the daemon may keep what it has: its memory and the row's home.
    bool holds(const QByteArray& bytes, QString* where) const
    {
        // Qt's programs hold texts as UTF-16.
        const QByteArray wide(reinterpret_cast<const char*>(QString::fromUtf8(bytes).utf16()),
                              QString::fromUtf8(bytes).size() * 2);
        QStringList found = files_holding(home.path(), bytes);
        for (const pid_t pid : daemon_processes()) {
            const int narrow_count = occurrences_in_memory(pid, bytes);
            const int wide_count = occurrences_in_memory(pid, wide);
            if (narrow_count != 0 || wide_count != 0) {
                found
                    << u"process %1: %2 and %3 times"_s.arg(pid).arg(narrow_count).arg(wide_count);
            }
        }
        *where = found.join(u", "_s);
        return !found.isEmpty();
    }

private:
    // ukui-settings-daemon aborts without schemas that only a UKUI session installs, and
    // starts every plugin it has: its own schemas with every plugin but the clipboard's
    // switched off, and empty stand-ins for the others, compiled in a folder of the row's.
    QString ukui_schemas()
    {
        const QString dir = home.filePath(u"schemas"_s);
        QDir().mkpath(dir);
        QString overrides;
        const QDir system(u"/usr/share/glib-2.0/schemas"_s);
        for (const QString& name : system.entryList({u"org.ukui.*.gschema.xml"_s})) {
            QFile::copy(system.filePath(name), dir + u'/' + name);
            const QString id = name.chopped(QStringLiteral(".gschema.xml").size());
            if (id.startsWith(u"org.ukui.SettingsDaemon.plugins."_s) &&
                id != u"org.ukui.SettingsDaemon.plugins.clipboard"_s &&
                id != u"org.ukui.SettingsDaemon.plugins.sharing"_s) {
                overrides += u"[%1]\nactive=false\n"_s.arg(id);
            }
        }
        for (const QString& id :
             {u"org.ukui.style"_s, u"org.ukui.power-manager"_s, u"org.ukui.session"_s}) {
            QFile file(dir + u'/' + id + u".gschema.xml"_s);
            if (file.open(QIODevice::WriteOnly)) {
                file.write(u"<schemalist><schema id=\"%1\" path=\"/%2/\"/></schemalist>\n"_s
                               .arg(id, QString(id).replace(u'.', u'/'))
                               .toUtf8());
            }
        }
        QFile file(dir + u"/zz-stand-in.gschema.override"_s);
        if (file.open(QIODevice::WriteOnly)) {
            file.write(overrides.toUtf8());
        }
        file.close();
        tool(u"glib-compile-schemas"_s, {dir});
        return dir;
    }

    QTemporaryDir home;
    QByteArray saved_display;
    QByteArray saved_bus;
    std::unique_ptr<Started> server;
    std::unique_ptr<Started> bus_daemon;
    std::unique_ptr<Started> manager;
    std::unique_ptr<Started> clipboard_daemon;
};

// A plain copy, its owner ended by PID once it has been asked for it once; what is pasteable
// afterwards.
QString pasteable_after_plain_copy_ends()
{
    QProcess xclip;
    xclip.start(u"xclip"_s, {u"-quiet"_s, u"-selection"_s, u"clipboard"_s, u"-i"_s});
    xclip.write("plain copy");
    xclip.closeWriteChannel();
    for (QDeadlineTimer deadline(5000); clipboard() != u"plain copy"_s && !deadline.hasExpired();) {
        QTest::qWait(100);
    }
    QTest::qWait(1000); // a daemon that copies has had time to
    xclip.kill();
    xclip.waitForFinished();
    QTest::qWait(1000);
    return clipboard();
}

} // namespace

class TestClipboardDesktops : public QObject
{
    Q_OBJECT

public:
    static void initMain()
    {
        skip::unless(
            skip::installed("Xvfb"),
            "Xvfb is not installed, for the test's own X server (scripts/test installs it)");
    }

private slots:
    void initTestCase();
    void cleanupTestCase();
    void password_lives_its_time_and_no_longer_data();
    void password_lives_its_time_and_no_longer();
    void histories_that_ignore_the_mark_never_have_it_data();
    void histories_that_ignore_the_mark_never_have_it();
};

void TestClipboardDesktops::initTestCase()
{
    QVERIFY(adopt_keepers());
}

void TestClipboardDesktops::cleanupTestCase()
{
    end_our_keepers();
}

void TestClipboardDesktops::password_lives_its_time_and_no_longer_data()
{
    QTest::addColumn<QStringList>("window_manager");
    QTest::addColumn<QStringList>("daemon");
    QTest::addColumn<Control>("control");
    QTest::addColumn<int>("end"); // 0: the time is up; else the signal the keeper is sent

    const QStringList none;
    const QStringList openbox{u"openbox"_s};
    const QStringList mutter_switches{u"--x11"_s, u"--replace"_s, u"--sm-disable"_s};
    if (const QString other = qEnvironmentVariable("TOVRELIN_MUTTER"); !other.isEmpty()) {
        const QStringList mutter = QProcess::splitCommand(other) + mutter_switches;
        QTest::addRow("mutter of TOVRELIN_MUTTER") << mutter << none << Control::TakesOver << 0;
        QTest::addRow("mutter of TOVRELIN_MUTTER, logout")
            << mutter << none << Control::TakesOver << int{SIGHUP};
        QTest::addRow("mutter of TOVRELIN_MUTTER, SIGTERM")
            << mutter << none << Control::TakesOver << int{SIGTERM};
        return;
    }
    const QStringList mutter = QStringList{u"mutter"_s} + mutter_switches;
    QTest::addRow("plain X11 (openbox)") << openbox << none << Control::None << 0;
    QTest::addRow("GNOME (mutter)") << mutter << none << Control::TakesOver << 0;
    QTest::addRow("GNOME (mutter), logout") << mutter << none << Control::TakesOver << int{SIGHUP};
    QTest::addRow("GNOME (mutter), SIGTERM")
        << mutter << none << Control::TakesOver << int{SIGTERM};
    QTest::addRow("MATE (mate-settings-daemon)")
        << openbox << QStringList{u"mate-settings-daemon"_s} << Control::ManagerOwner << 0;
    QTest::addRow("Cinnamon (csd-clipboard)")
        << openbox << QStringList{u"csd-clipboard"_s} << Control::ManagerOwner << 0;
    QTest::addRow("UKUI (ukui-settings-daemon)")
        << openbox << QStringList{u"ukui-settings-daemon"_s} << Control::ManagerOwner << 0;
    QTest::addRow("Xfce (xfce4-clipman)")
        << openbox << QStringList{u"xfce4-clipman"_s} << Control::ManagerOwner << 0;
    QTest::addRow("KDE (klipper)")
        << openbox << QStringList{u"klipper"_s} << Control::TakesOver << 0;
}

void TestClipboardDesktops::password_lives_its_time_and_no_longer()
{
    QFETCH(QStringList, window_manager);
    QFETCH(QStringList, daemon);
    QFETCH(Control, control);
    QFETCH(int, end);

    for (const QStringList& program : {window_manager, daemon}) {
        if (!program.isEmpty() && QStandardPaths::findExecutable(program.first()).isEmpty()) {
            QSKIP(qPrintable(program.first() + u" is not installed (scripts/test installs it)"_s));
        }
    }
    Desktop desktop(window_manager, daemon);
    switch (control) {
    case Control::None:
        QCOMPARE(pasteable_after_plain_copy_ends(), QString());
        break;
    case Control::TakesOver:
        QTRY_COMPARE_WITH_TIMEOUT(pasteable_after_plain_copy_ends(), u"plain copy"_s, 20000);
        break;
    case Control::ManagerOwner:
        QTRY_VERIFY_WITH_TIMEOUT(!selection_owner("CLIPBOARD_MANAGER").isEmpty(), 20000);
        break;
    }
    QVERIFY(desktop.daemon_running());

    const QList<pid_t> before = our_keepers();
    Launch launch;
    launch.set.insert(u"TOVRELIN_CLIPBOARD_SECONDS"_s,
                      QString::number(end == 0 ? keep_seconds : 600));
    App app(launch);
    const QString password = copied_as_the_program_ends(app);
    QVERIFY(!password.isEmpty());
    // Qt's wait for a clipboard manager, and its warning, are not taken.
    const QByteArray errors = app.process.readAllStandardError();
    QVERIFY2(!errors.contains("clipboard manager"), errors.constData());

    QCOMPARE(clipboard(), password);
    const pid_t keeper = new_keeper(before);
    QVERIFY(running(keeper));
    if (end != 0) {
        QVERIFY(::kill(keeper, end) == 0);
    }
    QTRY_VERIFY_WITH_TIMEOUT(!running(keeper), (keep_seconds + 10) * 1000);
    QVERIFY(clipboard() != password);
    // Not brought back by whoever copied it meanwhile.
    QTest::qWait(2000);
    QVERIFY(clipboard() != password);
    QVERIFY(desktop.daemon_running());
}

void TestClipboardDesktops::histories_that_ignore_the_mark_never_have_it_data()
{
    QTest::addColumn<QStringList>("history");

    QTest::addRow("CopyQ") << QStringList{u"copyq"_s};
    QTest::addRow("Parcellite") << QStringList{u"parcellite"_s, u"-n"_s};
    QTest::addRow("Diodon") << QStringList{u"diodon"_s};
    QTest::addRow("GPaste") << QStringList{u"/usr/libexec/gpaste/gpaste-daemon"_s};
    QTest::addRow("Xfce (xfce4-clipman)") << QStringList{u"xfce4-clipman"_s};
    QTest::addRow("fcitx5") << QStringList{u"fcitx5"_s};
}

// A clipboard history that keeps what it is given, the secret mark or not, is refused the
// password by the keeper: it records a copy made before and is watching, yet the password is
// nowhere in its memory nor in its files, while any other program pastes it, and it does not
// put the password back once the keeper has emptied the clipboard.
void TestClipboardDesktops::histories_that_ignore_the_mark_never_have_it()
{
    QFETCH(QStringList, history);
    if (QStandardPaths::findExecutable(history.first()).isEmpty()) {
        QSKIP(qPrintable(history.first() + u" is not installed (scripts/test installs it)"_s));
    }
    if (geteuid() != 0) {
        QSKIP("needs root, to read the history's memory");
    }
    Desktop desktop({u"openbox"_s}, history);
    QTest::qWait(2000); // up and watching the clipboard
    const QByteArray control = "control copy " + QByteArray::number(getpid());
    set_clipboard(QString::fromLatin1(control));
    QString where;
    QTRY_VERIFY2_WITH_TIMEOUT(desktop.holds(control, &where), "the history records nothing", 20000);
    QVERIFY(desktop.daemon_running());

    const QList<pid_t> before = our_keepers();
    Launch launch;
    launch.set.insert(u"TOVRELIN_CLIPBOARD_SECONDS"_s, QString::number(keep_seconds));
    App app(launch);
    const QString password = copied_as_the_program_ends(app);
    QVERIFY(!password.isEmpty());
    QCOMPARE(clipboard(), password);
    const pid_t keeper = new_keeper(before);
    QVERIFY(running(keeper));
    QTRY_VERIFY_WITH_TIMEOUT(!running(keeper), (keep_seconds + 10) * 1000);
    QTest::qWait(2000); // a history that puts back what it had has done so
    QVERIFY(clipboard() != password);
    QVERIFY2(!desktop.holds(password.toUtf8(), &where), qPrintable(where));
    QVERIFY(desktop.daemon_running());
}

QTEST_GUILESS_MAIN(TestClipboardDesktops)
#include "test_clipboard_desktops.moc"
