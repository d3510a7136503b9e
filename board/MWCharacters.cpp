// The characters as a whole: placing them, their thumbnails, the score count and a new game.
#include "board/MW.h"

#include "board/BoardCanvas.h"
#include "board/GameGlobals.h"
#include "board/TLoupe.h"
#include "board/TOverRing.h"
#include "board/TPersonnage.h"
#include "board/TRing.h"
#include "board/TVignette.h"

#include <QAction>

void MW::ShowPosition(int x, int y)
{
    int u = 0;
    int v = 0;
    GetPosition(x, y, u, v);
    Cnvs->setReadout(QStringLiteral("u = %1 v = %2").arg(u).arg(v));
}

void MW::GetPosition(int x, int y, int& u, int& v) const
{
    const QPoint board = mapping().toBoard(x, y);
    u = board.x();
    v = board.y();
}

void MW::placeThumbnail(int index)
{
    TPersonnage& p = *myPersonnage[index];
    if (!p.IsNotDeleted || !p.IsVisible)
        return;
    p.DrawSmallPict(*this);
    // The clean board under the thumbnail, never another thumbnail.
    p.SmallPictBgk = Cnvs->capture(
        QRect(p.OldSmallPictX, p.OldSmallPictY, TPersonnage::SmallPictSide, TPersonnage::SmallPictSide));
}

void MW::ShowAllImages()
{
    for (int i = 0; i < myPersonnage.size(); ++i)
        placeThumbnail(i);
}

void MW::ShowAllImages(int index)
{
    if (index >= 0 && index < myPersonnage.size())
        placeThumbnail(index);
}

void MW::InitPersonnages()
{
    using namespace GameGlobals;
    myRing = std::make_shared<TRing>(this);
    myRing->Create(m_ringPicture);

    auto over = std::make_shared<TOverRing>(0, 0, 128, 128, false, true);
    over->Pict = m_ringPicture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    over->Hiden = true;
    MyOverRing = over;

    myPersonnage.clear();
    Cnvs->clearThumbnails();
    SelectedImage = -1;
    for (const BuiltIn& row : builtInCharacters()) {
        const QString name = QString::fromLatin1(row.picture);
        const QImage picture = m_characterPictures ? m_characterPictures(name) : QImage();
        auto p = std::make_shared<TPersonnage>();
        myPersonnage.append(p);
        if (row.hasColour)
            p->Create(picture, row.x, row.y, QColor(row.colour), true, false);
        else
            p->Create(picture, row.x, row.y, true, false);
    }
    NbBuildInPict = int(myPersonnage.size());
}

namespace {

// A character the score counts.
bool counted(const TPersonnage& p)
{
    return p.IsNotDeleted && p.IsVisible;
}

} // namespace

void MW::GetDiscoveredStat()
{
    using namespace GameGlobals;
    int total = 0;
    int found = 0;
    for (int i = 0; i < myPersonnage.size(); ++i) {
        TPersonnage& p = *myPersonnage[i];
        if (!counted(p))
            continue;
        ++total;
        if (p.Discovered) {
            ++found;
            p.DrawSmallPict(*this);
        }
    }
    if (found > 0) {
        if (QAction* item = MenuNewGame())
            item->setVisible(true);
    }
    if (found == total && !ApplausePlayed) {
        if (m_applause)
            m_applause->play();
        ApplausePlayed = true;
    }
    if (ShowResults && MyVignette)
        MyVignette->ShowScore(found, total);
}

void MW::ShowResultsChanged()
{
    TVignette* v = GameGlobals::MyVignette.get();
    if (!v)
        return;
    if (!GameGlobals::ShowResults) {
        v->takeOffBoard();
        return;
    }
    // Where a fit left it while it was off, if that is out of the board now.
    clampPlacesIntoCanvas();
    if (!GameGlobals::ImagesShown) {
        GetDiscoveredStat();
        return;
    }
    // Show-images mode keeps every thumbnail where the player put it: the count alone, no
    // found marks.
    int total = 0;
    int found = 0;
    for (const auto& p : std::as_const(myPersonnage)) {
        if (counted(*p)) {
            ++total;
            found += p->Discovered ? 1 : 0;
        }
    }
    v->ShowScore(found, total);
}

void MW::Initialize()
{
    DoResize();
    for (const auto& p : std::as_const(myPersonnage))
        p->Discovered = false;
    GameGlobals::ApplausePlayed = false;
}

int MW::indexOf(const TPersonnage* character) const
{
    // The recount and the thumbnail placement go through the array in order: searching on from
    // the last index found keeps a whole pass linear.
    const qsizetype n = myPersonnage.size();
    for (qsizetype k = 0; k < n; ++k) {
        const qsizetype i = (m_indexHint + k) % n;
        if (myPersonnage[i].get() == character) {
            m_indexHint = i;
            return int(i);
        }
    }
    return -1;
}

void MW::stampThumbnail(const TPersonnage* character, const QImage& pict, int left, int top)
{
    const int i = indexOf(character);
    if (i >= 0)
        Cnvs->setThumbnail(i, pict, QPoint(left, top));
}

void MW::damage(const QRect& r)
{
    if (Cnvs)
        Cnvs->damage(r);
}

std::optional<QImage> MW::capture(const QRect& r) const
{
    if (!Cnvs || !Cnvs->hasBoard())
        return std::nullopt;
    return Cnvs->capture(r);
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
    // The array can shrink (image list) and the mode can change between the move that chose
    // the thumbnail and the press that uses it.
    if (SelectedImage >= myPersonnage.size() || SelectedImage < -1 || m_lastImagesShown != GameGlobals::ImagesShown)
        SelectedImage = -1;
    return SelectedImage >= 0;
}
