#include "shell/App.h"

#include "board/MW.h"

#include <QImage>
#include <QWidget>

// Start-up. Until the whole sequence lands, it only shows the main window.
void App::Event_Open()
{
    MW::instance()->show();
}

void App::SetBgkPicture(const QImage& picture, QWidget* window)
{
    Q_UNUSED(picture);
    Q_UNUSED(window);
}

void App::GetNetworkInterface() {}

void App::DoHelp() {}
