#pragma once

#include <QCursor>

namespace platform {

// The application-wide mouse cursor. It is set only when it changes, since the play loop asks
// for the same cursor on every mouse move.
class CursorService {
public:
    virtual ~CursorService() = default;
    virtual void apply(const QCursor& cursor) = 0;

    static CursorService& instance();
    static void install(CursorService* service);
};

class MouseCursor {
public:
    static void set(const QCursor& cursor);
    // Forgets the cached cursor, so the next set() applies whatever it is given.
    static void reset();
    static bool same(const QCursor& a, const QCursor& b);
};

} // namespace platform
