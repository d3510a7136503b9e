#include "update/appcast/SafeDownload.h"

#include <QDir>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QThreadPool>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int MaxTemporaryTries = 20;

QString errnoText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

bool sameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// What stands at name in the folder, not followed if it is a link.
bool statAt(int dirFd, const QByteArray& name, struct stat* st)
{
    return ::fstatat(dirFd, name.constData(), st, AT_SYMLINK_NOFOLLOW) == 0;
}

// Gives from the name to to, failing with EEXIST rather than replacing what is there. Where the
// file system cannot rename that way, a second link then removing the first does the same.
int moveNoReplace(int dirFd, const QByteArray& from, const QByteArray& to)
{
    if (::renameat2(dirFd, from.constData(), dirFd, to.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP)
        return errno;
    if (::linkat(dirFd, from.constData(), dirFd, to.constData(), 0) != 0)
        return errno;
    ::unlinkat(dirFd, from.constData(), 0);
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
    // Every later step is relative to this folder, whatever its path comes to name meanwhile.
    dirFd_ = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd_ < 0) {
        error_ = errnoText(errno);
        return false;
    }
    for (int attempt = 0; attempt < MaxTemporaryTries; ++attempt) {
        const QString suffix = QString::number(QRandomGenerator::global()->generate() % 1000000u).rightJustified(6, QLatin1Char('0'));
        const QString part = name + QLatin1Char('.') + QLatin1String(TemporaryTag) + suffix + QStringLiteral(".part");
        const QByteArray encoded = QFile::encodeName(part);
        // New only, never through a link, owner-only from the first moment; readable too, so the
        // check reads back this very file.
        const int fd = ::openat(dirFd_, encoded.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            error_ = errnoText(errno);
            closeDescriptors();
            return false;
        }
        // Held while this download lives: another game's clean-up at its start passes it by.
        ::flock(fd, LOCK_EX | LOCK_NB);
        if (!file_.open(fd, QIODevice::WriteOnly | QIODevice::Unbuffered, QFileDevice::DontCloseHandle)) {
            error_ = file_.errorString();
            ::unlinkat(dirFd_, encoded.constData(), 0);
            ::close(fd);
            closeDescriptors();
            return false;
        }
        fd_ = fd;
        partName_ = part;
        return true;
    }
    error_ = QStringLiteral("no free temporary name");
    closeDescriptors();
    return false;
}

QString SafeDownload::temporaryPath() const
{
    return partName_.isEmpty() ? QString() : QDir(folder_).filePath(partName_);
}

qint64 SafeDownload::size() const
{
    struct stat st = {};
    return fd_ >= 0 && ::fstat(fd_, &st) == 0 ? qint64(st.st_size) : 0;
}

QString SafeDownload::keep(const Names& names)
{
    file_.close();
    if (fd_ < 0 || kept_) {
        error_ = QStringLiteral("nothing to keep");
        return {};
    }
    // Judged good: readable by all, never executable. Through the descriptor, so the mode of no
    // other file can change.
    struct stat written = {};
    if (::fchmod(fd_, 0644) != 0 || ::fstat(fd_, &written) != 0) {
        error_ = errnoText(errno);
        return {};
    }
    const QByteArray from = QFile::encodeName(partName_);
    for (int n = 0; n < MaxNames; ++n) {
        const QString name = names(n);
        if (name.isEmpty())
            break;
        const QByteArray to = QFile::encodeName(name);
        const int error = moveNoReplace(dirFd_, from, to);
        if (error == EEXIST)
            continue;
        if (error != 0) {
            error_ = errnoText(error);
            return {};
        }
        // The rename moves whatever stood at the temporary name: it must be what was written.
        struct stat moved = {};
        if (!statAt(dirFd_, to, &moved) || !sameFile(moved, written)) {
            const int undone = moveNoReplace(dirFd_, to, from);
            error_ = QStringLiteral("another file took the temporary name");
            if (undone != 0)
                error_ += QStringLiteral(" and could not be given it back: ") + errnoText(undone);
            return {};
        }
        kept_ = true;
        closeDescriptors();
        partName_.clear();
        return QDir(folder_).filePath(name);
    }
    error_ = QStringLiteral("no free name");
    return {};
}

void SafeDownload::discard()
{
    file_.close();
    if (!kept_ && fd_ >= 0 && dirFd_ >= 0) {
        // Only the file this object wrote, should another have taken its name.
        const QByteArray part = QFile::encodeName(partName_);
        struct stat own = {};
        struct stat there = {};
        if (::fstat(fd_, &own) == 0 && statAt(dirFd_, part, &there) && sameFile(own, there))
            ::unlinkat(dirFd_, part.constData(), 0);
    }
    closeDescriptors();
    partName_.clear();
}

void SafeDownload::closeDescriptors()
{
    // The last close of a removed file frees its blocks, which takes tens of milliseconds for a
    // large one: a worker does it, not the windows' thread.
    if (fd_ >= 0)
        QThreadPool::globalInstance()->start([fd = fd_] { ::close(fd); });
    if (dirFd_ >= 0)
        ::close(dirFd_);
    fd_ = -1;
    dirFd_ = -1;
}

bool SafeDownload::isTemporaryName(const QString& name)
{
    static const QRegularExpression pattern(QStringLiteral("^.+\\.") + QLatin1String(TemporaryTag)
                                            + QStringLiteral("[0-9]{6}\\.part$"));
    return pattern.match(name).hasMatch();
}

int SafeDownload::clearStale(const QString& folder)
{
    const int dirFd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0)
        return 0;
    int removed = 0;
    const QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& name : names) {
        if (!isTemporaryName(name))
            continue;
        const QByteArray encoded = QFile::encodeName(name);
        struct stat there = {};
        if (!statAt(dirFd, encoded, &there) || !S_ISREG(there.st_mode) || there.st_uid != ::geteuid())
            continue;
        const int fd = ::openat(dirFd, encoded.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0)
            continue;
        // A running download holds its file locked; the lock of a game that ended went with it.
        struct stat opened = {};
        const bool stale = ::fstat(fd, &opened) == 0 && sameFile(opened, there) && ::flock(fd, LOCK_EX | LOCK_NB) == 0
            && statAt(dirFd, encoded, &there) && sameFile(opened, there);
        if (stale && ::unlinkat(dirFd, encoded.constData(), 0) == 0)
            ++removed;
        ::close(fd);
    }
    ::close(dirFd);
    return removed;
}
