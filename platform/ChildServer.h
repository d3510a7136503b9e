#pragma once

#include "platform/ChildLimits.h"
#include "platform/ChildOutputLog.h"
#include "platform/ChildRooms.h"
#include "platform/ChildWire.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

#include <QtGlobal>

#include <functional>
#include <memory>
#include <sys/types.h>
#include <vector>

class QSocketNotifier;
class QTimer;

namespace platform {

// An answer the game holds: bytes of its own, or a read-only mapping of what a child that is gone
// left. The bytes stay as long as keepAlive (or a copy of it) does.
struct ChildAnswer {
    const uchar* data = nullptr;
    qint64 size = 0;
    std::shared_ptr<const void> keepAlive;
};

// A helper program of our own, run on input we do not trust, that answers requests one after
// another (see ChildWire.h for what is said, and how the shared memory is sealed). It may
// allocate, loop or crash, and only the child pays: every request has a deadline, every end is
// seen through the child's process descriptor from the event loop, and nothing here ever waits
// for the child. What the child writes to its standard output and error comes to the game's log
// (ChildOutputLog).
//
// A request is answered once. An answer's head is read first and measured by the caller's
// Measure: the end of what it declares and whether the child will serve more. Only those bytes
// are taken: copied (off the event loop's thread, into the rooms given) while the child goes on
// serving, or, from a child that will not, mapped once it has been ended and reaped. A child that
// says anything more before the answer is delivered, or anything at all after it, or declares
// more than it wrote, or anything malformed, is ended: the request fails. So the game holds one
// answer at a time besides the rooms kept, however the child answers.
class ChildServer : public QObject {
    Q_OBJECT

public:
    using Layout = ChildWire::Layout;
    using Measure = ChildWire::Measure;

    // The most of a child's output logged for one request (and for its start).
    static constexpr int OutputBytes = ChildOutputLog::Bytes;

    // Starts program with args now, its limits set; it starts up while nothing is asked of it.
    // headBytes is the most an answer's head may take. isAlive() is false when it could not be
    // started.
    static std::unique_ptr<ChildServer> start(const QString& program, const QStringList& args, const ChildLimits& limits,
                                              Measure measure, qint64 headBytes);
    ~ChildServer() override;

    bool isAlive() const;
    bool isBusy() const { return m_asked; }
    qint64 pid() const { return qint64(m_pid); }
    const ChildLimits& limits() const { return m_limits; }
    // Requests answered so far.
    int answers() const { return m_answers; }
    // The CPU seconds the child has used (as the system counts them); -1 when unknown.
    double cpuSeconds() const;
    // Where answers are copied to; each server has rooms of its own unless given shared ones.
    void setRooms(std::shared_ptr<ChildRooms> rooms);

    // Hands the child the file (a descriptor open for reading, duplicated into the request) to
    // read from its start: the whole file, or a document's page. Answered like ask().
    bool open(int fileFd, const QString& name, qint32 page, quint32 flags);
    // As open, but the child only gets ready for the pages asked later; nothing is answered.
    bool openQuietly(int fileFd, const QString& name, quint32 flags);
    // Asks for a page; answered() or failed() follow from the event loop, once. False, and no
    // signal, when the server is gone or still busy.
    bool ask(qint32 page);
    // A test build's child tries to leave its sandbox; answered like ask().
    bool probe(const QByteArray& arguments);
    // Kills the child now; it is reaped from the event loop. No signal follows.
    void end();
    // Stops the child where it is, and lets it go on: a spare starting up takes no processor
    // from the one serving a page meanwhile.
    void hold();
    void release();

Q_SIGNALS:
    void answered(qint32 page, const platform::ChildAnswer& answer);
    // The child is gone, refused, malformed or late; the server is done with.
    void failed(qint32 page, const QString& why);

private:
    struct Mapping;
    ChildServer() = default;
    bool send(const QByteArray& packet, int fd);
    bool sendRequest(quint32 kind, qint32 page, quint32 flags, const QByteArray& tail, int fd, bool answered);
    void onReadable();
    void onEnded();
    void onDeadline();
    void checkCpu();
    void newBudgets();
    void take(qint64 end, bool more, QByteArray head);
    void copyOut(qint64 end, QByteArray head);
    void copied(quint64 run, qint64 end, const std::shared_ptr<ChildRooms::Room>& room);
    void prepareMapping();
    void mapLeft();
    void fail(const QString& why);
    void deliver(const ChildAnswer& answer);
    void stopWatching();

    pid_t m_pid = -1;  // for its figures in /proc alone; -1 once reaped
    int m_pidFd = -1;  // the one way to signal it; closed once it is reaped
    int m_socket = -1;
    ChildOutputLog* m_output = nullptr;
    double m_cpuAtRequest = 0;
    std::shared_ptr<int> m_file; // the answer file, shared with a copy that runs
    qint64 m_fileBytes = 0;
    qint64 m_headBytes = 0;
    ChildLimits m_limits;
    Measure m_measure;
    std::shared_ptr<ChildRooms> m_rooms;
    bool m_asked = false;
    bool m_taking = false;      // the request's answer came: the child says no more until it is asked again
    bool m_held = false;
    bool m_ending = false;      // answered for the last time, or ended
    bool m_mapWhenGone = false; // the last answer is mapped once sealed: at once, or once the child is reaped
    bool m_socketClosed = false; // nothing was read from the socket: its end, or an empty packet
    qint32 m_page = -1;
    qint64 m_takeEnd = 0;
    QByteArray m_takeHead;
    std::shared_ptr<Mapping> m_taken;
    quint64 m_run = 0;        // the request a copy belongs to
    int m_answers = 0;
    QSocketNotifier* m_readable = nullptr;
    QSocketNotifier* m_ended = nullptr;
    QTimer* m_deadline = nullptr;
    QTimer* m_cpuCheck = nullptr;
};

} // namespace platform
