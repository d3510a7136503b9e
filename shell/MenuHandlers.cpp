#include "shell/MenuHandlers.h"

#include "board/GameGlobals.h"
#include "board/MW.h"
#include "board/NotBuildInData.h"
#include "board/TPersonnage.h"
#include "platform/ModuleState.h"
#include "shell/App.h"
#include "shell/MainMenuBar.h"

#include <QAction>
#include <QCoreApplication>
#include <QList>
#include <algorithm>
#include <utility>

namespace {

struct Binding {
    const char* item;
    bool (App::*handler)();
};

// In the order the handlers are registered.
const Binding kBindings[] = {
    {"AidePreferences", &App::_AidePreferences_Action},
    {"AideApropos", &App::_AideApropos_Action},
    {"FilePrtOptions", &App::_FilePrtOptions_Action},
    {"AideHelp", &App::_AideHelp_Action},
    {"MenuShowHideTools", &App::_MenuShowHideTools_Action},
    {"MenuCheckUpdate", &App::_MenuCheckUpdate_Action},
    {"MenuImageList", &App::_MenuImageList_Action},
    {"MenuShowImage", &App::_MenuShowImage_Action},
    {"MenuAddImage", &App::_MenuAddImage_Action},
    {"MenuNewGame", &App::_MenuNewGame_Action},
};

struct State {
    // The handlers' connections. A fresh state disconnects those of the one it replaces, so a
    // new install or a reset leaves no handler behind.
    QList<QMetaObject::Connection> connections;

    State() = default;
    State(State&&) = default;
    State& operator=(State&& fresh) noexcept
    {
        for (const QMetaObject::Connection& c : std::as_const(connections))
            QObject::disconnect(c);
        connections = std::move(fresh.connections);
        return *this;
    }
};

platform::ModuleState<State> state;

void bind(QAction* action, bool (App::*handler)())
{
    state.connections.append(QObject::connect(action, &QAction::triggered, action, [handler] {
        if (App* a = App::instance())
            (a->*handler)();
    }));
}

} // namespace

void InstallMenuHandlers()
{
    state.reset();

    MainMenuBar* bar = MainMenuBar::instance();
    for (const Binding& b : kBindings) {
        // The print-options handler has no item on this menu bar.
        if (QAction* action = bar->item(QString::fromLatin1(b.item)))
            bind(action, b.handler);
    }
    // The Quit item asks the application to close, as the system's quit request does.
    if (QAction* quit = bar->item(QStringLiteral("FileQuit")))
        bind(quit, &App::Event_CancelClose);

    // A quit that passes neither close request (the session ending) still keeps the moves.
    if (auto* core = QCoreApplication::instance())
        state.connections.append(QObject::connect(core, &QCoreApplication::aboutToQuit, core, [] { SaveGameIfChanged(); }));
}

bool SaveGameIfChanged()
{
    using namespace GameGlobals;
    if (!PositionsChanged && !PictDataChanged)
        return false;
    // The count written with the preferences must be the one the data file is about to hold.
    if (MW* window = MW::instanceIfExists()) {
        int added = 0;
        for (qsizetype i = std::max(0, NbBuildInPict); i < window->myPersonnage.size(); ++i) {
            if (window->myPersonnage.at(i) && window->myPersonnage.at(i)->IsNotDeleted)
                ++added;
        }
        NbAddedPict = added;
    }
    bool written = false;
    if (App* a = App::instance()) {
        const bool prefsWritten = a->WritePreferences();
        MW* window = MW::instanceIfExists();
        const bool dataWritten = !window || WriteNotBuildInData(window->myPersonnage, a->NotBuildInDataFile);
        written = prefsWritten && dataWritten;
    }
    // A failed write has been reported; what it should have saved stays pending for the next save.
    if (written) {
        PositionsChanged = false;
        PictDataChanged = false;
    }
    return true;
}
