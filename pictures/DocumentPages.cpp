#include "pictures/DocumentPages.h"

#include "pictures/PicList.h"
#include "pictures/PictureDecoderProcess.h"

#include <QLoggingCategory>
#include <QTimer>

#include <unistd.h>

Q_LOGGING_CATEGORY(lcDocumentPages, "quorvelle.pictures.pages", QtWarningMsg)

namespace {

// CPU time counts over a process's whole life: a server that has used half of what it may use
// is replaced before a page could run it out.
constexpr double RetireAtCpuShare = 0.5;

} // namespace

DocumentPages::DocumentPages(std::shared_ptr<PicList> list, const platform::FileItem& f,
                             std::unique_ptr<platform::ChildServer> server)
    : DocumentPages(std::move(list), f, PictureDecoderProcess::helperPath(), PictureDecoderProcess::limits(),
                    std::move(server))
{
}

DocumentPages::DocumentPages(std::shared_ptr<PicList> list, const platform::FileItem& f, const QString& helper,
                             const platform::ChildLimits& limits, std::unique_ptr<platform::ChildServer> server)
    : m_list(std::move(list)), m_file(f), m_helper(helper), m_limits(limits)
{
    // The process that read the document serves its pages; the spare gets ready while the
    // player looks at the first (and serves them itself when there is no such process).
    if (server && server->isAlive())
        adopt(std::move(server));
    startSpare();
}

DocumentPages::~DocumentPages() = default;

qint64 DocumentPages::serverPid() const
{
    return m_server && m_server->isAlive() ? m_server->pid() : 0;
}

qint64 DocumentPages::sparePid() const
{
    return m_spare && m_spare->isAlive() ? m_spare->pid() : 0;
}

void DocumentPages::adopt(std::unique_ptr<platform::ChildServer> server)
{
    m_server = std::move(server);
    m_server->setRooms(m_rooms);
    connect(m_server.get(), &platform::ChildServer::answered, this, &DocumentPages::onAnswered);
    connect(m_server.get(), &platform::ChildServer::failed, this, &DocumentPages::onFailed);
}

std::unique_ptr<platform::ChildServer> DocumentPages::startServer()
{
    if (m_helper.isEmpty())
        return nullptr;
    std::unique_ptr<platform::ChildServer> server = platform::ChildServer::start(
        m_helper, {}, m_limits, PictureDecoderProcess::Measure, PictureDecoderProcess::HeadBytes());
    const int fd = PictureDecoderProcess::OpenForHelper(m_file);
    const bool opened = fd >= 0 && server->openQuietly(fd, m_file.path(), PictureDecoderProcess::OpenFlags());
    if (fd >= 0)
        ::close(fd);
    if (!opened)
        return nullptr;
    server->setRooms(m_rooms);
    return server;
}

void DocumentPages::startSpare()
{
    // One that died is of no use: another takes its place.
    if (m_spare && !m_spare->isAlive())
        m_spare.reset();
    if (!m_spare)
        m_spare = startServer();
}

void DocumentPages::retire()
{
    if (!m_server)
        return;
    m_server->end();
    // Deleted later: this may run inside the server's own signal.
    m_server.release()->deleteLater();
}

void DocumentPages::request(int page)
{
    // The page that was asked for before is of no use any more.
    if (m_server && m_server->isBusy()) {
        retire();
        spareGoesOn();
    }
    m_page = -1;
    if (!m_list || !m_list->IsDocument())
        return;
    m_list->Hold(-1, QImage());
    if (page < 0 || page >= m_list->Count() || m_helper.isEmpty()) {
        QTimer::singleShot(0, this, [this, page] { Q_EMIT pageFailed(page); });
        return;
    }
    if (m_server && !m_server->isAlive())
        retire();
    if (!m_server) {
        startSpare();
        spareGoesOn();
        if (m_spare)
            adopt(std::move(m_spare));
    }
    m_page = page;
    if (!m_server || !m_server->ask(page)) {
        // Never started (or gone before it was asked): the page fails as a dead one does.
        retire();
        QTimer::singleShot(0, this, [this, page] {
            if (m_page == page)
                onFailed(page, QStringLiteral("the decoder could not be started"));
        });
        return;
    }
    // The one to take over from it is there at once, should the player ask for another page
    // meanwhile; it starts up once this page is in (see spareGoesOn).
    startSpare();
    if (m_spare && m_server->isBusy())
        m_spare->hold();
}

void DocumentPages::spareGoesOn()
{
    if (m_spare)
        m_spare->release();
}

void DocumentPages::onAnswered(qint32 page, const platform::ChildAnswer& answer)
{
    spareGoesOn();
    if (page != m_page)
        return;
    m_page = -1;
    QString reason;
    const std::shared_ptr<PicList> got = PictureDecoderProcess::Parse(answer.data, answer.size, answer.keepAlive, &reason);
    // Only the page asked for, of the same document, is taken.
    const QImage picture = got && got->IsDocument() && got->Count() == m_list->Count() && got->HeldPage() == page
                               ? got->Get(page)
                               : QImage();
    if (picture.isNull()) {
        // A page refused is an answer; anything malformed ends the server that sent it.
        if (got || reason.isEmpty())
            retire();
        qCWarning(lcDocumentPages).noquote() << "page" << page << "of" << m_file.path() << "not read:"
                                             << (reason.isEmpty() ? QStringLiteral("a malformed answer") : reason);
        Q_EMIT pageFailed(page);
        return;
    }
    m_list->Hold(page, picture);
    Q_EMIT pageReady(page);
    // Checked once the page is shown, out of the player's way (unless a page was asked for
    // meanwhile: that one is on its way).
    if (m_server && !m_server->isBusy() && m_server->cpuSeconds() > RetireAtCpuShare * m_limits.cpuSeconds)
        retire();
}

void DocumentPages::onFailed(qint32 page, const QString& why)
{
    spareGoesOn();
    retire();
    if (page != m_page)
        return;
    m_page = -1;
    qCWarning(lcDocumentPages).noquote() << "page" << page << "of" << m_file.path() << "not read:" << why;
    Q_EMIT pageFailed(page);
}
