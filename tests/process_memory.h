#pragma once

// What a process of the test's own holds, read as root reads any process: for a test that must
// show that a program never had a text, wherever it might have put it.
#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QList>
#include <QString>

#include <sys/types.h>

namespace end_to_end {

// How many times `bytes` stand in the readable memory of the process.
inline int occurrences_in_memory(pid_t pid, const QByteArray& bytes)
{
    QFile maps(QStringLiteral("/proc/%1/maps").arg(pid));
    QFile memory(QStringLiteral("/proc/%1/mem").arg(pid));
    if (!maps.open(QIODevice::ReadOnly) ||
        !memory.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
        return -1;
    }
    int found = 0;
    for (const QByteArray& line : maps.readAll().split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        if (fields.size() < 2 || !fields[1].startsWith('r')) {
            continue;
        }
        const QList<QByteArray> range = fields[0].split('-');
        bool from_ok = false;
        bool to_ok = false;
        const qulonglong from = range.value(0).toULongLong(&from_ok, 16);
        const qulonglong to = range.value(1).toULongLong(&to_ok, 16);
        // The vsyscall page cannot be read, nor anything past a gigabyte be of interest.
        if (!from_ok || !to_ok || to - from > (qulonglong{1} << 30) ||
            from >= (qulonglong{1} << 63)) {
            continue;
        }
        if (!memory.seek(static_cast<qint64>(from))) {
            continue;
        }
        const QByteArray region = memory.read(static_cast<qint64>(to - from));
        for (qsizetype at = region.indexOf(bytes); at >= 0; at = region.indexOf(bytes, at + 1)) {
            ++found;
        }
    }
    return found;
}

// The processes in the process group.
inline QList<pid_t> processes_in_group(pid_t group)
{
    QList<pid_t> found;
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool number = false;
        const pid_t pid = entry.toInt(&number);
        QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
        if (!number || !stat.open(QIODevice::ReadOnly)) {
            continue;
        }
        // pid (comm) state ppid pgrp ...: the name may hold spaces and brackets.
        const QByteArray line = stat.readAll();
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 2 && fields[2].toInt() == group) {
            found << pid;
        }
    }
    return found;
}

// The files below the folder that hold `bytes`.
inline QStringList files_holding(const QString& folder, const QByteArray& bytes)
{
    QStringList found;
    // Regular files alone: a FIFO (Parcellite makes one) would wait for a writer.
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        if (file.open(QIODevice::ReadOnly) && file.readAll().contains(bytes)) {
            found << file.fileName();
        }
    }
    return found;
}

} // namespace end_to_end
