#pragma once

#include "board/GameGlobals.h"
#include "board/NotBuildInData.h"
#include "common/BuiltInResources.h"
#include "common/UILanguage.h"
#include "common/UITexts.h"
#include "dialogs/RecentsModule.h"
#include "pictures/CropSelection.h"
#include "pictures/WBildList.h"
#include "pictures/WChooseThePage.h"
#include "pictures/WLoadInfos.h"
#include "pictures/WSelectPicture.h"
#include "shell/App.h"
#include "shell/AppMain.h"
#include "shell/BoardPrefsLink.h"
#include "shell/MenuHandlers.h"
#include "update/ModUpdate.h"

#include "TestServices.h"
#include "UpdaterTestConfig.h"

#include <QDir>
#include <QPoint>
#include <QRect>
#include <QString>
#include <functional>

// Runs the program's start-up as the event loop would, on a fake 1920 x 1200 screen with its own
// preferences folder, up to the loop itself; tears it all down again, windows and module state.
class StartUpRun {
public:
    struct Setup {
        QPoint mouse = QPoint(400, 300);
        // The resources folder; the fake environment's own when empty.
        QString resources;
        // Runs between AppInit and the default window.
        std::function<void()> afterInit;
    };

    StartUpRun(TestServices& services, const QString& prefsFolder, const Setup& setup)
    {
        services.environment.screen = QRect(0, 0, 1920, 1200);
        services.environment.prefsFolder = prefsFolder;
        services.environment.languageDigit = QStringLiteral("0");
        services.environment.mouse = setup.mouse;
        if (!setup.resources.isEmpty())
            services.environment.resources = setup.resources;
        QDir().mkpath(services.environment.desktop);
        resetModules();
        // The updater starts with the program; it must never reach beyond this machine.
        ModUpdate::SetUpdaterConfig(offlineUpdaterConfig());
        AppInit();
        if (setup.afterInit)
            setup.afterInit();
        OpenDefaultWindow();
        app().Event_Open();
    }
    ~StartUpRun()
    {
        WBildList::destroyInstance();
        WSelectPicture::destroyInstance();
        WChooseThePage::destroyInstance();
        WLoadInfos::destroyInstance();
        CloseApp();
        resetModules();
    }
    StartUpRun(const StartUpRun&) = delete;
    StartUpRun& operator=(const StartUpRun&) = delete;

    // Every module's state as at a first start.
    static void resetModules() { ResetModules(); }
};

// A run as a player starts it, the mouse in a corner of the screen, with the menu handlers bound
// again so that the tests' menu items reach the application.
class PlayerRun : public StartUpRun {
public:
    PlayerRun(TestServices& services, const QString& prefsFolder)
        : StartUpRun(services, prefsFolder, {QPoint(10, 10), {}, [] { InstallMenuHandlers(); }})
    {
    }
};
