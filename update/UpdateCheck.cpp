/*
 * Answers the menu's update check with a message only. The interactive flag is ignored. A
 * connected machine gets its network interface refreshed before the init-failed message.
 */
#include "update/UpdateCheck.h"

#include "common/AppLink.h"
#include "platform/Environment.h"
#include "platform/MessageService.h"
#include "update/ModUpdate.h"

#include <exception>

void CheckUpdateFromMenu()
{
    DoCheckUpdate(true);
}

void DoCheckUpdate(bool interactive)
{
    Q_UNUSED(interactive);
    bool connected = false;
    try {
        connected = platform::Environment::instance().network().connected;
    } catch (const std::exception&) {
        // A query that throws is taken as no network.
        connected = false;
    }
    if (!connected) {
        platform::MsgBox(ModUpdate::MsgNotConnected);
        return;
    }
    // No updater object exists here, whatever UpdaterReady says: the updater counts as off.
    AppLink::instance().refreshNetworkInterface();
    platform::MsgBox(ModUpdate::MsgInitFailed);
}
