#include "update/Updater.h"

#include "update/ModUpdate.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcUpdate, "quorvelle.update")

void InitUpdater()
{
    // The feed reader is not part of this build yet: there is no updater to start, so the menu
    // command reports that instead of checking.
    ModUpdate::UpdaterReady = false;
    qCInfo(lcUpdate) << "update checking is not available in this build; check at start:"
                     << ModUpdate::CheckAtStart;
}
