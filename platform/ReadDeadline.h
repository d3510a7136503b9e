#pragma once

#include <QDeadlineTimer>
#include <QtGlobal>

namespace platform {

// How long a reading may go on, counted in its own time: the CPU time the process has used since
// the reading began, or the time passed when that is less (a library's threads of its own cost no
// more than the reading would take alone). A machine busy with other work slows a reading down
// without refusing it. Past a backstop of time passed it ends whatever it used, so that a reading
// that sleeps or waits still ends, before whoever waits for it gives up.
class ReadDeadline {
public:
    static constexpr qint64 Forever = -1;

    // `milliseconds` of its own time from now, and `backstopMilliseconds` passed at most (Forever:
    // no limit of that kind).
    explicit ReadDeadline(qint64 milliseconds = Forever, qint64 backstopMilliseconds = Forever);

    // One that has already passed, for readers told to stop at once.
    static ReadDeadline passed() { return ReadDeadline(0, 0); }

    bool hasExpired() const;
    // The milliseconds of its own time left (0 once passed; Forever without a limit).
    qint64 remainingMilliseconds() const;
    // The same as a deadline in time passed, from now, for a library that counts only that: the
    // time left as if the reading had the machine to itself, within the backstop.
    QDeadlineTimer wallDeadline() const;

private:
    static qint64 processCpuNanoseconds();
    qint64 elapsedNanoseconds() const;
    qint64 ownNanoseconds() const;

    qint64 m_limitNs;
    qint64 m_backstopNs;
    qint64 m_cpuStartNs;
    qint64 m_wallStartNs;
};

} // namespace platform
