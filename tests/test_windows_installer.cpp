// The Windows installer under Wine, each run in a Wine prefix of its own: installed,
// upgraded and uninstalled silently, per machine and per user, and its first page in the
// system's language.
#include "windows_build.h"

using namespace windows_build;

namespace {

// Where each mode installs, under drive_c (~ the user's folder), and its entry.
struct Mode
{
    QString folder;
    QString start_menu;
    QString key_root;
};

Mode mode(bool per_machine)
{
    return per_machine
               ? Mode{u"Program Files/Tovrelin"_s,
                      u"ProgramData/Microsoft/Windows/Start Menu/Programs"_s, u"HKLM"_s}
               : Mode{u"~/AppData/Local/Programs/Tovrelin"_s,
                      u"~/AppData/Roaming/Microsoft/Windows/Start Menu/Programs"_s, u"HKCU"_s};
}

const QString uninstall_key =
    u"\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Tovrelin"_s;

// Runs the uninstaller of the copy in `installed_in` (`folder` under drive_c) silently. It
// copies itself away and returns at once: true once its work is done.
bool uninstall(const WinePrefix& on, const QString& installed_in, const QString& folder)
{
    int status = -1;
    on.run({installed_in + u"\\uninstall.exe"_s, u"/S"_s}, &status);
    if (status != 0) {
        return false;
    }
    for (QDeadlineTimer deadline(60000);
         QFileInfo::exists(on.drive_c(folder + u"/uninstall.exe"_s)); QTest::qWait(100)) {
        if (deadline.hasExpired()) {
            return false;
        }
    }
    tool(u"wineserver"_s, {u"--wait"_s}, nullptr, on.environment(), 60000);
    return true;
}

} // namespace

class TestWindowsInstaller : public QObject, public WindowsBuild
{
    Q_OBJECT

private slots:
    void initTestCase() { prepare(Probe); }
    void installer_leaves_nothing_behind_data();
    void installer_leaves_nothing_behind();
    void installer_keeps_one_installation_data();
    void installer_keeps_one_installation();
    void uninstaller_removes_its_own_copy_alone();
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
    // A new folder on another drive: the uninstall leaves the drive as it found it.
    QTest::newRow("new folder on drive D")
        << to_end_of_line(u"/D=D:\\软件\\Tovrelin 密码"_s) << u"D:/软件/Tovrelin 密码"_s
        << u"ProgramData/Microsoft/Windows/Start Menu"_s << u"HKLM"_s << false;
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
    const bool drive_d = folder.startsWith(u"D:/"_s);
    QVERIFY(!drive_d || fresh.add_drive_d());
    if (theirs) {
        QDir().mkpath(fresh.drive_c(folder));
        QFile file(fresh.drive_c(folder + u"/keep.txt"_s));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("theirs\n");
    }
    // Where an install puts things: its folder and the one around it, the Start menu, the
    // desktops. (Wine's own desktop for the user is the home folder of this machine's user.)
    const QStringList places{folder, QFileInfo(folder).path(), start_menu,
                             u"users/Public/Desktop"_s, drive_d ? u"D:"_s : folder};
    QStringList before;
    for (const QString& place : places) {
        before << fresh.listing(place);
    }
    const bool around_existed = QFileInfo::exists(fresh.drive_c(QFileInfo(folder).path()));

    int status = -1;
    fresh.run(QStringList{setup(), u"/S"_s} + switches, &status);
    QCOMPARE(status, 0);
    for (const QString& file : {u"/tovrelin.exe"_s, u"/platforms/qwindows.dll"_s, u"/README.txt"_s,
                                u"/licenses/LGPL-3.0.txt"_s}) {
        QVERIFY2(QFileInfo::exists(fresh.drive_c(folder + file)), qPrintable(folder + file));
    }
    QVERIFY(QFileInfo::exists(fresh.drive_c(start_menu + u"/Programs/Tovrelin.lnk"_s)));
    const QString key = uninstall_key;
    const QString installed_in =
        (drive_d ? QString() : u"C:\\"_s) + QString(folder).replace(u'/', u'\\');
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

    QVERIFY(uninstall(fresh, installed_in, folder));
    for (qsizetype i = 0; i < places.size(); ++i) {
        QCOMPARE(fresh.listing(places[i]), before[i]);
    }
    // No folder the install made is left, empty or not.
    QCOMPARE(QFileInfo::exists(fresh.drive_c(folder)), theirs);
    QCOMPARE(QFileInfo::exists(fresh.drive_c(QFileInfo(folder).path())), around_existed);
    QVERIFY(fresh.registry(key_root + key).isEmpty());
}

void TestWindowsInstaller::installer_keeps_one_installation_data()
{
    QTest::addColumn<bool>("first_per_machine");
    QTest::addColumn<QString>("second"); // the second run's mode switch
    QTest::newRow("per machine, then for the current user") << true << u"/CurrentUser"_s;
    QTest::newRow("per user, then for all users") << false << u"/AllUsers"_s;
}

// A second run in the other mode upgrades the one installation where it is (an administrator
// may write both): no second copy, entry or shortcut; its uninstaller then leaves nothing.
void TestWindowsInstaller::installer_keeps_one_installation()
{
    QFETCH(bool, first_per_machine);
    QFETCH(QString, second);
    WinePrefix fresh;
    QVERIFY2(fresh.ready, "wineboot made no Wine prefix");
    Mode first = mode(first_per_machine);
    Mode other = mode(!first_per_machine);
    for (Mode* each : {&first, &other}) {
        each->folder.replace(u"~"_s, fresh.user_folder());
        each->start_menu.replace(u"~"_s, fresh.user_folder());
    }
    // The user's Programs folder, which a per-user install may make.
    const QString user_programs = QFileInfo(first_per_machine ? other.folder : first.folder).path();
    const QStringList places{
        first.folder, other.folder, first.start_menu, other.start_menu, u"users/Public/Desktop"_s,
        user_programs};
    QStringList before;
    for (const QString& place : places) {
        before << fresh.listing(place);
    }
    const bool user_programs_existed = QFileInfo::exists(fresh.drive_c(user_programs));

    int status = -1;
    fresh.run({setup(), u"/S"_s, first_per_machine ? u"/AllUsers"_s : u"/CurrentUser"_s}, &status);
    QCOMPARE(status, 0);
    fresh.run({setup(), u"/S"_s, second}, &status);
    QCOMPARE(status, 0);
    QVERIFY(QFileInfo::exists(fresh.drive_c(first.folder + u"/tovrelin.exe"_s)));
    QVERIFY2(!QFileInfo::exists(fresh.drive_c(other.folder)), qPrintable(other.folder));
    QVERIFY(QFileInfo::exists(fresh.drive_c(first.start_menu + u"/Tovrelin.lnk"_s)));
    QVERIFY(!QFileInfo::exists(fresh.drive_c(other.start_menu + u"/Tovrelin.lnk"_s)));
    const QString installed_in = u"C:\\"_s + QString(first.folder).replace(u'/', u'\\');
    QCOMPARE(fresh.registry(first.key_root + uninstall_key).value(u"InstallLocation"_s),
             installed_in);
    QVERIFY(fresh.registry(other.key_root + uninstall_key).isEmpty());

    QVERIFY(uninstall(fresh, installed_in, first.folder));
    QVERIFY(!QFileInfo::exists(fresh.drive_c(first.folder)));
    for (qsizetype i = 0; i < places.size(); ++i) {
        QCOMPARE(fresh.listing(places[i]), before[i]);
    }
    QCOMPARE(QFileInfo::exists(fresh.drive_c(user_programs)), user_programs_existed);
    QVERIFY(fresh.registry(u"HKLM"_s + uninstall_key).isEmpty());
    QVERIFY(fresh.registry(u"HKCU"_s + uninstall_key).isEmpty());
}

// Two copies side by side, as an earlier installer made them: the per-user uninstaller takes
// its own copy, entry and shortcut, and leaves the per-machine ones as they are; the
// per-machine uninstaller then takes the rest.
void TestWindowsInstaller::uninstaller_removes_its_own_copy_alone()
{
    WinePrefix fresh;
    QVERIFY2(fresh.ready, "wineboot made no Wine prefix");
    Mode machine = mode(true);
    Mode user = mode(false);
    user.folder.replace(u"~"_s, fresh.user_folder());
    user.start_menu.replace(u"~"_s, fresh.user_folder());
    int status = -1;
    fresh.run({setup(), u"/S"_s}, &status);
    QCOMPARE(status, 0);
    // The per-user copy, made by hand as the earlier installer left it.
    QVERIFY(QDir().mkpath(fresh.drive_c(QFileInfo(user.folder).path())));
    tool(u"cp"_s, {u"-r"_s, fresh.drive_c(machine.folder), fresh.drive_c(user.folder)}, &status);
    QCOMPARE(status, 0);
    QVERIFY(QDir().mkpath(fresh.drive_c(user.start_menu)));
    QVERIFY(QFile::copy(fresh.drive_c(machine.start_menu + u"/Tovrelin.lnk"_s),
                        fresh.drive_c(user.start_menu + u"/Tovrelin.lnk"_s)));
    const QString user_in = u"C:\\"_s + QString(user.folder).replace(u'/', u'\\');
    for (const auto& [name, value] :
         {std::pair{u"DisplayName"_s, u"Tovrelin"_s}, std::pair{u"InstallLocation"_s, user_in}}) {
        fresh.run(
            {u"reg"_s, u"add"_s, u"HKCU"_s + uninstall_key, u"/v"_s, name, u"/d"_s, value, u"/f"_s},
            &status);
        QCOMPARE(status, 0);
    }
    const QString machine_files = fresh.listing(machine.folder);
    const auto machine_entry = fresh.registry(u"HKLM"_s + uninstall_key);
    QVERIFY(!machine_entry.isEmpty());

    QVERIFY(uninstall(fresh, user_in, user.folder));
    QVERIFY(!QFileInfo::exists(fresh.drive_c(user.folder)));
    QVERIFY(fresh.registry(u"HKCU"_s + uninstall_key).isEmpty());
    QVERIFY(!QFileInfo::exists(fresh.drive_c(user.start_menu + u"/Tovrelin.lnk"_s)));
    QCOMPARE(fresh.listing(machine.folder), machine_files);
    QCOMPARE(fresh.registry(u"HKLM"_s + uninstall_key), machine_entry);
    QVERIFY(QFileInfo::exists(fresh.drive_c(machine.start_menu + u"/Tovrelin.lnk"_s)));

    QVERIFY(uninstall(fresh, u"C:\\Program Files\\Tovrelin"_s, machine.folder));
    QVERIFY(!QFileInfo::exists(fresh.drive_c(machine.folder)));
    QVERIFY(fresh.registry(u"HKLM"_s + uninstall_key).isEmpty());
    QVERIFY(!QFileInfo::exists(fresh.drive_c(machine.start_menu + u"/Tovrelin.lnk"_s)));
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
    const QString key = u"HKLM"_s + uninstall_key;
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
    QTest::addColumn<QString>("accept"); // the licence page's button, as the page names it
    QTest::newRow("Chinese") << u"zh_CN.UTF-8"_s << u"Tovrelin %1 安装"_s
                             << u"欢迎使用 Tovrelin %1 安装程序"_s << u"我接受(&I)"_s;
    QTest::newRow("English") << u"en_US.UTF-8"_s << u"Tovrelin %1 Setup"_s
                             << u"Welcome to Tovrelin %1 Setup"_s << u"I &Agree"_s;
    QTest::newRow("German, in English") << u"de_DE.UTF-8"_s << u"Tovrelin %1 Setup"_s
                                        << u"Welcome to Tovrelin %1 Setup"_s << u"I &Agree"_s;
}

void TestWindowsInstaller::installer_speaks_the_system_language()
{
    QFETCH(QString, language);
    QFETCH(QString, title);
    QFETCH(QString, welcome);
    QFETCH(QString, accept);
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

    // Its picture is Tovrelin's icon on white, not NSIS's dark one: on the left, most of
    // the panel is white and a good part the icon's blue.
    // (Found by the title's Latin start: xdotool matches names as Latin-1.)
    const QString window =
        tool(u"xdotool"_s, {u"search"_s, u"--onlyvisible"_s, u"--name"_s,
                            u"^"_s + QRegularExpression::escape(u"Tovrelin "_s + version + u' ')})
            .section(u'\n', 0, 0)
            .trimmed();
    QVERIFY(!window.isEmpty());
    const QString shot = fresh.folder.filePath(u"welcome.png"_s);
    tool(u"import"_s, {u"-window"_s, window, shot});
    const QImage image(shot);
    QVERIFY(!image.isNull());
    const QRect panel(0, 0, image.width() / 4, image.height() * 2 / 3);
    int white = 0;
    int icon_blue = 0;
    for (int y = panel.top(); y <= panel.bottom(); ++y) {
        for (int x = panel.left(); x <= panel.right(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            white += qRed(pixel) > 235 && qGreen(pixel) > 235 && qBlue(pixel) > 235;
            icon_blue += qBlue(pixel) > 170 && qRed(pixel) < 110 && qGreen(pixel) > 70;
        }
    }
    const int area = panel.width() * panel.height();
    QVERIFY2(white > area / 3 && icon_blue > area / 10,
             qPrintable(u"white %1, blue %2 of %3"_s.arg(white).arg(icon_blue).arg(area)));

    // The licence page names its button as the button reads.
    tool(u"xdotool"_s, {u"windowactivate"_s, u"--sync"_s, window});
    tool(u"xdotool"_s, {u"key"_s, u"--window"_s, window, u"Return"_s});
    for (QDeadlineTimer deadline(30000); !deadline.hasExpired(); QTest::qWait(500)) {
        found = findings(fresh.run({probe, u"windows"_s}));
        if (found.values(u"text"_s).contains(accept)) {
            break;
        }
    }
    const QStringList texts = found.values(u"text"_s);
    QVERIFY2(texts.contains(accept), qPrintable(texts.join(u'|')));
    const QString named = QString(accept).remove(u'&');
    QVERIFY2(
        std::any_of(texts.begin(), texts.end(),
                    [&](const QString& text) { return text != accept && text.contains(named); }),
        qPrintable(texts.join(u'|')));
}

QTEST_MAIN(TestWindowsInstaller)
#include "test_windows_installer.moc"
