#pragma once

#include <QString>

#include <cstdint>
#include <sys/types.h>

// The decoding child's sandbox: what code a hostile picture makes run inside the child can no
// longer reach the game, the network or any file of the player's.
namespace platform::Sandbox {

struct Options {
    // The socket the child answers on: the one descriptor it may send or receive messages on
    // (-1: any it holds).
    int socketFd = -1;
    // The result file: the one descriptor it may resize or punch holes in (-1: any it holds).
    int resultFd = -1;
};

// Entered once, by the decoding child, after its libraries, fonts and readers are set up and
// before it reads a request: no thread but this one (and the sanitizer's), its threads counted
// apart (see countThreadsApart), no capability in any set, no new privileges; read access only
// beneath the system folders the readers and fonts need, the player's own font folders and the
// child's own /proc entry (Landlock: a kernel without it is refused), no writes anywhere, no
// TCP, no signals or abstract sockets outside; then a system-call filter for all threads
// (threads but no processes, signals only to itself, no sockets, exec, ptrace or other
// process's memory, no executable memory, files opened read-only and never by path alone,
// holes punched in the result but no space taken for it, limits read but never set). A call the filter refuses fails with EPERM (ENOSYS for clone3 and
// openat2, whose callers fall back to calls it can check). False, with the reason, when any
// part could not be set up: the child must not go on then.
bool enter(const Options& options, QString* why);

// Whether the limit of threads counts this process's own alone, as it does in a user namespace
// the game made for it (a player's game, or one run as root inside a container's namespace); a
// child of the system's root, whose threads no limit holds, takes a user id of its own for that
// (real, effective and saved, with a group of its own and no other), one that no other process
// has, whatever PID namespace it is in: then nothing leads back to root. False, with the
// reason, where its threads would count with every process of its user's (a system without user
// namespaces for the player) or with no limit at all (a namespace of the system's root that maps
// no other id). Part of enter().
bool countThreadsApart(QString* why);
// The user id a child of root's tries first: one for each process id, above those users and
// containers are given; where another process has it, the ones a process id range further on.
uid_t ownUserId();
// Whether id is one of those this process would try.
bool isOwnUserId(uid_t id);

// The capabilities this thread holds, a bit each, by set.
struct Capabilities {
    std::uint64_t effective = 0;
    std::uint64_t permitted = 0;
    std::uint64_t inheritable = 0;
    std::uint64_t bounding = 0;
    std::uint64_t ambient = 0;
};
Capabilities heldCapabilities();

// The Landlock ABI the running kernel offers; 0 without Landlock.
int landlockAbi();
// Whether the kernel filters system calls (seccomp-bpf with thread synchronisation).
bool filterAvailable();

} // namespace platform::Sandbox
