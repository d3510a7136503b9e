#pragma once

#include "platform/MouseCursor.h"

#include <QList>

// Records the cursors applied to the application.
class FakeCursorService : public platform::CursorService {
public:
    void apply(const QCursor& cursor) override { applied.append(cursor); }
    QList<QCursor> applied;
};
