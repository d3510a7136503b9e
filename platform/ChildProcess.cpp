#include "platform/ChildProcess.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QSocketNotifier>
#include <QThread>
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
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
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

// The parent's pid and the limits, for the child to apply to itself before it reads anything.
constexpr const char* LimitsVariable = "QUORVELLE_CHILD_LIMITS";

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
};

// The child's environment: ours, with the limits, the sanitizer's allocation limits added to
// its options, and no display: a decoder never shows anything.
std::vector<QByteArray> childEnvironment(const ChildLimits& limits)
{
    std::vector<QByteArray> env;
    QByteArray asanOptions;
    for (char** e = environ; e && *e; ++e) {
        const QByteArray entry(*e);
        const qsizetype eq = entry.indexOf('=');
        const QByteArray name = eq < 0 ? entry : entry.left(eq);
        if (name == "ASAN_OPTIONS") {
            asanOptions = entry.mid(eq + 1);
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
    env.push_back("QT_QPA_PLATFORM=offscreen");
    env.push_back(QByteArray(LimitsVariable) + '=' + QByteArray::number(qint64(::getpid())) + ','
                  + QByteArray::number(limits.addressSpaceBytes) + ',' + QByteArray::number(limits.cpuSeconds) + ','
                  + QByteArray::number(limits.wallMilliseconds) + ',' + QByteArray::number(limits.maxResultBytes));
    return env;
}

pid_t spawn(const QString& program, const QStringList& args, const ChildLimits& limits, int resultFd)
{
    std::vector<QByteArray> argStore;
    argStore.push_back(QFile::encodeName(program));
    for (const QString& a : args)
        argStore.push_back(QFile::encodeName(a));
    std::vector<char*> argv;
    for (QByteArray& a : argStore)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<QByteArray> envStore = childEnvironment(limits);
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
    // Stdin from nowhere; stdout and stderr shared, for the child's log; every other
    // descriptor closed but the result.
    const bool prepared = posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0) == 0
                          && posix_spawn_file_actions_adddup2(&actions, resultFd, ChildProcess::ResultFd) == 0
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

// Waits for the child until the deadline; true when it ended (and was reaped into *status).
bool reapWithin(pid_t pid, int deadlineMs, const QElapsedTimer& clock, int* status)
{
    auto reaped = [&] {
        pid_t r;
        do
            r = ::waitpid(pid, status, WNOHANG);
        while (r < 0 && errno == EINTR);
        return r == pid;
    };
    const Fd pidFd(int(::syscall(SYS_pidfd_open, pid, 0)));
    QCoreApplication* app = QCoreApplication::instance();
    if (app && QThread::currentThread() == app->thread()) {
        // Paints and timers go on (the loading window's wheel turns); user input waits.
        QEventLoop loop;
        QTimer deadline;
        deadline.setSingleShot(true);
        deadline.setTimerType(Qt::PreciseTimer);
        QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
        std::unique_ptr<QSocketNotifier> notifier;
        QTimer poller; // without pidfd (kernels before 5.3)
        if (pidFd.fd >= 0) {
            notifier = std::make_unique<QSocketNotifier>(pidFd.fd, QSocketNotifier::Read);
            QObject::connect(notifier.get(), &QSocketNotifier::activated, &loop, &QEventLoop::quit);
        } else {
            QObject::connect(&poller, &QTimer::timeout, &loop, [&] {
                if (::kill(pid, 0) != 0 || ::waitid(P_PID, id_t(pid), nullptr, WEXITED | WNOHANG | WNOWAIT) == 0)
                    loop.quit();
            });
            poller.start(2);
        }
        while (!reaped()) {
            const qint64 left = deadlineMs - clock.elapsed();
            if (left <= 0)
                return false;
            // Armed afresh each time: a timer that fired a little early must not leave the wait
            // without one.
            deadline.start(int(left));
            loop.exec(QEventLoop::ExcludeUserInputEvents);
        }
        return true;
    }
    while (!reaped()) {
        const qint64 left = deadlineMs - clock.elapsed();
        if (left <= 0)
            return false;
        if (pidFd.fd >= 0) {
            pollfd p{pidFd.fd, POLLIN, 0};
            ::poll(&p, 1, int(left));
        } else {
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

ChildProcess ChildProcess::run(const QString& program, const QStringList& args, const ChildLimits& limits)
{
    ChildProcess result;
    QElapsedTimer clock;
    clock.start();
    // Above the standard descriptors and the result's own number, so that dup2 always copies
    // it (and drops close-on-exec) in the child.
    Fd memFd(::memfd_create("quorvelle-child-result", MFD_CLOEXEC | MFD_ALLOW_SEALING));
    if (memFd.fd < 0)
        return result;
    const Fd high(::fcntl(memFd.fd, F_DUPFD_CLOEXEC, ResultFd + 1));
    if (high.fd < 0)
        return result;
    const pid_t pid = spawn(program, args, limits, high.fd);
    if (pid <= 0)
        return result;

    int status = 0;
    if (!reapWithin(pid, limits.wallMilliseconds, clock, &status)) {
        ::kill(pid, SIGKILL);
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        result.m_status = Status::TimedOut;
        result.m_elapsedMs = clock.elapsed();
        return result;
    }
    result.m_elapsedMs = clock.elapsed();
    if (WIFSIGNALED(status)) {
        result.m_status = Status::Killed;
        result.m_code = WTERMSIG(status);
        return result;
    }
    result.m_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.m_status = Status::Failed;
    if (result.m_code != 0)
        return result;

    // The child is gone, but what it started may still hold the file: sealed, it cannot change
    // under the mapping any more.
    struct stat st {};
    if (::fcntl(high.fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL) != 0
        || ::fstat(high.fd, &st) != 0 || st.st_size < 0 || st.st_size > limits.maxResultBytes)
        return result;
    auto map = std::make_shared<ChildOutput::Mapping>();
    if (st.st_size > 0) {
        void* p = ::mmap(nullptr, size_t(st.st_size), PROT_READ, MAP_SHARED, high.fd, 0);
        if (p == MAP_FAILED)
            return result;
        map->data = static_cast<const uchar*>(p);
        map->size = st.st_size;
    }
    result.m_output.m_map = std::move(map);
    result.m_status = Status::Finished;
    return result;
}

int ChildProcess::enterChild()
{
    const char* value = std::getenv(LimitsVariable);
    if (!value)
        return -1;
    const QList<QByteArray> fields = QByteArray(value).split(',');
    ::unsetenv(LimitsVariable);
    bool ok[5] = {false, false, false, false, false};
    if (fields.size() != 5)
        return -1;
    const qint64 parent = fields[0].toLongLong(&ok[0]);
    const qint64 addressSpace = fields[1].toLongLong(&ok[1]);
    const qint64 cpu = fields[2].toLongLong(&ok[2]);
    const qint64 wallMs = fields[3].toLongLong(&ok[3]);
    const qint64 resultBytes = fields[4].toLongLong(&ok[4]);
    if (!ok[0] || !ok[1] || !ok[2] || !ok[3] || !ok[4] || addressSpace <= 0 || cpu <= 0 || wallMs <= 0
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
    // The deadline holds even when the parent is slow to act on it: past it the child ends
    // itself (SIGALRM), a little after the parent would have killed it.
    itimerval deadline{};
    deadline.it_value.tv_sec = time_t(wallMs / 1000 + 1);
    deadline.it_value.tv_usec = suseconds_t(wallMs % 1000 * 1000);
    if (::setitimer(ITIMER_REAL, &deadline, nullptr) != 0 || ::fcntl(ResultFd, F_SETFD, FD_CLOEXEC) != 0)
        return -1;
    return ResultFd;
}

bool ChildProcess::writeAll(int fd, const void* data, std::size_t size)
{
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::write(fd, p, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        size -= std::size_t(n);
    }
    return true;
}

} // namespace platform
