#pragma once

#include "board/BoardView.h"

#include <QImage>

// The ring: keeps a copy of the board under the ring-shaped cursor, which the loupe enlarges.
// It draws no ring itself; the ring the player sees is the mouse cursor.
class TRing {
public:
    // The ring captures from the board it is made for; without one it captures nothing.
    explicit TRing(BoardView::Ref board = {}) : m_board(board) {}

    QImage Pict;
    int SizeX = 0;
    int X = 0;
    int Y = 0;
    int SizeY = 0;
    QImage BkgPict;
    bool AlreadyDraw = false;
    int OldX = 0;
    int OldY = 0;
    int SizeXScaled = 0;
    int SizeYScaled = 0;

    void Create(const QImage& pict);
    // Moves the ring area to be centred on the window point (x, y); captures when it moved.
    void PosTo(int x, int y);
    // Standard pointer and a fresh capture in place; nothing before the first capture.
    void Hide();

private:
    void capture();

    BoardView::Ref m_board;
};
