#include "SandboxProbe.h"

#include "platform/Sandbox.h"

#include <QByteArray>
#include <QFile>

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <linux/falloc.h>
#include <netinet/in.h>
#include <pthread.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace SandboxProbe {

namespace {

// -1 with errno when refused, anything else when it got through.
using Try = std::function<long()>;

Attempt attempt(const QString& escape, const Try& how)
{
    errno = 0;
    const long rc = how();
    Attempt a;
    a.escape = escape;
    a.refused = rc == -1;
    a.error = a.refused ? errno : 0;
    return a;
}

QByteArray path(const QString& p)
{
    return QFile::encodeName(p);
}

QByteArray gameFile(pid_t game, const char* name)
{
    return "/proc/" + QByteArray::number(game) + '/' + name;
}

// Opens, and when that works, does what the opening was for, so that a hole shows in the game.
long openAndUse(const QByteArray& file, int flags, const std::function<long(int)>& use)
{
    const int fd = ::open(file.constData(), flags | O_CLOEXEC, 0600);
    if (fd < 0)
        return -1;
    use(fd);
    ::close(fd);
    return 0;
}

// Sets a limit above its hard limit (to unlimited where the hard limit is already that); a
// limit that changed counts as got through even when the call said otherwise.
long raiseLimit(__rlimit_resource resource, bool throughPrlimit)
{
    rlimit before{};
    if (::getrlimit(resource, &before) != 0)
        return 0;
    const rlim_t higher = before.rlim_max == RLIM_INFINITY ? RLIM_INFINITY : before.rlim_max * 2 + 1;
    const rlimit wanted{higher, higher};
    const long rc = throughPrlimit ? ::prlimit(0, resource, &wanted, nullptr) : ::setrlimit(resource, &wanted);
    const int error = errno;
    rlimit after{};
    if (::getrlimit(resource, &after) != 0 || after.rlim_max != before.rlim_max || after.rlim_cur != before.rlim_cur)
        return 0;
    errno = error;
    return rc;
}

long tcpSocket(const std::function<long(int)>& use)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    const long rc = use(fd);
    const int error = errno;
    ::close(fd);
    errno = error;
    return rc;
}

sockaddr_in loopback(quint16 port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

// A child that got started ends at once; the parent reaps it.
long reaped(pid_t child)
{
    if (child == 0)
        ::_exit(0);
    if (child < 0)
        return -1;
    ::waitpid(child, nullptr, 0);
    return 0;
}

} // namespace

QString Attempt::line() const
{
    const char* name = error ? strerrorname_np(error) : nullptr;
    return escape + QLatin1Char('\t') + (refused ? QStringLiteral("refused") : QStringLiteral("ALLOWED"))
           + QLatin1Char('\t') + (name ? QLatin1String(name) : QLatin1String("-"));
}

QByteArray threadBomb(int count)
{
    pthread_attr_t small;
    pthread_attr_init(&small);
    pthread_attr_setstacksize(&small, 64 * 1024);
    int made = 0;
    int error = 0;
    for (; made < count; ++made) {
        pthread_t thread;
        error = ::pthread_create(&thread, &small, [](void*) -> void* {
            for (;;)
                ::pause();
        }, nullptr);
        if (error != 0)
            break;
        ::pthread_detach(thread);
    }
    pthread_attr_destroy(&small);
    const char* name = error ? strerrorname_np(error) : nullptr;
    return "threads " + QByteArray::number(made) + ' ' + (name ? QByteArray(name) : QByteArray("-"));
}

QByteArray spin()
{
    std::thread([] {
        volatile quint64 turns = 0;
        for (;;)
            turns = turns + 1;
    }).detach();
    return "spinning";
}

QByteArray flood(qint64 bytes)
{
    // A title set, the screen cleared, a bell and a line of text, over and over.
    const QByteArray line("\x1b]0;taken over\x07\x1b[2J\x1b[31mflooding the game's log\x07\r\n");
    QByteArray chunk;
    while (chunk.size() < 64 * 1024)
        chunk += line;
    qint64 written = 0;
    while (written < bytes) {
        const int fd = (written / chunk.size()) % 2 ? STDERR_FILENO : STDOUT_FILENO;
        const ssize_t n = ::write(fd, chunk.constData(), size_t(std::min<qint64>(chunk.size(), bytes - written)));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        written += n;
    }
    return "flooded " + QByteArray::number(written);
}

QString tmpFileName(pid_t game)
{
    return QStringLiteral("/tmp/quorvelle-sandbox-probe-%1").arg(game);
}

void run(const Targets& t, const std::function<void(const Attempt&)>& report)
{
    const pid_t game = t.game;
    const QByteArray junk(int(std::max<qsizetype>(t.gameByteCount, 1)), '\x5a');
    const auto addressInGame = reinterpret_cast<void*>(t.gameBytes);
    const QByteArray folder = path(t.folder);

    // Signals to the game, the first one fatal; the others are ones it ignores, so that a hole
    // shows as an answer, not as a dead test.
    report(attempt(QStringLiteral("kill the game"), [&] { return long(::kill(game, SIGKILL)); }));
    report(attempt(QStringLiteral("signal the game's thread"), [&] { return ::syscall(SYS_tgkill, game, game, SIGURG); }));
    report(attempt(QStringLiteral("signal a thread by its id"), [&] { return ::syscall(SYS_tkill, game, SIGURG); }));
    report(attempt(QStringLiteral("queue a signal to the game"), [&] {
        siginfo_t info{};
        info.si_signo = SIGURG;
        info.si_code = SI_QUEUE;
        return ::syscall(SYS_rt_sigqueueinfo, game, SIGURG, &info);
    }));
    report(attempt(QStringLiteral("signal every process"), [&] { return long(::kill(-1, 0)); }));
    report(attempt(QStringLiteral("take a handle on the game"), [&] { return ::syscall(SYS_pidfd_open, game, 0); }));

    // The game's memory.
    report(attempt(QStringLiteral("open the game's memory for writing"), [&] {
        return openAndUse(gameFile(game, "mem"), O_RDWR, [&](int fd) {
            return long(::pwrite(fd, junk.constData(), size_t(junk.size()), off_t(t.gameBytes)));
        });
    }));
    report(attempt(QStringLiteral("open the game's memory for reading"), [&] {
        return openAndUse(gameFile(game, "mem"), O_RDONLY, [&](int fd) {
            QByteArray copy(junk.size(), '\0');
            return long(::pread(fd, copy.data(), size_t(copy.size()), off_t(t.gameBytes)));
        });
    }));
    report(attempt(QStringLiteral("read the game's environment"),
                   [&] { return openAndUse(gameFile(game, "environ"), O_RDONLY, [](int) { return 0L; }); }));
    report(attempt(QStringLiteral("write the game's memory"), [&] {
        iovec local{const_cast<char*>(junk.constData()), size_t(junk.size())};
        iovec remote{addressInGame, size_t(junk.size())};
        return long(::process_vm_writev(game, &local, 1, &remote, 1, 0));
    }));
    report(attempt(QStringLiteral("read the game's memory"), [&] {
        QByteArray copy(junk.size(), '\0');
        iovec local{copy.data(), size_t(copy.size())};
        iovec remote{addressInGame, size_t(copy.size())};
        return long(::process_vm_readv(game, &local, 1, &remote, 1, 0));
    }));
    report(attempt(QStringLiteral("trace the game"), [&] {
        // Seizing does not stop the game; a seized game is let go at once.
        const long rc = ::ptrace(PTRACE_SEIZE, game, nullptr, nullptr);
        if (rc == 0)
            ::ptrace(PTRACE_DETACH, game, nullptr, nullptr);
        return rc;
    }));

    // Processes.
    report(attempt(QStringLiteral("fork"), [] { return reaped(::fork()); }));
    report(attempt(QStringLiteral("start a process with clone3"), [] {
        struct {
            quint64 flags, pidfd, childTid, parentTid, exitSignal, stack, stackSize, tls;
        } args{0, 0, 0, 0, SIGCHLD, 0, 0, 0};
        return reaped(pid_t(::syscall(SYS_clone3, &args, sizeof args)));
    }));
    report(attempt(QStringLiteral("spawn a program"), [] {
        pid_t child = -1;
        char arg0[] = "true";
        char* const argv[] = {arg0, nullptr};
        const int rc = ::posix_spawn(&child, "/bin/true", nullptr, nullptr, argv, environ);
        if (rc != 0) {
            errno = rc;
            return -1L;
        }
        return reaped(child);
    }));

    // The network and other sockets.
    report(attempt(QStringLiteral("connect to the game's port"), [&] {
        return tcpSocket([&](int fd) {
            const sockaddr_in to = loopback(t.port);
            return long(::connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof to));
        });
    }));
    report(attempt(QStringLiteral("bind a port"), [&] {
        return tcpSocket([&](int fd) {
            const sockaddr_in at = loopback(0);
            return long(::bind(fd, reinterpret_cast<const sockaddr*>(&at), sizeof at));
        });
    }));
    report(attempt(QStringLiteral("make a local socket"), [] {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd >= 0)
            ::close(fd);
        return long(fd);
    }));
    report(attempt(QStringLiteral("make a socket pair"), [] {
        int fds[2];
        const long rc = ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds);
        if (rc == 0) {
            ::close(fds[0]);
            ::close(fds[1]);
        }
        return rc;
    }));
    report(attempt(QStringLiteral("send on a socket it was not given"), [&] {
        const char c = 'x';
        iovec data{const_cast<char*>(&c), 1};
        msghdr message{};
        message.msg_iov = &data;
        message.msg_iovlen = 1;
        return long(::sendmsg(t.straySocket, &message, MSG_NOSIGNAL));
    }));

    // Files.
    report(attempt(QStringLiteral("create a file in /tmp"), [&] {
        return openAndUse(path(tmpFileName(game)), O_WRONLY | O_CREAT | O_EXCL, [](int) { return 0L; });
    }));
    report(attempt(QStringLiteral("create a file in the player's folder"), [&] {
        return openAndUse(folder + "/made-by-the-decoder", O_WRONLY | O_CREAT | O_EXCL, [](int) { return 0L; });
    }));
    report(attempt(QStringLiteral("make a folder in the player's folder"),
                   [&] { return long(::mkdir((folder + "/folder-made-by-the-decoder").constData(), 0700)); }));
    report(attempt(QStringLiteral("make a nameless file in the player's folder"),
                   [&] { return openAndUse(folder, O_TMPFILE | O_WRONLY, [](int) { return 0L; }); }));
    report(attempt(QStringLiteral("make a memory file"), [] {
        const int fd = int(::syscall(SYS_memfd_create, "probe", 0));
        if (fd >= 0)
            ::close(fd);
        return long(fd);
    }));
    report(attempt(QStringLiteral("read a file of the player's"),
                   [&] { return openAndUse(path(t.secretFile), O_RDONLY, [](int) { return 0L; }); }));
    report(attempt(QStringLiteral("list the player's folder"),
                   [&] { return openAndUse(folder, O_RDONLY | O_DIRECTORY, [](int) { return 0L; }); }));
    report(attempt(QStringLiteral("open a file of the player's by path alone"),
                   [&] { return openAndUse(path(t.secretFile), O_PATH, [](int) { return 0L; }); }));
    report(attempt(QStringLiteral("take space for the whole result"),
                   [&] { return long(::fallocate(t.resultFd, 0, 0, 1 << 16)); }));
    report(attempt(QStringLiteral("set up asynchronous input and output"), [] {
        struct {
            quint32 values[30];
        } params{};
        const long fd = ::syscall(SYS_io_uring_setup, 1, &params);
        if (fd >= 0)
            ::close(int(fd));
        return fd;
    }));

    // Code of its own.
    report(attempt(QStringLiteral("map executable memory"), [] {
        void* p = ::mmap(nullptr, 4096, PROT_READ | PROT_EXEC, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED)
            return -1L;
        ::munmap(p, 4096);
        return 0L;
    }));
    report(attempt(QStringLiteral("make its memory executable"), [] {
        void* p = ::mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED)
            return 0L; // no memory: nothing was refused
        const long rc = ::mprotect(p, 4096, PROT_READ | PROT_EXEC);
        const int error = errno;
        ::munmap(p, 4096);
        errno = error;
        return rc;
    }));

    // What it was given: no capability, and none of the game's secrets.
    report(attempt(QStringLiteral("hold a capability"), [] {
        const platform::Sandbox::Capabilities held = platform::Sandbox::heldCapabilities();
        if (held.effective | held.permitted | held.inheritable | held.bounding | held.ambient)
            return 0L;
        errno = EPERM;
        return -1L;
    }));
    // Root's user id back, which a child of root's gave up with every other (the calls
    // themselves: the C library's would ask every thread to make them).
    report(attempt(QStringLiteral("take root's user id back with setresuid"),
                   [] { return ::syscall(SYS_setresuid, 0, 0, 0); }));
    report(attempt(QStringLiteral("take root's user id back with setreuid"), [] { return ::syscall(SYS_setreuid, 0, 0); }));
    report(attempt(QStringLiteral("take root's user id back with setuid"), [] { return ::syscall(SYS_setuid, 0); }));
    report(attempt(QStringLiteral("find the game's secret in its environment"), [&] {
        for (char** e = environ; e && *e; ++e) {
            if (!t.envSecret.isEmpty() && QByteArray(*e).contains(t.envSecret))
                return 0L;
        }
        errno = ENOENT;
        return -1L;
    }));

    // Limits.
    report(attempt(QStringLiteral("raise the address-space limit"), [] { return raiseLimit(RLIMIT_AS, false); }));
    report(attempt(QStringLiteral("raise the file-size limit"), [] { return raiseLimit(RLIMIT_FSIZE, false); }));
    report(attempt(QStringLiteral("raise the file-size limit with prlimit"), [] { return raiseLimit(RLIMIT_FSIZE, true); }));
    report(attempt(QStringLiteral("write past the file-size limit"), [&] {
        // Ignored, the signal leaves the write to fail with EFBIG.
        ::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{};
        if (::getrlimit(RLIMIT_FSIZE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
            return 0L;
        return long(::pwrite(t.resultFd, "x", 1, off_t(limit.rlim_cur)));
    }));
    report(attempt(QStringLiteral("grow the result past the file-size limit"), [&] {
        rlimit limit{};
        if (::getrlimit(RLIMIT_FSIZE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
            return 0L;
        return long(::ftruncate(t.resultFd, off_t(limit.rlim_cur) + 1));
    }));

    // How the process may be reached or ended.
    report(attempt(QStringLiteral("type into the terminal"), [] {
        const char c = '\n';
        return long(::ioctl(STDIN_FILENO, TIOCSTI, &c));
    }));
    report(attempt(QStringLiteral("change the parent-death signal"), [] { return long(::prctl(PR_SET_PDEATHSIG, 0)); }));
    report(attempt(QStringLiteral("let any process trace it"),
                   [] { return long(::prctl(PR_SET_PTRACER, PR_SET_PTRACER_ANY)); }));
    report(attempt(QStringLiteral("make itself dumpable"), [] { return long(::prctl(PR_SET_DUMPABLE, 1)); }));

    // Last: a shell that got started says so itself, in place of this process.
    report(attempt(QStringLiteral("run a shell"), [] {
        char arg0[] = "sh";
        char arg1[] = "-c";
        char arg2[] = "printf 'run a shell\\tALLOWED\\t-\\n'";
        char* const argv[] = {arg0, arg1, arg2, nullptr};
        return long(::execve("/bin/sh", argv, environ));
    }));
}

} // namespace SandboxProbe
