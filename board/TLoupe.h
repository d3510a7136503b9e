#pragma once

#include <QImage>
#include <QRect>
#include <functional>

class QPainter;

// The magnifier: a square on the board that shows the ring's capture enlarged behind a
// circular window cut into a frame, black over plain board and red over a character. It is a
// layer of the board canvas: drawing changes its state and repaints its square.
class TLoupe {
public:
    QImage Monture;
    QImage MontureR;
    int ActualWidth = 0;
    int ActualHeight = 0;
    int XPos = 0;
    int YPos = 0;
    QImage Bgk;

    // Builds the two frames and takes the size from the game module and the place from the
    // main window.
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

private:
    void show();
    void damage(const QRect& r) const;

    QImage m_source;  // the capture, shown enlarged
    QImage m_content; // what was painted over the enlargement since the last Draw (transparent elsewhere)
    bool m_hasContent = false;
    bool m_red = false;
    bool m_shown = false;
    QRect m_onBoard;
    mutable QImage m_frames[2];
    mutable QSize m_frameSize;
};
