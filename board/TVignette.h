#pragma once

#include "board/BoardView.h"

#include <QFont>
#include <QImage>
#include <QRect>
#include <QString>

class QPainter;

// The score thumbnail: a rounded dark box on the board with an icon, two lines of text and a
// progress bar. A layer of the board canvas, shown only while the score display is on.
class TVignette {
public:
    // The box is shown on the board it is made for; without one it repaints nothing.
    explicit TVignette(BoardView::Ref board = {}) : m_board(board) {}

    QImage Pict;
    int Width = 0;
    int Height = 0;
    int XStart = 0;
    int YStart = 0;
    int VignettePosX = 0;
    int VignettePosY = 0;
    int LastNbrDec = 0;
    int LastNbrTotal = 0;
    int IconHeight = 0;

    // The two icons: the usual one and the one shown when every character is found.
    void setIcons(const QImage& icon, const QImage& allFound);

    // Rebuilds the box from the current texts and sizes; draws nothing on the board.
    void Create();
    void ShowScore(int found, int total);
    // Strictly inside the box.
    bool IsCursorInside(int x, int y) const;
    void ShowLastScore();

    // The two lines of a score, from the game texts and the UI language.
    static QString firstLine(int found, int langage);
    static QString secondLine(int found, int total);

    // Pict with the last score drawn in it. A score is drawn when it is shown or asked for,
    // not on every recount: a move can find several characters.
    const QImage& picture();

    // Whether a press at (x, y) takes the box: only while it is shown.
    bool grabsAt(int x, int y) const;
    QRect rect() const { return {VignettePosX, VignettePosY, Width, Height}; }
    bool isOnBoard() const;
    QFont font() const;
    // Puts Pict on the board at its place, as it is.
    void putOnBoard();
    // Takes the box off the board: the board shows again where it was.
    void takeOffBoard();
    // Repaints after VignettePosX or VignettePosY were written directly.
    void placeChanged();
    // Composes the box into a damaged rectangle of the canvas.
    void paintOnBoard(QPainter& p, const QRect& clip);

private:
    void render();
    void damage(const QRect& r) const;
    // The box in the score colour with each icon, made once per box rather than per score.
    void buildLayers();
    // What a new score changes when the icon stays: the texts right of the icon, and the bar.
    QRect textBand() const;
    QRect barRect() const;

    BoardView::Ref m_board;
    QImage m_icon;
    QImage m_allFound;
    bool m_onBoard = false;
    QRect m_boardRect;
    // What Pict shows, so a recount with the same score does not draw it again.
    qint64 m_generation = 0;
    struct Key {
        qint64 generation = -1;
        int found = 0;
        int total = 0;
        int langage = 0;
        bool operator==(const Key&) const = default;
    } m_drawn;
    Key m_shownKey;
    Key m_wanted;
    // [0] the usual icon, [1] the all-found one; built for m_layersGeneration.
    QImage m_layers[2];
    qint64 m_layersGeneration = -1;
    // A score has been drawn: a rebuilt box shows it again, not the sample.
    bool m_scored = false;
    QFont m_font;
};
