#include "platform/ChildProcess.h"

#include <QFile>
#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

extern char** environ;

#if defined(__SANITIZE_ADDRESS__)
#define QUORVELLE_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUORVELLE_ASAN 1
#endif
#endif

namespace platform {

namespace {

// The parent's pid, the limits and whether a request follows, for the child to apply to itself
// before it reads anything.
constexpr const char* LimitsVariable = "QUORVELLE_CHILD_LIMITS";
// The longest request a child takes: a few options and a path.
constexpr qint64 MaxRequestBytes = 64 * 1024;

// What a child started ahead says, on its request socket, when its result is whole.
constexpr char DoneByte = 'D';
// How long a child whose result is taken may take to end before it is killed.
constexpr int AfterDoneMilliseconds = 250;

// The deadline of a child started ahead, armed when its request comes.
qint64 deferredWallMs = 0;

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

// The child's environment: ours, with the limits, the sanitizer's allocation limits added to
// its options, huge pages for its allocator, and no display: a decoder never shows anything.
std::vector<QByteArray> childEnvironment(const ChildLimits& limits, bool requestFollows)
{
    std::vector<QByteArray> env;
    QByteArray asanOptions;
    QByteArray tunables;
    for (char** e = environ; e && *e; ++e) {
        const QByteArray entry(*e);
        const qsizetype eq = entry.indexOf('=');
        const QByteArray name = eq < 0 ? entry : entry.left(eq);
        if (name == "ASAN_OPTIONS") {
            asanOptions = entry.mid(eq + 1);
            continue;
        }
        if (name == "GLIBC_TUNABLES") {
            tunables = entry.mid(eq + 1);
            continue;
        }
        if (name == "DISPLAY" || name == "WAYLAND_DISPLAY" || name == "QT_QPA_PLATFORM" || name == LimitsVariable)
            continue;
        env.push_back(entry);
    }
    // Later options win over the ones the parent was given.
    if (!asanOptions.isEmpty())
        asanOptions += ':';
    asanOptions += "allocator_may_return_null=1:max_allocation_size_mb="
                   + QByteArray::number(limits.sanitizerMaxAllocationMB)
                   + ":hard_rss_limit_mb=" + QByteArray::number(limits.sanitizerRssLimitMB);
    env.push_back("ASAN_OPTIONS=" + asanOptions);
    // The decoders' large buffers in huge pages: a fresh 48 MB buffer in small pages costs twelve
    // thousand page faults, more than drawing a photograph into it.
    if (!tunables.isEmpty())
        tunables += ':';
    env.push_back("GLIBC_TUNABLES=" + tunables + "glibc.malloc.hugetlb=1");
    env.push_back("QT_QPA_PLATFORM=offscreen");
    env.push_back(QByteArray(LimitsVariable) + '=' + QByteArray::number(qint64(::getpid())) + ','
                  + QByteArray::number(limits.addressSpaceBytes) + ',' + QByteArray::number(limits.cpuSeconds) + ','
                  + QByteArray::number(limits.wallMilliseconds) + ',' + QByteArray::number(limits.maxResultBytes) + ','
                  + (requestFollows ? '1' : '0'));
    return env;
}

// Starts the program with the result file as ResultFd and its standard input from requestFd
// (nowhere when -1); -1 when it cannot be started.
pid_t spawn(const QString& program, const QStringList& args, const ChildLimits& limits, int resultFd, int requestFd)
{
    std::vector<QByteArray> argStore;
    argStore.push_back(QFile::encodeName(program));
    for (const QString& a : args)
        argStore.push_back(QFile::encodeName(a));
    std::vector<char*> argv;
    for (QByteArray& a : argStore)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<QByteArray> envStore = childEnvironment(limits, requestFd >= 0);
    std::vector<char*> envp;
    for (QByteArray& e : envStore)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;
    if (posix_spawn_file_actions_init(&actions) != 0)
        return -1;
    if (posix_spawnattr_init(&attr) != 0) {
        posix_spawn_file_actions_destroy(&actions);
        return -1;
    }
    sigset_t none;
    sigset_t all;
    sigemptyset(&none);
    sigfillset(&all);
    pid_t pid = -1;
    // Stdin the request or nothing; stdout and stderr shared, for the child's log; every other
    // descriptor closed but the result.
    const bool input = requestFd >= 0 ? posix_spawn_file_actions_adddup2(&actions, requestFd, 0) == 0
                                      : posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0) == 0;
    const bool prepared = input && posix_spawn_file_actions_adddup2(&actions, resultFd, ChildProcess::ResultFd) == 0
                          && posix_spawn_file_actions_addclosefrom_np(&actions, ChildProcess::ResultFd + 1) == 0
                          && posix_spawnattr_setsigmask(&attr, &none) == 0
                          && posix_spawnattr_setsigdefault(&attr, &all) == 0
                          && posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF) == 0;
    if (prepared && posix_spawn(&pid, argv[0], &actions, &attr, argv.data(), envp.data()) != 0)
        pid = -1;
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
    return prepared ? pid : -1;
}

// An anonymous memory file for the result, above the standard descriptors and the result's own
// number, so that dup2 always copies it (and drops close-on-exec) in the child.
int resultFile()
{
    const Fd memFd(::memfd_create("quorvelle-child-result", MFD_CLOEXEC | MFD_ALLOW_SEALING));
    if (memFd.fd < 0)
        return -1;
    return ::fcntl(memFd.fd, F_DUPFD_CLOEXEC, ChildProcess::ResultFd + 1);
}

bool reap(pid_t pid, int* status, int options)
{
    pid_t r;
    do
        r = ::waitpid(pid, status, options);
    while (r < 0 && errno == EINTR);
    return r == pid;
}

void killAndReap(pid_t pid, int* status)
{
    ::kill(pid, SIGKILL);
    reap(pid, status, 0);
}

int pidFdOf(pid_t pid)
{
    return int(::syscall(SYS_pidfd_open, pid, 0));
}

// Waits, blocking, for the child until the deadline; true when it ended (and was reaped into
// *status).
bool reapWithin(pid_t pid, int deadlineMs, const QElapsedTimer& clock, int* status)
{
    const Fd pidFd(pidFdOf(pid));
    while (!reap(pid, status, WNOHANG)) {
        const qint64 left = deadlineMs - clock.elapsed();
        if (left <= 0)
            return false;
        if (pidFd.fd >= 0) {
            pollfd p{pidFd.fd, POLLIN, 0};
            ::poll(&p, 1, int(left));
        } else {
            // Kernels before 5.3 have no process descriptor.
            ::usleep(2000);
        }
    }
    return true;
}

} // namespace

ChildOutput::Mapping::~Mapping()
{
    if (data)
        ::munmap(const_cast<uchar*>(data), size_t(size));
}

ChildProcess ChildProcess::collect(int waitStatus, int resultFd, const ChildLimits& limits, qint64 elapsedMs)
{
    ChildProcess result;
    result.m_elapsedMs = elapsedMs;
    if (WIFSIGNALED(waitStatus)) {
        result.m_status = Status::Killed;
        result.m_code = WTERMSIG(waitStatus);
        return result;
    }
    result.m_code = WIFEXITED(waitStatus) ? WEXITSTATUS(waitStatus) : -1;
    result.m_status = Status::Failed;
    if (result.m_code != 0)
        return result;

    // The child is gone, but what it started may still hold the file: sealed, it cannot change
    // under the mapping any more.
    result.takeOutput(resultFd, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL, limits);
    return result;
}

ChildProcess ChildProcess::collectDone(int resultFd, const ChildLimits& limits, qint64 elapsedMs)
{
    ChildProcess result;
    result.m_elapsedMs = elapsedMs;
    result.m_status = Status::Failed;
    // The child may still run, so its own writable mapping stays: the size is sealed, so the
    // game's mapping can never reach past the file's end, but the bytes are not (only pixels are
    // read more than once, see ChildOutput).
    result.takeOutput(resultFd, F_SEAL_SHRINK | F_SEAL_GROW, limits);
    return result;
}

void ChildProcess::takeOutput(int resultFd, int seals, const ChildLimits& limits)
{
    struct stat st {};
    if (::fcntl(resultFd, F_ADD_SEALS, seals) != 0 || ::fstat(resultFd, &st) != 0 || st.st_size < 0
        || st.st_size > limits.maxResultBytes)
        return;
    auto map = std::make_shared<ChildOutput::Mapping>();
    if (st.st_size > 0) {
        void* p = ::mmap(nullptr, size_t(st.st_size), PROT_READ, MAP_SHARED, resultFd, 0);
        if (p == MAP_FAILED)
            return;
        map->data = static_cast<const uchar*>(p);
        map->size = st.st_size;
    }
    m_output.m_map = std::move(map);
    m_status = Status::Finished;
}

ChildProcess ChildProcess::run(const QString& program, const QStringList& args, const ChildLimits& limits)
{
    QElapsedTimer clock;
    clock.start();
    const Fd result(resultFile());
    if (result.fd < 0)
        return {};
    const pid_t pid = spawn(program, args, limits, result.fd, -1);
    if (pid <= 0)
        return {};
    int status = 0;
    if (!reapWithin(pid, limits.wallMilliseconds, clock, &status)) {
        killAndReap(pid, &status);
        ChildProcess timedOut;
        timedOut.m_status = Status::TimedOut;
        timedOut.m_elapsedMs = clock.elapsed();
        return timedOut;
    }
    return collect(status, result.fd, limits, clock.elapsed());
}

int ChildProcess::enterChild()
{
    const char* value = std::getenv(LimitsVariable);
    if (!value)
        return -1;
    const QList<QByteArray> fields = QByteArray(value).split(',');
    ::unsetenv(LimitsVariable);
    bool ok[6] = {false, false, false, false, false, false};
    if (fields.size() != 6)
        return -1;
    const qint64 parent = fields[0].toLongLong(&ok[0]);
    const qint64 addressSpace = fields[1].toLongLong(&ok[1]);
    const qint64 cpu = fields[2].toLongLong(&ok[2]);
    const qint64 wallMs = fields[3].toLongLong(&ok[3]);
    const qint64 resultBytes = fields[4].toLongLong(&ok[4]);
    const int requestFollows = fields[5].toInt(&ok[5]);
    if (!ok[0] || !ok[1] || !ok[2] || !ok[3] || !ok[4] || !ok[5] || addressSpace <= 0 || cpu <= 0 || wallMs <= 0
        || resultBytes < 0)
        return -1;
    // Gone with the parent, even when it was killed; it may have gone already.
    if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != pid_t(parent))
        return -1;
    const rlimit noCore{0, 0};
    const rlimit cpuLimit{rlim_t(cpu), rlim_t(cpu) + 5};
    // No file the child writes, the result included, grows past what the parent would take:
    // a write beyond it ends the child (SIGXFSZ) instead of filling memory the parent pays for.
    const rlimit fileLimit{rlim_t(resultBytes), rlim_t(resultBytes)};
    if (::setrlimit(RLIMIT_CORE, &noCore) != 0 || ::setrlimit(RLIMIT_CPU, &cpuLimit) != 0
        || ::setrlimit(RLIMIT_FSIZE, &fileLimit) != 0)
        return -1;
#ifndef QUORVELLE_ASAN
    const rlimit asLimit{rlim_t(addressSpace), rlim_t(addressSpace)};
    if (::setrlimit(RLIMIT_AS, &asLimit) != 0)
        return -1;
#endif
    if (::fcntl(ResultFd, F_SETFD, FD_CLOEXEC) != 0)
        return -1;
    deferredWallMs = wallMs;
    // The deadline holds even when the parent is slow to act on it: past it the child ends
    // itself (SIGALRM), a little after the parent would have killed it. A child started ahead
    // arms it when its request comes.
    if (requestFollows == 0) {
        itimerval deadline{};
        deadline.it_value.tv_sec = time_t(wallMs / 1000 + 1);
        deadline.it_value.tv_usec = suseconds_t(wallMs % 1000 * 1000);
        if (::setitimer(ITIMER_REAL, &deadline, nullptr) != 0)
            return -1;
    }
    return ResultFd;
}

QStringList ChildProcess::readRequest()
{
    QByteArray request;
    char chunk[4096];
    for (;;) {
        const ssize_t n = ::read(0, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return {};
        if (n == 0)
            break;
        request.append(chunk, qsizetype(n));
        if (request.size() > MaxRequestBytes)
            return {};
    }
    // The socket stays: the result is said to be done on it (sayDone).
    if (request.isEmpty() || deferredWallMs <= 0)
        return {};
    itimerval deadline{};
    deadline.it_value.tv_sec = time_t(deferredWallMs / 1000 + 1);
    deadline.it_value.tv_usec = suseconds_t(deferredWallMs % 1000 * 1000);
    if (::setitimer(ITIMER_REAL, &deadline, nullptr) != 0)
        return {};
    // Fields end with a zero byte each.
    if (!request.endsWith('\0'))
        return {};
    request.chop(1);
    QStringList fields;
    for (const QByteArray& field : request.split('\0'))
        fields.append(QFile::decodeName(field));
    return fields;
}

bool ChildProcess::sayDone()
{
    const char done = DoneByte;
    ssize_t n;
    do
        n = ::send(0, &done, 1, MSG_NOSIGNAL);
    while (n < 0 && errno == EINTR);
    return n == 1;
}

bool ChildProcess::requestWaiting()
{
    pollfd request{0, POLLIN, 0};
    return ::poll(&request, 1, 0) > 0;
}

bool ChildProcess::writeAll(int fd, const void* data, std::size_t size, qint64 offset)
{
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = offset < 0 ? ::write(fd, p, size) : ::pwrite(fd, p, size, off_t(offset));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        size -= std::size_t(n);
        if (offset >= 0)
            offset += n;
    }
    return true;
}

pid_t ChildProcess::spawnServing(const QString& program, const QStringList& args, const ChildLimits& limits,
                                 int resultFd, int inputFd)
{
    if (resultFd <= ResultFd || inputFd <= ResultFd)
        return -1;
    return spawn(program, args, limits, resultFd, inputFd);
}

qint64 ChildProcess::wallMilliseconds()
{
    return deferredWallMs;
}

std::unique_ptr<ChildRun> ChildRun::ahead(const QString& program, const QStringList& args, const ChildLimits& limits)
{
    std::unique_ptr<ChildRun> run(new ChildRun);
    run->m_limits = limits;
    Fd result(resultFile());
    int pair[2] = {-1, -1};
    // A socket rather than a pipe: a write to a child that is gone fails without a SIGPIPE.
    if (result.fd < 0 || ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0)
        return run;
    Fd parentEnd(pair[0]);
    const Fd childEnd(pair[1]);
    const pid_t pid = spawn(program, args, limits, result.fd, childEnd.fd);
    if (pid <= 0)
        return run;
    run->m_pid = pid;
    run->m_resultFd = result.release();
    run->m_requestFd = parentEnd.release();
    run->m_pidFd = pidFdOf(pid);
    return run;
}

ChildRun::~ChildRun()
{
    end();
}

void ChildRun::start(const QStringList& request)
{
    if (m_started || m_finished)
        return;
    m_started = true;
    m_clock.start();
    if (m_pid <= 0) {
        // Reported from the event loop, as every other end.
        QTimer::singleShot(0, this, [this] { finish(ChildProcess()); });
        return;
    }
    QByteArray bytes;
    for (const QString& field : request)
        bytes += QFile::encodeName(field) + '\0';
    // A child that is gone already cannot take it: its end is reported below all the same.
    const char* p = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::send(m_requestFd, p, size_t(left), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        p += n;
        left -= n;
    }
    // The end of the request; the socket stays open for the word that the result is done.
    ::shutdown(m_requestFd, SHUT_WR);
    m_said = new QSocketNotifier(m_requestFd, QSocketNotifier::Read, this);
    connect(m_said, &QSocketNotifier::activated, this, &ChildRun::onChildSaid);

    m_deadline = new QTimer(this);
    m_deadline->setSingleShot(true);
    m_deadline->setTimerType(Qt::PreciseTimer);
    connect(m_deadline, &QTimer::timeout, this, &ChildRun::onDeadline);
    m_deadline->start(std::max(0, m_limits.wallMilliseconds));
    if (m_pidFd >= 0) {
        m_notifier = new QSocketNotifier(m_pidFd, QSocketNotifier::Read, this);
        connect(m_notifier, &QSocketNotifier::activated, this, &ChildRun::onChildEnded);
    } else {
        m_poller = new QTimer(this);
        connect(m_poller, &QTimer::timeout, this, &ChildRun::onChildEnded);
        m_poller->start(2);
    }
}

void ChildRun::onChildEnded()
{
    int status = 0;
    if (m_pid <= 0 || !reap(m_pid, &status, WNOHANG))
        return;
    m_pid = -1;
    if (!m_finished) {
        finish(ChildProcess::collect(status, m_resultFd, m_limits, m_clock.elapsed()));
        return;
    }
    // Its result was taken when it said so; ended now, it is reaped at once (no zombie waits for
    // the run to go) and the bytes are sealed too.
    sealTaken();
    closeDescriptors(false);
}

void ChildRun::sealTaken()
{
    if (m_saidDone && m_resultFd >= 0)
        ::fcntl(m_resultFd, F_ADD_SEALS, F_SEAL_WRITE | F_SEAL_SEAL);
}

void ChildRun::onChildSaid()
{
    char word = 0;
    ssize_t n;
    do
        n = ::recv(m_requestFd, &word, 1, MSG_DONTWAIT);
    while (n < 0 && errno == EINTR);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
        return;
    // Said nothing more (or ended): its end tells.
    m_said->setEnabled(false);
    if (n != 1 || word != DoneByte || m_finished)
        return;
    // The result is whole: the child ends by itself, after giving back what it no longer needs,
    // and is reaped when the run goes.
    m_saidDone = true;
    finish(ChildProcess::collectDone(m_resultFd, m_limits, m_clock.elapsed()));
}

void ChildRun::onDeadline()
{
    if (m_finished)
        return;
    int status = 0;
    // It may have ended just now: what it handed back then counts.
    if (reap(m_pid, &status, WNOHANG)) {
        m_pid = -1;
        finish(ChildProcess::collect(status, m_resultFd, m_limits, m_clock.elapsed()));
        return;
    }
    killAndReap(m_pid, &status);
    m_pid = -1;
    ChildProcess timedOut;
    timedOut.m_status = ChildProcess::Status::TimedOut;
    timedOut.m_elapsedMs = m_clock.elapsed();
    finish(timedOut);
}

void ChildRun::finish(const ChildProcess& result)
{
    if (m_finished)
        return;
    m_finished = true;
    m_result = result;
    // A child that said it is done still runs: the descriptors to reap and seal stay.
    closeDescriptors(m_saidDone);
    Q_EMIT finished();
}

void ChildRun::end()
{
    if (m_pid > 0) {
        int status = 0;
        // A child whose result is taken is let end by itself, briefly: killed, it would leave
        // the memory it was giving back in the game's result.
        QElapsedTimer waited;
        waited.start();
        if (!m_saidDone || !reapWithin(m_pid, AfterDoneMilliseconds, waited, &status))
            killAndReap(m_pid, &status);
        m_pid = -1;
        // Nobody maps the result writable any more: its bytes are sealed too.
        sealTaken();
    }
    m_finished = true;
    closeDescriptors(false);
}

void ChildRun::closeDescriptors(bool keepChild)
{
    // Stopped, not deleted: this may run inside their own signal. A child still running after
    // its result was taken is still watched for its end.
    if (m_notifier && !keepChild)
        m_notifier->setEnabled(false);
    if (m_poller && !keepChild)
        m_poller->stop();
    if (m_said)
        m_said->setEnabled(false);
    if (m_deadline)
        m_deadline->stop();
    if (keepChild)
        return;
    for (int* fd : {&m_requestFd, &m_pidFd, &m_resultFd}) {
        if (*fd >= 0)
            ::close(std::exchange(*fd, -1));
    }
}

} // namespace platform
