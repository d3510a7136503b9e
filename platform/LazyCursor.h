#pragma once

#include <QCursor>
#include <memory>

namespace platform {

// A cursor variable that may live at namespace scope: a QCursor made before the GUI
// application exists is empty and crashes when copied, so this one makes its cursor on first use.
class LazyCursor {
public:
    LazyCursor& operator=(const QCursor& cursor)
    {
        get() = cursor;
        return *this;
    }
    operator const QCursor&() const { return get(); }
    QCursor& get() const
    {
        if (!m_cursor)
            m_cursor = std::make_unique<QCursor>();
        return *m_cursor;
    }
    void reset() { m_cursor.reset(); }

private:
    mutable std::unique_ptr<QCursor> m_cursor;
};

} // namespace platform
