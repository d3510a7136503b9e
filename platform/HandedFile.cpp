#include "platform/HandedFile.h"

#include <QFile>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

struct Registry {
    QMutex mutex;
    QHash<QString, int> fds;
};

Registry& registry()
{
    static Registry r;
    return r;
}

// Only read-only: a decoder handed a writable descriptor could change the player's file.
bool isReadOnlyRegular(int fd)
{
    const int flags = ::fcntl(fd, F_GETFL);
    struct stat st {};
    return flags != -1 && (flags & O_ACCMODE) == O_RDONLY && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
}

} // namespace

bool HandedFile::set(const QString& path, int fd)
{
    if (path.isEmpty() || fd < 0 || !isReadOnlyRegular(fd))
        return false;
    const int copy = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (copy < 0)
        return false;
    Registry& r = registry();
    const QMutexLocker lock(&r.mutex);
    const auto it = r.fds.constFind(path);
    if (it != r.fds.constEnd())
        ::close(it.value());
    r.fds.insert(path, copy);
    return true;
}

void HandedFile::clear()
{
    Registry& r = registry();
    const QMutexLocker lock(&r.mutex);
    for (const int fd : std::as_const(r.fds))
        ::close(fd);
    r.fds.clear();
}

bool HandedFile::isHanded(const QString& path)
{
    Registry& r = registry();
    const QMutexLocker lock(&r.mutex);
    return r.fds.contains(path);
}

HandedFile::HandedFile(const QString& path)
{
    {
        Registry& r = registry();
        const QMutexLocker lock(&r.mutex);
        const auto it = r.fds.constFind(path);
        if (it != r.fds.constEnd()) {
            // A handed path never falls back to its name: the decoder could not open it anyway.
            m_fd = ::fcntl(it.value(), F_DUPFD_CLOEXEC, 0);
            return;
        }
    }
    if (path.isEmpty())
        return;
    m_fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    struct stat st {};
    if (m_fd >= 0 && (::fstat(m_fd, &st) != 0 || S_ISDIR(st.st_mode))) {
        ::close(m_fd);
        m_fd = -1;
    }
}

HandedFile::~HandedFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

qint64 HandedFile::size() const
{
    struct stat st {};
    if (m_fd < 0 || ::fstat(m_fd, &st) != 0)
        return -1;
    return S_ISREG(st.st_mode) ? qint64(st.st_size) : 0;
}

QByteArray HandedFile::read(qint64 offset, qint64 size) const
{
    if (m_fd < 0 || offset < 0 || size <= 0)
        return {};
    QByteArray bytes(qsizetype(size), Qt::Uninitialized);
    bytes.truncate(qsizetype(read(offset, bytes.data(), size)));
    return bytes;
}

qint64 HandedFile::read(qint64 offset, char* into, qint64 size) const
{
    if (m_fd < 0 || offset < 0 || size <= 0)
        return 0;
    qint64 done = 0;
    while (done < size) {
        const ssize_t n = ::pread(m_fd, into + done, size_t(size - done), off_t(offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += n;
    }
    return done;
}

} // namespace platform
