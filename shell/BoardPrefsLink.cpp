#include "shell/BoardPrefsLink.h"

#include "board/GameGlobals.h"
#include "board/MW.h"
#include "shell/App.h"

int BoardPrefsLink::windowTop()
{
    return MW::instance()->geometry().top();
}

int BoardPrefsLink::windowLeft()
{
    return MW::instance()->geometry().left();
}

int BoardPrefsLink::loupeX()
{
    return m_loupeX;
}

int BoardPrefsLink::loupeY()
{
    return m_loupeY;
}

void BoardPrefsLink::setLoupe(int x, int y)
{
    m_loupeX = x;
    m_loupeY = y;
}

QList<BoardPrefsLink::Character> BoardPrefsLink::builtInCharacters()
{
    QList<Character> out;
    const App* a = App::instance();
    for (int i = 0; i < GameGlobals::NbBuildInPict; ++i) {
        Character c;
        c.IsVisible = GameGlobals::ListePersonnagesVisible.value(i, true);
        if (a) {
            c.IsNotDeleted = a->IsNotDeleted.value(i, true);
            c.Xmid = a->Xmid.value(i, 0);
            c.Ymid = a->Ymid.value(i, 0);
            c.BgkColor = a->BgkColor.value(i, QColor(255, 255, 255));
        }
        out.append(c);
    }
    return out;
}

BoardPrefsLink& BoardPrefsLink::fallback()
{
    static BoardPrefsLink defaultLink;
    return defaultLink;
}
