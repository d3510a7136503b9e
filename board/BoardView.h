#pragma once

#include "board/BoardMapping.h"

#include <QImage>
#include <QList>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QString>
#include <memory>
#include <optional>

class QAction;
class TLoupe;
class TPersonnage;

// What the pieces on the board need of the board they are on: its mapping, its canvas, the
// loupe's place and the characters. The main window is the board; the pieces see only this.
class BoardView {
public:
    virtual ~BoardView() = default;

    // The mapping between canvas pixels and board-picture pixels of the last fit.
    virtual BoardMapping mapping() const = 0;
    // Where a revealed character is drawn: the loupe's place as the window keeps it.
    virtual QPoint loupePlace() const = 0;
    virtual TLoupe* loupe() const = 0;
    // The characters, in array order.
    virtual const QList<std::shared_ptr<TPersonnage>>& characters() const = 0;
    // Repaints a canvas rectangle.
    virtual void damage(const QRect& r) = 0;
    // The fitted board under a canvas rectangle; nothing before the board is fitted.
    virtual std::optional<QImage> capture(const QRect& r) const = 0;
    // Puts a character's thumbnail on the board at a canvas top-left.
    virtual void stampThumbnail(const TPersonnage* character, const QImage& pict, int left, int top) = 0;
    // The menu item of that name, nullptr when there is none.
    virtual QAction* menuItem(const QString& name) const = 0;

    // A piece's hold on its board: empty once the board's window is gone, so a piece that
    // outlives the window draws nowhere rather than into freed memory.
    class Ref {
    public:
        Ref() = default;
        Ref(std::nullptr_t) {}
        template <class Window>
        Ref(Window* window) : m_window(window), m_view(window)
        {
        }
        BoardView* get() const { return m_window ? m_view : nullptr; }

    private:
        QPointer<QObject> m_window;
        BoardView* m_view = nullptr;
    };
};
