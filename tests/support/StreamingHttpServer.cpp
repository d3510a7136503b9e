#include "StreamingHttpServer.h"

#include <QByteArray>

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <netinet/in.h>
#include <poll.h>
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
