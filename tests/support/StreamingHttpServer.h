#pragma once

#include <QString>
#include <QUrl>

#include <atomic>
#include <thread>

// An HTTP server on 127.0.0.1 that answers every GET from a thread of its own with plain blocking
// writes, so nothing it sends piles up in this process: either a body without end and without a
// length, as fast as the client takes it, or a drip of one byte per interval under an announced
// length, or a file under its length, sent by the kernel from the file itself (a large sparse file
// costs neither disk nor memory). One connection at a time.
class StreamingHttpServer {
public:
    enum class Mode { Endless, Drip, File };

    explicit StreamingHttpServer(Mode mode, int dripIntervalMs = 100, qint64 announcedLength = 1000);
    // Serves the file at path (Mode::File).
    explicit StreamingHttpServer(const QString& filePath);
    ~StreamingHttpServer();
    StreamingHttpServer(const StreamingHttpServer&) = delete;
    StreamingHttpServer& operator=(const StreamingHttpServer&) = delete;

    QUrl url(const QString& path) const;
    qint64 bytesSent() const { return sent_; }

private:
    void run();
    void serve(int fd);
    bool waitFor(int fd, short events);
    void listenOnLoopback();
    void sendFile(int fd);

    Mode mode_;
    int intervalMs_;
    qint64 announced_;
    QString filePath_;
    int listen_ = -1;
    quint16 port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<qint64> sent_{0};
    std::thread thread_;
};
