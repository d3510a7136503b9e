#pragma once

#include "platform/ChildLog.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <sys/types.h>
#include <vector>

namespace platform {

struct ChildLimits;

// How a decoding child is started: its environment, its descriptors and its limits, set before
// its program runs.
namespace ChildStart {

// The environment a child is started with ("NAME=value"): an allow-list of the game's, and what
// the child is told.
std::vector<QByteArray> environment(const ChildLimits& limits);

// Starts program with args, the socket and the answer file in their places, standard input from
// nowhere, standard output and error into outputFd and every other descriptor closed, its limits
// set; -1 when it cannot be started.
pid_t spawn(const QString& program, const QStringList& args, const ChildLimits& limits, int socketFd, int answerFd,
            int outputFd);

} // namespace ChildStart

} // namespace platform
