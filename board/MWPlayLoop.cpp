// The play loop: the canvas's four mouse handlers and the window's own mouse-down.
#include "board/MW.h"

#include "board/BoardCanvas.h"
#include "board/GameGlobals.h"
#include "board/TLoupe.h"
#include "board/TPersonnage.h"
#include "board/TRing.h"
#include "board/TVignette.h"
#include "platform/MouseCursor.h"

namespace {

QCursor standardPointer()
{
    return QCursor(Qt::ArrowCursor);
}

QCursor handClosed()
{
    return QCursor(Qt::ClosedHandCursor);
}

void useCursor(const QCursor& c)
{
    platform::MouseCursor::set(c);
}

} // namespace

int MW::imageAt(int x, int y) const
{
    // A character is taken only where its hit square holds the point. Where squares overlap,
    // the first in array order would be taken even when its thumbnail lies under another's, or
    // is not drawn at all, and a press on a visible thumbnail would move one the player cannot
    // see: the one drawn on top (thumbnails are composed in array order) is taken instead.
    for (qsizetype i = myPersonnage.size() - 1; i >= 0; --i) {
        if (Cnvs->thumbnailShown(int(i)) && myPersonnage[i]->IsChoosen(x, y, Bgkx, Bgky, Scale))
            return int(i);
    }
    return -1;
}

void MW::Cnvs_MouseMove(int x, int y)
{
    using namespace GameGlobals;
    SelectedImage = -1;
    m_lastImagesShown = ImagesShown;
    if (ImagesShown) {
        SelectedImage = imageAt(x, y);
        useCursor(SelectedImage >= 0 ? handClosed() : standardPointer());
        return;
    }

    bool hit = false;
    for (int i = 0; i < myPersonnage.size(); ++i) {
        TPersonnage& p = *myPersonnage[i];
        if (p.IsChoosen(x, y, Bgkx, Bgky, Scale)) {
            hit = true;
            if (Difficulty == 0) {
                p.Draw(*this);
                if (!p.Discovered)
                    playTick();
                p.Discovered = true;
                GetDiscoveredStat();
            }
        } else {
            p.Drawed = false;
        }
    }

    if (hit) {
        // The ring's capture stays where it was.
        if (myLoupe && myRing)
            myLoupe->DrawR(myRing->BkgPict);
        useCursor(FoundRingCursor);
    } else {
        // The loupe shows the previous capture, one move behind the mouse.
        if (myLoupe && myRing)
            myLoupe->Draw(myRing->BkgPict);
        if (myRing)
            myRing->PosTo(x, y);
        useCursor(RingCursor);
    }
    GetDiscoveredStat();
}

bool MW::Cnvs_MouseDown(int x, int y)
{
    using namespace GameGlobals;
    // The press takes what is under it now, whatever the last move found.
    if (ImagesShown) {
        SelectedImage = imageAt(x, y);
        m_lastImagesShown = true;
    }
    const bool selected = selectedIsValid();
    if (ImagesShown && selected) {
        const TPersonnage& s = *myPersonnage[SelectedImage];
        DragX = s.OldSmallPictX - x;
        DragY = s.OldSmallPictY - y;
        useCursor(handClosed());
        return true;
    }
    if (myLoupe && myLoupe->IsCursorInside(x, y)) {
        DragX = myLoupe->XPos - x;
        DragY = myLoupe->YPos - y;
        DraggingLoupe = true;
        DragStartX = myLoupe->XPos;
        DragStartY = myLoupe->YPos;
        return true;
    }
    DraggingLoupe = false;
    // A hidden score thumbnail takes no press, so what lies under it can still be clicked.
    if (MyVignette && MyVignette->grabsAt(x, y)) {
        DragX = MyVignette->VignettePosX - x;
        DragY = MyVignette->VignettePosY - y;
        DraggingVignette = true;
        DragStartX = MyVignette->VignettePosX;
        DragStartY = MyVignette->VignettePosY;
        return true;
    }
    return false;
}

void MW::Cnvs_MouseDrag(int x, int y)
{
    using namespace GameGlobals;
    if (selectedIsValid()) {
        TPersonnage& s = *myPersonnage[SelectedImage];
        // Thumbnails are layers: the neighbours and the board under the old place show again
        // by themselves once the thumbnail has moved.
        useCursor(handClosed());
        const int nx = x + DragX;
        const int ny = y + DragY;
        s.OldSmallPictX = nx;
        s.OldSmallPictY = ny;
        s.SmallPictBgk = Cnvs->capture(QRect(nx, ny, TPersonnage::SmallPictSide, TPersonnage::SmallPictSide));
        Cnvs->setThumbnail(SelectedImage, s.SmallPict, QPoint(nx, ny));
        const int half = TPersonnage::SmallPictSide / 2;
        const QPoint hidingPlace = mapping().toBoard(nx + half, ny + half);
        s.AdjustPos(hidingPlace.x(), hidingPlace.y());
        PositionsChanged = true;
        return;
    }
    if (DraggingLoupe && myLoupe) {
        useCursor(handClosed());
        myLoupe->XPos = x + DragX;
        myLoupe->YPos = y + DragY;
        clampInto(myLoupe->XPos, myLoupe->YPos, myLoupe->ActualWidth, myLoupe->ActualHeight, Cnvs->width(),
                  Cnvs->height());
        Xpos = myLoupe->XPos;
        YPos = myLoupe->YPos;
        myLoupe->Draw(myRing ? myRing->BkgPict : QImage());
        return;
    }
    if (DraggingVignette && MyVignette) {
        useCursor(handClosed());
        MyVignette->VignettePosX = x + DragX;
        MyVignette->VignettePosY = y + DragY;
        clampInto(MyVignette->VignettePosX, MyVignette->VignettePosY, MyVignette->Width, MyVignette->Height,
                  Cnvs->width(), Cnvs->height());
        VignetteX = MyVignette->VignettePosX;
        VignetteY = MyVignette->VignettePosY;
        MyVignette->ShowLastScore();
        return;
    }
    useCursor(standardPointer());
}

void MW::Cnvs_MouseUp(int x, int y)
{
    Q_UNUSED(x);
    Q_UNUSED(y);
    using namespace GameGlobals;
    useCursor(standardPointer());
    if (DraggingLoupe) {
        DraggingLoupe = false;
        if (myLoupe && (myLoupe->XPos != DragStartX || myLoupe->YPos != DragStartY))
            writePreferences();
    }
    if (DraggingVignette) {
        DraggingVignette = false;
        if (MyVignette && (MyVignette->VignettePosX != DragStartX || MyVignette->VignettePosY != DragStartY))
            writePreferences();
    }
}

bool MW::Event_MouseDown(int x, int y)
{
    using namespace GameGlobals;
    if (ImagesShown)
        return false;
    // The first character under the pointer still to be found, else the first one found: a
    // character hidden behind one already found can still be found at difficulty 1.
    TPersonnage* chosen = nullptr;
    for (int i = 0; i < myPersonnage.size(); ++i) {
        TPersonnage& p = *myPersonnage[i];
        if (!p.IsChoosen(x, y, Bgkx, Bgky, Scale))
            continue;
        if (!p.Discovered) {
            chosen = &p;
            break;
        }
        if (!chosen)
            chosen = &p;
    }
    const bool hit = chosen != nullptr;
    if (hit) {
        if (!chosen->Discovered)
            playTick();
        chosen->Draw(*this);
        chosen->Discovered = true;
        if (ShowResults)
            GetDiscoveredStat();
        useCursor(FoundRingCursor);
        if (myLoupe && myRing)
            myLoupe->DrawR(myRing->BkgPict);
    } else {
        useCursor(RingCursor);
    }
    MouseDown = !MouseDown;
    if (MouseDown && myRing) {
        myRing->PosTo(x, y);
        if (!hit && myLoupe)
            myLoupe->Draw(myRing->BkgPict);
    }
    return false;
}
