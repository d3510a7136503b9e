#include "pictures/DocumentPages.h"

#include "pictures/PicList.h"
#include "pictures/PictureDecoderProcess.h"

#include <QLoggingCategory>
#include <QTimer>

Q_LOGGING_CATEGORY(lcDocumentPages, "quorvelle.pictures.pages", QtWarningMsg)

DocumentPages::DocumentPages(std::shared_ptr<PicList> list, const platform::FileItem& f)
    : DocumentPages(std::move(list), f, PictureDecoderProcess::helperPath(), PictureDecoderProcess::limits())
{
}

DocumentPages::DocumentPages(std::shared_ptr<PicList> list, const platform::FileItem& f, const QString& helper,
                             const platform::ChildLimits& limits)
    : m_list(std::move(list)), m_file(f), m_helper(helper), m_limits(limits)
{
    startNext();
}

DocumentPages::~DocumentPages() = default;

void DocumentPages::startNext()
{
    if (!m_next && !m_helper.isEmpty())
        m_next = platform::ChildRun::ahead(m_helper, PictureDecoderProcess::AheadArguments(m_file), m_limits);
}

void DocumentPages::request(int page)
{
    // The page that was asked for before is of no use any more.
    if (m_run) {
        m_run->end();
        m_run.reset();
    }
    m_page = -1;
    if (!m_list || !m_list->IsDocument())
        return;
    m_list->Hold(-1, QImage());
    if (page < 0 || page >= m_list->Count() || m_helper.isEmpty()) {
        QTimer::singleShot(0, this, [this, page] { Q_EMIT pageFailed(page); });
        return;
    }
    startNext();
    m_run = std::move(m_next);
    m_page = page;
    connect(m_run.get(), &platform::ChildRun::finished, this, &DocumentPages::onFinished);
    m_run->start(PictureDecoderProcess::Request(m_file, page));
    // The one after it starts up while this page renders.
    startNext();
}

void DocumentPages::onFinished()
{
    // Deleted later: this runs inside the run's own signal.
    platform::ChildRun* run = m_run.release();
    run->deleteLater();
    const int page = std::exchange(m_page, -1);
    QString reason;
    const std::shared_ptr<PicList> got
        = PictureDecoderProcess::Take(run->result(), m_file, m_helper, m_limits, &reason);
    // Only the page asked for, of the same document, is taken.
    const QImage picture = got && got->IsDocument() && got->Count() == m_list->Count() && got->HeldPage() == page
                               ? got->Get(page)
                               : QImage();
    if (picture.isNull()) {
        qCWarning(lcDocumentPages).noquote() << "page" << page << "of" << m_file.path() << "not read:" << reason;
        Q_EMIT pageFailed(page);
        return;
    }
    m_list->Hold(page, picture);
    Q_EMIT pageReady(page);
}
