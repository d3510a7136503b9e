/*
 * Tracks what one file's reading may still hold: bytes, picture count and a deadline. take and
 * takeBytes subtract only after their checks pass, and each refusal goes through refuse(), which
 * keeps the first reason. readFile joins fileSize, takeBytes and one whole read, so the file's
 * size is charged before its bytes are read.
 */
#include "platform/PictureBudget.h"

#include "platform/HandedFile.h"

namespace platform {

PictureBudget::PictureBudget(qint64 totalBytes, int maxPictures, qint64 milliseconds, qint64 backstopMilliseconds)
    : m_bytesLeft(std::max<qint64>(0, totalBytes))
    , m_picturesLeft(std::max(0, maxPictures))
    , m_deadline(milliseconds, backstopMilliseconds)
{
}

bool PictureBudget::admits(qint64 w, qint64 h) const
{
    // A picture must fit both the one-picture cap and the bytes left: with 10 MB left, 2000 x 2000
    // needs 16,000,000 bytes and is refused.
    return m_picturesLeft > 0 && PictureLimits::fits(w, h, std::min(PictureLimits::MaxBytes, m_bytesLeft));
}

bool PictureBudget::take(qint64 w, qint64 h)
{
    if (!admits(w, h)) {
        m_reason = m_reason.isEmpty() ? QStringLiteral("limit exceeded") : m_reason;
        return false;
    }
    // admits() bounded both sides by MaxSide, so this product cannot overflow.
    m_bytesLeft -= w * h * 4;
    --m_picturesLeft;
    return true;
}

bool PictureBudget::allowsWorkingBytes(qint64 bytes) const
{
    return bytes >= 0 && bytes <= m_bytesLeft;
}

bool PictureBudget::takeBytes(qint64 bytes)
{
    if (!allowsWorkingBytes(bytes))
        return refuse(QStringLiteral("limit exceeded"));
    m_bytesLeft -= bytes;
    return true;
}

QByteArray PictureBudget::readFile(const QString& path)
{
    const HandedFile file(path);
    const qint64 size = fileSize(file);
    if (size < 0)
        return {};
    if (!takeBytes(size))
        return {};
    QByteArray bytes = file.read(0, size);
    // A read that comes back short is refused with the count that came.
    if (bytes.size() != size) {
        refuse(QStringLiteral("truncated at byte %1").arg(bytes.size()));
        return {};
    }
    return bytes;
}

qint64 PictureBudget::fileSize(const HandedFile& file)
{
    if (!file.isOpen()) {
        refuse(QStringLiteral("cannot open"));
        return -1;
    }
    const qint64 size = file.size();
    // An empty file gets its own reason, ahead of the size-limit check.
    if (size == 0) {
        refuse(QStringLiteral("empty file"));
        return -1;
    }
    if (size < 0 || size > PictureLimits::MaxFileBytes) {
        refuse(QStringLiteral("limit exceeded"));
        return -1;
    }
    return size;
}

bool PictureBudget::expired()
{
    if (!m_deadline.hasExpired())
        return false;
    refuse(QStringLiteral("time limit exceeded"));
    return true;
}

bool PictureBudget::refuse(const QString& reason)
{
    if (m_reason.isEmpty())
        m_reason = reason;
    return false;
}

} // namespace platform
