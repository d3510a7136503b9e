#pragma once

#include <QPoint>
#include <QRect>
#include <QWidget>
#include <optional>

// Where a window that is shown again and again was left, so that it comes back there. The place is
// that of the window's own area, which the window manager's frame around it does not shift: a
// frame's place given back as the area's would put the window lower by the title bar each time.
class WindowPlace {
public:
    // At hiding: the place the window has now, moved by the player or not.
    void keep(const QWidget& window) { m_place = window.geometry().topLeft(); }

    // Before showing again; the first showing keeps the window's own placement.
    void restore(QWidget& window) const
    {
        if (m_place)
            window.setGeometry(QRect(*m_place, window.size()));
    }

    bool known() const { return m_place.has_value(); }

private:
    std::optional<QPoint> m_place;
};
