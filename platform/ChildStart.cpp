#include "platform/ChildStart.h"

#include "platform/ChildWire.h"
#include "platform/Sanitizers.h"

#include <QFile>
#include <QLoggingCategory>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <csignal>
#include <fcntl.h>
#include <cstring>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace platform::ChildStart {

namespace {

// What of the game's environment its readers use: the language (the POSIX locale categories, by
// name), the fonts (fontconfig finds the player's through the home and XDG folders), Qt's
// logging and plugins, the dynamic loader's path and the sanitizers' options; the runtime
// folder's name, without which Qt warns at every start. Nothing else: a token or password given
// to the game is no decoder's business.
bool childMayHave(const QByteArray& name)
{
    static const char* const Names[] = {
        "LANG", "LANGUAGE", "LC_ALL", "LC_CTYPE", "LC_COLLATE", "LC_MESSAGES", "LC_MONETARY", "LC_NUMERIC", "LC_TIME",
        "TZ", "HOME", "XDG_DATA_HOME", "XDG_DATA_DIRS", "XDG_CONFIG_HOME", "XDG_CONFIG_DIRS", "XDG_CACHE_HOME",
        "XDG_RUNTIME_DIR", "FONTCONFIG_FILE", "FONTCONFIG_PATH", "QT_LOGGING_RULES", "QT_PLUGIN_PATH", "QT_QPA_FONTDIR",
        "LD_LIBRARY_PATH", "UBSAN_OPTIONS", "LSAN_OPTIONS",
    };
    for (const char* allowed : Names) {
        if (name == allowed)
            return true;
    }
    return false;
}

} // namespace

std::vector<QByteArray> environment(const ChildLimits& limits)
{
    std::vector<QByteArray> env;
    QByteArray asanOptions;
    QByteArray tunables;
    for (char** e = environ; e && *e; ++e) {
        const QByteArray entry(*e);
        const qsizetype eq = entry.indexOf('=');
        if (eq <= 0)
            continue;
        const QByteArray name = entry.left(eq);
        if (name == "ASAN_OPTIONS")
            asanOptions = entry.mid(eq + 1);
        else if (name == "GLIBC_TUNABLES")
            tunables = entry.mid(eq + 1);
        else if (childMayHave(name))
            env.push_back(entry);
    }
    // Later options win over the ones the game was given. The leak check needs to stop the
    // world with a process of its own, which the child's sandbox refuses.
    if (!asanOptions.isEmpty())
        asanOptions += ':';
    asanOptions += "allocator_may_return_null=1:detect_leaks=0:max_allocation_size_mb="
                   + QByteArray::number(limits.sanitizerMaxAllocationMB)
                   + ":hard_rss_limit_mb=" + QByteArray::number(limits.sanitizerRssLimitMB);
    env.push_back("ASAN_OPTIONS=" + asanOptions);
    // The decoders' large buffers in huge pages: a fresh 48 MB buffer in small pages costs twelve
    // thousand page faults, more than drawing a photograph into it.
    if (!tunables.isEmpty())
        tunables += ':';
    env.push_back("GLIBC_TUNABLES=" + tunables + "glibc.malloc.hugetlb=1");
    // No display: a decoder never shows anything.
    env.push_back("QT_QPA_PLATFORM=offscreen");
    env.push_back(QByteArray(ChildWire::Variable) + '=' + QByteArray::number(qint64(::getpid())) + ','
                  + QByteArray::number(limits.wallMilliseconds));
    return env;
}

namespace {

// waitid's id type for a process descriptor (older C library headers lack it).
constexpr idtype_t ByPidFd = idtype_t(3);

} // namespace

bool signal(int pidFd, int sig)
{
    return pidFd >= 0 && ::syscall(SYS_pidfd_send_signal, pidFd, sig, nullptr, 0) == 0;
}

bool reap(int pidFd, bool wait, siginfo_t* info)
{
    if (pidFd < 0)
        return false;
    siginfo_t got{};
    int r;
    do
        r = ::waitid(ByPidFd, id_t(pidFd), &got, WEXITED | (wait ? 0 : WNOHANG));
    while (r < 0 && errno == EINTR);
    // WNOHANG with nothing to reap leaves the pid zero.
    if (r != 0 || got.si_pid == 0)
        return false;
    if (info)
        *info = got;
    return true;
}

namespace {

// What a child does between its start and the program: read in the child while its memory is
// still the game's (it runs on a stack of its own while the game's thread waits), so it makes
// system calls only, and reports its failure here.
struct StartPlan {
    const char* path = nullptr;
    char* const* argv = nullptr;
    char* const* envp = nullptr;
    int socketFd = -1;
    int answerFd = -1;
    int outputFd = -1;
    struct Limit {
        int resource = 0;
        rlimit value{};
    };
    Limit limits[5];
    int limitCount = 0;
    bool inUserNamespace = true;
    int error = 0;         // the child's errno when it could not run the program
};

// The kernel's own form of a signal action: all zero is the default one.
struct KernelSigaction {
    void* handler = nullptr;
    unsigned long flags = 0;
    void* restorer = nullptr;
    std::uint64_t mask = 0;
};

// The child's first steps: every signal to its default, the descriptors in their places and
// every other one closed, its limits (soft and hard alike, so it cannot raise them), and no
// capability in a user namespace; then the program. Uninstrumented: the sanitizers' bookkeeping is the game's.
__attribute__((no_sanitize("address", "undefined"))) int startChild(void* arg)
{
    StartPlan& plan = *static_cast<StartPlan*>(arg);
    const KernelSigaction byDefault;
    for (int sig = 1; sig <= 64; ++sig)
        ::syscall(SYS_rt_sigaction, sig, &byDefault, nullptr, sizeof byDefault.mask);
    long devNull = -1;
    bool ok = ::syscall(SYS_dup3, plan.outputFd, STDOUT_FILENO, 0) >= 0
              && ::syscall(SYS_dup3, plan.outputFd, STDERR_FILENO, 0) >= 0
              && ::syscall(SYS_dup3, plan.socketFd, ChildWire::SocketFd, 0) >= 0
              && ::syscall(SYS_dup3, plan.answerFd, ChildWire::AnswerFd, 0) >= 0
              && (devNull = ::syscall(SYS_openat, AT_FDCWD, "/dev/null", O_RDONLY | O_CLOEXEC)) >= 0
              && ::syscall(SYS_dup3, devNull, STDIN_FILENO, 0) >= 0
              && ::syscall(SYS_close_range, ChildWire::AnswerFd + 1, ~0U, 0) == 0;
    for (int i = 0; ok && i < plan.limitCount; ++i)
        ok = ::syscall(SYS_prlimit64, 0, plan.limits[i].resource, &plan.limits[i].value, nullptr) == 0;
    // In a user namespace of its own it may: the bounding set goes, so that nothing it runs
    // could gain a capability there. A child of root's keeps its own until its sandbox, which
    // needs one of them first.
    for (int cap = 0; ok && plan.inUserNamespace && cap < 64 && ::syscall(SYS_prctl, PR_CAPBSET_READ, cap, 0, 0, 0) >= 0;
         ++cap)
        ::syscall(SYS_prctl, PR_CAPBSET_DROP, cap, 0, 0, 0);
    const std::uint64_t noSignals = 0;
    if (ok && ::syscall(SYS_rt_sigprocmask, SIG_SETMASK, &noSignals, nullptr, sizeof noSignals) == 0)
        ::syscall(SYS_execve, plan.path, plan.argv, plan.envp);
    plan.error = errno ? errno : EINVAL;
    ::syscall(SYS_exit, 127);
    return 127;
}

// Whether a failed clone says that this system makes no user namespace here (they are off, none
// is left, or they nest too deep), rather than that the child could not be made at all.
bool noUserNamespaceHere(int error)
{
    return error == EPERM || error == EINVAL || error == ENOSPC || error == EUSERS;
}

// Whether this process lives in the system's first user namespace, where root is the system's
// root (the kernel gives that namespace a fixed number).
bool inInitialUserNamespace()
{
    char link[64] = {};
    const ssize_t n = ::readlink("/proc/self/ns/user", link, sizeof link - 1);
    return n > 0 && std::strcmp(link, "user:[4026531837]") == 0;
}

QString errorText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace

bool inUserNamespaceOfItsOwn()
{
    return ::getuid() != 0 || !inInitialUserNamespace();
}

// The limit of threads counts the processes of a user: the child counts its own in a user
// namespace of its own, which nothing is mapped in; so does the child of a game run as root
// inside a container's (or another) user namespace, where the ids of the system's root are not
// there to take. A child of the system's root, whose threads no limit holds, takes a user id of
// its own instead once it enters its sandbox (see Sandbox::countThreadsApart), and needs no
// namespace for that. Where the system makes none, the child is started without one and without
// the limit, which would count every process of its user's; it does not go on past its start
// then (unless it can take an id of its own), and says why.
pid_t spawn(const QString& program, const QStringList& args, const ChildLimits& limits, int socketFd, int answerFd,
            int outputFd, int* pidFd)
{
    if (pidFd)
        *pidFd = -1;
    std::vector<QByteArray> argStore;
    argStore.push_back(QFile::encodeName(program));
    for (const QString& a : args)
        argStore.push_back(QFile::encodeName(a));
    std::vector<char*> argv;
    for (QByteArray& a : argStore)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<QByteArray> envStore = environment(limits);
    std::vector<char*> envp;
    for (QByteArray& e : envStore)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    StartPlan plan;
    plan.path = argv[0];
    plan.argv = argv.data();
    plan.envp = envp.data();
    plan.socketFd = socketFd;
    plan.answerFd = answerFd;
    plan.outputFd = outputFd;
    const auto limit = [&plan](int resource, qint64 value) {
        plan.limits[plan.limitCount++] = StartPlan::Limit{resource, rlimit{rlim_t(value), rlim_t(value)}};
    };
    limit(RLIMIT_CORE, 0);
    limit(RLIMIT_CPU, limits.cpuSeconds);
    limit(RLIMIT_FSIZE, limits.maxResultBytes);
    limit(RLIMIT_NPROC, limits.threads);
#ifndef QUORVELLE_ASAN
    limit(RLIMIT_AS, limits.addressSpaceBytes);
#endif
    plan.inUserNamespace = inUserNamespaceOfItsOwn();

    // Its stack, and no signal handled until it has set its own.
    std::vector<char> stack(64 * 1024);
    sigset_t all;
    sigset_t before;
    sigfillset(&all);
    ::pthread_sigmask(SIG_SETMASK, &all, &before);
    // Its process descriptor comes with it: there is no moment at which the child is known by
    // its number alone.
    const int flags = CLONE_VM | CLONE_VFORK | CLONE_PIDFD | SIGCHLD;
    int descriptor = -1;
    pid_t pid = -1;
    int error = 0;
    if (plan.inUserNamespace) {
        pid = ::clone(startChild, stack.data() + stack.size(), flags | CLONE_NEWUSER, &plan, &descriptor);
        error = errno;
        if (pid < 0 && noUserNamespaceHere(error)) {
            plan.inUserNamespace = false;
            // Root's child keeps it: it may yet take an id of its own, whose threads it counts.
            if (::getuid() != 0)
                plan.limitCount
                    = int(std::remove_if(plan.limits, plan.limits + plan.limitCount,
                                         [](const StartPlan::Limit& l) { return l.resource == RLIMIT_NPROC; })
                          - plan.limits);
        }
    }
    if (pid < 0 && !plan.inUserNamespace) {
        plan.error = 0;
        pid = ::clone(startChild, stack.data() + stack.size(), flags, &plan, &descriptor);
        error = errno;
    }
    ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
    if (pid < 0) {
        qCWarning(lcChild).noquote()
            << QStringLiteral("the decoder could not be started: %1: %2").arg(program, errorText(error));
        return -1;
    }
    if (plan.error != 0) {
        // It ran as far as the program and no further: gone already, reaped here.
        reap(descriptor, true);
        ::close(descriptor);
        qCWarning(lcChild).noquote()
            << QStringLiteral("the decoder could not be started: %1: %2").arg(program, errorText(plan.error));
        return -1;
    }
    if (pidFd)
        *pidFd = descriptor;
    else
        ::close(descriptor);
    return pid;
}

} // namespace platform::ChildStart
