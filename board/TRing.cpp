#include "board/TRing.h"

#include "platform/Conversions.h"
#include "platform/MouseCursor.h"

#include <utility>

void TRing::Create(const QImage& pict)
{
    Pict = pict.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    SizeX = pict.width();
    SizeY = pict.height();
    const BoardView* board = m_board.get();
    const BoardMapping mapping = board ? board->mapping() : BoardMapping{};
    SizeXScaled = platform::toInt(mapping.toBoardLength(SizeX));
    SizeYScaled = platform::toInt(mapping.toBoardLength(SizeY));
    BkgPict = QImage(SizeX, SizeY, QImage::Format_RGB32);
    BkgPict.fill(Qt::white);
    AlreadyDraw = false;
}

void TRing::PosTo(int x, int y)
{
    X = platform::toInt(x - SizeX / 2.0);
    Y = platform::toInt(y - SizeY / 2.0);
    if (AlreadyDraw) {
        // The ring is the cursor, so the board under the old place needs no repair.
        if (X != OldX || Y != OldY)
            capture();
        return;
    }
    capture();
    AlreadyDraw = true;
}

void TRing::Hide()
{
    if (!AlreadyDraw)
        return;
    platform::MouseCursor::set(QCursor(Qt::ArrowCursor));
    capture();
}

void TRing::capture()
{
    // Taken from the board as fitted now, so it spans SizeX x SizeY window pixels at the
    // current scale, also after a later fit.
    if (const BoardView* board = m_board.get(); board && SizeX > 0 && SizeY > 0) {
        if (std::optional<QImage> taken = board->capture(QRect(X, Y, SizeX, SizeY)))
            BkgPict = std::move(*taken);
    }
    OldX = X;
    OldY = Y;
}
