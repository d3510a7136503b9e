#include "board/MW.h"

#include "shell/App.h"

#include <QCloseEvent>

namespace {
MW* theWindow = nullptr;
} // namespace

MW::MW()
{
    setWindowTitle(QStringLiteral("Quorvelle"));
    resize(1024, 700);
}

MW* MW::instance()
{
    if (!theWindow)
        theWindow = new MW();
    return theWindow;
}

void MW::destroyInstance()
{
    delete theWindow;
    theWindow = nullptr;
}

void MW::closeEvent(QCloseEvent* event)
{
    if (App* a = App::instance(); a && a->DoClose()) {
        event->ignore();
        return;
    }
    event->accept();
}
