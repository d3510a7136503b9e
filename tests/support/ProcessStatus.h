#pragma once

#include <QByteArray>
#include <QFile>
#include <QList>

namespace fixtures {

// A size this process's status (or another's) gives in KiB ("VmRSS:", "VmHWM:", "RssAnon:",
// "RssFile:", "RssShmem:"); -1 when it cannot be read.
inline qint64 residentKiB(const char* field, qint64 pid = 0)
{
    QFile status(pid > 0 ? QStringLiteral("/proc/%1/status").arg(pid) : QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(qstrlen(field)).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

// Starts VmHWM again from what is resident now.
inline bool resetPeakResident()
{
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    return refs.open(QIODevice::WriteOnly) && refs.write("5") == 1;
}

} // namespace fixtures
