#pragma once

#include <QString>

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
// before it reads a request: no new privileges; where the kernel has Landlock, read access only
// beneath the system folders the readers and fonts need, the player's own font folders and the
// child's own /proc entry, no writes anywhere, no TCP, no signals or abstract sockets outside (a
// plain log line where it has not); then a system-call filter for all threads (threads but no processes, signals only to
// itself, no sockets, exec, ptrace or other process's memory, files opened read-only, limits
// read but never set). A call the filter refuses fails with EPERM (ENOSYS for clone3 and
// openat2, whose callers fall back to calls it can check). False, with the reason, when any
// part could not be set up: the child must not go on then.
bool enter(const Options& options, QString* why);

// The Landlock ABI the running kernel offers; 0 without Landlock.
int landlockAbi();
// Whether the kernel filters system calls (seccomp-bpf with thread synchronisation).
bool filterAvailable();

} // namespace platform::Sandbox
