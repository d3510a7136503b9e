#include "platform/ChildOutputLog.h"

#include "platform/ChildLog.h"

#include <QSocketNotifier>
#include <QString>

#include <cerrno>
#include <unistd.h>
#include <utility>

namespace platform {

namespace {

// The most read at once, so that a flood keeps the event loop turning.
constexpr qsizetype ChunkBytes = 64 * 1024;

} // namespace

ChildOutputLog::ChildOutputLog(int fd, std::function<bool()> asked, QObject* parent)
    : QObject(parent), m_fd(fd), m_asked(std::move(asked))
{
    if (m_fd < 0)
        return;
    m_readable = new QSocketNotifier(m_fd, QSocketNotifier::Read, this);
    connect(m_readable, &QSocketNotifier::activated, this, &ChildOutputLog::onReadable);
}

ChildOutputLog::~ChildOutputLog()
{
    close();
}

void ChildOutputLog::newBudget()
{
    m_left = Bytes;
    m_cut = false;
    if (m_readable && m_fd >= 0)
        m_readable->setEnabled(true);
}

void ChildOutputLog::close()
{
    if (m_fd < 0)
        return;
    if (m_readable && m_readable->isEnabled())
        onReadable();
    flushLine();
    // Stopped, not deleted: this may run inside its own signal.
    if (m_readable)
        m_readable->setEnabled(false);
    ::close(std::exchange(m_fd, -1));
}

void ChildOutputLog::onReadable()
{
    if (m_fd < 0)
        return;
    char bytes[ChunkBytes];
    ssize_t n;
    do
        n = ::read(m_fd, bytes, sizeof bytes);
    while (n < 0 && errno == EINTR);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
        return;
    if (n <= 0) {
        // Every writer is gone.
        flushLine();
        m_readable->setEnabled(false);
        return;
    }
    log(bytes, qsizetype(n));
    if (m_cut && !(m_asked && m_asked()))
        m_readable->setEnabled(false);
}

void ChildOutputLog::log(const char* bytes, qsizetype size)
{
    for (qsizetype i = 0; i < size && m_left > 0; ++i) {
        const uchar c = uchar(bytes[i]);
        if (c == '\n') {
            flushLine();
            --m_left;
            continue;
        }
        // Printable ASCII as it is; anything else (escape sequences, other control characters,
        // bytes a terminal might take for them) as an escape.
        const QByteArray shown = c >= 0x20 && c < 0x7f ? QByteArray(1, char(c))
                                                       : QByteArray("\\x") + QByteArray::number(c, 16).rightJustified(2, '0');
        m_line += shown;
        m_left -= int(shown.size());
    }
    if (m_left <= 0 && !m_cut) {
        m_cut = true;
        flushLine();
        qCWarning(lcChild).noquote() << "the decoder said more: the rest is left out";
    }
}

void ChildOutputLog::flushLine()
{
    if (m_line.isEmpty())
        return;
    qCWarning(lcChild).noquote() << "the decoder said:" << QString::fromLatin1(m_line);
    m_line.clear();
}

} // namespace platform
