#pragma once

#include <QMetaObject>
#include <QObject>
#include <QTest>

namespace fixtures {

// Delivers every event posted so far, deferred deletions included: a marker posted now comes
// after all of them. What is still absent then was never queued. The time-out only guards
// against a loop that never returns; it proves nothing.
inline bool runPostedEvents()
{
    QObject marker;
    bool reached = false;
    QMetaObject::invokeMethod(&marker, [&reached] { reached = true; }, Qt::QueuedConnection);
    return QTest::qWaitFor([&reached] { return reached; }, 20000);
}

} // namespace fixtures
