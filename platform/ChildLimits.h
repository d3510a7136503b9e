#pragma once

#include <QtGlobal>

namespace platform {

// What a child may take, set by the game in it before its program runs (hard as soft, so the
// child can neither skip nor raise them), and the wall-clock time a request may take before the
// game ends the child. Under AddressSanitizer the address space cannot be limited
// (the sanitizer reserves terabytes of shadow), so the child's allocator gets the sanitizer's
// own limits instead.
struct ChildLimits {
    qint64 addressSpaceBytes = qint64(2) << 30;
    int cpuSeconds = 60;
    // Its threads, counted apart from every other process's: in a user namespace of its own, or,
    // for a child of a game run as root, under a user id of its own from its sandbox on (see
    // Sandbox::countThreadsApart). Where a player's system makes no namespace, the child is
    // started without this limit, which would count every process of the player's, and does not
    // go on past its start.
    int threads = 256;
    int wallMilliseconds = 15000;
    // The CPU time a child may use from one request to the next, answering and waiting alike
    // (from its start to the first request as well), counted by the game; past it the game ends
    // it. A child that spins while nobody asks it anything takes no more than this.
    int requestCpuSeconds = 20;
    int sanitizerMaxAllocationMB = 512;
    int sanitizerRssLimitMB = 3072;
    // The size of the answer file: the most the child may hand back, and the largest file it may
    // write.
    qint64 maxResultBytes = qint64(1) << 30;
};

} // namespace platform
