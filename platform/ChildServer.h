#pragma once

#include "platform/ChildProcess.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QStringList>

#include <QtGlobal>

#include <memory>
#include <sys/types.h>

class QSocketNotifier;
class QTimer;

namespace platform {

// An answer copied out of a ChildServer's memory file into memory of the parent's own: the
// bytes stay as long as keepAlive (or a copy of it) does.
struct ChildAnswer {
    const uchar* data = nullptr;
    qint64 size = 0;
    std::shared_ptr<const void> keepAlive;
};

// A helper of our own that answers requests one after another without ending, each within the
// wall deadline of the limits; its address space and CPU time hold for its whole life, so a
// caller retires a server that has used much of its CPU seconds (cpuSeconds()).
//
// Requests are numbers sent on a socket (the child's standard input). The child writes each
// answer at the start of a memory file the parent made (the child's ResultFd), and says on the
// socket which request it answered and how many bytes it wrote. The parent reads those bytes
// into memory of its own before anything looks at them: the child may go on writing to the
// file, but what the caller checks and keeps is out of its reach. The memory file is reused for
// every answer: its pages, touched once, cost nothing the next time (a fresh file or mapping per
// answer pays a fault for every page on both sides). Sealed against growing and shrinking, it
// never holds more than its size, whatever the child writes. The parent's copy goes to anonymous
// memory in huge pages where the system has them, reused for the next answer once nothing holds
// the last one.
//
// A child that answers another request, a size beyond the file, anything that is no answer, or
// nothing by the deadline is killed; so is one that dies: the request fails and the server is
// done with.
class ChildServer : public QObject {
    Q_OBJECT

public:
    // Starts program with args now, with a memory file of bufferBytes; it may start up and
    // prepare while nothing is asked of it. isAlive() is false when it could not be started.
    static std::unique_ptr<ChildServer> start(const QString& program, const QStringList& args,
                                              const ChildLimits& limits, qint64 bufferBytes);
    ~ChildServer() override;

    bool isAlive() const { return m_pid > 0; }
    bool isBusy() const { return m_asked; }
    qint64 pid() const { return qint64(m_pid); }
    // Requests answered so far.
    int answers() const { return m_answers; }
    // The CPU seconds the child has used (as the system counts them); -1 when unknown.
    double cpuSeconds() const;

    // Sends the request; answered() or failed() follow from the event loop, once. False, and no
    // signal, when the server is gone or still busy.
    bool ask(qint32 request);
    // Kills and reaps the child now; no signal follows.
    void end();
    // Stops the child where it is, and lets it go on: a spare starting up takes no processor
    // from the one serving a page meanwhile.
    void hold();
    void release();

    // In the child: waits for the next request and arms its deadline (the child ends itself
    // past it should the parent be slow to act); false when the parent closed the socket or
    // sent anything else.
    static bool nextRequest(qint32* request);
    // In the child, the answer written at the start of ResultFd: says so and disarms the
    // deadline. False when the parent is gone.
    static bool answer(qint32 request, qint64 bytes);

Q_SIGNALS:
    // What the child wrote for the request, copied out of the memory file.
    void answered(qint32 request, const platform::ChildAnswer& answer);
    // The child is gone: killed past the deadline or for a malformed answer, or dead.
    void failed(qint32 request, const QString& why);

private:
    ChildServer() = default;
    void onReadable();
    void onChildEnded();
    void onDeadline();
    void fail(const QString& why);

    pid_t m_pid = -1;
    int m_socket = -1;
    int m_buffer = -1;
    int m_pidFd = -1;
    qint64 m_bufferBytes = 0;
    ChildLimits m_limits;
    bool m_asked = false;
    bool m_held = false;
    qint32 m_request = -1;
    int m_answers = 0;
    QByteArray m_reply;
    QSocketNotifier* m_readable = nullptr;
    QSocketNotifier* m_ended = nullptr;
    QTimer* m_deadline = nullptr;
    QTimer* m_poller = nullptr;
};

} // namespace platform
