/*
 * Reads one picture file through a helper child process and hands the resulting PicList back,
 * once, through a stored callback. The constructor starts the helper when a path is given. load
 * connects the server's answered and failed signals and passes it an open descriptor of the file.
 * Every outcome (refusal, open failure, answer or failure) reaches finish from the event loop.
 * After a document's answer the helper keeps running, and takeServer passes it to a new owner.
 */
#include "pictures/PictureDecoder.h"

#include "pictures/PicList.h"
#include "pictures/PictureDecoderProcess.h"

#include <QLoggingCategory>
#include <QTimer>

#include <unistd.h>

Q_LOGGING_CATEGORY(lcPictureDecoder, "quorvelle.pictures.decoder.game", QtWarningMsg)

PictureDecoder::PictureDecoder() : PictureDecoder(PictureDecoderProcess::helperPath(), PictureDecoderProcess::limits())
{
}

PictureDecoder::PictureDecoder(const QString& helper, const platform::ChildLimits& limits)
    : m_helper(helper), m_limits(limits)
{
    // With an empty path nothing starts: m_server stays null and load refuses the file.
    if (!m_helper.isEmpty())
        m_server = platform::ChildServer::start(m_helper, {}, m_limits, PictureDecoderProcess::Measure,
                                                PictureDecoderProcess::HeadBytes());
}

PictureDecoder::~PictureDecoder() = default;

qint64 PictureDecoder::helperPid() const
{
    // Clamped so callers see 0 both when there is no helper and when the pid is negative.
    return m_server && m_server->isAlive() ? std::max<qint64>(0, m_server->pid()) : 0;
}

std::unique_ptr<platform::ChildServer> PictureDecoder::takeServer()
{
    if (!m_server || !m_server->isAlive())
        return nullptr;
    // Cut first, so answers for a document's later pages no longer reach this decoder, which may
    // already be deleted.
    disconnect(m_server.get(), nullptr, this, nullptr);
    return std::move(m_server);
}

void PictureDecoder::load(const platform::FileItem& f, Done done, bool byPage)
{
    // m_used makes load one-shot; a second call gets nullptr at once, inside the call.
    if (m_used) {
        if (done)
            done(nullptr);
        return;
    }
    m_used = true;
    m_file = f;
    if (m_helper.isEmpty()) {
        // The game reads no picture itself: a hostile file would run in it, unsandboxed, on the
        // thread that draws the window.
        m_reason = QStringLiteral("%1 is not beside the program, or cannot be run: no picture is read without it")
                       .arg(QLatin1String(PictureDecoderProcess::ProgramName));
        qCWarning(lcPictureDecoder).noquote() << "reading" << f.path() << "refused:" << m_reason;
        m_done = std::move(done);
        // Deferred so done comes from the event loop, as promised, and never from inside load.
        QTimer::singleShot(0, this, [this] { finish(nullptr); });
        return;
    }
    m_done = std::move(done);
    connect(m_server.get(), &platform::ChildServer::answered, this, &PictureDecoder::onAnswered);
    connect(m_server.get(), &platform::ChildServer::failed, this, &PictureDecoder::onFailed);
    const int fd = PictureDecoderProcess::OpenForHelper(f);
    // A document comes with its first page alone; the rest follow when shown (DocumentPages).
    const qint32 page = byPage ? 0 : platform::ChildWire::WholeFile;
    // A descriptor below 0 skips open, and asked is false.
    const bool asked = fd >= 0 && m_server->open(fd, f.path(), page, PictureDecoderProcess::OpenFlags());
    // The descriptor is closed here whether open succeeded or not.
    if (fd >= 0)
        ::close(fd);
    if (!asked) {
        const QString why = fd < 0 ? QStringLiteral("cannot open") : QStringLiteral("the decoder could not be started");
        // Reported from the event loop, as every other end.
        QTimer::singleShot(0, this, [this, why] { onFailed(0, why); });
    }
}

void PictureDecoder::onAnswered(qint32, const platform::ChildAnswer& answer)
{
    std::shared_ptr<PicList> list = PictureDecoderProcess::Parse(answer.data, answer.size, answer.keepAlive, &m_reason);
    // A null list with no reason means Parse found the answer malformed rather than a reader
    // refusing the file.
    if (!list && m_reason.isEmpty()) {
        m_reason = QStringLiteral("the decoder handed back a malformed list");
        qCWarning(lcPictureDecoder) << "the decoder handed back a malformed list for" << m_file.path();
    } else if (!list) {
        qCWarning(lcPictureDecoder).noquote() << "refused" << m_file.path() << "-" << m_reason;
    }
    // Only a document's helper has more to do.
    if (!list || !list->IsDocument())
        m_server->end();
    finish(std::move(list));
}

void PictureDecoder::onFailed(qint32, const QString& why)
{
    m_reason = why;
    qCWarning(lcPictureDecoder).noquote() << "reading" << m_file.path() << "failed:" << why;
    if (m_server)
        m_server->end();
    finish(nullptr);
}

void PictureDecoder::finish(std::shared_ptr<PicList> list)
{
    // The callback is cleared before it runs, so a later finish finds nothing to call, even though
    // done may deleteLater this decoder.
    const Done done = std::exchange(m_done, Done());
    if (done)
        done(std::move(list));
}
