#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <memory>
#include <sys/types.h>

class QSocketNotifier;
class QTimer;

namespace platform {

// What a child process may take before it is stopped: its address space and CPU time (set by the
// child on itself, see ChildProcess::enterChild) and the wall-clock time after which the parent
// kills it. Under AddressSanitizer the address space cannot be limited (the sanitizer reserves
// terabytes of shadow), so the child's allocator gets the sanitizer's own limits instead.
struct ChildLimits {
    qint64 addressSpaceBytes = qint64(2) << 30;
    int cpuSeconds = 60;
    int wallMilliseconds = 15000;
    // The largest single allocation and the resident size, for sanitizer builds.
    int sanitizerMaxAllocationMB = 512;
    int sanitizerRssLimitMB = 3072;
    // The most the child may hand back, and the largest file it may write (set by the child on
    // itself, as the address space).
    qint64 maxResultBytes = qint64(1) << 30;
};

// What the child handed back: a read-only mapping of the bytes it wrote, whose size is sealed.
// From a child that said its result is done the bytes may still change until it has ended:
// read what the result says of itself once, and only pixels more than once. Copies share the
// mapping, which goes with the last of them.
class ChildOutput {
public:
    ChildOutput() = default;
    const uchar* data() const { return m_map ? m_map->data : nullptr; }
    qint64 size() const { return m_map ? m_map->size : 0; }
    // Keeps the mapping alive as long as the returned handle (for pictures over its bytes).
    std::shared_ptr<const void> keepAlive() const { return m_map; }

private:
    friend class ChildProcess;
    struct Mapping {
        const uchar* data = nullptr;
        qint64 size = 0;
        ~Mapping();
    };
    std::shared_ptr<Mapping> m_map;
};

// A helper program of our own, run on input we do not trust: it may allocate, loop or crash, and
// only the child pays. The parent hands it an anonymous memory file as descriptor ResultFd and
// takes the file's bytes only from a child that exited with 0 before the deadline, or, started
// ahead, said before it that its result is done (see ChildRun).
class ChildProcess {
public:
    enum class Status {
        Finished,   // exited with 0 (or said it is done); output() holds what it wrote
        Failed,     // exited with another code, or wrote too much
        Killed,     // ended by a signal: a limit or a crash
        TimedOut,   // still running at the deadline, killed by us
        NotStarted, // the program could not be started
    };

    static constexpr int ResultFd = 3;

    // Runs program with args within the limits and blocks until it ends (tools, benchmarks); the
    // game waits with a ChildRun, which leaves its event loop alone.
    static ChildProcess run(const QString& program, const QStringList& args, const ChildLimits& limits);

    Status status() const { return m_status; }
    // The exit code, or the signal for Killed.
    int code() const { return m_code; }
    const ChildOutput& output() const { return m_output; }
    qint64 elapsedMilliseconds() const { return m_elapsedMs; }

    // In the child, first thing in main: applies the limits its parent set (the deadline too, a
    // second later, should the parent be slow to act), has the child killed when the parent
    // goes, and returns the descriptor to write the result to (-1 when not run by
    // ChildProcess::run or a ChildRun).
    static int enterChild();
    // In a child started ahead of its request (ChildRun::ahead): waits for the request and
    // returns its fields; the deadline counts from here. Empty when the parent closed the request
    // without one (the child was not needed) or sent something malformed.
    static QStringList readRequest();
    // In a child started ahead, once its result is whole: tells the parent, which takes the result
    // at once instead of waiting for the child's end. False when nobody listens.
    static bool sayDone();
    // Whether the request (or the end of it) is there to be read, without waiting for it.
    static bool requestWaiting();

    // Writes all of the bytes to fd (at the offset, when one is given); false on an error.
    static bool writeAll(int fd, const void* data, std::size_t size, qint64 offset = -1);

    // Starts program with args within the limits, resultFd as its ResultFd and inputFd as its
    // standard input, its request following as with ChildRun::ahead (both descriptors above
    // ResultFd); the pid, or -1. For a child that serves request after request (ChildServer).
    static pid_t spawnServing(const QString& program, const QStringList& args, const ChildLimits& limits,
                              int resultFd, int inputFd);
    // In the child, the wall deadline its parent set for a request (0 when none).
    static qint64 wallMilliseconds();

private:
    friend class ChildRun;
    // What the reaped child left: its status and, for an exit with 0, its sealed output.
    static ChildProcess collect(int waitStatus, int resultFd, const ChildLimits& limits, qint64 elapsedMs);
    // What a child that said its result is done handed back, while it may still run.
    static ChildProcess collectDone(int resultFd, const ChildLimits& limits, qint64 elapsedMs);
    // The result file sealed with `seals` and mapped: Finished with it, unless it is too large or
    // cannot be sealed or mapped.
    void takeOutput(int resultFd, int seals, const ChildLimits& limits);

    Status m_status = Status::NotStarted;
    int m_code = 0;
    qint64 m_elapsedMs = 0;
    ChildOutput m_output;
};

// A child the event loop waits for without a loop of its own: finished() comes once, from the
// event loop, when the child has ended or its deadline has passed; no other timer or reply runs
// inside the wait, because there is none.
// The receiver of finished() must not delete the run inside that call (deleteLater does).
class ChildRun : public QObject {
    Q_OBJECT

public:
    // Starts program with args now; its request follows with start(), so that its start-up runs
    // while the parent is busy elsewhere (the player choosing a file). result() says NotStarted
    // when it could not be started.
    static std::unique_ptr<ChildRun> ahead(const QString& program, const QStringList& args, const ChildLimits& limits);
    ~ChildRun() override;

    // Hands the child its request and starts the deadline. A child that could not be started, or
    // is gone already, finishes from the event loop like any other.
    void start(const QStringList& request);
    // Ends a child that will not be used: killed and reaped now, with nothing left behind;
    // finished() does not come.
    void end();

    bool isFinished() const { return m_finished; }
    qint64 pid() const { return qint64(m_pid); }
    const ChildProcess& result() const { return m_result; }

Q_SIGNALS:
    void finished();

private:
    ChildRun() = default;
    void onChildEnded();
    void onChildSaid();
    void onDeadline();
    void finish(const ChildProcess& result);
    void sealTaken();
    void closeDescriptors(bool keepChild);

    pid_t m_pid = -1;
    int m_resultFd = -1;
    int m_requestFd = -1;
    int m_pidFd = -1;
    ChildLimits m_limits;
    QElapsedTimer m_clock;
    bool m_started = false;
    bool m_finished = false;
    bool m_saidDone = false;
    QSocketNotifier* m_notifier = nullptr;
    QSocketNotifier* m_said = nullptr;
    QTimer* m_deadline = nullptr;
    QTimer* m_poller = nullptr;
    ChildProcess m_result;
};

} // namespace platform
