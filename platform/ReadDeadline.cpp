/*
 * Measures a reading's budget against two clocks, both started once in the constructor: its own
 * time (process CPU time, capped by monotonic time passed) and a backstop of monotonic time alone.
 * hasExpired, remainingMilliseconds and wallDeadline each compare the clocks against those starts.
 * Forever (-1) turns either limit off.
 */
#include "platform/ReadDeadline.h"

#include <algorithm>
#include <ctime>
#include <limits>

namespace platform {

namespace {

constexpr qint64 NsPerMs = 1000 * 1000;

qint64 nanoseconds(clockid_t clock)
{
    timespec now{};
    // A clock that cannot be read counts as 0.
    if (::clock_gettime(clock, &now) != 0)
        return 0;
    return qint64(now.tv_sec) * 1000 * NsPerMs + now.tv_nsec;
}

qint64 toNs(qint64 ms)
{
    // Negative means Forever; the clamp before multiplying keeps the product within qint64. For
    // example 0 ms gives 0 ns, which passed() relies on to be expired at once.
    return ms < 0 ? ReadDeadline::Forever : std::min(ms, std::numeric_limits<qint64>::max() / NsPerMs) * NsPerMs;
}

} // namespace

ReadDeadline::ReadDeadline(qint64 milliseconds, qint64 backstopMilliseconds)
    : m_limitNs(toNs(milliseconds))
    , m_backstopNs(toNs(backstopMilliseconds))
    , m_cpuStartNs(processCpuNanoseconds())
    , m_wallStartNs(nanoseconds(CLOCK_MONOTONIC))
{
}

qint64 ReadDeadline::processCpuNanoseconds()
{
    return nanoseconds(CLOCK_PROCESS_CPUTIME_ID);
}

qint64 ReadDeadline::elapsedNanoseconds() const
{
    return nanoseconds(CLOCK_MONOTONIC) - m_wallStartNs;
}

qint64 ReadDeadline::ownNanoseconds() const
{
    // CPU time summed over all threads can exceed the time passed, so the smaller counts.
    return std::min(processCpuNanoseconds() - m_cpuStartNs, elapsedNanoseconds());
}

bool ReadDeadline::hasExpired() const
{
    if (m_limitNs == Forever && m_backstopNs == Forever)
        return false;
    const qint64 elapsed = elapsedNanoseconds();
    if (m_backstopNs != Forever && elapsed >= m_backstopNs)
        return true;
    return m_limitNs != Forever && ownNanoseconds() >= m_limitNs;
}

qint64 ReadDeadline::remainingMilliseconds() const
{
    qint64 left = Forever;
    if (m_limitNs != Forever)
        left = std::max<qint64>(0, m_limitNs - ownNanoseconds());
    if (m_backstopNs != Forever) {
        const qint64 backstop = std::max<qint64>(0, m_backstopNs - elapsedNanoseconds());
        left = left == Forever ? backstop : std::min(left, backstop);
    }
    // Rounds up, so time still left never reads as 0: 1,500,000 ns gives 2 ms.
    return left == Forever ? Forever : (left + NsPerMs - 1) / NsPerMs;
}

QDeadlineTimer ReadDeadline::wallDeadline() const
{
    const qint64 left = remainingMilliseconds();
    return left == Forever ? QDeadlineTimer(QDeadlineTimer::Forever) : QDeadlineTimer(left);
}

} // namespace platform
