/*
 * Adapts HttpFetch to a binary download. The constructor copies the limits from the current
 * updater config. Perform starts the fetch into BinaryDownLoad. Each received chunk goes through
 * Event_Write, and each progress report through Event_Progress to a view reached by one
 * process-wide accessor.
 */
#include "update/DownloadCURL.h"

#include "platform/Conversions.h"
#include "update/ModUpdate.h"

#include <QIODevice>

namespace {

std::function<DownloadProgressView*()>& viewAccessor()
{
    // A function-local static shared by all downloads; it is empty until setProgressViewAccessor
    // is called.
    static std::function<DownloadProgressView*()> accessor;
    return accessor;
}

} // namespace

DownloadCURL::DownloadCURL(QObject* parent)
    : HttpFetch(parent)
{
    const UpdaterConfig config = ModUpdate::CurrentUpdaterConfig();
    Options o;
    o.allowLoopbackHttp = config.allowLoopbackHttp;
    o.idleTimeoutMs = config.timeoutMs;
    o.totalTimeoutMs = config.fileDeadlineMs;
    o.maxBytes = config.maxFileBytes;
    setOptions(o);
}

void DownloadCURL::setProgressViewAccessor(std::function<DownloadProgressView*()> accessor)
{
    viewAccessor() = std::move(accessor);
}

void DownloadCURL::Perform()
{
    // Size is reset so a new transfer does not show the last one's total.
    Size = 0;
    start(QUrl(OptionURL, QUrl::StrictMode), BinaryDownLoad);
}

qint64 DownloadCURL::Event_Write(const QByteArray& chunk)
{
    if (!BinaryDownLoad)
        return 0;
    const qint64 n = BinaryDownLoad->write(chunk);
    // A failed write returns 0, so the fetch sees a short write.
    return n < 0 ? 0 : n;
}

void DownloadCURL::reportProgress(qint64 total, qint64 received)
{
    // The percentage is 0 while the total is unknown.
    Event_Progress(total, received, 0, 0, total > 0 ? 100.0 * double(received) / double(total) : 0.0);
    HttpFetch::reportProgress(total, received);
}

bool DownloadCURL::Event_Progress(qint64 dlTotal, qint64 dlNow, qint64 ulTotal, qint64 ulNow, double percentage)
{
    Q_UNUSED(ulTotal);
    Q_UNUSED(ulNow);
    Q_UNUSED(percentage);
    // The accessor is called on every report, so the view is looked up afresh each time.
    DownloadProgressView* view = viewAccessor() ? viewAccessor()() : nullptr;
    int p = 0;
    if (dlTotal != 0) {
        // For example, 512 of 2048 bytes gives 25.
        p = platform::toInt(double(dlNow) / double(dlTotal) * 100.0);
        if (view)
            view->setProgress(p);
        Size = double(dlTotal);
        // Cancel stays usable: the transfer no longer blocks, so it can be stopped.
    } else {
        Size = 0;
    }
    if (view)
        view->setResultText(QString::number(p) + QStringLiteral(" %"));
    return false;
}
