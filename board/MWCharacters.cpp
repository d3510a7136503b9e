// The characters as a whole: placing them, their thumbnails, the score count and a new game.
#include "board/MW.h"

#include "board/BoardCanvas.h"
#include "board/GameGlobals.h"
#include "board/TVignette.h"

#include <QAction>

void MW::ShowPosition(int x, int y)
{
    Q_UNUSED(x);
    Q_UNUSED(y);
}

void MW::ShowAllImages() {}

void MW::ShowAllImages(int index)
{
    Q_UNUSED(index);
}

void MW::InitPersonnages() {}

void MW::GetDiscoveredStat()
{
    using namespace GameGlobals;
    const int total = 0;
    const int found = 0;
    if (found > 0) {
        if (QAction* item = MenuNewGame())
            item->setVisible(true);
    }
    if (found == total && !ApplausePlayed && total > 0) {
        if (m_applause)
            m_applause->play();
        ApplausePlayed = true;
    }
    if (ShowResults && MyVignette)
        MyVignette->ShowScore(found, total);
}

void MW::Initialize()
{
    DoResize();
    GameGlobals::ApplausePlayed = false;
}

int MW::indexOf(const TPersonnage* character) const
{
    for (int i = 0; i < myPersonnage.size(); ++i) {
        if (myPersonnage[i].get() == character)
            return i;
    }
    return -1;
}

void MW::stampThumbnail(const TPersonnage* character, const QImage& pict, int left, int top)
{
    const int i = indexOf(character);
    if (i >= 0)
        Cnvs->setThumbnail(i, pict, QPoint(left, top));
}

const QList<MW::BuiltIn>& MW::builtInCharacters()
{
    static const QList<BuiltIn> table{
        {"Clochette0.jpg", 937, 667, qRgb(255, 255, 255), false},
        {"Clochette1.jpg", 873, 503, qRgb(255, 255, 255), false},
        {"aurore_portrait.jpg", 815, 899, qRgb(44, 43, 39), true},
        {"BlacheNeige.jpg", 1498, 1499, qRgb(255, 255, 255), false},
        {"LaReine.jpeg", 1179, 918, qRgb(128, 119, 174), true},
        {"SorciereBalais.jpg", 2356, 736, qRgb(255, 255, 255), false},
        {"SorciereEtPomme.jpg", 2383, 974, qRgb(255, 255, 255), false},
        {"SorciereAlOeuil.jpg", 3046, 1293, qRgb(255, 255, 255), false},
        {"DeuxNains.jpg", 1959, 2114, qRgb(255, 255, 255), false},
        {"Cendrillon.jpg", 598, 1329, qRgb(255, 255, 255), false},
        {"Phacochere.jpg", 3480, 1781, qRgb(255, 255, 255), false},
        {"Reponse.jpg", 1010, 914, qRgb(255, 255, 255), false},
        {"Fee9.jpg", 911, 909, qRgb(255, 255, 255), false},
        {"Fee10.jpg", 1239, 911, qRgb(255, 255, 255), false},
        {"Dragon.jpg", 1914, 406, qRgb(130, 16, 18), true},
        {"Monstre.jpg", 2720, 1243, qRgb(255, 255, 255), false},
        {"Trotro.jpg", 1320, 1521, qRgb(255, 255, 255), false},
        {"MiravontelPersonnages.jpg", 1420, 400, qRgb(255, 255, 255), false},
    };
    return table;
}

void MW::playTick()
{
    if (m_tick)
        m_tick->play();
}

bool MW::selectedIsValid()
{
    if (SelectedImage >= myPersonnage.size() || SelectedImage < -1)
        SelectedImage = -1;
    return SelectedImage >= 0;
}
