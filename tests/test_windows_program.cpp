// The portable Windows program as a Windows user gets it, unpacked from its zip and run under
// Wine on the test X server, driven by mouse and keyboard: its resources, its window, the
// clipboard's marks, the OK line, closing, its memory closed to other processes, and its window
// as Windows 10 and 11 draw it, in light and dark mode.
#include "windows_build.h"

using namespace windows_build;

class TestWindowsProgram : public QObject, public WindowsBuild
{
    Q_OBJECT

private slots:
    void initTestCase() { prepare(SharedPrefix); }
    void resources_name_the_program();
    void window_on_top_writes_nothing();
    void password_by_mouse_reaches_the_clipboard_marked();
    void copied_password_lives_its_time_and_no_longer_data();
    void copied_password_lives_its_time_and_no_longer();
    void keeper_keeps_its_time_under_posted_messages();
    void keeper_starts_or_says_why_data();
    void keeper_starts_or_says_why();
    void ok_line_data();
    void ok_line();
    void close_box_ends_the_program();
    void missing_chinese_font_is_said_data();
    void missing_chinese_font_is_said();
    void memory_is_closed_to_other_processes();
    void each_windows_draws_the_window_light();
};

void TestWindowsProgram::resources_name_the_program()
{
    QMultiMap<QString, QString> found;
    check_own_resources(*prefix, windows_path(program), u"随机密码生成器"_s, &found);
    if (QTest::currentTestFailed()) {
        return;
    }
    QCOMPARE(found.value(u"FileVersion"_s), version);
    QVERIFY(!found.value(u"LegalCopyright"_s).isEmpty());
    // Explorer's icon is the window's: the images of the ICO that ships beside the program.
    QStringList icon = found.values(u"icon"_s);
    std::reverse(icon.begin(), icon.end()); // QMultiMap gives the newest first
    const QStringList shipped = ico_images(QFileInfo(program).dir().filePath(u"tovrelin.ico"_s));
    QVERIFY(!shipped.isEmpty());
    QCOMPARE(icon, shipped);
    QCOMPARE(found.value(u"icons"_s), u"1"_s);
    // Small views need no scaling: the 64-pixel picture and four sizes made from it.
    for (const char* size : {"16x16x32", "24x24x32", "32x32x32", "48x48x32", "64x64x32"}) {
        QVERIFY2(icon.contains(QString::fromLatin1(size)), size);
    }
    // Besides Windows 10 and 11 and each monitor's DPI (checked above): long paths, no elevation.
    const QString manifest = found.value(u"manifest"_s);
    for (const QString& part :
         {u"<longPathAware xmlns=\"http://schemas.microsoft.com/SMI/2016/WindowsSettings\">true"_s,
          u"asInvoker"_s}) {
        QVERIFY2(manifest.contains(part), qPrintable(part));
    }
    // The installer describes itself as well (its uninstaller is checked once installed).
    check_own_resources(*prefix, windows_path(setup()), u"Tovrelin"_s);
}

void TestWindowsProgram::window_on_top_writes_nothing()
{
    const QString portable_before = tree(portable());
    const QString users_before = prefix->listing(u"users"_s);

    App* app = start();
    QVERIFY(!app->window.isEmpty());
    QVERIFY(app->property(u"WM_NAME"_s).contains(u"\"Tovrelin\""_s));
    QVERIFY2(app->property(u"_NET_WM_STATE"_s).contains(u"_NET_WM_STATE_ABOVE"_s),
             qPrintable(app->property(u"_NET_WM_STATE"_s)));
    const QString info = tool(u"xwininfo"_s, {u"-id"_s, app->window});
    QVERIFY2(info.contains(u"Width: 300"_s) && info.contains(u"Height: 329"_s), qPrintable(info));

    // A whole session: a password, copied, OK, cancel.
    click(*app, "btnp");
    click(*app, "btn1");
    click(*app, "btn2");
    cancel(*app);
    tool(u"wineserver"_s, {u"--wait"_s}, nullptr, prefix->environment());

    // Portable: nothing written in its folder, nor in the user's profile.
    QCOMPARE(tree(portable()), portable_before);
    QCOMPARE(prefix->listing(u"users"_s), users_before);
    QCOMPARE(app->listing(), app->before);
}

void TestWindowsProgram::password_by_mouse_reaches_the_clipboard_marked()
{
    App* app = start();
    QVERIFY(!app->window.isEmpty());
    const QString password = copy_password(*app);
    QVERIFY2(QRegularExpression(u"^[A-Za-z][A-Za-z0-9]{7}$"_s).match(password).hasMatch(),
             qPrintable(password));

    // As Windows programs see it: the same text, and all four marks that keep it out of
    // clipboard monitors, older clipboard managers, the clipboard history and the cloud
    // clipboard.
    const auto found = findings(prefix->run({probe, u"clipboard"_s}));
    QCOMPARE(found.value(u"text"_s), password);
    const QStringList marks = found.values(u"mark"_s);
    QVERIFY2(marks.contains(u"CanIncludeInClipboardHistory 00000000"_s),
             qPrintable(marks.join(u'|')));
    QVERIFY2(marks.contains(u"CanUploadToCloudClipboard 00000000"_s), qPrintable(marks.join(u'|')));
    QVERIFY2(std::any_of(marks.begin(), marks.end(),
                         [](const QString& mark) {
                             return mark.startsWith(u"Clipboard Viewer Ignore "_s);
                         }),
             qPrintable(marks.join(u'|')));
    QVERIFY2(std::any_of(marks.begin(), marks.end(),
                         [](const QString& mark) {
                             return mark.startsWith(
                                 u"ExcludeClipboardContentFromMonitorProcessing "_s);
                         }),
             qPrintable(marks.join(u'|')));

    // A second password replaces the first, marks and all.
    click(*app, "btnp");
    click(*app, "btn1");
    QString second;
    QTRY_VERIFY_WITH_TIMEOUT((second = clipboard()) != password, 10000);
    const auto again = findings(prefix->run({probe, u"clipboard"_s}));
    QCOMPARE(again.value(u"text"_s), second);
    QCOMPARE(again.values(u"mark"_s).size(), 4);

    cancel(*app);
}

void TestWindowsProgram::copied_password_lives_its_time_and_no_longer_data()
{
    QTest::addColumn<bool>("copy_meanwhile"); // another program copies before the time is up

    QTest::addRow("left alone") << false;
    QTest::addRow("another program's copy") << true;
}

// After the window has closed, the password stays with its four marks (Wine drops what an
// ended process owned within seconds, so the keeper has it), as long as the limit; then it is
// removed. A copy that another program makes meanwhile ends the keeper, and stays.
void TestWindowsProgram::copied_password_lives_its_time_and_no_longer()
{
    QFETCH(bool, copy_meanwhile);
    constexpr int seconds = 10;
    const QString password = copy_and_close(seconds);
    QVERIFY(!password.isEmpty());
    QDeadlineTimer limit(seconds * 1000);

    QTest::qWait(4000); // long after Wine would have dropped the ended window's copy
    const auto kept = findings(prefix->run({probe, u"clipboard"_s}));
    QCOMPARE(kept.value(u"text"_s), password);
    const QStringList marks = kept.values(u"mark"_s);
    QStringList names;
    for (const QString& mark : marks) {
        names << mark.section(u' ', 0, -2);
    }
    names.sort();
    QCOMPARE(names, (QStringList{u"CanIncludeInClipboardHistory"_s, u"CanUploadToCloudClipboard"_s,
                                 u"Clipboard Viewer Ignore"_s,
                                 u"ExcludeClipboardContentFromMonitorProcessing"_s}));
    QVERIFY2(marks.contains(u"CanIncludeInClipboardHistory 00000000"_s) &&
                 marks.contains(u"CanUploadToCloudClipboard 00000000"_s),
             qPrintable(marks.join(u'|')));
    // The keeper's memory is closed to other processes by the same access list as the
    // window's (which Wine's administrator rights pass, so only the list itself is read).
    const QString keeper = prefix->run({probe, u"process"_s, u"tovrelin-clipboard-keeper.exe"_s});
    QVERIFY2(QRegularExpression(u"^D:P?\\(A;;GA;;;SY\\)\\(A;;GA;;;BA\\)\\(A;;0x101001;;;OW\\)$"_s)
                 .match(findings(keeper).value(u"dacl"_s))
                 .hasMatch(),
             qPrintable(keeper));

    int status = -1;
    if (copy_meanwhile) {
        prefix->run({probe, u"copy"_s, u"someone else's"_s}, &status);
        QCOMPARE(status, 0);
    } else {
        QTest::qWait(static_cast<int>(limit.remainingTime()));
    }
    // The keeper has ended, at its time or at once when replaced, and with it either the
    // password or nothing. Read while Wine's server still runs: it keeps the clipboard of
    // programs that have ended only for as long as it does, which Windows has no need of.
    QTRY_VERIFY_WITH_TIMEOUT(
        findings(prefix->run({probe, u"process"_s, u"tovrelin-clipboard-keeper.exe"_s}))
            .contains(u"error"_s),
        copy_meanwhile ? 5000 : 10000);
    QVERIFY(!copy_meanwhile || !limit.hasExpired());
    const auto after = findings(prefix->run({probe, u"clipboard"_s}));
    QCOMPARE(after.value(u"text"_s), copy_meanwhile ? u"someone else's"_s : QString());
}

// Another program posts messages to the keeper's window without pause, for longer than the
// keeper's time: the password is still gone when the time is up.
void TestWindowsProgram::keeper_keeps_its_time_under_posted_messages()
{
    constexpr int seconds = 3;
    const QString password = copy_and_close(seconds);
    QVERIFY(!password.isEmpty());
    QCOMPARE(findings(prefix->run({probe, u"clipboard"_s})).value(u"text"_s), password);
    int status = -1;
    const auto flooded = findings(prefix->run({probe, u"flood"_s, u"8"_s}, &status));
    QCOMPARE(status, 0);
    QVERIFY2(flooded.value(u"posted"_s).toLong() > 0, "no message reached the keeper");
    // Measured from the flood's start, which came after the keeper's: its time and the
    // emptying, with room for a slow Wine.
    const long emptied = flooded.value(u"emptied"_s).toLong();
    QVERIFY2(emptied >= 0 && emptied <= seconds * 1000 + 2000,
             qPrintable(flooded.value(u"emptied"_s)));
    QCOMPARE(findings(prefix->run({probe, u"clipboard"_s})).value(u"text"_s), QString());
}

void TestWindowsProgram::keeper_starts_or_says_why_data()
{
    QTest::addColumn<bool>("long_folder"); // over Windows' old limit of 260 characters
    QTest::addColumn<bool>("keeper");      // tovrelin-clipboard-keeper.exe beside the program

    QTest::newRow("folder over 260 characters") << true << true;
    QTest::newRow("keeper missing") << false << false;
}

// A portable copy unpacked deep in a user's folders (spaces, Chinese, an emoji), or one that
// lost its keeper: the copy is kept for its time, or standard error says why at the copy and
// the password goes as the window closes, never silently.
void TestWindowsProgram::keeper_starts_or_says_why()
{
    QFETCH(bool, long_folder);
    QFETCH(bool, keeper);
    QTemporaryDir copied;
    QString folder = copied.path() + u"/便携版 工具 😀"_s;
    while (long_folder && windows_path(folder).size() < 270) {
        folder += u"/密码生成器 Tovrelin 的文件夹"_s;
    }
    QVERIFY(QDir().mkpath(folder));
    int status = -1;
    tool(u"cp"_s, {u"-r"_s, portable(), folder}, &status);
    QCOMPARE(status, 0);
    folder += u'/' + QFileInfo(portable()).fileName();
    if (!keeper) {
        QVERIFY(QFile::remove(folder + u"/tovrelin-clipboard-keeper.exe"_s));
    }
    const QString exe = windows_path(folder + u"/tovrelin.exe"_s);
    QVERIFY(!long_folder || exe.size() > 300);

    constexpr int seconds = 8;
    const QString password = copy_and_close(seconds, exe);
    QVERIFY(!password.isEmpty());
    QDeadlineTimer limit(seconds * 1000);
    const QString said = QString::fromUtf8(app->process.readAllStandardError());
    static const QRegularExpression why(
        u"^tovrelin: the clipboard keeper could not take the copy \\((.+)\\), so the password "
        u"stays on the clipboard only while the window is open\r?$"_s,
        QRegularExpression::MultilineOption);
    const QRegularExpressionMatch reported = why.match(said);
    QVERIFY2(keeper || reported.captured(1) ==
                           u"tovrelin-clipboard-keeper.exe is missing beside tovrelin.exe"_s,
             qPrintable(said));
    QTest::qWait(4000); // long after Wine would have dropped the ended window's copy
    const QString held = findings(prefix->run({probe, u"clipboard"_s})).value(u"text"_s);
    if (reported.hasMatch()) {
        QVERIFY2(held.isEmpty(), qPrintable(said));
        qInfo("%s", qPrintable(reported.captured(0).trimmed()));
        return;
    }
    QVERIFY2(held == password, qPrintable(u"kept nothing, and said: "_s + said));
    QTest::qWait(static_cast<int>(limit.remainingTime()));
    QTRY_COMPARE_WITH_TIMEOUT(findings(prefix->run({probe, u"clipboard"_s})).value(u"text"_s),
                              QString(), 10000);
}

void TestWindowsProgram::ok_line_data()
{
    QTest::addColumn<QString>("shell");
    QTest::addColumn<QByteArray>("expected");
    QTest::addColumn<bool>("to_file");
    const QByteArray twice("self.copy_to_main\nself.copy_to_main\n");
    QTest::newRow("pipe") << QString() << twice << false;
    QTest::newRow("file") << u"exec \"$0\" \"$@\" >\"$TOVRELIN_OUT\""_s << twice << true;
    // As from Explorer: no standard output at all; the line goes nowhere and nothing fails.
    QTest::newRow("none") << u"exec \"$0\" \"$@\" >&-"_s << QByteArray() << false;
}

void TestWindowsProgram::ok_line()
{
    QFETCH(QString, shell);
    QFETCH(QByteArray, expected);
    QFETCH(bool, to_file);
    QTemporaryDir out_dir;
    const QString out = out_dir.filePath(u"out"_s);
    Launch launch;
    launch.shell = shell;
    launch.set.insert(u"TOVRELIN_OUT"_s, out);
    App* app = start(launch);
    QVERIFY(!app->window.isEmpty());

    // OK twice by keyboard, as on Linux, the copy button still disabled.
    keys(tab_to(u"btn2"_s, {}, false) + QStringList{u"space"_s, u"space"_s});
    QByteArray written;
    const auto output = [&] {
        if (to_file) {
            return contents(out);
        }
        written += app->process.readAllStandardOutput();
        return written;
    };
    QTRY_COMPARE_WITH_TIMEOUT(output(), expected, 10000); // "\n", never "\r\n"
    // Still running after OK, whatever became of the line; then 取 消 by mouse, which fails
    // if the window is gone.
    QCOMPARE(app->process.state(), QProcess::Running);
    cancel(*app);
    QCOMPARE(output(), expected); // and nothing more came before the end
}

void TestWindowsProgram::close_box_ends_the_program()
{
    App* app = start();
    QVERIFY(!app->window.isEmpty());
    keys({u"alt+F4"_s}); // the window manager's close, as its close box does
    int exit_code = -1;
    QVERIFY(app->finished(&exit_code));
    QCOMPARE(exit_code, 0);
    QCOMPARE(app->process.readAllStandardOutput(), QByteArray());
}

void TestWindowsProgram::missing_chinese_font_is_said_data()
{
    QTest::addColumn<bool>("latin_only"); // a Windows without Chinese fonts, or this machine's

    QTest::newRow("no Chinese font") << true;
    QTest::newRow("Chinese fonts") << false;
}

// As on Linux: one line on standard error, naming what brings the fonts; none where they are.
void TestWindowsProgram::missing_chinese_font_is_said()
{
    QFETCH(bool, latin_only);
    std::unique_ptr<WinePrefix> own;
    if (latin_only) {
        own = std::make_unique<WinePrefix>(QString(), WinePrefix::Fonts::LatinOnly);
        QVERIFY2(own->ready, "wineboot made no Wine prefix");
    }
    const WinePrefix& on = own ? *own : *prefix;
    Launch launch;
    launch.program = u"wine"_s;
    launch.arguments = {program};
    launch.set = on.environment();
    launch.window_wait_ms = 60000;
    App running(launch);
    QVERIFY(!running.window.isEmpty());
    tool(u"xdotool"_s, {u"windowactivate"_s, u"--sync"_s, running.window});
    keys({u"alt+F4"_s});
    int exit_code = -1;
    QVERIFY(running.finished(&exit_code));
    QCOMPARE(exit_code, 0);
    const QString errors = QString::fromUtf8(running.process.readAllStandardError());
    const QStringList reports = errors.split(u'\n').filter(u"no Chinese font is installed"_s);
    QCOMPARE(reports.size(), latin_only ? 1 : 0);
    if (latin_only) {
        QVERIFY2(reports[0].contains(u"Chinese (Simplified) Supplemental Fonts"_s),
                 qPrintable(reports[0]));
    }
}

void TestWindowsProgram::memory_is_closed_to_other_processes()
{
    App* app = start();
    QVERIFY(!app->window.isEmpty());
    // The process's access list as another process reads it: full access for SYSTEM and the
    // administrators, and for its own user no more than to wait for it, query it and end it.
    // (Wine gives its user administrator rights, so opening the process proves nothing here.)
    const QString output = prefix->run({probe, u"process"_s, u"tovrelin.exe"_s});
    QVERIFY2(QRegularExpression(u"^D:P?\\(A;;GA;;;SY\\)\\(A;;GA;;;BA\\)\\(A;;0x101001;;;OW\\)$"_s)
                 .match(findings(output).value(u"dacl"_s))
                 .hasMatch(),
             qPrintable(output));
    // Both of Qt's plugins loaded, although libraries come from the program's and the system's
    // folders alone.
    const QStringList modules = findings(output).values(u"module"_s);
    for (const QString& plugin : {u"qwindows.dll"_s, u"qmodernwindowsstyle.dll"_s}) {
        QVERIFY2(modules.contains(plugin, Qt::CaseInsensitive), qPrintable(modules.join(u' ')));
    }
    cancel(*app);
}

namespace {

// The share of pixels two pictures of one size differ in.
double differing(const QImage& a, const QImage& b)
{
    qsizetype count = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            count += a.pixel(x, y) != b.pixel(x, y);
        }
    }
    return double(count) / (double(a.width()) * a.height());
}

} // namespace

// Qt draws with its windowsvista style on Windows 10 and its windows11 style on Windows 11;
// either way the whole window shows at its size, and a person finds and uses the buttons by
// their coloured captions. With the apps' dark mode, the window keeps its own light colours:
// it looks as in light mode. The pictures are kept in tests/screenshots/ of the build.
void TestWindowsProgram::each_windows_draws_the_window_light()
{
    WinePrefix own;
    QVERIFY(own.ready);
    QMap<QString, QImage> seen;
    for (const auto& [version, light] : {std::pair{10, true}, {11, true}, {11, false}}) {
        const QString name = u"windows-%1%2"_s.arg(version).arg(light ? u""_s : u"-dark"_s);
        QVERIFY2(own.set_windows(version, light), qPrintable(name));
        Launch launch;
        launch.program = u"wine"_s;
        launch.arguments = {program};
        launch.set = own.environment();
        launch.set.insert(u"TOVRELIN_CLIPBOARD_SECONDS"_s, u"2"_s);
        launch.window_wait_ms = 60000;
        App shown(launch);
        QVERIFY2(!shown.window.isEmpty(), qPrintable(name));
        // The pointer, left where the last run clicked 取 消, would light that button up.
        tool(u"xdotool"_s, {u"mousemove"_s, u"4000"_s, u"4000"_s});
        const QImage image(screenshot(shown, name));
        QCOMPARE(image.size(), QSize(300, 329));
        // Most of it the window's own grey, whatever Windows' mode.
        qsizetype grey = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                grey += image.pixel(x, y) == qRgb(239, 239, 239);
            }
        }
        QVERIFY2(grey > image.width() * image.height() / 3, qPrintable(name));
        seen.insert(name, image);
        QVERIFY2(!copy_password(shown).isEmpty(), qPrintable(name));
        cancel(shown);
        tool(u"wineserver"_s, {u"--wait"_s}, nullptr, own.environment());
    }
    const double styles = differing(seen[u"windows-10"_s], seen[u"windows-11"_s]);
    QVERIFY2(styles > 0.01, qPrintable(QString::number(styles)));
    const double modes = differing(seen[u"windows-11"_s], seen[u"windows-11-dark"_s]);
    QVERIFY2(modes < 0.005, qPrintable(QString::number(modes)));
}

QTEST_MAIN(TestWindowsProgram)
#include "test_windows_program.moc"
