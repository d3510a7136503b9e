#include "platform/ChildServer.h"

#include <QFile>
#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace platform {

namespace {

// A request: magic, number. An answer: magic, number, bytes written.
constexpr quint32 RequestMagic = 0x51565251; // "QRVQ"
constexpr quint32 AnswerMagic = 0x51565241;  // "ARVQ"
constexpr qsizetype RequestBytes = 8;
constexpr qsizetype AnswerBytes = 16;

void killAndReap(pid_t pid)
{
    ::kill(pid, SIGKILL);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
}

// The deadline of the request the child works on; zero disarms it.
bool armDeadline(qint64 ms)
{
    itimerval deadline{};
    if (ms > 0) {
        deadline.it_value.tv_sec = time_t(ms / 1000 + 1);
        deadline.it_value.tv_usec = suseconds_t(ms % 1000 * 1000);
    }
    return ::setitimer(ITIMER_REAL, &deadline, nullptr) == 0;
}

// Memory the answers are copied into.
struct Room {
    void* base = MAP_FAILED;
    size_t length = 0;
    uchar* data = nullptr;
    qint64 capacity = 0;
    Room() = default;
    Room(const Room&) = delete;
    Room& operator=(const Room&) = delete;
    ~Room()
    {
        if (base != MAP_FAILED)
            ::munmap(base, length);
    }
};

constexpr qint64 HugePage = 2 * 1024 * 1024;

// The rooms answers were copied into, kept for the next answers (the page on screen holds one
// while the next comes into the other); gone with the last server.
constexpr std::size_t KeptRooms = 2;
std::vector<std::shared_ptr<Room>> keptRooms;
int servers = 0;

// Room for size bytes: a kept one that nothing holds any more and is big enough, or a
// new one, aligned to huge pages and asked for them: touching a fresh small page for the first
// time costs far more than the copy into it. nullptr when no memory can be mapped.
std::shared_ptr<Room> roomFor(qint64 size)
{
    for (const std::shared_ptr<Room>& kept : keptRooms) {
        if (kept.use_count() == 1 && kept->capacity >= size)
            return kept;
    }
    // Free ones too small make way.
    std::erase_if(keptRooms, [](const std::shared_ptr<Room>& kept) { return kept.use_count() == 1; });
    auto room = std::make_shared<Room>();
    room->capacity = std::max<qint64>(HugePage, (size + HugePage - 1) / HugePage * HugePage);
    room->length = size_t(room->capacity + HugePage);
    room->base = ::mmap(nullptr, room->length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (room->base == MAP_FAILED)
        return nullptr;
    const auto start = reinterpret_cast<quintptr>(room->base);
    room->data = static_cast<uchar*>(room->base) + ((quintptr(HugePage) - start % quintptr(HugePage)) % quintptr(HugePage));
    // Only a hint: without huge pages the room works all the same.
    ::madvise(room->data, size_t(room->capacity), MADV_HUGEPAGE);
    if (keptRooms.size() < KeptRooms)
        keptRooms.push_back(room);
    return room;
}

bool readFully(int fd, char* p, qsizetype size)
{
    while (size > 0) {
        const ssize_t n = ::read(fd, p, size_t(size));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        size -= n;
    }
    return true;
}

} // namespace

std::unique_ptr<ChildServer> ChildServer::start(const QString& program, const QStringList& args,
                                                 const ChildLimits& limits, qint64 bufferBytes)
{
    std::unique_ptr<ChildServer> server(new ChildServer);
    ++servers;
    server->m_limits = limits;
    server->m_bufferBytes = std::max<qint64>(0, std::min(bufferBytes, limits.maxResultBytes));
    // Above the child's standard descriptors and ResultFd, so that spawning copies them.
    const int made = ::memfd_create("quorvelle-child-answers", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    const int buffer = made >= 0 ? ::fcntl(made, F_DUPFD_CLOEXEC, ChildProcess::ResultFd + 1) : -1;
    if (made >= 0)
        ::close(made);
    int pair[2] = {-1, -1};
    if (buffer < 0 || ::ftruncate(buffer, off_t(server->m_bufferBytes)) != 0
        || ::fcntl(buffer, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_SEAL) != 0
        || ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) {
        if (buffer >= 0)
            ::close(buffer);
        return server;
    }
    const int parentEnd = ::fcntl(pair[0], F_DUPFD_CLOEXEC, ChildProcess::ResultFd + 1);
    const int childEnd = ::fcntl(pair[1], F_DUPFD_CLOEXEC, ChildProcess::ResultFd + 1);
    ::close(pair[0]);
    ::close(pair[1]);
    const pid_t pid = parentEnd >= 0 && childEnd >= 0
                          ? ChildProcess::spawnServing(program, args, limits, buffer, childEnd)
                          : -1;
    if (childEnd >= 0)
        ::close(childEnd);
    if (pid <= 0) {
        if (parentEnd >= 0)
            ::close(parentEnd);
        ::close(buffer);
        return server;
    }
    server->m_pid = pid;
    server->m_buffer = buffer;
    server->m_socket = parentEnd;
    server->m_pidFd = int(::syscall(SYS_pidfd_open, pid, 0));
    ChildServer* s = server.get();
    s->m_readable = new QSocketNotifier(parentEnd, QSocketNotifier::Read, s);
    connect(s->m_readable, &QSocketNotifier::activated, s, &ChildServer::onReadable);
    if (s->m_pidFd >= 0) {
        s->m_ended = new QSocketNotifier(s->m_pidFd, QSocketNotifier::Read, s);
        connect(s->m_ended, &QSocketNotifier::activated, s, &ChildServer::onChildEnded);
    } else {
        // Kernels before 5.3 have no process descriptor.
        s->m_poller = new QTimer(s);
        connect(s->m_poller, &QTimer::timeout, s, &ChildServer::onChildEnded);
        s->m_poller->start(20);
    }
    s->m_deadline = new QTimer(s);
    s->m_deadline->setSingleShot(true);
    s->m_deadline->setTimerType(Qt::PreciseTimer);
    connect(s->m_deadline, &QTimer::timeout, s, &ChildServer::onDeadline);
    return server;
}

ChildServer::~ChildServer()
{
    end();
    // What answers are kept holds their room; the spare one goes.
    if (--servers == 0)
        keptRooms.clear();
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

bool ChildServer::ask(qint32 request)
{
    if (m_pid <= 0 || m_asked)
        return false;
    release();
    m_asked = true;
    m_request = request;
    m_reply.clear();
    char bytes[RequestBytes];
    std::memcpy(bytes, &RequestMagic, 4);
    std::memcpy(bytes + 4, &request, 4);
    // The socket's buffer is empty between requests: the few bytes go at once or not at all.
    const ssize_t n = ::send(m_socket, bytes, sizeof bytes, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n != RequestBytes) {
        // Reported from the event loop, as every other end.
        QTimer::singleShot(0, this, [this] {
            if (m_asked)
                fail(QStringLiteral("the request could not be sent"));
        });
        return true;
    }
    m_deadline->start(std::max(0, m_limits.wallMilliseconds));
    return true;
}

void ChildServer::onReadable()
{
    if (m_socket < 0)
        return;
    char bytes[AnswerBytes + 1];
    const qsizetype space = AnswerBytes + 1 - m_reply.size();
    ssize_t n;
    do
        n = ::recv(m_socket, bytes, size_t(space), MSG_DONTWAIT);
    while (n < 0 && errno == EINTR);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
        return;
    if (n <= 0) {
        fail(QStringLiteral("the decoder closed its end"));
        return;
    }
    m_reply.append(bytes, qsizetype(n));
    // Anything but one answer to the one request asked.
    if (!m_asked || m_reply.size() > AnswerBytes) {
        fail(QStringLiteral("the decoder said what was not asked"));
        return;
    }
    if (m_reply.size() < AnswerBytes)
        return;
    quint32 magic = 0;
    qint32 request = 0;
    qint64 size = 0;
    std::memcpy(&magic, m_reply.constData(), 4);
    std::memcpy(&request, m_reply.constData() + 4, 4);
    std::memcpy(&size, m_reply.constData() + 8, 8);
    if (magic != AnswerMagic || request != m_request || size < 0 || size > m_bufferBytes) {
        fail(QStringLiteral("the decoder handed back a malformed answer"));
        return;
    }
    // Ours from here: the child cannot change what is checked and kept.
    const std::shared_ptr<Room> room = roomFor(size);
    if (!room) {
        fail(QStringLiteral("no memory for the answer"));
        return;
    }
    qint64 done = 0;
    while (done < size) {
        const ssize_t got = ::pread(m_buffer, room->data + done, size_t(size - done), off_t(done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        done += got;
    }
    if (done != size) {
        fail(QStringLiteral("the answer could not be read"));
        return;
    }
    m_deadline->stop();
    m_asked = false;
    m_reply.clear();
    ++m_answers;
    Q_EMIT answered(request, ChildAnswer{room->data, size, room});
}

void ChildServer::onChildEnded()
{
    if (m_pid <= 0)
        return;
    int status = 0;
    pid_t r;
    do
        r = ::waitpid(m_pid, &status, WNOHANG);
    while (r < 0 && errno == EINTR);
    if (r != m_pid)
        return;
    // Reaped: its pid is no longer ours to kill. An answer written just before the end counts.
    m_pid = -1;
    onReadable();
    fail(WIFSIGNALED(status) ? QStringLiteral("the decoder ended with signal %1").arg(WTERMSIG(status))
                             : QStringLiteral("the decoder ended with code %1").arg(WEXITSTATUS(status)));
}

void ChildServer::onDeadline()
{
    if (m_asked)
        fail(QStringLiteral("the answer took longer than %1 ms").arg(m_limits.wallMilliseconds));
}

void ChildServer::fail(const QString& why)
{
    const bool asked = std::exchange(m_asked, false);
    end();
    if (asked)
        Q_EMIT failed(m_request, why);
}

void ChildServer::end()
{
    if (m_pid > 0)
        killAndReap(std::exchange(m_pid, -1));
    m_asked = false;
    // Stopped, not deleted: this may run inside their own signal.
    for (QSocketNotifier* n : {m_readable, m_ended}) {
        if (n)
            n->setEnabled(false);
    }
    if (m_deadline)
        m_deadline->stop();
    if (m_poller)
        m_poller->stop();
    for (int* fd : {&m_socket, &m_buffer, &m_pidFd}) {
        if (*fd >= 0)
            ::close(std::exchange(*fd, -1));
    }
}

void ChildServer::hold()
{
    if (m_pid > 0 && !m_held)
        m_held = ::kill(m_pid, SIGSTOP) == 0;
}

void ChildServer::release()
{
    if (m_pid > 0 && m_held)
        ::kill(m_pid, SIGCONT);
    m_held = false;
}

bool ChildServer::nextRequest(qint32* request)
{
    char bytes[RequestBytes];
    if (!readFully(0, bytes, RequestBytes))
        return false;
    quint32 magic = 0;
    std::memcpy(&magic, bytes, 4);
    std::memcpy(request, bytes + 4, 4);
    return magic == RequestMagic && armDeadline(ChildProcess::wallMilliseconds());
}

bool ChildServer::answer(qint32 request, qint64 bytes)
{
    if (!armDeadline(0))
        return false;
    char reply[AnswerBytes];
    std::memcpy(reply, &AnswerMagic, 4);
    std::memcpy(reply + 4, &request, 4);
    std::memcpy(reply + 8, &bytes, 8);
    const char* p = reply;
    qsizetype left = AnswerBytes;
    while (left > 0) {
        const ssize_t n = ::send(0, p, size_t(left), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        left -= n;
    }
    return true;
}

} // namespace platform
