#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QStringList>
#include <QUrl>

class QTcpServer;
class QTcpSocket;

// A small HTTP/1.1 server on 127.0.0.1 with a port of the system's choosing, for the update
// tests: GET only, routes by path, unknown paths give 404. Connections stay open between
// responses, as a real server's do, except where a route ends its body by closing.
class LocalHttpServer : public QObject {
    Q_OBJECT
public:
    struct Route {
        int status = 200;
        QList<QPair<QByteArray, QByteArray>> headers;
        QByteArray body;
        bool omitContentLength = false; // the body ends when the connection closes
        qint64 truncateAfter = -1;      // send this many body bytes, then close
        qint64 holdAfter = -1;          // send this many body bytes, then stay open and silent
                                        // until releaseHeld()
        bool hang = false;              // accept the request and never answer
        int chunkSize = 0;              // 0: the whole body at once
        int delayMs = 0;                // between chunks
    };

    explicit LocalHttpServer(QObject* parent = nullptr);
    ~LocalHttpServer() override;

    void setRoute(const QString& path, const Route& route);
    void setBody(const QString& path, const QByteArray& body) { setRoute(path, Route{200, {}, body}); }
    // A redirect to location (absolute, or relative to this server).
    void setRedirect(const QString& path, const QString& location, int status = 302);

    QUrl url(const QString& path) const;
    // An address on 127.0.0.1 where nothing listens: connections are refused.
    static QUrl refusingUrl();
    // The paths asked for, in order.
    QStringList requests() const { return requests_; }
    // Sends the rest of every body held by holdAfter, and ends those responses as usual.
    void releaseHeld();

private:
    void onNewConnection();
    void nextRequest(QTcpSocket* socket);
    void respond(QTcpSocket* socket, const QString& path);
    void sendBody(QTcpSocket* socket, const Route& route, qint64 from, qint64 end);
    void responseDone(QTcpSocket* socket, const Route& route, qint64 end);

    struct Connection {
        QByteArray received;
        bool busy = false;
    };

    QTcpServer* server_;
    QHash<QString, Route> routes_;
    QHash<QTcpSocket*, Connection> connections_;
    struct Held {
        Route route;
        qint64 from = 0;
    };
    QHash<QTcpSocket*, Held> held_;
    QStringList requests_;
};
