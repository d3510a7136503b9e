#include "update/appcast/SafeDownload.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int MaxTemporaryTries = 20;

QString errnoText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Gives from the name to to, failing with EEXIST rather than replacing what is there. Where the
// file system cannot rename that way, a second link then removing the first does the same.
int moveNoReplace(const QByteArray& from, const QByteArray& to)
{
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP)
        return errno;
    if (::link(from.constData(), to.constData()) != 0)
        return errno;
    ::unlink(from.constData());
    return 0;
}

} // namespace

SafeDownload::~SafeDownload()
{
    discard();
}

bool SafeDownload::open(const QString& folder, const QString& name)
{
    discard();
    kept_ = false;
    error_.clear();
    folder_ = folder;
    const QDir dir(folder);
    for (int attempt = 0; attempt < MaxTemporaryTries; ++attempt) {
        const QString suffix = QString::number(QRandomGenerator::global()->generate() % 1000000u).rightJustified(6, QLatin1Char('0'));
        const QString path = dir.filePath(name + QLatin1Char('.') + suffix + QStringLiteral(".part"));
        // New only, never through a link, owner-only from the first moment.
        const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            error_ = errnoText(errno);
            return false;
        }
        if (!file_.open(fd, QIODevice::WriteOnly | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle)) {
            ::close(fd);
            ::unlink(QFile::encodeName(path).constData());
            error_ = file_.errorString();
            return false;
        }
        path_ = path;
        return true;
    }
    error_ = QStringLiteral("no free temporary name");
    return false;
}

qint64 SafeDownload::size() const
{
    return path_.isEmpty() ? 0 : QFileInfo(path_).size();
}

QString SafeDownload::keep(const Names& names)
{
    file_.close();
    const QByteArray from = QFile::encodeName(path_);
    if (from.isEmpty() || kept_) {
        error_ = QStringLiteral("nothing to keep");
        return {};
    }
    // Judged good: readable by all, never executable.
    if (::chmod(from.constData(), 0644) != 0) {
        error_ = errnoText(errno);
        return {};
    }
    const QDir dir(folder_);
    for (int n = 0; n < MaxNames; ++n) {
        const QString name = names(n);
        if (name.isEmpty())
            break;
        const QString to = dir.filePath(name);
        const int error = moveNoReplace(from, QFile::encodeName(to));
        if (error == 0) {
            kept_ = true;
            path_.clear();
            return to;
        }
        if (error != EEXIST) {
            error_ = errnoText(error);
            return {};
        }
    }
    error_ = QStringLiteral("no free name");
    return {};
}

void SafeDownload::discard()
{
    file_.close();
    if (!kept_ && !path_.isEmpty())
        ::unlink(QFile::encodeName(path_).constData());
    path_.clear();
}
