#include "platform/ChildServer.h"

#include "platform/ChildLog.h"
#include "platform/ChildStart.h"
#include "platform/ChildWire.h"

#include <QCoreApplication>
#include <QFile>
#include <QLoggingCategory>
#include <QPointer>
#include <QSocketNotifier>
#include <QThreadPool>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

Q_LOGGING_CATEGORY(lcChild, "quorvelle.platform.child", QtInfoMsg)

namespace platform {

struct ChildServer::Mapping {
    void* data = nullptr;
    std::size_t size = 0;
    ~Mapping()
    {
        if (data)
            ::munmap(data, size);
    }
};

namespace {

// Below this an answer is copied on the event loop's thread, in less time than handing it over.
constexpr qint64 CopyHereBytes = qint64(4) << 20;
// How often a child's CPU time is looked at.
constexpr int CpuCheckMilliseconds = 500;

struct Fd {
    int fd = -1;
    explicit Fd(int f = -1) : fd(f) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd()
    {
        if (fd >= 0)
            ::close(fd);
    }
    int release() { return std::exchange(fd, -1); }
};

// A descriptor above the ones the child is given, so that spawning copies it into place.
int above(int fd)
{
    if (fd < 0)
        return -1;
    const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, ChildWire::AnswerFd + 1);
    ::close(fd);
    return moved;
}

// Children killed and not yet reaped: each is reaped from the event loop when its process
// descriptor says it has ended, so that ending one never waits.
class Reaper : public QObject {
public:
    static void reapLater(int pidFd)
    {
        if (pidFd < 0)
            return;
        QCoreApplication* app = QCoreApplication::instance();
        if (!app) {
            // No event loop to wait in: a killed process ends at once.
            ChildStart::reap(pidFd, true);
            ::close(pidFd);
            return;
        }
        auto* notifier = new QSocketNotifier(pidFd, QSocketNotifier::Read, app);
        QObject::connect(notifier, &QSocketNotifier::activated, notifier, [notifier, pidFd] {
            if (!ChildStart::reap(pidFd, false))
                return;
            notifier->setEnabled(false);
            notifier->deleteLater();
            ::close(pidFd);
        });
    }
};

bool readAt(int fd, uchar* to, qint64 size, qint64 offset)
{
    qint64 done = 0;
    while (done < size) {
        const ssize_t got = ::pread(fd, to + done, std::size_t(size - done), off_t(offset + done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        done += got;
    }
    return true;
}

} // namespace

std::unique_ptr<ChildServer> ChildServer::start(const QString& program, const QStringList& args,
                                                 const ChildLimits& limits, Measure measure, qint64 headBytes)
{
    std::unique_ptr<ChildServer> server(new ChildServer);
    server->m_limits = limits;
    server->m_measure = std::move(measure);
    server->m_headBytes = std::max<qint64>(sizeof(ChildWire::Answer), headBytes);
    server->m_fileBytes = std::max<qint64>(0, limits.maxResultBytes);
    server->m_rooms = std::make_shared<ChildRooms>();
    Fd file(above(::memfd_create("quorvelle-child-answers", MFD_CLOEXEC | MFD_ALLOW_SEALING)));
    int pair[2] = {-1, -1};
    if (file.fd < 0 || ::ftruncate(file.fd, off_t(server->m_fileBytes)) != 0
        || ::fcntl(file.fd, F_ADD_SEALS, ChildWire::MadeSeals) != 0
        || ::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair) != 0)
        return server;
    Fd ours(above(pair[0]));
    const Fd theirs(above(pair[1]));
    int said[2] = {-1, -1};
    if (ours.fd < 0 || theirs.fd < 0 || ::pipe2(said, O_CLOEXEC | O_NONBLOCK) != 0)
        return server;
    Fd output(above(said[0]));
    const Fd saying(above(said[1]));
    if (output.fd < 0 || saying.fd < 0)
        return server;
    // The child's end blocks: a child that says too much waits, it does not lose its words.
    ::fcntl(saying.fd, F_SETFL, 0);
    int pidFd = -1;
    const pid_t pid = ChildStart::spawn(program, args, limits, theirs.fd, file.fd, saying.fd, &pidFd);
    if (pid <= 0)
        return server;
    server->m_pid = pid;
    server->m_pidFd = pidFd;
    server->m_socket = ours.release();
    server->m_file = std::shared_ptr<int>(new int(file.release()), [](int* fd) {
        ::close(*fd);
        delete fd;
    });
    ChildServer* s = server.get();
    s->m_readable = new QSocketNotifier(s->m_socket, QSocketNotifier::Read, s);
    connect(s->m_readable, &QSocketNotifier::activated, s, &ChildServer::onReadable);
    s->m_ended = new QSocketNotifier(s->m_pidFd, QSocketNotifier::Read, s);
    connect(s->m_ended, &QSocketNotifier::activated, s, &ChildServer::onEnded);
    s->m_deadline = new QTimer(s);
    s->m_deadline->setSingleShot(true);
    s->m_deadline->setTimerType(Qt::PreciseTimer);
    connect(s->m_deadline, &QTimer::timeout, s, &ChildServer::onDeadline);
    s->m_output = new ChildOutputLog(output.release(), [s] { return s->m_asked; }, s);
    s->m_cpuCheck = new QTimer(s);
    s->m_cpuCheck->setInterval(CpuCheckMilliseconds);
    connect(s->m_cpuCheck, &QTimer::timeout, s, &ChildServer::checkCpu);
    s->m_cpuCheck->start();
    s->newBudgets();
    return server;
}

ChildServer::~ChildServer()
{
    end();
}

bool ChildServer::isAlive() const
{
    if (m_pidFd < 0 || m_ending)
        return false;
    pollfd p{m_pidFd, POLLIN, 0};
    return ::poll(&p, 1, 0) == 0;
}

double ChildServer::cpuSeconds() const
{
    if (m_pid <= 0)
        return -1;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(m_pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    // pid (name) state ...: the name may hold blanks; user and system time are the 12th and
    // 13th fields after it, in clock ticks.
    const QByteArray line = stat.read(4096);
    const QList<QByteArray> rest = line.mid(line.lastIndexOf(')') + 2).split(' ');
    const long ticks = ::sysconf(_SC_CLK_TCK);
    bool userOk = false;
    bool systemOk = false;
    const qint64 user = rest.value(11).toLongLong(&userOk);
    const qint64 system = rest.value(12).toLongLong(&systemOk);
    if (!userOk || !systemOk || ticks <= 0)
        return -1;
    return double(user + system) / double(ticks);
}

void ChildServer::setRooms(std::shared_ptr<ChildRooms> rooms)
{
    if (rooms)
        m_rooms = std::move(rooms);
}

bool ChildServer::send(const QByteArray& packet, int fd)
{
    msghdr message{};
    iovec part{const_cast<char*>(packet.constData()), std::size_t(packet.size())};
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
    if (fd >= 0) {
        message.msg_control = control;
        message.msg_controllen = sizeof control;
        cmsghdr* c = CMSG_FIRSTHDR(&message);
        c->cmsg_level = SOL_SOCKET;
        c->cmsg_type = SCM_RIGHTS;
        c->cmsg_len = CMSG_LEN(sizeof(int));
        std::memcpy(CMSG_DATA(c), &fd, sizeof(int));
    }
    ssize_t n;
    do
        n = ::sendmsg(m_socket, &message, MSG_NOSIGNAL | MSG_DONTWAIT);
    while (n < 0 && errno == EINTR);
    return n == packet.size();
}

bool ChildServer::sendRequest(quint32 kind, qint32 page, quint32 flags, const QByteArray& tail, int fd, bool answered)
{
    if (m_pidFd < 0 || m_ending || m_asked || tail.size() > qsizetype(ChildWire::MaxNameBytes))
        return false;
    ChildWire::Request request;
    request.kind = ChildWire::Kind(kind);
    request.page = page;
    request.flags = flags;
    request.nameBytes = quint32(tail.size());
    QByteArray packet(reinterpret_cast<const char*>(&request), sizeof request);
    packet += tail;
    if (!answered)
        return send(packet, fd);
    release();
    m_asked = true;
    m_taking = false;
    m_page = page;
    ++m_run;
    newBudgets();
    // A child that cannot take it is reported from the event loop, as every other end.
    if (!send(packet, fd)) {
        QTimer::singleShot(0, this, [this, run = m_run] {
            if (m_asked && m_run == run)
                fail(QStringLiteral("the request could not be sent"));
        });
        return true;
    }
    m_deadline->start(std::max(0, m_limits.wallMilliseconds));
    return true;
}

bool ChildServer::open(int fileFd, const QString& name, qint32 page, quint32 flags)
{
    return fileFd >= 0
           && sendRequest(quint32(ChildWire::Kind::Open), page, flags, QFile::encodeName(name), fileFd, true);
}

bool ChildServer::openQuietly(int fileFd, const QString& name, quint32 flags)
{
    return fileFd >= 0
           && sendRequest(quint32(ChildWire::Kind::Quiet), 0, flags, QFile::encodeName(name), fileFd, false);
}

bool ChildServer::ask(qint32 page)
{
    return sendRequest(quint32(ChildWire::Kind::Page), page, 0, QByteArray(), -1, true);
}

bool ChildServer::probe(const QByteArray& arguments)
{
    return sendRequest(quint32(ChildWire::Kind::Probe), 0, 0, arguments, -1, true);
}

void ChildServer::onReadable()
{
    // Every packet waiting, in order, until an answer is taken.
    while (m_socket >= 0) {
        ChildWire::Answer answer;
        // One byte more than an answer: a longer packet is no answer.
        char bytes[sizeof answer + 1];
        ssize_t n;
        do
            n = ::recv(m_socket, bytes, sizeof bytes, MSG_DONTWAIT);
        while (n < 0 && errno == EINTR);
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return;
        if (n < 0) {
            // Its end says how it went (or the deadline ends it).
            m_readable->setEnabled(false);
            return;
        }
        if (n == 0) {
            // Nothing read: an empty packet, or the child's end of the socket closed. While that
            // end is open it can only be a packet, a word nobody asked for.
            pollfd p{m_socket, POLLRDHUP, 0};
            if (::poll(&p, 1, 0) <= 0 || !(p.revents & (POLLHUP | POLLRDHUP))) {
                fail(QStringLiteral("the decoder said what was not asked"));
                return;
            }
            // Closed: the packets still queued are read on, and the end says how it went. Once
            // nothing was read, the next nothing is the socket's end.
            if (std::exchange(m_socketClosed, true)) {
                m_readable->setEnabled(false);
                return;
            }
            continue;
        }
        // One answer a request: another before the first is delivered, or any after it, is what
        // was not asked (and would hold another answer's memory); so is any packet behind an empty
        // one.
        if (!m_asked || m_taking || m_ending || m_socketClosed || n != qsizetype(sizeof answer)) {
            fail(QStringLiteral("the decoder said what was not asked"));
            return;
        }
        std::memcpy(&answer, bytes, sizeof answer);
        if (answer.magic != ChildWire::AnswerMagic || answer.page != m_page || answer.bytes < 0
            || answer.bytes > m_fileBytes) {
            fail(QStringLiteral("the decoder handed back a malformed answer"));
            return;
        }
        // The head into memory of our own, read once: what it declares is all that is taken.
        QByteArray head(qsizetype(std::min(answer.bytes, m_headBytes)), Qt::Uninitialized);
        if (!readAt(*m_file, reinterpret_cast<uchar*>(head.data()), head.size(), 0)) {
            fail(QStringLiteral("the answer could not be read"));
            return;
        }
        const Layout layout
            = m_measure ? m_measure(reinterpret_cast<const uchar*>(head.constData()), head.size()) : Layout{};
        if (layout.end <= 0 || layout.end > answer.bytes) {
            fail(QStringLiteral("the decoder handed back a malformed answer"));
            return;
        }
        head.truncate(qsizetype(std::min<qint64>(head.size(), layout.end)));
        take(layout.end, layout.more, std::move(head));
        return;
    }
}

void ChildServer::take(qint64 end, bool more, QByteArray head)
{
    m_taking = true;
    ++m_answers;
    if (!more && end >= ChildWire::MapFromBytes) {
        // Mapped once sealed, when nobody can write it any more.
        m_ending = true;
        m_mapWhenGone = true;
        m_takeEnd = end;
        m_takeHead = std::move(head);
        m_readable->setEnabled(false);
        ChildStart::signal(m_pidFd, SIGKILL);
        // Meanwhile, as it runs no more: what lies behind the declared bytes goes back, and they
        // are mapped, to be looked at once sealed.
        prepareMapping();
        // A child that let go of the file before it answered (as ours does) can be sealed out
        // now; one that still maps it is waited for: its end is seen below.
        if (m_taken && ChildWire::sealTaken(*m_file))
            mapLeft();
        return;
    }
    if (!more) {
        // Small: copied at once, while the child is ended.
        m_ending = true;
        ChildStart::signal(m_pidFd, SIGKILL);
    }
    copyOut(end, std::move(head));
}

void ChildServer::copyOut(qint64 end, QByteArray head)
{
    const std::shared_ptr<ChildRooms::Room> room = m_rooms->roomFor(end);
    if (!room) {
        fail(QStringLiteral("no memory for the answer"));
        return;
    }
    // What the copy reads is checked no further: the head it lays over them is the one measured.
    if (end <= CopyHereBytes) {
        const bool ok = readAt(*m_file, room->data + head.size(), end - head.size(), head.size());
        std::memcpy(room->data, head.constData(), std::size_t(head.size()));
        copied(m_run, ok ? end : -1, room);
        return;
    }
    // Larger ones on another thread, so that a large page keeps nothing on screen waiting.
    QPointer<ChildServer> self(this);
    const std::shared_ptr<int> file = m_file;
    const quint64 run = m_run;
    QThreadPool::globalInstance()->start([self, file, room, end, run, head = std::move(head)] {
        const bool ok = readAt(*file, room->data + head.size(), end - head.size(), head.size());
        std::memcpy(room->data, head.constData(), std::size_t(head.size()));
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, room, end, run, ok] {
                if (self)
                    self->copied(run, ok ? end : -1, room);
            },
            Qt::QueuedConnection);
    });
}

void ChildServer::copied(quint64 run, qint64 end, const std::shared_ptr<ChildRooms::Room>& room)
{
    if (run != m_run || !m_asked)
        return;
    if (end < 0) {
        fail(QStringLiteral("the answer could not be read"));
        return;
    }
    deliver(ChildAnswer{room->data, end, room});
}

void ChildServer::deliver(const ChildAnswer& answer)
{
    m_deadline->stop();
    m_asked = false;
    const qint32 page = m_page;
    Q_EMIT answered(page, answer);
}

void ChildServer::prepareMapping()
{
    const int fd = *m_file;
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    const qint64 keep = (m_takeEnd + pageSize - 1) / pageSize * pageSize;
    // A file whose rest cannot go back (the child sealed it) would hold all of it as long as the
    // picture lives: its declared bytes are copied instead.
    if (keep < m_fileBytes
        && ::fallocate(fd, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, off_t(keep), off_t(m_fileBytes - keep)) != 0)
        return;
    // Private: a shared mapping, even a read-only one, would keep the file from being sealed.
    void* p = ::mmap(nullptr, std::size_t(m_takeEnd), PROT_READ, MAP_PRIVATE, fd, 0);
    if (p == MAP_FAILED)
        return;
    m_taken = std::make_shared<Mapping>();
    m_taken->data = p;
    m_taken->size = std::size_t(m_takeEnd);
}

void ChildServer::mapLeft()
{
    // Once an answer, whichever end comes first: the head measured goes with the first call.
    if (!std::exchange(m_mapWhenGone, false) || !m_asked)
        return;
    // Only ours now, and sealed so: nobody writes it again.
    std::shared_ptr<Mapping> mapping = std::move(m_taken);
    if (!mapping) {
        copyOut(m_takeEnd, std::move(m_takeHead));
        return;
    }
    if (!ChildWire::sealTaken(*m_file)) {
        fail(QStringLiteral("the answer could not be sealed"));
        return;
    }
    // Pages written behind the answer after they went back would live as long as the picture:
    // then its declared bytes are copied instead.
    if (!ChildWire::holdsNoMoreThan(*m_file, mapping->size)) {
        mapping.reset();
        copyOut(m_takeEnd, std::move(m_takeHead));
        return;
    }
    // Should the child have written over its head after the answer, the head measured is laid
    // over it in our mapping: what was taken is what was measured.
    if (std::memcmp(mapping->data, m_takeHead.constData(), std::size_t(m_takeHead.size())) != 0) {
        if (::mprotect(mapping->data, mapping->size, PROT_READ | PROT_WRITE) != 0) {
            fail(QStringLiteral("the answer could not be mapped"));
            return;
        }
        std::memcpy(mapping->data, m_takeHead.constData(), std::size_t(m_takeHead.size()));
        ::mprotect(mapping->data, mapping->size, PROT_READ);
    }
    deliver(ChildAnswer{static_cast<const uchar*>(mapping->data), m_takeEnd, mapping});
}

void ChildServer::onEnded()
{
    siginfo_t info{};
    if (!ChildStart::reap(m_pidFd, false, &info))
        return;
    // Reaped: nothing can be signalled any more, its descriptor goes.
    m_ended->setEnabled(false);
    ::close(std::exchange(m_pidFd, -1));
    m_pid = -1;
    m_held = false;
    // What it sent before its end is read first, whichever of the two the loop saw first.
    if (!m_ending)
        onReadable();
    // A last answer waiting for the child to be gone is taken now.
    mapLeft();
    if (m_asked && !m_taking) {
        fail(info.si_code == CLD_EXITED ? QStringLiteral("the decoder ended with code %1").arg(info.si_status)
                                        : QStringLiteral("the decoder ended with signal %1").arg(info.si_status));
        return;
    }
    // Answered (a copy may still be under way, with a share of the file of its own), or idle:
    // nothing more comes from it.
    m_ending = true;
    stopWatching();
}

void ChildServer::onDeadline()
{
    if (m_asked)
        fail(QStringLiteral("the answer took longer than %1 ms").arg(m_limits.wallMilliseconds));
}

void ChildServer::newBudgets()
{
    if (m_output)
        m_output->newBudget();
    const double used = cpuSeconds();
    m_cpuAtRequest = used < 0 ? 0 : used;
}

void ChildServer::checkCpu()
{
    if (m_pidFd < 0 || m_ending || m_held)
        return;
    const double used = cpuSeconds() - m_cpuAtRequest;
    if (used <= m_limits.requestCpuSeconds)
        return;
    // Counted from the last request made (or from its start), answering and waiting alike.
    const QString since = m_asked   ? QStringLiteral("on this request")
                          : m_run > 0 ? QStringLiteral("since it was last asked (answering and waiting alike)")
                                      : QStringLiteral("since it started");
    const QString why = QStringLiteral("the decoder used %1 CPU seconds %2, more than its %3")
                            .arg(used, 0, 'f', 1)
                            .arg(since)
                            .arg(m_limits.requestCpuSeconds);
    if (m_asked) {
        fail(why);
        return;
    }
    qCWarning(lcChild).noquote() << why << "- ended";
    end();
}

void ChildServer::fail(const QString& why)
{
    const bool asked = std::exchange(m_asked, false);
    end();
    if (asked)
        Q_EMIT failed(m_page, why);
}

void ChildServer::stopWatching()
{
    if (m_output)
        m_output->close();
    // Stopped, not deleted: this may run inside their own signal.
    for (QSocketNotifier* n : {m_readable, m_ended}) {
        if (n)
            n->setEnabled(false);
    }
    for (QTimer* t : {m_deadline, m_cpuCheck}) {
        if (t)
            t->stop();
    }
    for (int* fd : {&m_socket, &m_pidFd}) {
        if (*fd >= 0)
            ::close(std::exchange(*fd, -1));
    }
    // A copy still running holds its own share of the file.
    m_file.reset();
}

void ChildServer::end()
{
    m_asked = false;
    ++m_run;
    if (m_pidFd >= 0) {
        ChildStart::signal(m_pidFd, SIGKILL);
        if (m_held)
            ChildStart::signal(m_pidFd, SIGCONT);
        // Its descriptor goes to the reaper, watched by none of ours any more.
        if (m_ended)
            m_ended->setEnabled(false);
        Reaper::reapLater(std::exchange(m_pidFd, -1));
    }
    m_pid = -1;
    m_held = false;
    m_ending = true;
    stopWatching();
}

void ChildServer::hold()
{
    if (!m_held && !m_ending)
        m_held = ChildStart::signal(m_pidFd, SIGSTOP);
}

void ChildServer::release()
{
    if (m_held)
        ChildStart::signal(m_pidFd, SIGCONT);
    m_held = false;
}

} // namespace platform
