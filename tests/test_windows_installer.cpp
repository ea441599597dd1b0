// The Windows installer under Wine, each run in a Wine prefix of its own: installed,
// upgraded and uninstalled silently, per machine and per user, and its first page in the
// system's language.
#include "windows_build.h"

using namespace windows_build;

class TestWindowsInstaller : public QObject, public WindowsBuild
{
    Q_OBJECT

private slots:
    void initTestCase() { prepare(Probe); }
    void installer_leaves_nothing_behind_data();
    void installer_leaves_nothing_behind();
    void installer_upgrades_in_place_data();
    void installer_upgrades_in_place();
    void installer_speaks_the_system_language_data();
    void installer_speaks_the_system_language();
};

void TestWindowsInstaller::installer_leaves_nothing_behind_data()
{
    QTest::addColumn<QStringList>("switches");
    QTest::addColumn<QString>("folder");     // where it goes, under drive_c; ~ the user's
    QTest::addColumn<QString>("start_menu"); // the same
    QTest::addColumn<QString>("key_root");   // the uninstall entry's
    QTest::addColumn<bool>("theirs");        // the folder already holds a file of the user's
    QTest::newRow("per machine") << QStringList() << u"Program Files/Tovrelin"_s
                                 << u"ProgramData/Microsoft/Windows/Start Menu"_s << u"HKLM"_s
                                 << false;
    // A folder the user chose, with a space and Chinese in its name, that already holds a file
    // of theirs: the uninstaller removes what it installed and leaves the rest.
    QTest::newRow("chosen folder")
        << to_end_of_line(u"/D=C:\\软件 安装\\Tovrelin"_s) << u"软件 安装/Tovrelin"_s
        << u"ProgramData/Microsoft/Windows/Start Menu"_s << u"HKLM"_s << true;
    QTest::newRow("per user") << QStringList{u"/CurrentUser"_s}
                              << u"~/AppData/Local/Programs/Tovrelin"_s
                              << u"~/AppData/Roaming/Microsoft/Windows/Start Menu"_s << u"HKCU"_s
                              << false;
}

void TestWindowsInstaller::installer_leaves_nothing_behind()
{
    QFETCH(QStringList, switches);
    QFETCH(QString, folder);
    QFETCH(QString, start_menu);
    QFETCH(QString, key_root);
    QFETCH(bool, theirs);
    WinePrefix fresh;
    QVERIFY2(fresh.ready, "wineboot made no Wine prefix");
    folder.replace(u"~"_s, fresh.user_folder());
    start_menu.replace(u"~"_s, fresh.user_folder());
    if (theirs) {
        QDir().mkpath(fresh.drive_c(folder));
        QFile file(fresh.drive_c(folder + u"/keep.txt"_s));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("theirs\n");
    }
    // Where an install puts things: its folder, the Start menu, the desktops.
    // (Wine's own desktop for the user is the home folder of this machine's user.)
    const QStringList places{folder, start_menu, u"users/Public/Desktop"_s};
    QStringList before;
    for (const QString& place : places) {
        before << fresh.listing(place);
    }

    int status = -1;
    fresh.run(QStringList{setup(), u"/S"_s} + switches, &status);
    QCOMPARE(status, 0);
    for (const QString& file : {u"/tovrelin.exe"_s, u"/platforms/qwindows.dll"_s, u"/README.txt"_s,
                                u"/licenses/LGPL-3.0.txt"_s}) {
        QVERIFY2(QFileInfo::exists(fresh.drive_c(folder + file)), qPrintable(folder + file));
    }
    QVERIFY(QFileInfo::exists(fresh.drive_c(start_menu + u"/Programs/Tovrelin.lnk"_s)));
    const QString key = u"\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Tovrelin"_s;
    const QString installed_in = u"C:\\"_s + QString(folder).replace(u'/', u'\\');
    const auto entry = fresh.registry(key_root + key);
    QCOMPARE(entry.value(u"DisplayName"_s), u"Tovrelin"_s);
    QCOMPARE(entry.value(u"DisplayVersion"_s), version);
    QVERIFY(!entry.value(u"Publisher"_s).isEmpty());
    QCOMPARE(entry.value(u"DisplayIcon"_s), installed_in + u"\\tovrelin.exe,0"_s);
    QCOMPARE(entry.value(u"InstallLocation"_s), installed_in);
    QCOMPARE(entry.value(u"QuietUninstallString"_s),
             u'"' + installed_in + u"\\uninstall.exe\" /S"_s);
    // One entry, in the install's own scope.
    QVERIFY(fresh.registry((key_root == u"HKLM"_s ? u"HKCU"_s : u"HKLM"_s) + key).isEmpty());
    check_own_resources(fresh, installed_in + u"\\uninstall.exe"_s, u"Tovrelin"_s);
    if (QTest::currentTestFailed()) {
        return;
    }

    // The installed program runs, and a password copied there is still kept when the
    // uninstaller starts: it ends the keeper, and nothing is left behind all the same.
    {
        const auto installed = start_installed(fresh, installed_in);
        QVERIFY(!installed->window.isEmpty());
        QVERIFY(!copy_password(*installed).isEmpty());
        cancel(*installed);
    }

    // The uninstaller copies itself away and returns at once: wait for its work to be done.
    fresh.run({installed_in + u"\\uninstall.exe"_s, u"/S"_s}, &status);
    QCOMPARE(status, 0);
    QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(fresh.drive_c(folder + u"/uninstall.exe"_s)),
                             60000);
    tool(u"wineserver"_s, {u"--wait"_s}, nullptr, fresh.environment(), 60000);
    for (qsizetype i = 0; i < places.size(); ++i) {
        QCOMPARE(fresh.listing(places[i]), before[i]);
    }
    QVERIFY(fresh.registry(key_root + key).isEmpty());
}

void TestWindowsInstaller::installer_upgrades_in_place_data()
{
    QTest::addColumn<QString>("meanwhile"); // what happens between the first run and the second
    QTest::addColumn<bool>("accepted");
    QTest::newRow("same version again") << QString() << true;
    QTest::newRow("desktop shortcut kept") << u"desktop shortcut"_s << true;
    // Silent mode cannot ask: it refuses, changes nothing and says so by its exit code.
    QTest::newRow("newer version installed") << u"newer version"_s << false;
    QTest::newRow("program running") << u"program running"_s << false;
    // Within the two minutes a copied password is kept after the window has closed.
    QTest::newRow("password kept") << u"password kept"_s << true;
}

void TestWindowsInstaller::installer_upgrades_in_place()
{
    QFETCH(QString, meanwhile);
    QFETCH(bool, accepted);
    WinePrefix fresh;
    QVERIFY2(fresh.ready, "wineboot made no Wine prefix");
    const QString folder = u"软件 安装/Tovrelin"_s;
    const QString installed_in = u"C:\\软件 安装\\Tovrelin"_s;
    const QString key =
        u"HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Tovrelin"_s;
    const QString desktop_link = u"users/Public/Desktop/Tovrelin.lnk"_s;
    int status = -1;
    fresh.run(QStringList{setup(), u"/S"_s} + to_end_of_line(u"/D="_s + installed_in), &status);
    QCOMPARE(status, 0);
    QVERIFY(QFileInfo::exists(fresh.drive_c(folder + u"/tovrelin.exe"_s)));
    QVERIFY(!QFileInfo::exists(fresh.drive_c(desktop_link))); // off unless chosen

    std::unique_ptr<App> running;
    if (meanwhile == u"newer version"_s) {
        fresh.run(
            {u"reg"_s, u"add"_s, key, u"/v"_s, u"DisplayVersion"_s, u"/d"_s, u"99.0.0"_s, u"/f"_s});
    } else if (meanwhile == u"desktop shortcut"_s) {
        // As when it was chosen on the components page of the first run.
        fresh.run({u"reg"_s, u"add"_s, key, u"/v"_s, u"DesktopShortcut"_s, u"/t"_s, u"REG_DWORD"_s,
                   u"/d"_s, u"1"_s, u"/f"_s});
    } else if (meanwhile == u"program running"_s) {
        running = start_installed(fresh, installed_in);
        QVERIFY(!running->window.isEmpty());
    } else if (meanwhile == u"password kept"_s) {
        const auto copied = start_installed(fresh, installed_in);
        QVERIFY(!copied->window.isEmpty());
        QVERIFY(!copy_password(*copied).isEmpty());
        cancel(*copied);
        const auto kept = findings(fresh.run({probe, u"clipboard"_s}));
        QVERIFY(!kept.value(u"text"_s).isEmpty());
        QVERIFY(!findings(fresh.run({probe, u"process"_s, u"tovrelin-clipboard-keeper.exe"_s}))
                     .contains(u"error"_s));
    }
    const QString folder_before = fresh.listing(folder);
    const auto entry_before = fresh.registry(key);

    // Run again with no folder named: it finds the installed copy by itself.
    fresh.run({setup(), u"/S"_s}, &status);
    QVERIFY(!QFileInfo::exists(fresh.drive_c(u"Program Files/Tovrelin"_s)));
    if (accepted) {
        QCOMPARE(status, 0);
        QVERIFY(QFileInfo::exists(fresh.drive_c(folder + u"/tovrelin.exe"_s)));
        QCOMPARE(fresh.registry(key).value(u"InstallLocation"_s), installed_in);
        QCOMPARE(QFileInfo::exists(fresh.drive_c(desktop_link)),
                 meanwhile == u"desktop shortcut"_s);
        if (meanwhile == u"password kept"_s) {
            // Asked to end, the keeper took its password with it.
            QVERIFY(findings(fresh.run({probe, u"process"_s, u"tovrelin-clipboard-keeper.exe"_s}))
                        .contains(u"error"_s));
            QCOMPARE(findings(fresh.run({probe, u"clipboard"_s})).value(u"text"_s), QString());
        }
    } else {
        QVERIFY2(status != 0, qPrintable(QString::number(status)));
        QCOMPARE(fresh.listing(folder), folder_before);
        QCOMPARE(fresh.registry(key), entry_before);
    }

    if (running) {
        // Nor does the uninstaller touch a running copy; run in place (_?=), it reports it.
        fresh.run(QStringList{installed_in + u"\\uninstall.exe"_s, u"/S"_s} +
                      to_end_of_line(u"_?="_s + installed_in),
                  &status);
        QVERIFY(status != 0);
        QCOMPARE(fresh.listing(folder), folder_before);
        QCOMPARE(fresh.registry(key), entry_before);
        cancel(*running);
    }
}

void TestWindowsInstaller::installer_speaks_the_system_language_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("welcome");
    QTest::newRow("Chinese") << u"zh_CN.UTF-8"_s << u"Tovrelin %1 安装"_s
                             << u"欢迎使用 Tovrelin %1 安装程序"_s;
    QTest::newRow("English") << u"en_US.UTF-8"_s << u"Tovrelin %1 Setup"_s
                             << u"Welcome to Tovrelin %1 Setup"_s;
    QTest::newRow("German, in English")
        << u"de_DE.UTF-8"_s << u"Tovrelin %1 Setup"_s << u"Welcome to Tovrelin %1 Setup"_s;
}

void TestWindowsInstaller::installer_speaks_the_system_language()
{
    QFETCH(QString, language);
    QFETCH(QString, title);
    QFETCH(QString, welcome);
    WinePrefix fresh(language);
    QVERIFY2(fresh.ready, "wineboot made no Wine prefix");
    Launch launch;
    launch.program = u"wine"_s;
    launch.arguments = {setup()};
    launch.set = fresh.environment();
    launch.expect_window = false;
    App installer(launch);

    // Its first page, as a screen reader reads it.
    QMultiMap<QString, QString> found;
    for (QDeadlineTimer deadline(60000); !deadline.hasExpired(); QTest::qWait(500)) {
        found = findings(fresh.run({probe, u"windows"_s}));
        if (found.values(u"window"_s).contains(title.arg(version))) {
            break;
        }
    }
    QVERIFY2(found.values(u"window"_s).contains(title.arg(version)),
             qPrintable(found.values(u"window"_s).join(u'|')));
    QVERIFY2(found.values(u"text"_s).contains(welcome.arg(version)),
             qPrintable(found.values(u"text"_s).join(u'|')));
}

QTEST_MAIN(TestWindowsInstaller)
#include "test_windows_installer.moc"
