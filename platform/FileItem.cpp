#include "platform/FileItem.h"

#include "platform/HandedFile.h"

#include <QDir>
#include <QFileInfo>
#include <cerrno>
#include <sys/stat.h>
#include <utility>

namespace platform {

FileItem::FileItem(QString path) : m_path(std::move(path)) {}

QString FileItem::name() const
{
    return QFileInfo(m_path).fileName();
}

FileItem FileItem::parent() const
{
    if (m_path.isEmpty())
        return {};
    return FileItem(QFileInfo(m_path).absolutePath());
}

FileItem FileItem::child(const QString& name) const
{
    return FileItem(QDir(m_path).filePath(name));
}

bool FileItem::exists() const
{
    return !m_path.isEmpty() && QFileInfo::exists(m_path);
}

bool FileItem::isFolder() const
{
    return !HandedFile::isHanded(m_path) && QFileInfo(m_path).isDir();
}

bool FileItem::isFile() const
{
    return HandedFile::isHanded(m_path) || QFileInfo(m_path).isFile();
}

void FileItem::captureErrno()
{
    const int err = errno;
    // A missing folder on the way is "destination does not exist", not "file not found".
    if (err == ENOENT && !parent().isFolder())
        m_lastError = DestinationMissing;
    else
        m_lastError = codeForErrno(err);
}

bool FileItem::createFolder()
{
    if (isFolder()) {
        m_lastError = NoError;
        return true;
    }
    if (!parent().isFolder() && !QDir().mkpath(parent().path())) {
        m_lastError = DestinationMissing;
        return false;
    }
    if (::mkdir(QFile::encodeName(m_path).constData(), 0755) != 0 && errno != EEXIST) {
        captureErrno();
        return false;
    }
    if (!isFolder()) {
        m_lastError = InvalidName;
        return false;
    }
    m_lastError = NoError;
    return true;
}

int FileItem::codeForErrno(int err)
{
    switch (err) {
    case 0:
        return NoError;
    case ENOTDIR:
        return DestinationMissing;
    case ENOENT:
        return FileNotFound;
    case EACCES:
    case EPERM:
    case EROFS:
        return AccessDenied;
    case ENOMEM:
        return OutOfMemory;
    case EBUSY:
    case ETXTBSY:
    case EAGAIN:
        return FileInUse;
    case EEXIST:
    case ENAMETOOLONG:
    case EINVAL:
    case EISDIR:
    case EILSEQ:
        return InvalidName;
    default:
        return OtherErrorBase + err;
    }
}

} // namespace platform
