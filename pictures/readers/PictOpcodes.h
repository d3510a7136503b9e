#pragma once

#include "pictures/readers/PictCanvas.h"
#include "platform/ByteCursor.h"

#include <QByteArrayView>
#include <QHash>
#include <QImage>

#include <array>

namespace readers {

// Plays a QuickDraw picture's opcodes (version 1 or 2) onto a canvas: reads each opcode's data,
// checking every length and count, keeps the drawing state and hands the drawing to PictCanvas.
class PictOpcodes {
public:
    // `start` is where the picture begins (after the file header, when there is one).
    PictOpcodes(QByteArrayView data, qsizetype start, int version);

    // The picture drawn at its frame's size, or a null image when it is damaged.
    QImage run();
    // Why run() gave a null image: short, for logs.
    QString reason() const { return m_reason; }

private:
    bool step(uint16_t op);
    bool skipData(uint16_t op);

    void readPattern(PictPattern* pattern);
    bool readPixPat(PictPattern* pattern);
    bool readRegion(QRegion* region);
    bool bitsOp(uint16_t op);
    bool quickTimeOp();
    bool textOp(uint16_t op);
    bool fontNameOp();

    bool rectOp(uint16_t op);
    bool polyOp(uint16_t op);
    bool regionOp(uint16_t op);
    // Records the first reason; false, so that a failing step can return it.
    bool fail(const QString& reason);

    platform::ByteCursor m_in;
    int m_version = 1;
    PictCanvas m_canvas;

    QPoint m_penAt;
    QPoint m_textAt;
    QHash<int, QString> m_fontNames;
    std::array<QRect, 4> m_lastShape {}; // rect, rounded rect, oval, arc
    std::array<int, 2> m_lastAngles {};
    QPolygon m_lastPoly;
    QRegion m_lastRegion;
    bool m_ended = false;
    bool m_skipPlaceholder = false;
    QString m_reason;
};

} // namespace readers
