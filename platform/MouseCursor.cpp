/*
 * Remembers the last cursor applied, so MouseCursor::set skips repeats and passes new ones to the
 * current CursorService, whose real version sets them on the one widget held in shownOn. Changing
 * the surface or installing a service clears that record, so the next set() always reaches the new
 * target. The record lives in a ModuleState, so ResetModuleStates clears it as well.
 */
#include "platform/MouseCursor.h"

#include "platform/ModuleState.h"

#include <QPixmap>
#include <QPointer>
#include <QWidget>
#include <utility>

namespace platform {

namespace {

// A QPointer turns null when its widget is destroyed, so apply() then sets nothing.
QPointer<QWidget> shownOn;

class QtCursorService final : public CursorService {
public:
    void apply(const QCursor& cursor) override
    {
        if (shownOn)
            shownOn->setCursor(cursor);
    }
};

struct State {
    // The cursor last set, on the heap: a reset deletes it, the end of the program does not,
    // since it may hold a pixmap that must not outlive the GUI.
    QCursor* current = nullptr;

    State() = default;
    // reset() assigns State{} through the move assignment below, which deletes the held cursor;
    // the moved-from side gives up its pointer so it is never deleted twice.
    State(State&& other) noexcept : current(std::exchange(other.current, nullptr)) {}
    State& operator=(State&& other) noexcept
    {
        if (this != &other) {
            delete current;
            current = std::exchange(other.current, nullptr);
        }
        return *this;
    }
};

ModuleState<State> state;

} // namespace

CursorService& CursorService::fallback()
{
    static QtCursorService real;
    return real;
}

void CursorService::install(CursorService* service)
{
    Installable::install(service);
    MouseCursor::reset();
}

bool MouseCursor::same(const QCursor& a, const QCursor& b)
{
    if (a.shape() != b.shape())
        return false;
    if (a.shape() != Qt::BitmapCursor)
        return true;
    // Bitmap cursors match only when they share the pixmap, by cache key, and the hot spot; any
    // two cursors of one other shape match.
    return a.pixmap().cacheKey() == b.pixmap().cacheKey() && a.hotSpot() == b.hotSpot();
}

void MouseCursor::set(const QCursor& cursor)
{
    QCursor*& current = state.current;
    // A repeat of the remembered cursor returns before the service is called.
    if (current && same(*current, cursor))
        return;
    if (current)
        *current = cursor;
    else
        current = new QCursor(cursor);
    CursorService::instance().apply(cursor);
}

void MouseCursor::setSurface(QWidget* surface)
{
    shownOn = surface;
    reset();
}

QWidget* MouseCursor::surface()
{
    return shownOn;
}

void MouseCursor::reset()
{
    state.reset();
}

} // namespace platform
