#include "shell/MainWindowPrefsLink.h"

#include "board/GameGlobals.h"
#include "board/MW.h"
#include "board/TPersonnage.h"

#include <algorithm>

int MainWindowPrefsLink::windowTop()
{
    return MW::instance()->geometry().top();
}

int MainWindowPrefsLink::windowLeft()
{
    return MW::instance()->geometry().left();
}

int MainWindowPrefsLink::loupeX()
{
    return MW::instance()->Xpos;
}

int MainWindowPrefsLink::loupeY()
{
    return MW::instance()->YPos;
}

void MainWindowPrefsLink::setLoupe(int x, int y)
{
    MW::instance()->Xpos = x;
    MW::instance()->YPos = y;
}

QList<BoardPrefsLink::Character> MainWindowPrefsLink::builtInCharacters()
{
    const MW* w = MW::instance();
    if (w->myPersonnage.isEmpty())
        return BoardPrefsLink::builtInCharacters();
    QList<Character> list;
    const int n = std::min<int>(GameGlobals::NbBuildInPict, int(w->myPersonnage.size()));
    for (int i = 0; i < n; ++i) {
        const TPersonnage& p = *w->myPersonnage.at(i);
        list.append({p.IsVisible, p.IsNotDeleted, p.Xmid, p.Ymid, p.BgkColor});
    }
    return list;
}
