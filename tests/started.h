#pragma once

// A process of a test row's, in a process group of its own, so that what it starts ends with it
// when the row does: by its PID, never by name.
#include <QProcess>
#include <QStringList>

#include <csignal>

#include <unistd.h>

namespace end_to_end {

class Started
{
public:
    // Its output is read through `process` if `read_output`, else it goes to `log` (by default
    // nowhere: desktop daemons and compositors talk a lot, and none of it is the test's).
    Started(const QStringList& command, const QProcessEnvironment& environment,
            bool read_output = false, const QString& log = QProcess::nullDevice())
    {
        process.setProcessEnvironment(environment);
        process.setChildProcessModifier([] { setpgid(0, 0); });
        if (!read_output) {
            process.setStandardOutputFile(log);
            process.setStandardErrorFile(log);
        }
        process.start(command.first(), command.mid(1));
        process.waitForStarted();
    }
    ~Started()
    {
        const qint64 pid = process.processId();
        if (pid > 0) {
            ::kill(-static_cast<pid_t>(pid), SIGTERM);
            if (!process.waitForFinished(3000)) {
                ::kill(-static_cast<pid_t>(pid), SIGKILL);
                process.waitForFinished();
            }
        }
    }
    Started(const Started&) = delete;
    Started& operator=(const Started&) = delete;

    QProcess process;
};

} // namespace end_to_end
