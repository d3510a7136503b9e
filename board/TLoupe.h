#pragma once

#include "board/BoardView.h"

#include <QImage>
#include <QRect>
#include <functional>

class QPainter;

// The magnifier: a square on the board that shows the ring's capture enlarged behind a
// circular window cut into a frame, black over plain board and red over a character. It is a
// layer of the board canvas: drawing changes its state and repaints its square.
class TLoupe {
public:
    // The loupe lies on the board it is made for; without one it takes no place and repaints nothing.
    explicit TLoupe(BoardView::Ref board = {}) : m_board(board) {}

    QImage Monture;
    QImage MontureR;
    int ActualWidth = 0;
    int ActualHeight = 0;
    int XPos = 0;
    int YPos = 0;
    QImage Bgk;

    // Builds the two frames and takes the size from the game module and the place from the
    // board.
    void Create();
    // Shows the top-left 128 x 128 of pict enlarged into the square, with the black frame.
    void Draw(const QImage& pict);
    // Turns the frame red; what the loupe shows inside stays. pict is not used.
    void DrawR(const QImage& pict);
    // Strictly inside the square.
    bool IsCursorInside(int x, int y) const;

    // Paints over what the loupe shows inside its frame; the painter takes window coordinates.
    // A character revealed in the loupe is drawn this way.
    void paintContent(const std::function<void(QPainter&)>& paint);
    // The frame scaled to the loupe's size, black or red.
    const QImage& frame(bool red) const;

    QRect rect() const { return {XPos, YPos, ActualWidth, ActualHeight}; }
    bool isShown() const { return m_shown; }
    bool isRed() const { return m_red; }
    // Takes the loupe off the board (a new fit of the board does this).
    void clearFromBoard();
    // Composes the loupe into a damaged rectangle of the canvas.
    void paint(QPainter& p, const QRect& clip) const;
    // The same picture drawn layer by layer onto the canvas, as paint would without its cache.
    void paintLayers(QPainter& p, const QRect& clip) const;
    // Whether paint covers every pixel of clip, so nothing under it needs drawing first.
    bool hidesBoard(const QPainter& p, const QRect& clip) const;

private:
    void show();
    void damage(const QRect& r) const;
    bool composable(const QPainter& p) const;
    bool enlargementMap() const;
    void compose() const;

    BoardView::Ref m_board;
    QImage m_source;  // the capture, shown enlarged
    QImage m_content; // what was painted over the enlargement since the last Draw (transparent elsewhere)
    bool m_hasContent = false;
    bool m_red = false;
    bool m_shown = false;
    QRect m_onBoard;
    mutable QImage m_frames[2];
    mutable QSize m_frameSize;
    // The loupe as painted, rebuilt when what it shows changes; a move shows a new capture,
    // so the enlargement is made by copying whole rows rather than sampling every pixel.
    mutable QImage m_composed;
    mutable bool m_stale = true;
    // Which capture column and row each loupe pixel shows, as the painter's own scaling picks
    // them; empty when that choice is not one column per x and one row per y.
    mutable QList<int> m_fromColumn;
    mutable QList<int> m_fromRow;
    mutable QSize m_mapSize;
};
