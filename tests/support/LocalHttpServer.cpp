#include "LocalHttpServer.h"

#include <QHostAddress>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <utility>

namespace {

constexpr qsizetype MaxRequest = 16 * 1024;

QByteArray reason(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 307:
        return "Temporary Redirect";
    case 404:
        return "Not Found";
    case 500:
        return "Internal Server Error";
    default:
        return "Status";
    }
}

} // namespace

LocalHttpServer::LocalHttpServer(QObject* parent)
    : QObject(parent)
    , server_(new QTcpServer(this))
{
    if (!server_->listen(QHostAddress::LocalHost, 0))
        qFatal("LocalHttpServer: cannot listen on 127.0.0.1");
    connect(server_, &QTcpServer::newConnection, this, &LocalHttpServer::onNewConnection);
}

LocalHttpServer::~LocalHttpServer() = default;

void LocalHttpServer::setRoute(const QString& path, const Route& route)
{
    routes_.insert(path, route);
}

void LocalHttpServer::setRedirect(const QString& path, const QString& location, int status)
{
    Route r;
    r.status = status;
    r.headers.append({"Location", location.toUtf8()});
    setRoute(path, r);
}

QUrl LocalHttpServer::url(const QString& path) const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(QString::number(server_->serverPort()), path));
}

QUrl LocalHttpServer::refusingUrl()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return QUrl(QStringLiteral("http://127.0.0.1:%1/refused").arg(port));
}

void LocalHttpServer::onNewConnection()
{
    while (QTcpSocket* socket = server_->nextPendingConnection()) {
        socket->setParent(this);
        connections_.insert(socket, {});
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
            auto it = connections_.find(socket);
            if (it == connections_.end()) {
                socket->readAll();
                return;
            }
            it->received.append(socket->readAll());
            nextRequest(socket);
        });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            connections_.remove(socket);
            held_.remove(socket);
            socket->deleteLater();
        });
    }
}

void LocalHttpServer::nextRequest(QTcpSocket* socket)
{
    auto it = connections_.find(socket);
    if (it == connections_.end() || it->busy)
        return;
    const qsizetype end = it->received.indexOf("\r\n\r\n");
    if (end < 0) {
        if (it->received.size() > MaxRequest)
            socket->abort();
        return;
    }
    const QByteArray requestLine = it->received.left(it->received.indexOf("\r\n"));
    it->received.remove(0, end + 4);
    it->busy = true;
    const QList<QByteArray> parts = requestLine.split(' ');
    if (parts.size() != 3 || parts[0] != "GET") {
        socket->write("HTTP/1.1 405 Method Not Allowed\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        socket->disconnectFromHost();
        return;
    }
    QString path = QString::fromLatin1(parts[1]);
    const qsizetype query = path.indexOf(QLatin1Char('?'));
    if (query >= 0)
        path.truncate(query);
    requests_.append(path);
    respond(socket, path);
}

void LocalHttpServer::respond(QTcpSocket* socket, const QString& path)
{
    Route route;
    if (routes_.contains(path)) {
        route = routes_.value(path);
    } else {
        route.status = 404;
        route.body = "not found";
    }
    if (route.hang)
        return;
    qint64 end = route.body.size();
    if (route.truncateAfter >= 0)
        end = qMin(end, route.truncateAfter);
    if (route.holdAfter >= 0)
        end = qMin(end, route.holdAfter);
    // Without a length, or cut short, the body ends with the connection.
    const bool closes = route.omitContentLength || end < route.body.size();
    QByteArray head = "HTTP/1.1 " + QByteArray::number(route.status) + ' ' + reason(route.status) + "\r\n";
    for (const auto& h : route.headers)
        head += h.first + ": " + h.second + "\r\n";
    if (!route.omitContentLength)
        head += "Content-Length: " + QByteArray::number(route.body.size()) + "\r\n";
    head += closes ? "Connection: close\r\n\r\n" : "Connection: keep-alive\r\n\r\n";
    socket->write(head);
    sendBody(socket, route, 0, end);
}

void LocalHttpServer::sendBody(QTcpSocket* socket, const Route& route, qint64 from, qint64 end)
{
    const qint64 step = route.chunkSize > 0 ? route.chunkSize : end - from;
    const qint64 to = qMin(end, from + step);
    if (to > from)
        socket->write(route.body.constData() + from, to - from);
    if (to < end) {
        QPointer<QTcpSocket> guard(socket);
        QTimer::singleShot(route.delayMs, this, [this, guard, route, to, end] {
            if (guard)
                sendBody(guard, route, to, end);
        });
        return;
    }
    responseDone(socket, route, end);
}

void LocalHttpServer::responseDone(QTcpSocket* socket, const Route& route, qint64 end)
{
    if (route.holdAfter >= 0 && end < route.body.size()) {
        held_.insert(socket, {route, end});
        return;
    }
    if (route.omitContentLength || end < route.body.size()) {
        socket->disconnectFromHost();
        return;
    }
    auto it = connections_.find(socket);
    if (it == connections_.end())
        return;
    it->busy = false;
    nextRequest(socket);
}

void LocalHttpServer::releaseHeld()
{
    const QHash<QTcpSocket*, Held> held = std::exchange(held_, {});
    for (auto it = held.cbegin(); it != held.cend(); ++it) {
        Route route = it->route;
        route.holdAfter = -1;
        sendBody(it.key(), route, it->from, route.body.size());
    }
}
