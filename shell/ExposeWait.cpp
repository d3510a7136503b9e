#include "shell/ExposeWait.h"

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QTimer>
#include <QWidget>
#include <QWindow>

ExposeWait::ExposeWait(QWindow* window, QEventLoop& loop) : m_window(window), m_loop(loop)
{
    window->installEventFilter(this);
}

bool ExposeWait::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_window && event->type() == QEvent::Expose && m_window->isExposed())
        m_loop.quit();
    return false;
}

void ExposeWait::waitForFinalSize(QWidget* w)
{
    QWindow* window = w->isVisible() ? w->windowHandle() : nullptr;
    if (!window || window->isExposed())
        return;
    QEventLoop loop;
    ExposeWait wait(window, loop);
    QTimer::singleShot(1000, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    // A resize queued with the expose is taken before the board is laid out.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}
