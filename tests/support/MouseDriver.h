#pragma once

// Drives windows with real mouse events, from inside their own modal loops.

#include <QApplication>
#include <QCoreApplication>
#include <QEnterEvent>
#include <QImage>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <functional>

namespace mouse {

inline void press(QWidget* w, QPoint at, Qt::KeyboardModifiers keys = {})
{
    QTest::mousePress(w, Qt::LeftButton, keys, at);
}

// A move with the button held since the last press.
inline void dragTo(QWidget* w, QPoint at, Qt::KeyboardModifiers keys = {})
{
    QTest::mouseEvent(QTest::MouseMove, w, Qt::NoButton, keys, at);
}

inline void release(QWidget* w, QPoint at)
{
    QTest::mouseRelease(w, Qt::LeftButton, {}, at);
}

inline void click(QWidget* w)
{
    QTest::mouseClick(w, Qt::LeftButton);
}

inline void enter(QWidget* w, QPoint at)
{
    QEnterEvent e(at, at, w->mapToGlobal(QPointF(at)));
    QCoreApplication::sendEvent(w, &e);
}

// What the widget shows, painted afresh.
inline QImage look(QWidget* w)
{
    return w->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// Runs `drive` once `ready` holds, from the event loop (so from inside a modal loop that is
// about to run); gives up after a few seconds. The timer lives until it fires or gives up.
inline void when(std::function<bool()> ready, std::function<void()> drive)
{
    auto* timer = new QTimer;
    timer->setInterval(10);
    auto tries = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, [timer, tries, ready = std::move(ready), drive = std::move(drive)] {
        if (!ready()) {
            if (++*tries > 500)
                timer->deleteLater();
            return;
        }
        timer->stop();
        timer->deleteLater();
        drive();
    });
    timer->start();
}

// Runs `drive` on the modal widget of type T once it is up.
template <class T>
void whenModal(std::function<void(T&)> drive)
{
    when([] { return qobject_cast<T*>(QApplication::activeModalWidget()) != nullptr; },
         [drive = std::move(drive)] { drive(*qobject_cast<T*>(QApplication::activeModalWidget())); });
}

} // namespace mouse
