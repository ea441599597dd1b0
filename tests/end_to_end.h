#pragma once

// What the end-to-end tests share: the helper tools they drive the X server with, and one run
// of the real program (the build's own, or the one TOVRELIN_BINARY names).
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace end_to_end {

// Output of a helper tool; fails the test if the tool cannot run.
inline QString tool(const QString& program, const QStringList& arguments, int* exit_code = nullptr,
                    const QMap<QString, QString>& environment = {}, int timeout_ms = 10000)
{
    QProcess process;
    if (!environment.isEmpty()) {
        QProcessEnvironment changed = QProcessEnvironment::systemEnvironment();
        for (auto it = environment.begin(); it != environment.end(); ++it) {
            changed.insert(it.key(), it.value());
        }
        process.setProcessEnvironment(changed);
    }
    process.start(program, arguments);
    if (!process.waitForFinished(timeout_ms)) {
        process.kill();
        process.waitForFinished();
        qWarning("%s did not finish", qPrintable(program));
    }
    if (exit_code) {
        *exit_code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    }
    return QString::fromUtf8(process.readAllStandardOutput());
}

inline void keys(const QStringList& names)
{
    tool(u"xdotool"_s, QStringList{u"key"_s, u"--delay"_s, u"30"_s} + names);
}

// A fontconfig file in folder that offers DejaVu alone: a system without Chinese fonts, for
// whatever reads FONTCONFIG_FILE (the program, Wine). Its path, or nothing if it was not written.
inline QString latin_only_font_config(const QString& folder)
{
    QFile config(QDir(folder).filePath(u"fonts.conf"_s));
    if (!config.open(QIODevice::WriteOnly)) {
        return {};
    }
    config.write("<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n"
                 "<fontconfig><dir>/usr/share/fonts/truetype/dejavu</dir><cachedir>" +
                 QDir(folder).filePath(u"fontconfig-cache"_s).toUtf8() +
                 "</cachedir></fontconfig>\n");
    return config.fileName();
}

inline QStringList repeated(const QString& key, int times)
{
    QStringList list;
    for (int i = 0; i < times; ++i) {
        list << key;
    }
    return list;
}

// The window's controls in the order Tab visits them, by object name. The copy button takes
// part once a request has enabled it.
inline const QStringList tab_order = {u"check1"_s, u"check2"_s, u"check3"_s,   u"check4"_s,
                                      u"entry"_s,  u"sp"_s,     u"entry_ps"_s, u"btnp"_s,
                                      u"btn1"_s,   u"btn2"_s,   u"btn3"_s};

// The presses of Tab, or of Shift+Tab backwards, that move the focus from the control `from`
// (none: the window itself, as at start) to the control `to`.
inline QStringList tab_to(const QString& to, const QString& from = {}, bool copy_enabled = true)
{
    QStringList order = tab_order;
    if (!copy_enabled) {
        order.removeAll(u"btn1"_s);
    }
    const auto at = order.indexOf(to);
    const auto start = from.isEmpty() ? -1 : order.indexOf(from);
    if (at < 0 || (!from.isEmpty() && start < 0)) {
        qWarning("no control %s or %s in the tab order", qPrintable(to), qPrintable(from));
        return {};
    }
    return at > start ? repeated(u"Tab"_s, static_cast<int>(at - start))
                      : repeated(u"shift+Tab"_s, static_cast<int>(start - at));
}

inline QString clipboard()
{
    return tool(u"xclip"_s, {u"-selection"_s, u"clipboard"_s, u"-o"_s});
}

inline void set_clipboard(const QString& text)
{
    QProcess xclip;
    xclip.start(u"xclip"_s, {u"-selection"_s, u"clipboard"_s, u"-i"_s});
    xclip.write(text.toUtf8());
    xclip.closeWriteChannel();
    xclip.waitForFinished(5000);
}

// How a run starts: as whom, through which shell words, in what environment.
struct Launch
{
    bool unprivileged = false;
    QString shell; // run as bash -c shell binary, so that "$0" is the program
    QStringList unset;
    QMap<QString, QString> set;
    bool expect_window = true;
    QString program; // instead of the build's own, with these arguments (wine and an .exe)
    QStringList arguments;
    int window_wait_ms = 15000;
};

// One run of the program in a working directory of its own, with its own temp directory.
class App
{
public:
    explicit App(const Launch& launch = {})
    {
        work.setAutoRemove(true);
        QFile existing(work.filePath(u"notes.txt"_s));
        opened_notes = existing.open(QIODevice::WriteOnly);
        existing.write("kept as it is\n");
        existing.close();
        QDir(scratch.path()).mkdir(u"tmp"_s);
        QDir(scratch.path()).mkdir(u"runtime"_s);
        QFile::setPermissions(scratch.filePath(u"runtime"_s),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(u"QT_QPA_PLATFORM"_s);
        environment.insert(u"TMPDIR"_s, temp_dir());
        environment.insert(u"XDG_RUNTIME_DIR"_s, scratch.filePath(u"runtime"_s));
        for (const QString& name : launch.unset) {
            environment.remove(name);
        }
        for (auto it = launch.set.begin(); it != launch.set.end(); ++it) {
            environment.insert(it.key(), it.value());
        }
        process.setProcessEnvironment(environment);
        process.setWorkingDirectory(work.path());

        // The build's own program, or another one (the packaged one) named in the environment.
        QString program = launch.program;
        QStringList arguments = launch.arguments;
#ifdef TOVRELIN_BINARY
        if (program.isEmpty()) {
            program = qEnvironmentVariable("TOVRELIN_BINARY", QString::fromUtf8(TOVRELIN_BINARY));
        }
#endif
        if (launch.unprivileged) {
            // As root, a folder's permissions stop nothing: run as nobody in a folder of root's.
            for (const QString& dir : {temp_dir(), scratch.filePath(u"runtime"_s)}) {
                tool(u"chown"_s, {u"65534:65534"_s, dir});
            }
            QFile::setPermissions(work.path(), QFile::ReadOwner | QFile::ExeOwner |
                                                   QFile::ReadOther | QFile::ExeOther |
                                                   QFile::ReadGroup | QFile::ExeGroup);
            QFile::setPermissions(scratch.path(), QFile::ReadOwner | QFile::WriteOwner |
                                                      QFile::ExeOwner | QFile::ReadOther |
                                                      QFile::ExeOther);
            arguments =
                QStringList{u"--reuid=65534"_s, u"--regid=65534"_s, u"--clear-groups"_s, program} +
                arguments;
            program = u"setpriv"_s;
        }
        if (!launch.shell.isEmpty()) {
            arguments = QStringList{u"-c"_s, launch.shell, program} + arguments;
            program = u"bash"_s;
        }
        before = listing();
        process.start(program, arguments);
        if (launch.expect_window) {
            window = wait_for_window(launch.window_wait_ms);
        }
    }

    ~App()
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished();
        }
        QFile::setPermissions(work.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    QString temp_dir() const
    {
        return scratch.filePath(u"tmp"_s);
    }

    QString listing() const
    {
        QStringList names;
        for (const QFileInfo& info :
             QDir(work.path())
                 .entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)) {
            names << info.fileName() + u' ' + QString::number(info.size()) + u' ' +
                         info.lastModified().toString(Qt::ISODateWithMs);
        }
        return names.join(u'\n');
    }

    QStringList temp_files() const
    {
        return QDir(temp_dir()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    }

    QString property(const QString& name) const
    {
        return tool(u"xprop"_s, {u"-id"_s, window, name});
    }

    bool finished(int* exit_code)
    {
        if (!process.waitForFinished(15000)) {
            return false;
        }
        *exit_code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        return true;
    }

    QTemporaryDir work;
    QTemporaryDir scratch;
    bool opened_notes = false; // without the file, "nothing written" would prove less
    QProcess process;
    QString before;
    QString window;

private:
    QString wait_for_window(int wait_ms)
    {
        for (QDeadlineTimer deadline(wait_ms); !deadline.hasExpired();) {
            const QString found =
                tool(u"xdotool"_s, {u"search"_s, u"--onlyvisible"_s, u"--name"_s, u"^Tovrelin$"_s})
                    .section(u'\n', 0, 0)
                    .trimmed();
            if (!found.isEmpty()) {
                tool(u"xdotool"_s, {u"windowactivate"_s, u"--sync"_s, found});
                // Keys go where the X server's input focus is: the window, before any is sent.
                for (QDeadlineTimer focused(5000); !focused.hasExpired();) {
                    if (tool(u"xdotool"_s, {u"getwindowfocus"_s}).trimmed() == found) {
                        break;
                    }
                    QTest::qWait(20);
                }
                return found;
            }
            if (process.state() == QProcess::NotRunning) {
                break;
            }
            QTest::qWait(50);
        }
        qWarning("no window: %s", process.readAllStandardError().constData());
        return {};
    }
};

// A picture of the window, moved into view, in tests/screenshots/ of the build: for people to
// look at, and for the tests that read it. Taken once two pictures in a row are the same, so
// that the window has finished drawing. The file's path, or nothing if none could be taken.
inline QString screenshot(const App& app, const QString& name)
{
    tool(u"xdotool"_s, {u"windowmove"_s, u"--sync"_s, app.window, u"0"_s, u"0"_s});
    const QDir folder(QDir(QString::fromUtf8(QT_TESTCASE_BUILDDIR)).filePath(u"screenshots"_s));
    if (!folder.mkpath(u"."_s)) {
        return {};
    }
    const QString file = folder.filePath(name + u".png"_s);
    QByteArray last;
    for (QDeadlineTimer deadline(5000); !deadline.hasExpired();) {
        int exit_code = -1;
        tool(u"import"_s, {u"-window"_s, app.window, file}, &exit_code);
        QFile taken(file);
        if (exit_code != 0 || !taken.open(QIODevice::ReadOnly)) {
            return {};
        }
        const QByteArray now = taken.readAll();
        if (now == last) {
            qInfo("saved %s", qPrintable(file));
            return file;
        }
        last = now;
        QTest::qWait(50);
    }
    return file;
}

} // namespace end_to_end
