#pragma once

#include <QObject>

class QEventLoop;
class QWidget;
class QWindow;

// On X11 the window manager gives a window its final size when it maps it. The board is laid
// out on that size, not on the one asked for, or hiding places would be kept inside a region
// the player never sees. The window's first expose says it is mapped, its size already
// delivered; until then the loop runs without user input, bounded in case no expose comes.
class ExposeWait final : public QObject {
public:
    ExposeWait(QWindow* window, QEventLoop& loop);

    // Returns once the shown widget's window is exposed (at once when it is not shown).
    static void waitForFinalSize(QWidget* w);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWindow* m_window;
    QEventLoop& m_loop;
};
