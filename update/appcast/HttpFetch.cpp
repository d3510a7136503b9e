/*
 * Fetches one HTTP or HTTPS address at a time into a caller's QIODevice under fixed rules: only
 * allowed addresses, redirects followed hop by hop and each checked again, a byte cap, an idle
 * time-out per request and an overall deadline. start() sends the first request; onMetaData,
 * onReadyRead and onReplyFinished then check status and length and copy the body in chunks. Every
 * failure goes through fail(), which drops the reply, and finish(), which reports finished once
 * from the event loop. run_ and running_ keep a late report from an earlier fetch from reaching
 * the caller.
 */
#include "update/appcast/HttpFetch.h"

#include "update/appcast/AppcastLog.h"

#include <QHostAddress>
#include <QIODevice>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTimer>

#include <algorithm>
#include <iterator>

HttpFetch::HttpFetch(QObject* parent)
    : QObject(parent)
    , nam_(new QNetworkAccessManager(this))
    , totalTimer_(new QTimer(this))
{
    // Nothing is remembered between fetches: no cookies, no cache, no strict-transport lists.
    nam_->setCookieJar(nullptr);
    totalTimer_->setSingleShot(true);
    // A deadline never comes early (a coarse timer may fire 5 % sooner).
    totalTimer_->setTimerType(Qt::PreciseTimer);
    // The deadline counts from start() across all redirects; when it expires the reply is dropped
    // and TimedOut is reported.
    connect(totalTimer_, &QTimer::timeout, this,
            [this] { fail(TimedOut, QStringLiteral("the transfer took too long")); });
}

HttpFetch::~HttpFetch()
{
    dropReply();
}

bool HttpFetch::isAllowedUrl(const QUrl& url, bool allowLoopbackHttp)
{
    // Addresses with credentials are refused, and so are relative or host-less ones.
    if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https"))
        return true;
    if (scheme != QLatin1String("http") || !allowLoopbackHttp)
        return false;
    // Only literal loopback addresses: a name could be made to point anywhere.
    const QHostAddress address(url.host());
    return !address.isNull() && address.isLoopback();
}

void HttpFetch::setOptions(const Options& options)
{
    options_ = options;
}

void HttpFetch::start(const QUrl& url, QIODevice* sink)
{
    // A start while a fetch runs is ignored, and the earlier fetch continues.
    if (running_)
        return;
    running_ = true;
    // The new run number makes any queued finish of an earlier fetch a no-op.
    ++run_;
    sink_ = sink;
    currentUrl_ = url;
    code_ = Ok;
    httpStatus_ = 0;
    hops_ = 0;
    received_ = 0;
    announced_ = -1;
    errorString_.clear();

    // Even early failures go through finish(), so the caller always hears of them from the event
    // loop.
    if (!isAllowedUrl(url, options_.allowLoopbackHttp)) {
        finish(NotAllowed, QStringLiteral("address not allowed: %1").arg(url.toDisplayString()));
        return;
    }
    if (!sink || !sink->isWritable()) {
        finish(WriteError, QStringLiteral("no writable destination"));
        return;
    }

    if (options_.totalTimeoutMs > 0)
        totalTimer_->start(options_.totalTimeoutMs);
    sendRequest(url);
}

void HttpFetch::sendRequest(const QUrl& url)
{
    // Reset on each hop, so a redirect's status and length never count for the final response.
    currentUrl_ = url;
    announced_ = -1;
    httpStatus_ = 0;
    QNetworkRequest request(url);
    // Redirects are followed here, hop by hop, so each target passes the address rule (and Qt
    // 6.4 loses its way in chains of more than two of its own).
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    if (options_.idleTimeoutMs > 0)
        request.setTransferTimeout(options_.idleTimeoutMs);
    // Raw bytes only: what is signed and capped is what the server sends.
    request.setRawHeader("Accept-Encoding", "identity");
    request.setHeader(QNetworkRequest::UserAgentHeader, QStringLiteral("Quorvelle"));
    if (url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0) {
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
        tls.setProtocol(QSsl::SecureProtocols);
        request.setSslConfiguration(tls);
    }

    reply_ = nam_->get(request);
    // Qt holds at most this much of the body for us; the rest waits in the socket, so memory stays
    // flat whatever the server sends.
    reply_->setReadBufferSize(ReadBufferBytes);
    connect(reply_, &QNetworkReply::metaDataChanged, this, &HttpFetch::onMetaData);
    connect(reply_, &QIODevice::readyRead, this, &HttpFetch::onReadyRead);
    connect(reply_, &QNetworkReply::finished, this, &HttpFetch::onReplyFinished);
}

void HttpFetch::abort()
{
    // Without a live reply, before start or after the result is settled, there is nothing to abort
    // and no second result is produced.
    if (reply_)
        fail(Aborted, QStringLiteral("stopped by the user"));
}

qint64 HttpFetch::writeChunk(const QByteArray& chunk)
{
    const qint64 n = sink_->write(chunk);
    // A failed write counts as nothing written, so takeData reports WriteError.
    return n < 0 ? 0 : n;
}

void HttpFetch::reportProgress(qint64 total, qint64 received)
{
    Q_EMIT progress(total, received);
}

void HttpFetch::onMetaData()
{
    if (!reply_)
        return;
    const QVariant status = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    httpStatus_ = status.isValid() ? status.toInt() : 0;
    if (httpStatus_ < 200) // interim headers; the final ones follow
        return;
    if (isRedirect()) {
        followRedirect();
        return;
    }
    announced_ = -1;
    const QVariant length = reply_->header(QNetworkRequest::ContentLengthHeader);
    if (length.isValid()) {
        bool ok = false;
        const qint64 n = length.toLongLong(&ok);
        if (ok && n >= 0)
            announced_ = n;
    }
    if (!checkStatus())
        return;
    // A server announcing more than the cap fails before any byte of the body is written.
    if (announced_ > options_.maxBytes)
        fail(TooLarge, QStringLiteral("announced %1 bytes, more than the cap").arg(announced_));
}

void HttpFetch::onReadyRead()
{
    // Body bytes of an error status are never written, because checkStatus fails the fetch first.
    if (reply_ && checkStatus())
        takeData();
}

bool HttpFetch::isRedirect() const
{
    static const int codes[] = {301, 302, 303, 307, 308};
    // A 3xx without Location counts as a final response and then fails checkStatus with HttpError.
    return std::find(std::begin(codes), std::end(codes), httpStatus_) != std::end(codes)
        && reply_->hasRawHeader("Location");
}

void HttpFetch::followRedirect()
{
    const QUrl target = QUrl::fromEncoded(reply_->rawHeader("Location").trimmed(), QUrl::StrictMode);
    // Resolved against the current hop, so a relative Location works.
    const QUrl next = currentUrl_.resolved(target);
    // Counted before the target is checked, so with maxRedirects 5 the sixth redirect fails.
    if (++hops_ > options_.maxRedirects) {
        fail(TooManyRedirects, QStringLiteral("more than %1 redirects").arg(options_.maxRedirects));
        return;
    }
    if (!target.isValid() || !isAllowedUrl(next, options_.allowLoopbackHttp)) {
        fail(NotAllowed, QStringLiteral("redirect not allowed: %1").arg(next.toDisplayString()));
        return;
    }
    // The old reply is dropped first, so its later signals cannot reach this object.
    dropReply();
    sendRequest(next);
}

void HttpFetch::onReplyFinished()
{
    if (!reply_)
        return;
    const QVariant status = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (status.isValid())
        httpStatus_ = status.toInt();
    if (isRedirect()) {
        followRedirect();
        return;
    }
    // Errors with a status of 400 or more fall through to checkStatus, so they are reported as
    // HttpError with that status rather than as a network error.
    if (reply_->error() != QNetworkReply::NoError && httpStatus_ < 400) {
        const int code = codeForReplyError();
        const QString why = reply_->errorString();
        dropReply();
        finish(code, why);
        return;
    }
    // Body bytes still buffered are written before the length is compared.
    if (!checkStatus() || !takeData())
        return;
    // With 1000 bytes announced and 990 received the fetch ends as PartialFile.
    if (announced_ >= 0 && received_ != announced_) {
        fail(PartialFile, QStringLiteral("received %1 of %2 bytes").arg(received_).arg(announced_));
        return;
    }
    dropReply();
    finish(Ok, QString());
}

bool HttpFetch::checkStatus()
{
    if (httpStatus_ >= 200 && httpStatus_ < 300)
        return true;
    fail(HttpError, QStringLiteral("HTTP status %1").arg(httpStatus_));
    return false;
}

bool HttpFetch::takeData()
{
    if (buffer_.size() != ChunkBytes)
        buffer_.resize(ChunkBytes);
    bool any = false;
    while (reply_ && reply_->bytesAvailable() > 0) {
        // One byte past the cap is enough to know it is exceeded.
        const qint64 room = options_.maxBytes - received_;
        // With a cap of 100 and 95 received, room is 5 and at most 6 bytes are read; a sixth byte
        // means TooLarge, and nothing of that chunk is written.
        const qint64 n = reply_->read(buffer_.data(), qMin<qint64>(ChunkBytes, room + 1));
        if (n <= 0)
            break;
        if (n > room) {
            fail(TooLarge, QStringLiteral("more than %1 bytes").arg(options_.maxBytes));
            return false;
        }
        const qint64 taken = writeChunk(QByteArray::fromRawData(buffer_.constData(), n));
        if (taken != n) {
            fail(WriteError, QStringLiteral("the destination took %1 of %2 bytes").arg(taken).arg(n));
            return false;
        }
        received_ += taken;
        any = true;
    }
    if (any)
        reportProgress(announced_ > 0 ? announced_ : 0, received_);
    return true;
}

int HttpFetch::codeForReplyError() const
{
    switch (reply_->error()) {
    case QNetworkReply::ConnectionRefusedError:
        return CouldNotConnect;
    case QNetworkReply::HostNotFoundError:
        return CouldNotResolve;
    case QNetworkReply::TimeoutError:
    case QNetworkReply::OperationCanceledError: // only the transfer time-out cancels a reply we still hold
        return TimedOut;
    case QNetworkReply::SslHandshakeFailedError:
    case QNetworkReply::UnknownNetworkError:
        return reply_->url().scheme() == QLatin1String("https") ? TlsError : ReceiveError;
    case QNetworkReply::ProtocolUnknownError:
    case QNetworkReply::InsecureRedirectError:
        return NotAllowed;
    case QNetworkReply::TooManyRedirectsError:
        return TooManyRedirects;
    case QNetworkReply::RemoteHostClosedError:
        // A connection closed before the announced length is reached counts as a partial file.
        return announced_ >= 0 && received_ < announced_ ? PartialFile : ReceiveError;
    default:
        return ReceiveError;
    }
}

void HttpFetch::fail(int code, const QString& why)
{
    dropReply();
    finish(code, why);
}

void HttpFetch::dropReply()
{
    if (!reply_)
        return;
    QNetworkReply* reply = reply_;
    reply_ = nullptr;
    // Disconnected before the abort, so the reply's own finished or error signals never come back
    // into this object.
    disconnect(reply, nullptr, this, nullptr);
    // A reply that has already reported its error is closed by its deletion.
    if (reply->isRunning() && reply->error() == QNetworkReply::NoError)
        reply->abort();
    reply->deleteLater();
}

void HttpFetch::finish(int code, const QString& why)
{
    // Stopping the deadline here keeps a late timeout from failing a fetch that has already
    // settled.
    totalTimer_->stop();
    code_ = code;
    errorString_ = why;
    if (code != Ok)
        qCInfo(lcAppcast) << "fetch of" << currentUrl_.toDisplayString() << "failed:" << code << why;
    // Reported from the event loop, so a caller's handler never runs inside start() or abort().
    const quint64 run = run_;
    QTimer::singleShot(0, this, [this, run, code] {
        // A newer start() or an earlier report makes this one stale; running_ is cleared only
        // here, so a fetch counts as running until its result is delivered.
        if (run != run_ || !running_)
            return;
        running_ = false;
        Q_EMIT finished(code);
    });
}
