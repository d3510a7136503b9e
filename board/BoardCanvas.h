#pragma once

#include "board/BoardFit.h"

#include <QImage>
#include <QList>
#include <QPoint>
#include <QRegion>
#include <QString>
#include <QTimer>
#include <QWidget>

class MW;

// The board canvas. It composes, for each damaged rectangle: the fitted board, the loupe, the
// characters' thumbnails in array order, then the score thumbnail. Every drawing on the board
// changes a layer and repaints only the rectangles it touched.
class BoardCanvas : public QWidget {
    Q_OBJECT

public:
    explicit BoardCanvas(MW* owner);

    // Scales the whole board picture once for this fit, fast; the smooth build follows once the
    // size has settled. The board is built to cover every pixel of a w x h canvas.
    void fitBoard(const QImage& board, const BoardFit& fit, int w, int h);
    // The smooth build of the fitted board; the settle timer runs it.
    void smoothBoard();
    bool hasBoard() const { return !m_boardWin.isNull(); }

    // The fitted board under a window rectangle, one window pixel per pixel; pixels beyond the
    // board picture are 0.
    QImage capture(const QRect& windowRect) const;
    // The fitted board under the whole canvas (the clean board, without anything over it).
    QImage backdrop() const;

    // The characters' thumbnails, one slot per index of the character array.
    void setThumbnail(int index, const QImage& pict, QPoint topLeft);
    void removeThumbnail(int index);
    void clearThumbnails();
    bool thumbnailShown(int index) const;
    QPoint thumbnailPos(int index) const;

    // A position read-out over the board at (100, 100) on a white band; empty removes it.
    void setReadout(const QString& text);
    QString readout() const { return m_readout; }

    // Repaints a window rectangle.
    void damage(const QRect& r);

    // What was handed to update() since the last reset, for tests and measurements.
    struct DamageLog {
        int calls = 0;
        qint64 area = 0;
        QRegion region;
    };
    const DamageLog& damageLog() const { return m_log; }
    void resetDamageLog() { m_log = {}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void build(Qt::TransformationMode mode);

    struct Thumb {
        QImage pict;
        QPoint pos;
        bool shown = false;
        QRect rect() const { return {pos, pict.size()}; }
    };

    MW* m_owner;
    QImage m_board;
    BoardFit m_fit;
    QSize m_size;
    QImage m_boardWin;
    QPoint m_origin;
    bool m_smooth = false;
    QTimer m_settle;
    QList<Thumb> m_thumbs;
    DamageLog m_log;
    bool m_grabbed = false;
    QString m_readout;
    QRect readoutRect() const;
};
