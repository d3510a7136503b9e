/*
 * Reports file errors to the player. Both AfficheFileError overloads read the item's last error
 * code and treat zero as success (one of them also accepts a code it is given). Any other code
 * goes to TrouveFileErreur, which turns known codes into a warning headed by the file's name.
 * ReadThisFile also drops a vanished file from the recents.
 */
#include "shell/App.h"

#include "common/UITexts.h"
#include "dialogs/RecentsModule.h"
#include "platform/MessageService.h"

namespace {

// Falls back to the full path when the item has no name, so the message still says which file.
QString displayName(const platform::FileItem& file)
{
    const QString name = file.name();
    return name.isEmpty() ? file.path() : name;
}

} // namespace

bool App::AfficheFileError(const platform::FileItem& file)
{
    const int code = file.lastErrorCode();
    if (code == 0)
        return true;
    TrouveFileErreur(file, code);
    return false;
}

bool App::AfficheFileError(const platform::FileItem& file, int acceptedCode)
{
    const int code = file.lastErrorCode();
    // For example, with acceptedCode set to FileNotFound, a missing file returns true silently,
    // while AccessDenied is still reported.
    if (code == 0 || code == acceptedCode)
        return true;
    TrouveFileErreur(file, code);
    return false;
}

void App::TrouveFileErreur(const platform::FileItem& file, int code)
{
    using namespace UITexts;
    using platform::FileItem;
    const QString name = displayName(file);
    QString message;
    switch (code) {
    case FileItem::DestinationMissing:
        message = name + QLatin1Char('\n') + MsgDestinationMissing;
        break;
    case FileItem::FileNotFound:
        message = name + QLatin1Char('\n') + MsgFileNotFound;
        break;
    case FileItem::AccessDenied:
        message = name + QLatin1Char('\n') + MsgAccessDenied;
        break;
    case FileItem::OutOfMemory:
        message = name + QLatin1Char('\n') + MsgOutOfMemory;
        break;
    case FileItem::FileInUse:
        message = name + QLatin1Char('\n') + MsgFileInUse;
        break;
    case FileItem::InvalidName:
        message = name + QLatin1Char('\n') + MsgInvalidName;
        break;
    // Unknown codes get the generic read/write text with the number appended: code 9 ends in
    // "(9).".
    default:
        message = MsgReadWriteError + name + QLatin1Char('\n') + MsgUnknownIOError + QStringLiteral(" (")
                  + QString::number(code) + QStringLiteral(").");
        break;
    }
    platform::MsgBox(message, platform::MessageService::StyleWarning, WarningTitle + QStringLiteral(" !"));
}

void App::ReadThisFile(const platform::FileItem& file)
{
    if (file.exists()) {
        // The same words in every language.
        platform::MsgBox(QStringLiteral("Ouverture de ") + file.name());
        return;
    }
    // A file that is gone loses its recents entry, and the preferences are rewritten so the list
    // is saved without it.
    RemoveMissingRecent(file);
    WritePreferences();
    platform::MsgBox(UITexts::MsgFileNotFound + QStringLiteral(" (") + displayName(file) + QStringLiteral(")."));
}
