#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <cstdlib>

namespace fixtures {

// A throw-away folder for the files a test writes. A file that cannot be written ends the test
// program: a test that went on would check a missing fixture.
class ScratchDir {
public:
    bool isValid() const { return m_dir.isValid(); }
    QString path() const { return m_dir.path(); }
    QString filePath(const QString& name) const { return m_dir.filePath(name); }

    // The bytes at name, in place of what was there (a link or a locked file included); the path.
    QString write(const QString& name, const QByteArray& bytes) const { return writeAt(m_dir.filePath(name), bytes); }

    // The bytes at name in a folder of their own, so no check sees another's leftovers.
    QString writeApart(const QString& name, const QByteArray& bytes)
    {
        const QString sub = m_dir.filePath(QString::number(++m_apart));
        QDir().mkpath(sub);
        return writeAt(QDir(sub).filePath(name), bytes);
    }

private:
    static QString writeAt(const QString& path, const QByteArray& bytes)
    {
        QFile::remove(path);
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            qFatal("cannot write the fixture %s", qPrintable(path));
        return path;
    }

    QTemporaryDir m_dir;
    int m_apart = 0;
};

} // namespace fixtures
