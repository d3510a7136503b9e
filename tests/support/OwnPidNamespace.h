#pragma once

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fixtures {

namespace detail {

inline bool writeFile(const char* path, const char* text)
{
    const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const ssize_t length = ssize_t(__builtin_strlen(text));
    const bool ok = ::write(fd, text, size_t(length)) == length;
    ::close(fd);
    return ok;
}

} // namespace detail

// Where a test signals processes, a fault could reach every process it may signal (a signal to
// -1): the test runs in a PID namespace of its own then, with a /proc of its own, as the first
// process in it. Called first in main, before any thread runs. A user's test maps its own ids
// into a user namespace for that, so it runs as the same user. Returns -1 for this process to run
// the test (inside the namespace, or here where the system makes none: *inside says which);
// otherwise the exit status of the test that ran inside.
inline int runInOwnPidNamespace(bool* inside)
{
    *inside = false;
    const uid_t uid = ::getuid();
    const gid_t gid = ::getgid();
    const int flags = CLONE_NEWPID | CLONE_NEWNS | (uid != 0 ? CLONE_NEWUSER : 0);
    if (::unshare(flags) != 0)
        return -1;
    if (uid != 0) {
        char map[64];
        std::snprintf(map, sizeof map, "%u %u 1\n", unsigned(uid), unsigned(uid));
        char groups[64];
        std::snprintf(groups, sizeof groups, "%u %u 1\n", unsigned(gid), unsigned(gid));
        if (!detail::writeFile("/proc/self/uid_map", map) || !detail::writeFile("/proc/self/setgroups", "deny")
            || !detail::writeFile("/proc/self/gid_map", groups))
            return 125;
    }
    const pid_t test = ::fork();
    if (test < 0)
        return 125;
    if (test == 0) {
        // Gone with the process that waits for it; its /proc shows its own namespace.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0
            && ::mount("proc", "/proc", "proc", MS_NOSUID | MS_NODEV | MS_NOEXEC, nullptr) == 0) {
            *inside = true;
            return -1;
        }
        std::fprintf(stderr, "no /proc of its own in the new PID namespace: %d\n", errno);
        ::_exit(125);
    }
    int status = 0;
    while (::waitpid(test, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

} // namespace fixtures
