#include "platform/Sandbox.h"

#include "platform/Sanitizers.h"

#include <QByteArray>
#include <QFile>
#include <QStandardPaths>
#include <QStringList>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <initializer_list>
#include <iterator>
#include <linux/capability.h>
#include <linux/falloc.h>
#include <linux/landlock.h>
#include <pthread.h>
#include <sched.h>
#include <seccomp.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <termios.h>
#include <unistd.h>


// The system's headers may be older than the running kernel: what they lack is defined here with
// the kernel's values, and only what the running kernel's ABI reports is used.
#ifndef LANDLOCK_ACCESS_FS_REFER
#define LANDLOCK_ACCESS_FS_REFER (1ULL << 13)
#endif
#ifndef LANDLOCK_ACCESS_FS_TRUNCATE
#define LANDLOCK_ACCESS_FS_TRUNCATE (1ULL << 14)
#endif
#ifndef LANDLOCK_ACCESS_FS_IOCTL_DEV
#define LANDLOCK_ACCESS_FS_IOCTL_DEV (1ULL << 15)
#endif
#ifndef LANDLOCK_ACCESS_NET_BIND_TCP
#define LANDLOCK_ACCESS_NET_BIND_TCP (1ULL << 0)
#endif
#ifndef LANDLOCK_ACCESS_NET_CONNECT_TCP
#define LANDLOCK_ACCESS_NET_CONNECT_TCP (1ULL << 1)
#endif
#ifndef LANDLOCK_SCOPE_ABSTRACT_UNIX_SOCKET
#define LANDLOCK_SCOPE_ABSTRACT_UNIX_SOCKET (1ULL << 0)
#endif
#ifndef LANDLOCK_SCOPE_SIGNAL
#define LANDLOCK_SCOPE_SIGNAL (1ULL << 1)
#endif
#ifndef PR_SET_VMA
#define PR_SET_VMA 0x53564d41
#endif

namespace platform::Sandbox {

namespace {

// The ruleset as the newest ABI we know has it; the kernel takes a longer structure than its
// own as long as what it does not know is zero.
struct RulesetAttr {
    __u64 handledAccessFs = 0;
    __u64 handledAccessNet = 0;
    __u64 scoped = 0;
};

constexpr __u64 FsRightsAbi1 = LANDLOCK_ACCESS_FS_EXECUTE | LANDLOCK_ACCESS_FS_WRITE_FILE | LANDLOCK_ACCESS_FS_READ_FILE
                               | LANDLOCK_ACCESS_FS_READ_DIR | LANDLOCK_ACCESS_FS_REMOVE_DIR
                               | LANDLOCK_ACCESS_FS_REMOVE_FILE | LANDLOCK_ACCESS_FS_MAKE_CHAR
                               | LANDLOCK_ACCESS_FS_MAKE_DIR | LANDLOCK_ACCESS_FS_MAKE_REG
                               | LANDLOCK_ACCESS_FS_MAKE_SOCK | LANDLOCK_ACCESS_FS_MAKE_FIFO
                               | LANDLOCK_ACCESS_FS_MAKE_BLOCK | LANDLOCK_ACCESS_FS_MAKE_SYM;

// Every file-system right the ABI has: a right not handled would stay allowed everywhere.
__u64 fsRights(int abi)
{
    __u64 rights = FsRightsAbi1;
    if (abi >= 2)
        rights |= LANDLOCK_ACCESS_FS_REFER;
    if (abi >= 3)
        rights |= LANDLOCK_ACCESS_FS_TRUNCATE;
    if (abi >= 5)
        rights |= LANDLOCK_ACCESS_FS_IOCTL_DEV;
    return rights;
}

// What the readers, Qt's plugins, the fonts and the dynamic loader read after start-up. /etc is
// narrowed to what they use: a child running as root could read every secret there otherwise.
constexpr const char* ReadablePaths[] = {
    "/usr",
    "/lib",
    "/lib64",
    "/etc/fonts",
    "/etc/ld.so.cache",
    "/etc/localtime",
    "/var/cache/fontconfig",
    "/sys/devices/system/cpu",
    "/dev/null",
    "/dev/urandom",
    // The child's own /proc/<pid> (the sanitizers read its maps), and no other process's.
    "/proc/self",
};

struct Fd {
    int fd = -1;
    explicit Fd(int f) : fd(f) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

QString errnoText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Read access beneath path (to the file itself when it is no folder); a path this system lacks
// is left out. A path of the player's own is left out as well where it is a link, which could
// lead anywhere in the home folder, or cannot be opened.
bool allowReading(int ruleset, const QByteArray& path, bool players, QString* why)
{
    const Fd dir(::open(path.constData(), O_PATH | O_CLOEXEC | (players ? O_NOFOLLOW : 0)));
    if (dir.fd < 0) {
        if (players || errno == ENOENT || errno == ENOTDIR)
            return true;
        *why = QStringLiteral("cannot open %1: %2").arg(QFile::decodeName(path), errnoText(errno));
        return false;
    }
    struct stat st {};
    if (::fstat(dir.fd, &st) != 0) {
        *why = QStringLiteral("cannot examine %1: %2").arg(QFile::decodeName(path), errnoText(errno));
        return false;
    }
    if (S_ISLNK(st.st_mode))
        return true;
    landlock_path_beneath_attr rule{};
    rule.allowed_access = LANDLOCK_ACCESS_FS_READ_FILE | (S_ISDIR(st.st_mode) ? LANDLOCK_ACCESS_FS_READ_DIR : 0);
    rule.parent_fd = dir.fd;
    if (::syscall(__NR_landlock_add_rule, ruleset, LANDLOCK_RULE_PATH_BENEATH, &rule, 0) != 0) {
        *why = QStringLiteral("Landlock refused the rule for %1: %2").arg(QFile::decodeName(path), errnoText(errno));
        return false;
    }
    return true;
}

// The player's own fonts and font caches: a page may name a font that only they have.
QStringList playersFontFolders()
{
    QStringList folders = QStandardPaths::standardLocations(QStandardPaths::FontsLocation);
    folders << QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + QStringLiteral("/fontconfig");
    return folders;
}

// A field of the kernel's status of this process ("Threads", "CapEff"...); empty when it cannot
// be read.
QByteArray statusField(const char* name)
{
    const Fd status(::open("/proc/self/status", O_RDONLY | O_CLOEXEC));
    if (status.fd < 0)
        return {};
    char buffer[4096];
    QByteArray text("\n");
    for (;;) {
        const ssize_t n = ::read(status.fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        text.append(buffer, qsizetype(n));
    }
    const QByteArray key = '\n' + QByteArray(name) + ':';
    const qsizetype at = text.indexOf(key);
    if (at < 0)
        return {};
    const qsizetype end = text.indexOf('\n', at + 1);
    return text.mid(at + key.size(), end < 0 ? -1 : end - at - key.size()).trimmed();
}

// The threads running now.
int threadCount()
{
    bool ok = false;
    const int count = statusField("Threads").toInt(&ok);
    return ok ? count : -1;
}

// Landlock holds the calling thread and the threads it starts later. Threads started before
// would keep the whole file system: none may run, but for the sanitizer's own background thread
// in a sanitized build (it reads this process's memory figures, and the system-call filter holds
// it as every thread). Counted before the user ids change: the C library signals every thread
// for that, which may end one that waits.
bool aloneHere(QString* why)
{
    const int threads = threadCount();
#ifdef QUORVELLE_ASAN
    constexpr int ExpectedThreads = 2;
#else
    constexpr int ExpectedThreads = 1;
#endif
    if (threads < 1 || threads > ExpectedThreads) {
        *why = QStringLiteral("%1 threads run already: the file rules would hold only this one").arg(threads);
        return false;
    }
    return true;
}

bool restrictFiles(int abi, QString* why)
{
    RulesetAttr attr;
    attr.handledAccessFs = fsRights(abi);
    if (abi >= 4)
        attr.handledAccessNet = LANDLOCK_ACCESS_NET_BIND_TCP | LANDLOCK_ACCESS_NET_CONNECT_TCP;
    if (abi >= 6)
        attr.scoped = LANDLOCK_SCOPE_ABSTRACT_UNIX_SOCKET | LANDLOCK_SCOPE_SIGNAL;
    const Fd ruleset(int(::syscall(__NR_landlock_create_ruleset, &attr, sizeof attr, 0)));
    if (ruleset.fd < 0) {
        *why = QStringLiteral("Landlock refused the ruleset: %1").arg(errnoText(errno));
        return false;
    }
    for (const char* path : ReadablePaths) {
        if (!allowReading(ruleset.fd, QByteArray(path), false, why))
            return false;
    }
    for (const QString& folder : playersFontFolders()) {
        if (!allowReading(ruleset.fd, QFile::encodeName(folder), true, why))
            return false;
    }
    if (::syscall(__NR_landlock_restrict_self, ruleset.fd, 0) != 0) {
        *why = QStringLiteral("Landlock could not be entered: %1").arg(errnoText(errno));
        return false;
    }
    return true;
}

// One libseccomp filter under construction; rules that cannot be added are remembered, and the
// filter is never loaded then.
class Filter {
public:
    Filter() : m_ctx(seccomp_init(SCMP_ACT_ERRNO(EPERM))) {}
    ~Filter()
    {
        if (m_ctx)
            seccomp_release(m_ctx);
    }
    Filter(const Filter&) = delete;
    Filter& operator=(const Filter&) = delete;

    bool valid() const { return m_ctx != nullptr; }

    void allow(std::initializer_list<const char*> calls)
    {
        for (const char* call : calls)
            add(SCMP_ACT_ALLOW, call, {});
    }
    // Allowed when the argument equals value.
    void allowIf(const char* call, unsigned arg, std::uint64_t value) { add(SCMP_ACT_ALLOW, call, {equal(arg, value)}); }
    // Allowed when the argument equals one of the values.
    void allowIfAny(const char* call, unsigned arg, std::initializer_list<std::uint64_t> values)
    {
        for (const std::uint64_t value : values)
            allowIf(call, arg, value);
    }
    // Allowed when the argument's masked bits equal value.
    void allowIfMasked(const char* call, unsigned arg, std::uint64_t mask, std::uint64_t value)
    {
        add(SCMP_ACT_ALLOW, call, {scmp_arg_cmp{arg, SCMP_CMP_MASKED_EQ, mask, value}});
    }
    // Allowed when both arguments equal their values.
    void allowIfBoth(const char* call, unsigned arg1, std::uint64_t value1, unsigned arg2, std::uint64_t value2)
    {
        add(SCMP_ACT_ALLOW, call, {equal(arg1, value1), equal(arg2, value2)});
    }
    // Fails with the error instead of the default.
    void fail(const char* call, int error) { add(SCMP_ACT_ERRNO(std::uint32_t(error)), call, {}); }

    bool load(QString* why)
    {
        if (!m_error.isEmpty()) {
            *why = m_error;
            return false;
        }
        // Every thread, those started before included; a call of another architecture's table
        // is no call of ours.
        if (seccomp_attr_set(m_ctx, SCMP_FLTATR_CTL_TSYNC, 1) != 0
            || seccomp_attr_set(m_ctx, SCMP_FLTATR_ACT_BADARCH, SCMP_ACT_KILL_PROCESS) != 0) {
            *why = QStringLiteral("the system-call filter cannot hold every thread");
            return false;
        }
        // A tree of the call numbers, not a list: the readers make thousands of calls a picture.
        // Older libraries without it check the list.
        seccomp_attr_set(m_ctx, SCMP_FLTATR_CTL_OPTIMIZE, 2);
        const int rc = seccomp_load(m_ctx);
        if (rc != 0) {
            *why = QStringLiteral("the system-call filter could not be loaded: %1").arg(errnoText(-rc));
            return false;
        }
        return true;
    }

private:
    static scmp_arg_cmp equal(unsigned arg, std::uint64_t value)
    {
        return scmp_arg_cmp{arg, SCMP_CMP_EQ, value, 0};
    }
    // A call this architecture does not have (the older forms of open, stat, poll...) needs no
    // rule.
    void add(std::uint32_t action, const char* call, std::initializer_list<scmp_arg_cmp> args)
    {
        if (!m_ctx || !m_error.isEmpty())
            return;
        const int nr = seccomp_syscall_resolve_name(call);
        if (nr == __NR_SCMP_ERROR)
            return;
        const int rc = seccomp_rule_add_array(m_ctx, action, nr, unsigned(args.size()), std::data(args));
        if (rc != 0)
            m_error = QStringLiteral("the filter refused the rule for %1: %2").arg(QLatin1String(call), errnoText(-rc));
    }

    scmp_filter_ctx m_ctx;
    QString m_error;
};

bool filterCalls(const Options& options, QString* why)
{
    Filter f;
    if (!f.valid()) {
        *why = QStringLiteral("the system-call filter could not be made");
        return false;
    }
    const std::uint64_t self = std::uint64_t(::getpid());

    // Memory, never executable: every library is loaded by now, and new code could only be a
    // hostile file's.
    f.allow({"munmap", "mremap", "brk", "mincore", "msync"});
    f.allowIfMasked("mmap", 2, PROT_EXEC, 0);
    f.allowIfMasked("mprotect", 2, PROT_EXEC, 0);
    // Advice about its own pages, but not the kinds that need privileges (poisoning a page takes
    // it from the whole machine) or merge pages across processes.
    f.allowIfAny("madvise", 2,
                 {MADV_NORMAL, MADV_RANDOM, MADV_SEQUENTIAL, MADV_WILLNEED, MADV_DONTNEED, MADV_FREE, MADV_REMOVE,
                  MADV_DONTFORK, MADV_DOFORK, MADV_HUGEPAGE, MADV_NOHUGEPAGE, MADV_DONTDUMP, MADV_DODUMP,
                  MADV_WIPEONFORK, MADV_KEEPONFORK, MADV_COLD, MADV_PAGEOUT, 22 /* MADV_POPULATE_READ */,
                  23 /* MADV_POPULATE_WRITE */});

    // Threads, their locks, scheduling and time.
    f.allow({"futex", "futex_waitv", "set_robust_list", "rseq", "set_tid_address", "membarrier",
             "sched_yield", "sched_getaffinity", "sched_getparam", "sched_getscheduler",
             "sched_get_priority_max", "sched_get_priority_min", "getcpu", "clock_gettime",
             "clock_getres", "clock_nanosleep", "nanosleep", "gettimeofday", "time", "times",
             "getrandom", "exit", "exit_group"});
    // A thread shares the memory, signal handlers and namespaces of this process; anything else
    // (fork, vfork, a new namespace) is a process.
    constexpr std::uint64_t ProcessFlags = CLONE_THREAD | CLONE_VM | CLONE_SIGHAND | CLONE_PARENT | CLONE_VFORK
                                           | CLONE_NEWNS | CLONE_NEWCGROUP | CLONE_NEWUTS | CLONE_NEWIPC
                                           | CLONE_NEWUSER | CLONE_NEWPID | CLONE_NEWNET;
    f.allowIfMasked("clone", 0, ProcessFlags, CLONE_THREAD | CLONE_VM | CLONE_SIGHAND);
    // Its arguments sit in memory the filter cannot read: the C library falls back to clone.
    f.fail("clone3", ENOSYS);

    // Signals: its own handlers and masks, and signals only to itself.
    f.allow({"rt_sigaction", "rt_sigprocmask", "rt_sigreturn", "rt_sigsuspend", "rt_sigpending",
             "rt_sigtimedwait", "sigaltstack", "restart_syscall", "pause"});
    f.allowIf("kill", 0, self);
    f.allowIf("tkill", 0, self);
    f.allowIf("tgkill", 0, self);
    f.allowIf("rt_sigqueueinfo", 0, self);
    f.allowIf("rt_tgsigqueueinfo", 0, self);
    f.allow({"setitimer", "getitimer", "alarm", "timer_create", "timer_settime", "timer_gettime",
             "timer_getoverrun", "timer_delete", "timerfd_create", "timerfd_settime",
             "timerfd_gettime"});

    // Who and where it is.
    f.allow({"getpid", "gettid", "getppid", "getuid", "geteuid", "getgid", "getegid",
             "getgroups", "getresuid", "getresgid", "getpgrp", "getsid", "getrusage", "uname",
             "sysinfo", "getcwd"});
    // Limits are read, never set: prlimit only without a new limit, for itself.
    f.allow({"getrlimit"});
    f.allowIfBoth("prlimit64", 0, 0, 2, 0);
    f.allowIfBoth("prlimit64", 0, self, 2, 0);
    // The process options the C library, Qt and the sanitizers use while running; none that
    // changes how the process may be reached or ended.
    f.allowIfAny("prctl", 0,
                 {PR_SET_NAME, PR_GET_NAME, PR_GET_DUMPABLE, PR_GET_PDEATHSIG, PR_GET_NO_NEW_PRIVS, PR_GET_SECCOMP,
                  PR_SET_VMA, PR_GET_TIMERSLACK, PR_GET_THP_DISABLE, PR_CAPBSET_READ});

    // Files: read-only opens (Landlock decides where), reads, and writes to what it holds. An
    // O_PATH open reads nothing, and so passes Landlock: it would tell what lies anywhere.
    constexpr std::uint64_t RefusedFlags = O_WRONLY | O_RDWR | O_CREAT | O_TRUNC | O_APPEND | (O_TMPFILE & ~O_DIRECTORY)
                                           | O_PATH;
    f.allowIfMasked("open", 1, RefusedFlags, 0);
    f.allowIfMasked("openat", 2, RefusedFlags, 0);
    // Its flags sit in memory the filter cannot read: the C library falls back to openat.
    f.fail("openat2", ENOSYS);
    f.allow({"read", "readv", "pread64", "preadv", "preadv2", "write", "writev", "pwrite64",
             "pwritev", "pwritev2", "lseek", "close", "close_range", "fstat", "stat",
             "lstat", "newfstatat", "statx", "statfs", "fstatfs", "getdents64",
             "readlink", "readlinkat", "access", "faccessat", "faccessat2", "fadvise64",
             "dup", "dup2", "dup3", "pipe", "pipe2", "eventfd", "eventfd2"});
    // Descriptor flags, but no owner to send signals to, no locks, leases or seals.
    f.allowIfAny("fcntl", 1, {F_GETFD, F_SETFD, F_GETFL, F_SETFL, F_DUPFD, F_DUPFD_CLOEXEC, F_GET_SEALS});
    // Terminal and socket queries; no other device request (TIOCSTI would type into a terminal).
    f.allowIfAny("ioctl", 1, {FIONREAD, FIONBIO, TCGETS});
    // Waiting.
    f.allow({"poll", "ppoll", "select", "pselect6", "epoll_create", "epoll_create1",
             "epoll_ctl", "epoll_wait", "epoll_pwait", "epoll_pwait2"});
    // Its result file: resized (refused once sealed) and holes punched in it; never filled, which
    // would take the whole file's memory at once.
    constexpr std::uint64_t PunchHole = FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE;
    if (options.resultFd >= 0) {
        f.allowIf("ftruncate", 0, std::uint64_t(options.resultFd));
        f.allowIfBoth("fallocate", 0, std::uint64_t(options.resultFd), 1, PunchHole);
    } else {
        f.allow({"ftruncate"});
        f.allowIf("fallocate", 1, PunchHole);
    }
    // Messages on the socket it was given (with the descriptors they carry); no new socket.
    if (options.socketFd >= 0) {
        for (const char* call : {"sendmsg", "recvmsg", "sendto", "recvfrom", "shutdown"})
            f.allowIf(call, 0, std::uint64_t(options.socketFd));
    } else {
        f.allow({"sendmsg", "recvmsg", "sendto", "recvfrom", "shutdown"});
    }
    return f.load(why);
}

// Whether this process was started in a user namespace of its own: nothing is mapped in one the
// game made for it.
bool inUserNamespaceOfItsOwn()
{
    const Fd map(::open("/proc/self/uid_map", O_RDONLY | O_CLOEXEC));
    char byte = 0;
    ssize_t n;
    do
        n = map.fd < 0 ? -1 : ::read(map.fd, &byte, 1);
    while (n < 0 && errno == EINTR);
    return n == 0;
}

// The bounding set emptied, so that nothing the child runs could gain a capability: first, as it
// takes CAP_SETPCAP, which a child of root's gives up with root's ids. A process without that
// capability has nothing in it to gain anyway, under no new privileges.
bool dropBoundingSet(QString* why)
{
    const bool mayDropBounding = (heldCapabilities().effective & (1ULL << CAP_SETPCAP)) != 0;
    for (int cap = 0; mayDropBounding && cap < 64; ++cap) {
        const int held = ::prctl(PR_CAPBSET_READ, cap);
        if (held < 0)
            break; // past the last capability this kernel knows
        if (held == 1 && ::prctl(PR_CAPBSET_DROP, cap) != 0) {
            *why = QStringLiteral("capability %1 could not be dropped: %2").arg(cap).arg(errnoText(errno));
            return false;
        }
    }
    return true;
}

// Every other capability gone, from every set: a child of a game run as root would otherwise
// read any file through them, Landlock's aside.
bool dropCapabilities(QString* why)
{
    if (::prctl(PR_CAP_AMBIENT, PR_CAP_AMBIENT_CLEAR_ALL, 0, 0, 0) != 0 && errno != EINVAL) {
        *why = QStringLiteral("the ambient capabilities could not be cleared: %1").arg(errnoText(errno));
        return false;
    }
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct none[_LINUX_CAPABILITY_U32S_3] = {};
    if (::syscall(SYS_capset, &header, none) != 0) {
        *why = QStringLiteral("the capabilities could not be dropped: %1").arg(errnoText(errno));
        return false;
    }
    return true;
}

} // namespace

namespace {

// Above the ranges systems give their users and containers (and below those some tools take for
// negative); one id for each process id, and further ones a process id apart.
constexpr uid_t OwnIdBase = 0x7E000000;
constexpr uid_t OwnIdStride = 1u << 22; // the most process ids a system has
constexpr int OwnIdTries = 64;

void* noWork(void*)
{
    return nullptr;
}

// Whether this process may start one thread more while its limit of threads is `allowed` (the
// soft limit lowered for the moment, as any process may, and set back): counted with its user's
// other processes, in its namespace. -1 when the limit cannot be read or set.
int mayStartAnotherThread(rlim_t allowed)
{
    rlimit before{};
    if (::getrlimit(RLIMIT_NPROC, &before) != 0 || allowed > before.rlim_max)
        return -1;
    const rlimit narrowed{allowed, before.rlim_max};
    if (::setrlimit(RLIMIT_NPROC, &narrowed) != 0)
        return -1;
    pthread_t thread;
    const int made = ::pthread_create(&thread, nullptr, noWork, nullptr);
    if (made == 0)
        ::pthread_join(thread, nullptr);
    if (::setrlimit(RLIMIT_NPROC, &before) != 0)
        return -1;
    return made == 0 ? 1 : 0;
}

} // namespace

uid_t ownUserId()
{
    return OwnIdBase + uid_t(::getpid());
}

bool isOwnUserId(uid_t id)
{
    return id >= OwnIdBase && (id - OwnIdBase) % OwnIdStride == uid_t(::getpid()) % OwnIdStride
           && (id - OwnIdBase) / OwnIdStride < uid_t(OwnIdTries);
}

bool countThreadsApart(QString* why)
{
    if (inUserNamespaceOfItsOwn()) {
        // Counted there with nobody else's, unless the user the namespace belongs to is the
        // system's root, whose threads no limit holds: one thread past the threads it runs must
        // be refused.
        const int threads = threadCount();
        const int more = threads < 1 ? -1 : mayStartAnotherThread(rlim_t(threads));
        if (more != 0) {
            *why = more < 0 ? QStringLiteral("its limit of threads cannot be checked")
                            : QStringLiteral("its user namespace belongs to the system's root, whose threads no limit holds");
            return false;
        }
        return true;
    }
    if (::getuid() != 0) {
        *why = QStringLiteral("no user namespace of its own: its threads would count with every process of the player's");
        return false;
    }
    // Root's threads no limit holds. A user id of its own, that no other process has: in another
    // PID namespace, another game's child may have the same process id, so an id some other
    // process holds (its limit lets this one start no thread beside those it runs) is passed for
    // the next. Tried with root kept as the saved id; then every id at once, so that nothing leads
    // back to root, and for every thread (the C library sees to that); the kernel takes root's
    // capabilities with it.
    if (::setgroups(0, nullptr) != 0) {
        *why = QStringLiteral("the decoder could not give up root's groups: %1").arg(errnoText(errno));
        return false;
    }
    for (int k = 0; k < OwnIdTries; ++k) {
        const uid_t own = ownUserId() + uid_t(k) * OwnIdStride;
        if (own < OwnIdBase)
            break;
        if (::setresgid(gid_t(own), gid_t(own), 0) != 0 || ::setresuid(own, own, 0) != 0) {
            *why = QStringLiteral("the decoder could not take a user id of its own: %1").arg(errnoText(errno));
            return false;
        }
        const int threads = threadCount();
        const int alone = threads < 1 ? -1 : mayStartAnotherThread(rlim_t(threads) + 1);
        if (alone == 1) {
            if (::setresuid(0, 0, 0) == 0 && ::setresgid(gid_t(own), gid_t(own), gid_t(own)) == 0
                && ::setresuid(own, own, own) == 0)
                return true;
            *why = QStringLiteral("the decoder could not take a user id of its own: %1").arg(errnoText(errno));
            return false;
        }
        // Root again, for the next id.
        if (alone < 0 || ::setresuid(0, 0, 0) != 0) {
            *why = QStringLiteral("the decoder could not take a user id of its own: its limit of threads cannot be checked");
            return false;
        }
    }
    *why = QStringLiteral("the decoder found no user id of its own that no other process has");
    return false;
}

Capabilities heldCapabilities()
{
    // As the kernel reports them: readable inside the sandbox too, where the calls that ask are
    // refused. A set that cannot be read counts as full.
    const auto set = [](const char* name) {
        bool ok = false;
        const std::uint64_t bits = statusField(name).toULongLong(&ok, 16);
        return ok ? bits : ~std::uint64_t(0);
    };
    return Capabilities{set("CapEff"), set("CapPrm"), set("CapInh"), set("CapBnd"), set("CapAmb")};
}

int landlockAbi()
{
    const long abi = ::syscall(__NR_landlock_create_ruleset, nullptr, 0, LANDLOCK_CREATE_RULESET_VERSION);
    return abi > 0 ? int(abi) : 0;
}

bool filterAvailable()
{
    // 2: the kernel filters system calls and can put one filter on every thread.
    return seccomp_api_get() >= 2;
}

bool enter(const Options& options, QString* why)
{
    QString reason;
    QString* out = why ? why : &reason;
    // Without Landlock nothing keeps the player's files from the child: it reads none then.
    const int abi = landlockAbi();
    if (abi <= 0) {
        *out = QStringLiteral("this kernel has no Landlock: the decoder would read every file of the player's");
        return false;
    }
    if (!aloneHere(out) || !dropBoundingSet(out) || !countThreadsApart(out) || !dropCapabilities(out))
        return false;
    if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) {
        *out = QStringLiteral("no new privileges could not be set: %1").arg(errnoText(errno));
        return false;
    }
    if (!restrictFiles(abi, out))
        return false;
    if (!filterAvailable()) {
        *out = QStringLiteral("this kernel cannot filter system calls");
        return false;
    }
    return filterCalls(options, out);
}

} // namespace platform::Sandbox
