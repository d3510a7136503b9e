#pragma once

#include <QProcess>

namespace fixtures {

// Ends a process the test started: asked first, killed when it does not go within five seconds.
inline void stop(QProcess* process)
{
    if (!process || process->state() == QProcess::NotRunning)
        return;
    process->terminate();
    if (!process->waitForFinished(5000)) {
        process->kill();
        process->waitForFinished(5000);
    }
}

} // namespace fixtures
