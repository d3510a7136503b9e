#pragma once

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>

// Runs the event loop until a precise timer of limitMs, started before `clock`, has had its
// turn. For an absence whose only possible cause is such a deadline: past it, nothing can come.
// The bound is the limit itself, never a guess at the machine's speed.
inline void runPastDeadline(const QElapsedTimer& clock, qint64 limitMs)
{
    QEventLoop loop;
    // Precise, so never early; due no earlier than the deadline, and made after it, so it comes
    // after it.
    const qint64 left = std::max<qint64>(0, limitMs - clock.elapsed());
    QTimer::singleShot(std::chrono::milliseconds(left), Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}
