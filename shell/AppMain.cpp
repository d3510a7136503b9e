#include "shell/AppMain.h"

#include "board/MW.h"
#include "board/NotBuildInData.h"
#include "common/BuiltInResources.h"
#include "dialogs/AboutDlg.h"
#include "dialogs/BinFileTypes.h"
#include "dialogs/PrefsDlg.h"
#include "dialogs/WRecents.h"
#include "pictures/PictureTypes.h"
#include "pictures/WBildList.h"
#include "pictures/WChooseThePage.h"
#include "pictures/WLoadInfos.h"
#include "pictures/WSelectPicture.h"
#include "platform/ModuleState.h"
#include "platform/Sound.h"
#include "shell/App.h"
#include "shell/GuardedApplication.h"
#include "shell/LanguageListeners.h"
#include "shell/MainMenuBar.h"
#include "shell/MenuHandlers.h"
#include "shell/QuitSignals.h"
#include "shell/SplashScreen.h"
#include "update/ModUpdate.h"

#include <QIcon>
#include <QPixmap>
#include <QTimer>
#include <memory>

namespace {
std::unique_ptr<App> theApp;
} // namespace

void InitFileTypes()
{
    InitBinFileTypes();
    RegisterPictureTypes();
    RegisterPictureTypes2();
    SnapFileType();
}

void AppInit()
{
    InitFileTypes();
    CreateApp();
    InstallMenuHandlers();
    InstallLanguageListeners();
}

void CreateApp()
{
    theApp = std::make_unique<App>();
    theApp->Constructor();
    theApp->MenuBar = MainMenuBar::instance();
}

void OpenDefaultWindow()
{
    MW* w = MW::instance();
    w->setMenuBar(MainMenuBar::instance()->createBar(w));
    // The window's bar only shows the shared menus; the items themselves belong to MainMenuBar.
    w->menuItemResolver = [](const QString& name) { return MainMenuBar::instance()->item(name); };
    // Shown by the start-up once it has its title, its size and its board, under the splash: a
    // window shown now would flash empty at its design size.
}

void CloseApp()
{
    ModUpdate::close();
    SplashScreen::destroyInstance();
    WBildList::destroyInstance();
    WSelectPicture::destroyInstance();
    WChooseThePage::destroyInstance();
    WLoadInfos::destroyInstance();
    PrefsDlg::destroyInstance();
    AboutDlg::destroyInstance();
    WRecents::destroyInstance();
    MW::destroyInstance();
    MainMenuBar::destroyInstance();
    theApp.reset();
}

void ResetModules()
{
    platform::ResetModuleStates();
}

int AppMain(int argc, char** argv)
{
    GuardedApplication qapp(argc, argv);
    // No display name: X11 would append it to every window title ("… — Quorvelle"), so the titles
    // would no longer be the program's own and a narrow window's would be cut.
    QApplication::setApplicationName(QStringLiteral("Quorvelle"));
    // The desktop entry that lists the program, so the desktop matches its windows to it.
    QGuiApplication::setDesktopFileName(QStringLiteral("example.brandolfen.Quorvelle"));
    QApplication::setOrganizationName(QStringLiteral("Brandolfen"));
    // The main window's close decides about quitting; the splash hiding must not end the program.
    QApplication::setQuitOnLastWindowClosed(false);
    // Ended by the session, a terminal or kill: the same quit as from the menu.
    const QuitSignals quitSignals;

    // Set-up runs under the same last-chance handler as the event loop.
    try {
        AppInit();
        OpenDefaultWindow();
    } catch (const std::exception& e) {
        if (App* a = App::instance())
            a->Event_UnhandledException(&e);
    }
    if (!App::instance())
        return 1;
    // The installed icon when the desktop's theme has it, else the built-in one.
    QIcon icon = QIcon::fromTheme(QGuiApplication::desktopFileName());
    if (icon.isNull())
        if (BuiltInPicture built = Icon128())
            icon = QIcon(QPixmap::fromImage(*built));
    QApplication::setWindowIcon(icon);
    // The Open event comes from the running loop, so an exception in it reaches the guard.
    QTimer::singleShot(0, theApp.get(), [] { theApp->Event_Open(); });
    const int status = QApplication::exec();
    CloseApp();
    platform::SoundService::endBeforeExit(status);
    return status;
}
