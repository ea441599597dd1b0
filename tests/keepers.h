#pragma once

// The clipboard keepers that the end-to-end tests' programs leave behind, found by PID among
// the test's own children, and the copy that starts one.
#include "end_to_end.h"

#include <QDir>
#include <QFile>
#include <QList>

#include <csignal>

#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace end_to_end {

// The keepers that are children of `parent`: of this test by default. A program that ends
// leaves its keeper to us, the subreaper, so a keeper of anyone else's on the machine is never
// among them; while the program runs, its keepers are its own children.
inline QList<pid_t> our_keepers(pid_t parent = getpid())
{
    QList<pid_t> found;
    const QString self = QString::number(parent);
    for (const QString& entry : QDir(u"/proc"_s).entryList(QDir::Dirs)) {
        bool number = false;
        const pid_t pid = entry.toInt(&number);
        QFile stat(u"/proc/%1/stat"_s.arg(entry));
        if (!number || !stat.open(QIODevice::ReadOnly)) {
            continue;
        }
        // pid (comm) state ppid ...: the name may hold spaces and brackets.
        const QByteArray line = stat.readAll();
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        QFile command(u"/proc/%1/cmdline"_s.arg(entry));
        if (fields.size() > 1 && fields[1] == self.toLatin1() &&
            command.open(QIODevice::ReadOnly) &&
            command.readAll().split('\0').value(0).endsWith("/tovrelin-clipboard-keeper")) {
            found << pid;
        }
    }
    return found;
}

// Keepers outlive the programs that start them; as the subreaper, the test adopts them.
inline bool adopt_keepers()
{
    return prctl(PR_SET_CHILD_SUBREAPER, 1) == 0;
}

// A keeper left by a test that failed half-way; only ours, by PID.
inline void end_our_keepers()
{
    for (const pid_t pid : our_keepers()) {
        ::kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
}

// The one keeper that appeared since `before` was listed, or 0. The program's spare keeper,
// which was never handed a copy, ends as the window closes: it is waited out.
inline pid_t new_keeper(const QList<pid_t>& before)
{
    QList<pid_t> found;
    for (QDeadlineTimer settle(3000);; QTest::qWait(20)) {
        found.clear();
        for (const pid_t pid : our_keepers()) {
            if (!before.contains(pid)) {
                found << pid;
            }
        }
        if (found.size() <= 1 || settle.hasExpired()) {
            break;
        }
    }
    return found.size() == 1 ? found.first() : 0;
}

// Reaps it once it has ended.
inline bool running(pid_t pid)
{
    return pid > 0 && waitpid(pid, nullptr, WNOHANG) == 0;
}

// Generate and copy, by keyboard from a fresh window; the password copied, or nothing.
inline QString generate_and_copy()
{
    keys(tab_to(u"sp"_s) + QStringList{u"Return"_s} + tab_to(u"btn1"_s, u"sp"_s) +
         QStringList{u"space"_s});
    QString password;
    for (QDeadlineTimer deadline(5000); password.size() != 8 && !deadline.hasExpired();) {
        QTest::qWait(50);
        password = clipboard();
    }
    return password.size() == 8 ? password : QString();
}

// Generate, copy, cancel; the password copied, or nothing.
inline QString copy_and_cancel()
{
    set_clipboard(u"held before"_s);
    const QString password = generate_and_copy();
    keys(tab_to(u"btn3"_s, u"btn1"_s) + QStringList{u"space"_s});
    return password;
}

// The run's window generates, copies and cancels; the password copied once the program has
// ended with status 0, or nothing.
inline QString copied_as_the_program_ends(App& app)
{
    if (app.window.isEmpty()) {
        return {};
    }
    const QString password = copy_and_cancel();
    int exit_code = -1;
    return !password.isEmpty() && app.finished(&exit_code) && exit_code == 0 ? password : QString();
}

} // namespace end_to_end
