#pragma once

#include "platform/ChildLimits.h"
#include "platform/ChildLog.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <csignal>
#include <sys/types.h>
#include <vector>

namespace platform {

// How a decoding child is started: its environment, its descriptors and its limits, set before
// its program runs.
namespace ChildStart {

// The environment a child is started with ("NAME=value"): an allow-list of the game's, and what
// the child is told.
std::vector<QByteArray> environment(const ChildLimits& limits);

// Whether a child is started in a user namespace of its own (where the system makes one): a
// player's, and that of a game run as root inside a user namespace; not the child of the
// system's root, which takes a user id of its own instead.
bool inUserNamespaceOfItsOwn();

// Starts program with args, the socket and the answer file in their places, standard input from
// nowhere, standard output and error into outputFd and every other descriptor closed, its limits
// set; -1 when it cannot be started. pidFd, when given, receives the child's process descriptor,
// made with it (close-on-exec): the one way to signal it.
pid_t spawn(const QString& program, const QStringList& args, const ChildLimits& limits, int socketFd, int answerFd,
            int outputFd, int* pidFd = nullptr);

// Signals the child of pidFd, through the descriptor alone: never a number, which could be
// another process's once the child is reaped. False when it cannot be signalled (gone, reaped,
// or pidFd is -1).
bool signal(int pidFd, int sig);
// Reaps the child of pidFd, waiting for its end with wait: true once reaped, its end in info
// when given.
bool reap(int pidFd, bool wait, siginfo_t* info = nullptr);

} // namespace ChildStart

} // namespace platform
