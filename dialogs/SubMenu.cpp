/*
 * Gives each recent-files submenu item its behaviour: the constructor stores the tag and turns "-"
 * into a separator, and a trigger runs Event_Action, which by tag either asks before erasing the
 * list or reopens one entry.
 */
#include "dialogs/SubMenu.h"

#include "common/AppLink.h"
#include "dialogs/RecentsModule.h"
#include "platform/MessageService.h"

SubMenu::SubMenu(const QString& text, int tag, QObject* parent) : QAction(text, parent)
{
    // Tag() reads this value back, so the number stored here decides what Event_Action does.
    setData(tag);
    setSeparator(text == QLatin1String("-"));
    connect(this, &QAction::triggered, this, [this] { Event_Action(); });
}

bool SubMenu::Event_Action()
{
    using namespace RecentsModule;
    const int tag = Tag();
    // Every tag above NbRecents reaches the erase question, which is how the erase command
    // (NbRecents + 2) is handled.
    if (tag > NbRecents) {
        const int answer = platform::MsgBox(StrEraseQuestion, platform::MessageService::StyleWarningYesNo,
                                            StrEraseRecents);
        if (answer == platform::MessageService::AnswerYes)
            EraseRecents();
        return false;
    }
    // An entry whose path names no file does nothing, as in the recent-files window.
    if (tag >= 1) {
        // Tags count from 1 and RecentFile from 0: tag 1 reopens entry 0.
        if (const std::optional<platform::FileItem> file = RecentFile(tag - 1))
            AppLink::instance().readThisFile(*file);
    }
    return false;
}
