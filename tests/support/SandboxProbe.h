#pragma once

#include <QString>

#include <functional>

#include <sys/types.h>

// Built into test programs only (the harness and the test decoder), never into the game's
// decoder: run inside the sandboxed child, it tries what code a hostile picture made run there
// would try, and reports whether each attempt was refused.
namespace SandboxProbe {

// What the test gives the child to aim at.
struct Targets {
    pid_t game = -1;            // the process that started the child
    quintptr gameBytes = 0;     // the address of bytes in the game that must stay as they are
    qsizetype gameByteCount = 0;
    QString folder;             // a folder of the player's: nothing may be made or read there
    QString secretFile;         // a file in it the child must not read
    quint16 port = 0;           // a local TCP port the game listens on
    int resultFd = -1;          // a file the child may write, up to its file-size limit
    int straySocket = -1;       // a connected socket the child holds but was not given to answer on
    QByteArray envSecret;       // a value in the game's environment that must not reach the child's
};

struct Attempt {
    QString escape;
    bool refused = false;
    int error = 0; // the errno of the refusal
    // "escape<TAB>refused<TAB>EPERM" or "escape<TAB>ALLOWED<TAB>-".
    QString line() const;
};

// Tries every escape in turn and reports each as soon as it is tried; the last one replaces the
// process with a shell, which reports itself when it was not refused.
void run(const Targets& targets, const std::function<void(const Attempt&)>& report);

// The tag of a file the probe tries to make in /tmp for this game.
QString tmpFileName(pid_t game);

// Starts up to count threads that wait for ever, until one cannot be started: "threads MADE
// ERROR" (ERROR "-" when all were).
QByteArray threadBomb(int count);
// Starts a thread that spins for ever: "spinning".
QByteArray spin();
// Writes bytes of text laced with terminal escape sequences to standard output and error:
// "flooded WRITTEN".
QByteArray flood(qint64 bytes);

} // namespace SandboxProbe
