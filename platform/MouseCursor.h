#pragma once

#include "platform/Installable.h"

#include <QCursor>

class QWidget;

namespace platform {

// The program's mouse cursor: the ring, the found ring, the hands and the pointer of the board.
// It shows on one surface, the board's canvas, and not over the whole application, so menus,
// message boxes and the other windows keep their own cursors. It is set only when it changes,
// since the play loop asks for the same cursor on every mouse move.
class CursorService : public Installable<CursorService> {
public:
    virtual ~CursorService() = default;
    virtual void apply(const QCursor& cursor) = 0;

    // The real service, used when none is installed.
    static CursorService& fallback();
    // Installs a service (not owned) and forgets the cursor set through the last one.
    static void install(CursorService* service);
};

class MouseCursor {
public:
    static void set(const QCursor& cursor);
    // Forgets the cached cursor, so the next set() applies whatever it is given.
    static void reset();
    static bool same(const QCursor& a, const QCursor& b);
    // The widget that shows the cursor; nullptr for none. The next set() applies to it.
    static void setSurface(QWidget* surface);
    static QWidget* surface();
};

} // namespace platform
