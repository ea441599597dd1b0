#pragma once

// What the tests of the Windows build share: the folder that scripts/build-windows fills
// (TOVRELIN_WINDOWS_BUILD), its zip unpacked, Wine prefixes of their own on the test X server,
// and a small Windows program (wine_probe.c), built with the program, that reads what other
// Windows programs would see: the clipboard's formats, a file's resources, a process's access
// list, the windows' texts.
#include "end_to_end.h"
#include "skip.h"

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

namespace windows_build {

using namespace Qt::StringLiterals;
using namespace end_to_end;

inline const QString version = QString::fromLatin1(TOVRELIN_VERSION);

// Every file under path with its size and time, and every folder, one a line.
inline QString tree(const QString& path)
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
inline QString windows_path(const QString& path)
{
    return u"Z:"_s + QString(path).replace(u'/', u'\\');
}

// A Wine prefix of the test's own, made afresh: nothing from an earlier run is in it.
class WinePrefix
{
public:
    // Which of this machine's fonts Wine offers its programs: all, or DejaVu's alone (a
    // Windows without Chinese fonts).
    enum class Fonts
    {
        System,
        LatinOnly
    };

    // language: the LANG its programs run with, which sets Windows' UI language.
    explicit WinePrefix(const QString& language = {}, Fonts fonts = Fonts::System)
        : language(language)
    {
        if (fonts == Fonts::LatinOnly) {
            font_config = latin_only_font_config(folder.path());
            if (font_config.isEmpty()) {
                return;
            }
        }
        // On a loaded machine wineboot now and then leaves a prefix half made: made again,
        // from nothing, a few times.
        for (int attempt = 0; attempt < 3 && !ready; ++attempt) {
            if (attempt > 0) {
                start_afresh();
            }
            ready = make();
        }
    }

private:
    bool make() const
    {
        int status = -1;
        tool(u"wineboot"_s, {u"--init"_s}, &status, environment(), 180000);
        const bool booted = status == 0 && QFileInfo::exists(drive_c(u"windows"_s));
        // wineboot returns before its server has written everything down.
        tool(u"wineserver"_s, {u"--wait"_s}, nullptr, environment(), 60000);
        // Wine's prefixes start as Windows 7, which Qt no longer supports.
        return booted && set_windows(10, true);
    }

    // The prefix's server ended, and all it wrote gone; the font configuration stays.
    void start_afresh() const
    {
        tool(u"wineserver"_s, {u"--kill"_s}, nullptr, environment());
        tool(u"wineserver"_s, {u"--wait"_s}, nullptr, environment(), 60000);
        const QDir prefix(folder.path());
        for (const QFileInfo& entry : prefix.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot |
                                                           QDir::Hidden | QDir::System)) {
            if (entry.absoluteFilePath() == QFileInfo(font_config).absoluteFilePath()) {
                continue;
            }
            if (entry.isDir() && !entry.isSymLink()) {
                QDir(entry.absoluteFilePath()).removeRecursively();
            } else {
                QFile::remove(entry.absoluteFilePath());
            }
        }
    }

public:
    // Windows 10 or 11, with the apps' light or dark mode, for every process started from now
    // on; false where the registry does not hold it afterwards. Wine (8) names no Windows 11:
    // it is Windows 10 from build 22000 on, which is what programs, Qt among them, compare.
    bool set_windows(int version, bool light) const
    {
        const QString build = version == 11 ? u"22631"_s : u"19045"_s;
        const QString system = u"HKLM\\Software\\Microsoft\\Windows NT\\CurrentVersion"_s;
        const QString personal =
            u"HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize"_s;
        const QString mode = light ? u"1"_s : u"0"_s;
        const QList<QStringList> steps = {
            {u"winecfg"_s, u"-v"_s, u"win10"_s},
            {u"reg"_s, u"add"_s, system, u"/v"_s, u"CurrentBuildNumber"_s, u"/t"_s, u"REG_SZ"_s,
             u"/d"_s, build, u"/f"_s},
            {u"reg"_s, u"add"_s, system, u"/v"_s, u"CurrentBuild"_s, u"/t"_s, u"REG_SZ"_s, u"/d"_s,
             build, u"/f"_s},
            {u"reg"_s, u"add"_s, personal, u"/v"_s, u"AppsUseLightTheme"_s, u"/t"_s, u"REG_DWORD"_s,
             u"/d"_s, mode, u"/f"_s}};
        // Under load Wine now and then loses a registry write as its server goes down: the
        // settings are made again, up to three times, until the registry holds them.
        for (int attempt = 1; attempt <= 3; ++attempt) {
            QStringList failed;
            for (const QStringList& step : steps) {
                int status = -1;
                run(step, &status);
                if (status != 0) {
                    failed << step.join(u' ') + u" (status %1)"_s.arg(status);
                }
            }
            // A new server, so that every process reads the setting afresh.
            tool(u"wineserver"_s, {u"--kill"_s}, nullptr, environment());
            tool(u"wineserver"_s, {u"--wait"_s}, nullptr, environment());
            const QMap<QString, QString> held = registry(system);
            if (failed.isEmpty() && held.value(u"CurrentBuildNumber"_s) == build &&
                held.value(u"CurrentBuild"_s) == build &&
                registry(personal).value(u"AppsUseLightTheme"_s) == u"dword:0000000"_s + mode) {
                return true;
            }
            qWarning("Windows %d, %s: attempt %d did not hold: %s", version,
                     light ? "light" : "dark", attempt,
                     qPrintable(failed.isEmpty() ? u"the registry lacks a value"_s
                                                 : failed.join(u"; "_s)));
        }
        return false;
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
        if (!font_config.isEmpty()) {
            set.insert(u"FONTCONFIG_FILE"_s, font_config);
        }
        return set;
    }

    // A path of the prefix's drive C, or, once add_drive_d() has made it, of drive D ("D:/…").
    QString drive_c(const QString& path) const
    {
        if (path == u"D:"_s || path.startsWith(u"D:/"_s)) {
            return folder.filePath(u"drive_d"_s + path.mid(2));
        }
        return folder.filePath(u"drive_c/"_s + path);
    }

    // A second drive, D:, an empty folder of the prefix's; true once Wine sees it.
    bool add_drive_d() const
    {
        if (!QDir(folder.path()).mkpath(u"drive_d"_s) ||
            !QFile::link(folder.filePath(u"drive_d"_s), folder.filePath(u"dosdevices/d:"_s))) {
            return false;
        }
        tool(u"wineserver"_s, {u"--kill"_s}, nullptr, environment());
        tool(u"wineserver"_s, {u"--wait"_s}, nullptr, environment());
        return true;
    }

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
    QString font_config;
    bool ready = false;
};

// NSIS takes /D= and _?= to the end of its command line, unquoted: one argument per word, which
// wine joins with single spaces.
inline QStringList to_end_of_line(const QString& switch_and_folder)
{
    return switch_and_folder.split(u' ');
}

inline QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Lines "key value" of the probe's output, by key.
inline QMultiMap<QString, QString> findings(const QString& output)
{
    QMultiMap<QString, QString> found;
    for (const QString& line : output.split(u'\n', Qt::SkipEmptyParts)) {
        found.insert(line.section(u' ', 0, 0), line.section(u' ', 1));
    }
    return found;
}

// The image sizes an .ico file holds, as "width x height x bits".
inline QStringList ico_images(const QString& path)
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

inline bool red(QRgb pixel)
{
    return qRed(pixel) > 180 && qGreen(pixel) < 90 && qBlue(pixel) < 90;
}

inline bool blue(QRgb pixel)
{
    return qBlue(pixel) > 180 && qRed(pixel) < 90 && qGreen(pixel) < 90;
}

inline bool dark(QRgb pixel)
{
    return qRed(pixel) < 90 && qGreen(pixel) < 90 && qBlue(pixel) < 90;
}

// The centre of a caption written in ink within area: of the runs of rows that hold ink, the
// one with the most (a button's four characters outweigh a red digit elsewhere).
inline QPoint caption(const QImage& image, bool (*ink)(QRgb), const QRect& area)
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

// The build, unpacked: the base of each test class of the Windows build.
class WindowsBuild
{
public:
    // Qt Test runs it before it makes the application: without the build, a display or Wine,
    // each test class built on this one is skipped.
    static void initMain()
    {
        skip::unless(skip::variable_set("TOVRELIN_WINDOWS_BUILD"),
                     "runs in the windows-end-to-end test preset, which names the Windows build");
        skip::unless_display();
        skip::unless(skip::installed("wine"), "Wine is not installed (scripts/test installs it)");
    }

    // What the tests need of the build; each step fails the test where it cannot be done.
    enum Need
    {
        Files,       // the build's folder and the zip unpacked
        Probe,       // and the probe, built
        SharedPrefix // and a Wine prefix for the portable program, on the X server
    };
    void prepare(Need need);

protected:
    App* start(Launch launch = {});
    void click(const App& app, const char* control);
    void cancel(App& app); // 取 消 by mouse: the program ends with exit status 0
    // 生成密码, then 复制密码, by mouse, over a clipboard that held another text: the password
    // as X11 clients read it once it is there, or nothing.
    QString copy_password(const App& app);
    // A window that keeps its copy `seconds` after the close: a password copied, then 取 消.
    // The password, or nothing if a step failed. exe: another tovrelin.exe than the unpacked one.
    QString copy_and_close(int seconds, const QString& exe = {});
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

inline void WindowsBuild::prepare(Need need)
{
    if (need != Files && qEnvironmentVariableIsEmpty("DISPLAY")) {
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
    if (need == Files) {
        return;
    }

    // Built with the program, by the same toolchain (TOVRELIN_WINDOWS_TESTS=ON).
    probe = build + u"/app/wine_probe.exe"_s;
    QVERIFY2(QFileInfo::exists(probe),
             qPrintable(probe + u" is missing: TOVRELIN_WINDOWS_TESTS=ON scripts/build-windows "
                                u"builds it."_s));
    if (need == Probe) {
        return;
    }

    prefix = std::make_unique<WinePrefix>();
    QVERIFY2(prefix->ready, "wineboot made no Wine prefix");
}

inline App* WindowsBuild::start(Launch launch)
{
    if (launch.program.isEmpty()) {
        launch.program = u"wine"_s;
        launch.arguments = {program};
    }
    launch.set.insert(prefix->environment());
    // A copied password's keeper lives on in the prefix: seconds, not two minutes, unless
    // the test asks otherwise.
    if (!launch.set.contains(u"TOVRELIN_CLIPBOARD_SECONDS"_s)) {
        launch.set.insert(u"TOVRELIN_CLIPBOARD_SECONDS"_s, u"2"_s);
    }
    launch.window_wait_ms = 60000; // the first start in a prefix takes Wine a while
    app = std::make_unique<App>(launch);
    return app.get();
}

inline void WindowsBuild::click(const App& app, const char* control)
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

inline void WindowsBuild::cancel(App& app)
{
    click(app, "btn3");
    int exit_code = -1;
    QVERIFY(app.finished(&exit_code));
    QCOMPARE(exit_code, 0);
}

inline QString WindowsBuild::copy_password(const App& app)
{
    set_clipboard(u"held before"_s);
    for (QDeadlineTimer deadline(5000); clipboard() != u"held before"_s;) {
        if (deadline.hasExpired()) {
            return {};
        }
        QTest::qWait(100);
    }
    click(app, "btnp");
    click(app, "btn1");
    for (QDeadlineTimer deadline(10000); !deadline.hasExpired(); QTest::qWait(100)) {
        if (const QString copied = clipboard(); copied != u"held before"_s) {
            return copied;
        }
    }
    return {};
}

inline QString WindowsBuild::copy_and_close(int seconds, const QString& exe)
{
    Launch launch;
    if (!exe.isEmpty()) {
        launch.program = u"wine"_s;
        launch.arguments = {exe};
    }
    launch.set.insert(u"TOVRELIN_CLIPBOARD_SECONDS"_s, QString::number(seconds));
    App* app = start(launch);
    if (app->window.isEmpty()) {
        return {};
    }
    const QString password = copy_password(*app);
    cancel(*app);
    return password;
}

inline std::unique_ptr<App> WindowsBuild::start_installed(const WinePrefix& on,
                                                          const QString& folder)
{
    Launch launch;
    launch.program = u"wine"_s;
    launch.arguments = {folder + u"\\tovrelin.exe"_s};
    launch.set = on.environment();
    launch.window_wait_ms = 60000;
    return std::make_unique<App>(launch);
}

inline void WindowsBuild::check_own_resources(const WinePrefix& on, const QString& exe,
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

} // namespace windows_build
