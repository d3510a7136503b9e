#include "shell/App.h"

#include <QApplication>

bool App::_AidePreferences_Action()
{
    return false;
}

bool App::_AideApropos_Action()
{
    return true;
}

bool App::_FilePrtOptions_Action()
{
    return false;
}

bool App::_AideHelp_Action()
{
    return true;
}

bool App::_MenuShowHideTools_Action()
{
    return false;
}

bool App::_MenuCheckUpdate_Action()
{
    return true;
}

bool App::_MenuImageList_Action()
{
    return true;
}

bool App::_MenuShowImage_Action()
{
    return true;
}

bool App::_MenuAddImage_Action()
{
    return true;
}

bool App::_MenuNewGame_Action()
{
    return true;
}

void App::DoShowAllImages() {}

void App::DoHideAllImages() {}

bool App::DoClose()
{
    Quitter = true;
    QuitDone = true;
    return false;
}
