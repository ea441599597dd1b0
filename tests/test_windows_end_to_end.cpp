// The Windows build as a Windows user gets it, run under Wine on the test X server: the
// portable program unpacked from its zip, driven by mouse and keyboard, the installer
// installed, upgraded and uninstalled silently, and the licences and sources handed out with
// them. A small Windows program (wine_probe.c), built here, reads
// what other Windows programs would see: the clipboard's formats, the file's resources and the
// process's access list. TOVRELIN_WINDOWS_BUILD names the folder that scripts/build-windows
// fills.
#include "end_to_end.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <memory>

using namespace Qt::StringLiterals;

using namespace end_to_end;

namespace {

const QString version = QString::fromLatin1(TOVRELIN_VERSION);

// Every file under path with its size and time, and every folder, one a line.
QString tree(const QString& path)
{
    QStringList lines;
    QDirIterator it(path, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info = it.nextFileInfo();
        lines << (info.isDir() ? info.filePath() + u'/'
                               : info.filePath() + u' ' + QString::number(info.size()) + u' ' +
                                     info.lastModified().toString(Qt::ISODateWithMs));
    }
    lines.sort();
    return lines.join(u'\n');
}

// How a Windows program names a file of this machine.
QString windows_path(const QString& path)
{
    return u"Z:"_s + QString(path).replace(u'/', u'\\');
}

// A Wine prefix of the test's own, made afresh: nothing from an earlier run is in it.
class WinePrefix
{
public:
    // language: the LANG its programs run with, which sets Windows' UI language.
    explicit WinePrefix(const QString& language = {}) : language(language)
    {
        int status = -1;
        tool(u"wineboot"_s, {u"--init"_s}, &status, environment(), 180000);
        ready = status == 0 && QFileInfo::exists(drive_c(u"windows"_s));
        // wineboot returns before its server has written everything down.
        tool(u"wineserver"_s, {u"--wait"_s}, nullptr, environment(), 60000);
    }
    ~WinePrefix()
    {
        tool(u"wineserver"_s, {u"--kill"_s}, nullptr, environment());
        tool(u"wineserver"_s, {u"--wait"_s}, nullptr, environment());
    }

    QMap<QString, QString> environment() const
    {
        // Wine keeps its server's socket under TMPDIR: one for every process of the prefix,
        // whatever the program's own runs set.
        QMap<QString, QString> set{{u"WINEPREFIX"_s, folder.path()},
                                   {u"TMPDIR"_s, QDir::tempPath()},
                                   {u"WINEDEBUG"_s, u"-all"_s},
                                   {u"WINEDLLOVERRIDES"_s, u"mscoree,mshtml="_s}};
        if (!language.isEmpty()) {
            set.insert(u"LANG"_s, language);
            set.insert(u"LC_ALL"_s, language);
        }
        return set;
    }

    QString drive_c(const QString& path) const { return folder.filePath(u"drive_c/"_s + path); }

    // wine running a Windows program, its output, and its exit code through status.
    QString run(const QStringList& arguments, int* status = nullptr) const
    {
        return tool(u"wine"_s, arguments, status, environment(), 120000);
    }

    QString listing(const QString& path) const { return tree(drive_c(path)); }

    // The user's own folder under drive_c ("users/<name>"), which Wine names after the user.
    QString user_folder() const
    {
        const QStringList users =
            QDir(drive_c(u"users"_s)).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        for (const QString& user : users) {
            if (user != u"Public"_s) {
                return u"users/"_s + user;
            }
        }
        return {};
    }

    // A registry key's values by name, as `reg export` writes them (strings unquoted, DWORDs
    // as dword:…), or none where the key does not exist. (reg query writes the console's code
    // page, which loses Chinese.)
    QMap<QString, QString> registry(const QString& key) const
    {
        const QString file = folder.filePath(u"export.reg"_s);
        QFile::remove(file);
        int status = -1;
        run({u"reg"_s, u"export"_s, key, windows_path(file), u"/y"_s}, &status);
        QFile exported(file);
        QMap<QString, QString> values;
        if (status != 0 || !exported.open(QIODevice::ReadOnly)) {
            return values;
        }
        const QByteArray bytes = exported.readAll().mid(2); // UTF-16LE after its BOM
        const QString text = QString::fromUtf16(
            reinterpret_cast<const char16_t*>(bytes.constData()), bytes.size() / 2);
        static const QRegularExpression line(u"^\"(.*)\"=(.*?)\r?$"_s,
                                             QRegularExpression::MultilineOption);
        for (auto it = line.globalMatch(text); it.hasNext();) {
            const auto match = it.next();
            QString value = match.captured(2);
            if (value.startsWith(u'"')) {
                value = value.mid(1, value.size() - 2)
                            .replace(u"\\\""_s, u"\""_s)
                            .replace(u"\\\\"_s, u"\\"_s);
            }
            values.insert(match.captured(1), value);
        }
        return values;
    }

    QString language;
    QTemporaryDir folder;
    bool ready = false;
};

// NSIS takes /D= and _?= to the end of its command line, unquoted: one argument per word, which
// wine joins with single spaces.
QStringList to_end_of_line(const QString& switch_and_folder)
{
    return switch_and_folder.split(u' ');
}

QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Lines "key value" of the probe's output, by key.
QMultiMap<QString, QString> findings(const QString& output)
{
    QMultiMap<QString, QString> found;
    for (const QString& line : output.split(u'\n', Qt::SkipEmptyParts)) {
        found.insert(line.section(u' ', 0, 0), line.section(u' ', 1));
    }
    return found;
}

// The image sizes an .ico file holds, as "width x height x bits".
QStringList ico_images(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    const QByteArray bytes = file.readAll();
    QStringList images;
    const int count = bytes.size() >= 6 ? quint8(bytes[4]) | quint8(bytes[5]) << 8 : 0;
    for (int i = 0; i < count && bytes.size() >= 6 + 16 * (i + 1); ++i) {
        const char* entry = bytes.constData() + 6 + 16 * i;
        const int width = quint8(entry[0]) ? quint8(entry[0]) : 256;
        const int height = quint8(entry[1]) ? quint8(entry[1]) : 256;
        const int bits = quint8(entry[6]) | quint8(entry[7]) << 8;
        images << u"%1x%2x%3"_s.arg(width).arg(height).arg(bits);
    }
    return images;
}

bool red(QRgb pixel)
{
    return qRed(pixel) > 180 && qGreen(pixel) < 90 && qBlue(pixel) < 90;
}

bool blue(QRgb pixel)
{
    return qBlue(pixel) > 180 && qRed(pixel) < 90 && qGreen(pixel) < 90;
}

bool dark(QRgb pixel)
{
    return qRed(pixel) < 90 && qGreen(pixel) < 90 && qBlue(pixel) < 90;
}

// The centre of a caption written in ink within area: of the runs of rows that hold ink, the
// one with the most (a button's four characters outweigh a red digit elsewhere).
QPoint caption(const QImage& image, bool (*ink)(QRgb), const QRect& area)
{
    QRect best;
    int best_count = 0;
    QRect band;
    int count = 0;
    for (int y = area.top(); y <= area.bottom() + 1; ++y) {
        int in_row = 0;
        for (int x = area.left(); y <= area.bottom() && x <= area.right(); ++x) {
            if (ink(image.pixel(x, y))) {
                ++in_row;
                band = band.united(QRect(x, y, 1, 1));
            }
        }
        count += in_row;
        if (in_row == 0) {
            if (count > best_count) {
                best = band;
                best_count = count;
            }
            band = QRect();
            count = 0;
        }
    }
    return best_count > 0 ? best.center() : QPoint();
}

} // namespace

class TestWindowsEndToEnd : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void resources_name_the_program();
    void window_on_top_writes_nothing();
    void password_by_mouse_reaches_the_clipboard_marked();
    void ok_line_data();
    void ok_line();
    void close_box_ends_the_program();
    void memory_is_closed_to_other_processes();
    void licences_follow_what_was_compiled_data();
    void licences_follow_what_was_compiled();
    void readme_and_licences_name_the_source();
    void qt_source_is_complete();
    void installer_leaves_nothing_behind_data();
    void installer_leaves_nothing_behind();
    void installer_upgrades_in_place_data();
    void installer_upgrades_in_place();
    void installer_speaks_the_system_language_data();
    void installer_speaks_the_system_language();

private:
    App* start(Launch launch = {});
    void click(const App& app, const char* control);
    void cancel(App& app); // 取 消 by mouse: the program ends with exit status 0
    static std::unique_ptr<App> start_installed(const WinePrefix& on, const QString& folder);
    // Checks what every Windows file of ours carries; found, if given, receives all the
    // probe read.
    void check_own_resources(const WinePrefix& on, const QString& exe, const QString& described,
                             QMultiMap<QString, QString>* found = nullptr);
    QString setup() const
    {
        return build + u"/tovrelin-"_s + version + u"-windows-x64-setup.exe"_s;
    }
    QString portable() const { return QFileInfo(program).path(); }

    QString build;
    QTemporaryDir unpacked;
    QString program; // tovrelin.exe in the unpacked folder
    QString probe;
    std::unique_ptr<WinePrefix> prefix;
    std::unique_ptr<App> app;
};

void TestWindowsEndToEnd::initTestCase()
{
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        QFAIL("These tests need an X server with a window manager: run scripts/test.");
    }
    build = qEnvironmentVariable("TOVRELIN_WINDOWS_BUILD");
    const QString zip = build + u"/tovrelin-"_s + version + u"-windows-x64.zip"_s;
    QVERIFY2(QFileInfo::exists(zip),
             qPrintable(zip + u" is missing: scripts/build-windows makes it."_s));

    int status = -1;
    tool(u"unzip"_s, {u"-q"_s, zip, u"-d"_s, unpacked.path()}, &status);
    QCOMPARE(status, 0);
    program = unpacked.filePath(u"tovrelin-"_s + version + u"-windows-x64/tovrelin.exe"_s);
    QVERIFY(QFileInfo::exists(program));

    probe = unpacked.filePath(u"wine_probe.exe"_s);
    const QString compile_errors = tool(u"x86_64-w64-mingw32-gcc-posix"_s,
                                        {u"-std=c11"_s, u"-O2"_s, u"-municode"_s, u"-o"_s, probe,
                                         QString::fromUtf8(WINE_PROBE_SOURCE), u"-lversion"_s,
                                         u"-lshell32"_s, u"-ladvapi32"_s},
                                        &status, {}, 120000);
    QVERIFY2(status == 0, qPrintable(compile_errors));

    prefix = std::make_unique<WinePrefix>();
    QVERIFY2(prefix->ready, "wineboot made no Wine prefix");
}

App* TestWindowsEndToEnd::start(Launch launch)
{
    if (launch.program.isEmpty()) {
        launch.program = u"wine"_s;
        launch.arguments = {program};
    }
    launch.set.insert(prefix->environment());
    launch.window_wait_ms = 60000; // the first start in a prefix takes Wine a while
    app = std::make_unique<App>(launch);
    return app.get();
}

void TestWindowsEndToEnd::click(const App& app, const char* control)
{
    // Found as a person finds them: by their captions, in the window as it looks now (Wine's
    // fonts set the layout, not this machine's Qt).
    const QString shot = unpacked.filePath(u"window.png"_s);
    tool(u"import"_s, {u"-window"_s, app.window, shot});
    const QImage image(shot);
    const QByteArray name(control);
    const QRect bottom(0, image.height() - 45, image.width(), 45);
    QPoint at;
    if (name == "btnp") {
        at = caption(image, red, image.rect());
    } else if (name == "btn1") {
        at = caption(image, blue, image.rect());
    } else if (name == "btn2") {
        at = caption(image, dark, bottom.adjusted(0, 0, -image.width() / 2, 0));
    } else if (name == "btn3") {
        at = caption(image, dark, bottom.adjusted(image.width() / 2, 0, 0, 0));
    }
    QVERIFY2(!at.isNull(), control);
    tool(u"xdotool"_s, {u"mousemove"_s, u"--window"_s, app.window, QString::number(at.x()),
                        QString::number(at.y()), u"click"_s, u"1"_s});
}

void TestWindowsEndToEnd::cancel(App& app)
{
    click(app, "btn3");
    int exit_code = -1;
    QVERIFY(app.finished(&exit_code));
    QCOMPARE(exit_code, 0);
}

std::unique_ptr<App> TestWindowsEndToEnd::start_installed(const WinePrefix& on,
                                                          const QString& folder)
{
    Launch launch;
    launch.program = u"wine"_s;
    launch.arguments = {folder + u"\\tovrelin.exe"_s};
    launch.set = on.environment();
    launch.window_wait_ms = 60000;
    return std::make_unique<App>(launch);
}

void TestWindowsEndToEnd::resources_name_the_program()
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

void TestWindowsEndToEnd::window_on_top_writes_nothing()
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

void TestWindowsEndToEnd::password_by_mouse_reaches_the_clipboard_marked()
{
    App* app = start();
    QVERIFY(!app->window.isEmpty());
    set_clipboard(u"held before"_s);
    QTRY_COMPARE_WITH_TIMEOUT(clipboard(), u"held before"_s, 5000);

    click(*app, "btnp");
    click(*app, "btn1");
    QString password;
    QTRY_VERIFY_WITH_TIMEOUT((password = clipboard()) != u"held before"_s, 10000);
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

void TestWindowsEndToEnd::ok_line_data()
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

void TestWindowsEndToEnd::ok_line()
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
    QTest::qWait(1000);
    // Still running after OK, whatever became of the line; then 取 消 by mouse.
    QCOMPARE(app->process.state(), QProcess::Running);
    cancel(*app);
    QByteArray written = app->process.readAllStandardOutput();
    if (to_file) {
        QFile file(out);
        QVERIFY(file.open(QIODevice::ReadOnly));
        written = file.readAll();
    }
    QCOMPARE(written, expected); // "\n", never "\r\n"
}

void TestWindowsEndToEnd::close_box_ends_the_program()
{
    App* app = start();
    QVERIFY(!app->window.isEmpty());
    keys({u"alt+F4"_s}); // the window manager's close, as its close box does
    int exit_code = -1;
    QVERIFY(app->finished(&exit_code));
    QCOMPARE(exit_code, 0);
    QCOMPARE(app->process.readAllStandardOutput(), QByteArray());
}

void TestWindowsEndToEnd::memory_is_closed_to_other_processes()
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
    for (const QString& plugin : {u"qwindows.dll"_s, u"qwindowsvistastyle.dll"_s}) {
        QVERIFY2(modules.contains(plugin, Qt::CaseInsensitive), qPrintable(modules.join(u' ')));
    }
    cancel(*app);
}

void TestWindowsEndToEnd::check_own_resources(const WinePrefix& on, const QString& exe,
                                              const QString& described,
                                              QMultiMap<QString, QString>* read)
{
    // Version information and a manifest of their own, as Explorer and Windows read them: aware
    // of each monitor's DPI, written for Windows 10 and 11.
    const auto found = findings(on.run({probe, u"resources"_s, exe}));
    if (read) {
        *read = found;
    }
    QCOMPARE(found.value(u"ProductName"_s), u"Tovrelin"_s);
    QCOMPARE(found.value(u"ProductVersion"_s), version);
    QVERIFY2(found.value(u"FileDescription"_s).contains(described),
             qPrintable(found.value(u"FileDescription"_s)));
    const QString manifest = found.value(u"manifest"_s);
    for (const QString& part : {u"8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a"_s, u"PerMonitorV2"_s}) {
        QVERIFY2(manifest.contains(part), qPrintable(exe + u": "_s + manifest));
    }
}

void TestWindowsEndToEnd::licences_follow_what_was_compiled_data()
{
    QTest::addColumn<QString>("component"); // its Id in Qt's qt_attribution.json
    QTest::addColumn<bool>("shipped");
    // Compiled into Qt Core and Qt GUI for Windows.
    QTest::newRow("PCRE2") << u"pcre2"_s << true;
    QTest::newRow("zlib") << u"zlib"_s << true;
    QTest::newRow("HarfBuzz") << u"harfbuzz-ng"_s << true;
    QTest::newRow("libpng") << u"libpng"_s << true;
    QTest::newRow("double-conversion") << u"doubleconversion"_s << true;
    // Not compiled but embedded: the colour profile that rcc puts into Qt GUI.
    QTest::newRow("ICC sRGB profile") << u"icc-sRGB-color-profile"_s << true;
    // In Qt's source but not in what is shipped: switched off, or for other systems.
    QTest::newRow("FreeType, off") << u"freetype"_s << false;
    QTest::newRow("libjpeg, off") << u"libjpeg"_s << false;
    QTest::newRow("md4c, off with Markdown") << u"md4c"_s << false;
    QTest::newRow("forkfd, Unix only") << u"forkfd"_s << false;
    QTest::newRow("xcb-xinput, X11 only") << u"xcb-xinput"_s << false;
}

void TestWindowsEndToEnd::licences_follow_what_was_compiled()
{
    QFETCH(QString, component);
    QFETCH(bool, shipped);
    const QString notice = portable() + u"/licenses/qt-third-party/"_s + component + u".txt"_s;
    QCOMPARE(QFileInfo::exists(notice), shipped);
    if (shipped) {
        // Its copyright and its whole licence text, not just a name.
        const QString text = QString::fromUtf8(contents(notice));
        QVERIFY2(text.contains(QRegularExpression(u"copyright|\\(c\\)|©"_s,
                                                  QRegularExpression::CaseInsensitiveOption)),
                 qPrintable(notice));
        const qsizetype licence = text.indexOf(QString(72, u'-'));
        QVERIFY2(licence > 0 && text.size() - licence > 400, qPrintable(notice));
    }
}

void TestWindowsEndToEnd::readme_and_licences_name_the_source()
{
    const QString source_archive = u"tovrelin-"_s + version + u"-windows-qt-source.tar.xz"_s;
    QVERIFY2(QFileInfo::exists(build + u'/' + source_archive), qPrintable(source_archive));
    QVERIFY(contents(build + u"/SHA256SUMS"_s).contains(source_archive.toUtf8()));

    // For Notepad: UTF-8 with a byte-order mark, CRLF; Chinese first, then English.
    const QByteArray readme = contents(portable() + u"/README.txt"_s);
    QVERIFY(readme.startsWith("\xef\xbb\xbf"));
    QCOMPARE(readme.count("\n"), readme.count("\r\n"));
    const QString text = QString::fromUtf8(readme);
    const qsizetype chinese = text.indexOf(u"随机密码生成器"_s);
    const qsizetype english = text.indexOf(u"random password generator"_s);
    QVERIFY(chinese > 0 && english > chinese);
    for (const QString& part : {u"self.copy_to_main"_s, u"LGPL"_s, source_archive}) {
        QVERIFY2(text.left(english).contains(part) && text.mid(english).contains(part),
                 qPrintable(part));
    }

    const QString licenses = portable() + u"/licenses/"_s;
    QCOMPARE(QString::fromUtf8(contents(licenses + u"Tovrelin.txt"_s)).remove(u'\r'),
             QString::fromUtf8(contents(QString::fromUtf8(TOVRELIN_LICENSE))));
    QVERIFY(contents(licenses + u"LGPL-3.0.txt"_s).contains("GNU LESSER GENERAL PUBLIC LICENSE"));
    QVERIFY(contents(licenses + u"GPL-3.0.txt"_s).contains("GNU GENERAL PUBLIC LICENSE"));
    QVERIFY(contents(licenses + u"Qt.txt"_s).contains(source_archive.toUtf8()));

    // Each of the compiler's runtime libraries has its notice; GCC's with its exception.
    QByteArray runtime_notices;
    for (const QFileInfo& notice : QDir(licenses + u"runtime"_s).entryInfoList(QDir::Files)) {
        runtime_notices += contents(notice.filePath());
    }
    const QStringList libraries =
        QDir(portable()).entryList({u"*.dll"_s}, QDir::Files).filter(QRegularExpression(u"^lib"_s));
    QCOMPARE(libraries.size(), 4);
    for (const QString& library : libraries) {
        QVERIFY2(runtime_notices.contains(library.toUtf8()), qPrintable(library));
    }
    QVERIFY(runtime_notices.contains("GCC RUNTIME LIBRARY EXCEPTION"));
}

void TestWindowsEndToEnd::qt_source_is_complete()
{
    // Debian's source package unpacks and checks out against its .dsc, with Debian's patches;
    // Tovrelin's patch then applies to it; the build commands are a valid script.
    QTemporaryDir unpacked_source;
    int status = -1;
    tool(u"tar"_s,
         {u"-xJf"_s, build + u"/tovrelin-"_s + version + u"-windows-qt-source.tar.xz"_s, u"-C"_s,
          unpacked_source.path(), u"--strip-components=1"_s},
         &status, {}, 120000);
    QCOMPARE(status, 0);
    const QDir source(unpacked_source.path());
    const QStringList dsc = source.entryList({u"qt6-base_*.dsc"_s});
    QCOMPARE(dsc.size(), 1);
    const QString errors =
        tool(u"dpkg-source"_s,
             {u"--no-copy"_s, u"-x"_s, source.filePath(dsc.first()), source.filePath(u"qt"_s)},
             &status, {}, 300000);
    QVERIFY2(status == 0, qPrintable(errors));
    tool(u"patch"_s,
         {u"--dry-run"_s, u"-s"_s, u"-p1"_s, u"-d"_s, source.filePath(u"qt"_s), u"-i"_s,
          source.filePath(u"build-windows-qt.patch"_s)},
         &status);
    QCOMPARE(status, 0);
    QVERIFY(source.exists(u"mingw-w64-x86_64.cmake"_s));
    const QByteArray script = contents(source.filePath(u"build.sh"_s));
    for (const char* part : {"build-windows-qt.patch", "debian/patches/series",
                             "-DFEATURE_system_zlib=OFF", "mingw-w64-x86_64.cmake"}) {
        QVERIFY2(script.contains(part), part);
    }
    tool(u"sh"_s, {u"-n"_s, source.filePath(u"build.sh"_s)}, &status);
    QCOMPARE(status, 0);
}

void TestWindowsEndToEnd::installer_leaves_nothing_behind_data()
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

void TestWindowsEndToEnd::installer_leaves_nothing_behind()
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

    // The installed program runs.
    {
        const auto installed = start_installed(fresh, installed_in);
        QVERIFY(!installed->window.isEmpty());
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

void TestWindowsEndToEnd::installer_upgrades_in_place_data()
{
    QTest::addColumn<QString>("meanwhile"); // what happens between the first run and the second
    QTest::addColumn<bool>("accepted");
    QTest::newRow("same version again") << QString() << true;
    QTest::newRow("desktop shortcut kept") << u"desktop shortcut"_s << true;
    // Silent mode cannot ask: it refuses, changes nothing and says so by its exit code.
    QTest::newRow("newer version installed") << u"newer version"_s << false;
    QTest::newRow("program running") << u"program running"_s << false;
}

void TestWindowsEndToEnd::installer_upgrades_in_place()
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

void TestWindowsEndToEnd::installer_speaks_the_system_language_data()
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

void TestWindowsEndToEnd::installer_speaks_the_system_language()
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

QTEST_MAIN(TestWindowsEndToEnd)
#include "test_windows_end_to_end.moc"
