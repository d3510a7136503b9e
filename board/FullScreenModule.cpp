#include "board/FullScreenModule.h"

#include <QWidget>

namespace FullScreenModule {

bool SystemHasFullScreen()
{
    return true;
}

void EnableFullScreenPresentation()
{
    if (!SystemHasFullScreen() || PresentationSet)
        return;
    PresentationSet = true;
}

void SetFullScreenCapable(QWidget* window, bool primary)
{
    Q_UNUSED(primary);
    if (!PresentationSet)
        EnableFullScreenPresentation();
    // Nothing to mark: the window system lets every top-level window go full screen.
    Q_UNUSED(window);
}

bool IsFullScreen(const QWidget* window)
{
    return SystemHasFullScreen() && window && window->isFullScreen();
}

void ShowFullScreen(QWidget* window, bool on)
{
    if (!window)
        return;
    if (on)
        window->showFullScreen();
    else
        window->showNormal();
}

} // namespace FullScreenModule
