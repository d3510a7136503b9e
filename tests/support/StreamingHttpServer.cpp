#include "StreamingHttpServer.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/sendfile.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr int PollMs = 50;

} // namespace

StreamingHttpServer::StreamingHttpServer(Mode mode, int dripIntervalMs, qint64 announcedLength)
    : mode_(mode)
    , intervalMs_(dripIntervalMs)
    , announced_(announcedLength)
{
    listenOnLoopback();
}

StreamingHttpServer::StreamingHttpServer(const QString& filePath)
    : mode_(Mode::File)
    , intervalMs_(0)
    , announced_(QFileInfo(filePath).size())
    , filePath_(filePath)
{
    listenOnLoopback();
}

void StreamingHttpServer::listenOnLoopback()
{
    listen_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (listen_ < 0 || ::bind(listen_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
        || ::listen(listen_, 4) != 0 || ::getsockname(listen_, reinterpret_cast<sockaddr*>(&address), &size) != 0)
        qFatal("StreamingHttpServer: cannot listen");
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { run(); });
}

StreamingHttpServer::~StreamingHttpServer()
{
    stop_ = true;
    thread_.join();
    ::close(listen_);
}

QUrl StreamingHttpServer::url(const QString& path) const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(port_).arg(path));
}

bool StreamingHttpServer::waitFor(int fd, short events)
{
    while (!stop_) {
        pollfd p = {fd, events, 0};
        const int n = ::poll(&p, 1, PollMs);
        if (n > 0)
            return (p.revents & (POLLERR | POLLNVAL)) == 0;
        if (n < 0)
            return false;
    }
    return false;
}

void StreamingHttpServer::run()
{
    while (waitFor(listen_, POLLIN)) {
        const int fd = ::accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        serve(fd);
        ::close(fd);
    }
}

void StreamingHttpServer::serve(int fd)
{
    QByteArray request;
    char in[4096];
    while (!request.contains("\r\n\r\n")) {
        if (!waitFor(fd, POLLIN))
            return;
        const ssize_t n = ::recv(fd, in, sizeof in, 0);
        if (n <= 0 || request.size() > 65536)
            return;
        request.append(in, n);
    }
    const QByteArray head = mode_ == Mode::Endless
        ? QByteArray("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n")
        : "HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(announced_) + "\r\nConnection: close\r\n\r\n";
    if (::send(fd, head.constData(), size_t(head.size()), MSG_NOSIGNAL) != head.size())
        return;
    if (mode_ == Mode::File) {
        sendFile(fd);
        return;
    }
    static const QByteArray block(64 * 1024, 'x');
    while (!stop_) {
        if (mode_ == Mode::Drip) {
            for (int waited = 0; waited < intervalMs_ && !stop_; waited += 10)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        const qint64 size = mode_ == Mode::Endless ? block.size() : 1;
        if (!waitFor(fd, POLLOUT))
            return;
        const ssize_t n = ::send(fd, block.constData(), size_t(size), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            continue;
        if (n <= 0)
            return;
        sent_ += n;
    }
}

void StreamingHttpServer::sendFile(int fd)
{
    const int file = ::open(QFile::encodeName(filePath_).constData(), O_RDONLY | O_CLOEXEC);
    if (file < 0)
        return;
    // Never blocked in the kernel: a client that stops reading must not keep this thread.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    off_t offset = 0;
    while (!stop_ && offset < announced_) {
        if (!waitFor(fd, POLLOUT))
            break;
        const ssize_t n = ::sendfile(fd, file, &offset, size_t(qMin<qint64>(announced_ - offset, 1 << 20)));
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
            continue;
        if (n <= 0)
            break;
        sent_ += n;
    }
    ::close(file);
}
