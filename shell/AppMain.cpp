#include "shell/AppMain.h"

#include "board/MW.h"
#include "shell/App.h"
#include "shell/GuardedApplication.h"
#include "shell/UITexts.h"

#include <QTimer>
#include <memory>

namespace {
std::unique_ptr<App> theApp;
} // namespace

void InitFileTypes() {}

void AppInit()
{
    InitFileTypes();
}

void CreateApp()
{
    theApp = std::make_unique<App>();
    theApp->Constructor();
}

void OpenDefaultWindow()
{
    MW::instance();
}

int AppMain(int argc, char** argv)
{
    GuardedApplication qapp(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quorvelle"));
    QApplication::setApplicationDisplayName(QStringLiteral("Quorvelle"));
    QApplication::setOrganizationName(QStringLiteral("Brandolfen"));

    ApplyLanguage();
    AppInit();
    CreateApp();
    OpenDefaultWindow();
    // The Open event comes from the running loop, so an exception in it reaches the guard.
    QTimer::singleShot(0, theApp.get(), [] { theApp->Event_Open(); });
    const int status = QApplication::exec();
    MW::destroyInstance();
    theApp.reset();
    return status;
}
