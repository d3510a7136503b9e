#pragma once

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QList>

namespace fixtures {

// The processes this one started that still exist (zombies included).
inline QList<qint64> ownChildren()
{
    QList<qint64> pids;
    const QString self = QString::number(QCoreApplication::applicationPid());
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // pid (name) state ppid ...: the name may hold blanks, so fields count from its ")".
        const QByteArray line = stat.readAll();
        const QList<QByteArray> rest = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (rest.size() > 1 && rest.at(1) == self.toLatin1())
            pids.append(entry.toLongLong());
    }
    return pids;
}

} // namespace fixtures
