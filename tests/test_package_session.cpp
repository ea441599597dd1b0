// One whole session with the program as a user of another system gets it: the arm64 build
// under qemu-aarch64, or the program a fresh Debian root built or installed, on the test X
// server. TOVRELIN_LAUNCH is the shell command that starts it; it ends with exec, so that the
// program is the process this test waits for (or its parent, when it is started as another
// user). With TOVRELIN_SESSION_KEEP_SECONDS, the program keeps its copy that long after the
// close (TOVRELIN_CLIPBOARD_SECONDS), and the test follows the keeper it leaves; without it
// (qemu-user, which cannot start another arm64 program), the session ends at the close.
// TOVRELIN_SESSION_WINDOW_SECONDS: how long the window may take to open (a first scripts/run
// installs and builds before it).
#include "end_to_end.h"
#include "keepers.h"
#include "skip.h"
#include "test_texts.h"

#include <QRegularExpression>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace end_to_end;

class TestPackageSession : public QObject
{
    Q_OBJECT

public:
    static void initMain()
    {
        skip::unless(skip::variable_set("TOVRELIN_LAUNCH"),
                     "runs in the package-session test preset, which names the command");
        skip::unless_display();
    }

private slots:
    void initTestCase();
    void whole_session();
};

void TestPackageSession::initTestCase()
{
    QVERIFY(adopt_keepers());
}

void TestPackageSession::whole_session()
{
    Launch launch;
    launch.program = u"bash"_s;
    launch.arguments = {u"-c"_s, qEnvironmentVariable("TOVRELIN_LAUNCH")};
    launch.window_wait_ms = 60000; // an emulated processor starts slowly
    const int window_seconds = qEnvironmentVariableIntValue("TOVRELIN_SESSION_WINDOW_SECONDS");
    if (window_seconds > 0) {
        launch.window_wait_ms = window_seconds * 1000;
    }
    const int keep_seconds = qEnvironmentVariableIntValue("TOVRELIN_SESSION_KEEP_SECONDS");
    if (keep_seconds > 0) {
        launch.set.insert(u"TOVRELIN_CLIPBOARD_SECONDS"_s, QString::number(keep_seconds));
    }
    const QList<pid_t> keepers_before = our_keepers();
    App app(launch);
    QVERIFY(!app.window.isEmpty());
    set_clipboard(u"held before"_s);
    QTRY_COMPARE_WITH_TIMEOUT(clipboard(), u"held before"_s, 5000);

    // Digits off, special characters on, length 14; then 生成密码 and 复制密码.
    keys(tab_to(u"check3"_s) + QStringList{u"space"_s} + tab_to(u"check4"_s, u"check3"_s) +
         QStringList{u"space"_s} + tab_to(u"sp"_s, u"check4"_s) +
         QStringList{u"ctrl+a"_s, u"1"_s, u"4"_s});
    keys(tab_to(u"btnp"_s, u"sp"_s, false) + QStringList{u"space"_s});
    keys(tab_to(u"btn1"_s, u"btnp"_s) + QStringList{u"space"_s});
    QString password;
    QTRY_VERIFY_WITH_TIMEOUT((password = clipboard()) != u"held before"_s, 20000);
    const QString allowed = u"A-Za-z"_s + QRegularExpression::escape(default_special);
    QVERIFY2(QRegularExpression(u"^[A-Za-z][%1]{13}$"_s.arg(allowed)).match(password).hasMatch(),
             qPrintable(password));
    // Marked as a secret for clipboard histories.
    const QStringList targets =
        tool(u"xclip"_s, {u"-selection"_s, u"clipboard"_s, u"-t"_s, u"TARGETS"_s, u"-o"_s})
            .split(u'\n', Qt::SkipEmptyParts);
    QVERIFY2(targets.contains(u"x-kde-passwordManagerHint"_s), qPrintable(targets.join(u' ')));
    QCOMPARE(tool(u"xclip"_s, {u"-selection"_s, u"clipboard"_s, u"-t"_s,
                               u"x-kde-passwordManagerHint"_s, u"-o"_s}),
             u"secret"_s);

    // 确 定 writes its line; 取 消 ends the program.
    keys(tab_to(u"btn2"_s, u"btn1"_s) + QStringList{u"space"_s});
    QTRY_COMPARE_WITH_TIMEOUT(app.process.peek(1000), QByteArray("self.copy_to_main\n"), 20000);
    keys(tab_to(u"btn3"_s, u"btn2"_s) + QStringList{u"space"_s});
    int exit_code = -1;
    QVERIFY(app.finished(&exit_code));
    QCOMPARE(exit_code, 0);
    QCOMPARE(app.process.readAllStandardOutput(), QByteArray("self.copy_to_main\n"));
    if (keep_seconds <= 0) {
        return;
    }

    // Closed: the keeper it left still offers the password, marked, until its time is up.
    const pid_t keeper = new_keeper(keepers_before);
    QVERIFY2(running(keeper), "no keeper holds the copy after the close");
    QTest::qWait(3000);
    QVERIFY(running(keeper));
    QCOMPARE(clipboard(), password);
    QCOMPARE(tool(u"xclip"_s, {u"-selection"_s, u"clipboard"_s, u"-t"_s,
                               u"x-kde-passwordManagerHint"_s, u"-o"_s}),
             u"secret"_s);
    // Then it empties the clipboard and ends, 1.5 s at most after its time.
    QTRY_VERIFY_WITH_TIMEOUT(!running(keeper), keep_seconds * 1000 + 5000);
    QCOMPARE(clipboard(), QString());
}

QTEST_MAIN(TestPackageSession)
#include "test_package_session.moc"
