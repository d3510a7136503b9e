#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

class QIODevice;
class QNetworkAccessManager;
class QNetworkReply;
class QTimer;

// One GET into a sink, without a nested event loop. The address rule: https to any host, with the
// certificate checked against the system's trust store; plain http only to a loopback address and
// only when allowed (tests). Every redirect hop passes the same rule. The result always comes later
// through finished(code), 0 for success, never from inside start() or abort().
class HttpFetch : public QObject {
    Q_OBJECT
public:
    // Result codes, numbered as libcurl numbers the same failures.
    enum Code : int {
        Ok = 0,
        NotAllowed = 1,       // scheme or host refused by the address rule
        CouldNotResolve = 6,
        CouldNotConnect = 7,
        PartialFile = 18,     // the body ended before its announced length
        HttpError = 22,       // the final status is not 2xx
        WriteError = 23,      // the sink took fewer bytes than given
        TimedOut = 28,
        TlsError = 35,
        Aborted = 42,
        TooManyRedirects = 47,
        ReceiveError = 56,
        TooLarge = 63,        // more bytes than the cap, announced or received
    };

    struct Options {
        bool allowLoopbackHttp = false;
        int idleTimeoutMs = 30000;  // a transfer without data for this long ends
        int totalTimeoutMs = 0;     // 0: no limit on the whole transfer
        qint64 maxBytes = qint64(512) << 20;
        int maxRedirects = 5;
    };

    // What Qt may hold of a body before it is taken, and the most taken at once.
    static constexpr qint64 ReadBufferBytes = 256 * 1024;
    static constexpr qint64 ChunkBytes = 64 * 1024;

    explicit HttpFetch(QObject* parent = nullptr);
    ~HttpFetch() override;

    static bool isAllowedUrl(const QUrl& url, bool allowLoopbackHttp);

    void setOptions(const Options& options);
    const Options& options() const { return options_; }

    // Fetches url into sink (not owned, never closed). Ignored while a fetch runs.
    void start(const QUrl& url, QIODevice* sink);
    // Stops the running fetch; it finishes with Aborted.
    void abort();
    bool isRunning() const { return running_; }

    int code() const { return code_; }
    int httpStatus() const { return httpStatus_; }
    qint64 bytesReceived() const { return received_; }
    // Content-Length of the final response; -1 when it announced none.
    qint64 announcedLength() const { return announced_; }
    // What went wrong, for the log.
    QString errorString() const { return errorString_; }

Q_SIGNALS:
    // total is the announced length, 0 while none is known.
    void progress(qint64 total, qint64 received);
    void finished(int code);

protected:
    // Hands one chunk to the sink and returns the bytes it took.
    virtual qint64 writeChunk(const QByteArray& chunk);
    // Called after each chunk; total as in progress().
    virtual void reportProgress(qint64 total, qint64 received);
    QIODevice* sink() const { return sink_; }

private:
    void onMetaData();
    void onReadyRead();
    void sendRequest(const QUrl& url);
    bool isRedirect() const;
    void followRedirect();
    void onReplyFinished();
    bool checkStatus();
    bool takeData();
    void fail(int code, const QString& why);
    void finish(int code, const QString& why);
    int codeForReplyError() const;
    void dropReply();

    QNetworkAccessManager* nam_;
    QTimer* totalTimer_;
    QPointer<QNetworkReply> reply_;
    QIODevice* sink_ = nullptr;
    Options options_;
    QUrl currentUrl_;
    bool running_ = false;
    int code_ = Ok;
    int httpStatus_ = 0;
    int hops_ = 0;
    qint64 received_ = 0;
    qint64 announced_ = -1;
    QString errorString_;
    QByteArray buffer_;
    quint64 run_ = 0;
};
