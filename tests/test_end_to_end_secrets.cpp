// The password on a real X server, as someone else on the desktop would look for it: in the
// clipboard and the primary selection, in the program's memory and core files, and in the
// clipboard after the window has closed.
#include "end_to_end.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTest>

#include <csignal>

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

bool keeper_running()
{
    int status = -1;
    tool(u"pgrep"_s, {u"-f"_s, u"tovrelin-clipboard-keeper"_s}, &status);
    return status == 0;
}

// A password made by keyboard, the output field then holding the focus.
void password_in_focused_field()
{
    keys(repeated(u"Tab"_s, 6) + QStringList{u"Return"_s, u"Tab"_s});
}

} // namespace

class TestEndToEndSecrets : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void every_way_out_of_the_field_is_marked_data();
    void every_way_out_of_the_field_is_marked();
    void memory_is_closed_to_other_processes();
    void copied_password_outlives_the_window();
    void keeper_lets_go_when_its_time_is_up();
};

void TestEndToEndSecrets::initTestCase()
{
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        QFAIL("These tests need an X server with a window manager: run scripts/test.");
    }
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

// Whatever the password leaves the field by, CLIPBOARD and PRIMARY offer it with the mark.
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
    const QString password = offered(u"primary"_s, u"UTF8_STRING"_s);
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
    end_to_end::keys({u"alt+F4"_s});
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
    App app;
    QVERIFY(!app.window.isEmpty());
    set_clipboard(u"held before"_s);
    keys(repeated(u"Tab"_s, 6) + QStringList{u"Return"_s} + repeated(u"Tab"_s, 3) +
         QStringList{u"space"_s});
    QString password;
    QTRY_VERIFY_WITH_TIMEOUT((password = clipboard()).size() == 8, 5000);
    keys({u"Tab"_s, u"Tab"_s, u"space"_s}); // cancel
    int exit_code = -1;
    QVERIFY(app.finished(&exit_code));
    QCOMPARE(exit_code, 0);

    QCOMPARE(clipboard(), password);
    QVERIFY(targets(u"clipboard"_s).contains(u"x-kde-passwordManagerHint"_s));
    QCOMPARE(offered(u"clipboard"_s, u"x-kde-passwordManagerHint"_s), u"secret"_s);
    QVERIFY(keeper_running());
    set_clipboard(u"someone else's"_s);
    QTRY_VERIFY_WITH_TIMEOUT(!keeper_running(), 5000);
    QCOMPARE(clipboard(), u"someone else's"_s);
}

// Left alone, the keeper ends when its time is up, and the clipboard is then empty.
void TestEndToEndSecrets::keeper_lets_go_when_its_time_is_up()
{
    QProcess keeper;
    keeper.start(QString::fromUtf8(TOVRELIN_KEEPER), {u"1"_s});
    QVERIFY(keeper.waitForStarted());
    keeper.write("kept for a second");
    keeper.closeWriteChannel();
    QVERIFY(keeper.waitForReadyRead(5000)); // it owns the clipboard
    QCOMPARE(clipboard(), u"kept for a second"_s);
    QCOMPARE(offered(u"clipboard"_s, u"x-kde-passwordManagerHint"_s), u"secret"_s);
    QVERIFY(keeper.waitForFinished(5000));
    QCOMPARE(keeper.exitCode(), 0);
    QCOMPARE(clipboard(), QString());
}

QTEST_MAIN(TestEndToEndSecrets)
#include "test_end_to_end_secrets.moc"
