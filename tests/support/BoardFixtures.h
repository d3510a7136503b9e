#pragma once

#include "board/GameGlobals.h"
#include "board/MW.h"
#include "common/UILanguage.h"
#include "platform/ModuleState.h"

#include <QColor>
#include <QImage>
#include <QPainter>

// Small generated boards for the board tests.
namespace BoardFixtures {

// The game state a test starts from: every module as at a first start (English texts).
inline void resetGame()
{
    platform::ResetModuleStates();
}

// Closes the main window and clears the game state again.
inline void closeBoard()
{
    MW::destroyInstance();
    resetGame();
}

// A board with no black pixel anywhere: a smooth gradient with every channel at least 20.
inline QImage gradientBoard(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y) {
        auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < w; ++x)
            line[x] = qRgb(20 + (x * 200) / w, 20 + (y * 200) / h, 120);
    }
    return img;
}

// Four flat quadrants split at (sx, sy): red, green / blue, white.
inline QImage quadrantBoard(int w, int h, int sx, int sy)
{
    QImage img(w, h, QImage::Format_RGB32);
    QPainter p(&img);
    p.fillRect(0, 0, sx, sy, QColor(255, 0, 0));
    p.fillRect(sx, 0, w - sx, sy, QColor(0, 255, 0));
    p.fillRect(0, sy, sx, h - sy, QColor(0, 0, 255));
    p.fillRect(sx, sy, w - sx, h - sy, QColor(255, 255, 255));
    return img;
}

inline bool hasBlack(const QImage& img, QPoint* where = nullptr)
{
    const QImage rgb = img.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < rgb.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        for (int x = 0; x < rgb.width(); ++x) {
            if ((line[x] & 0xffffff) == 0) {
                if (where)
                    *where = {x, y};
                return true;
            }
        }
    }
    return false;
}

} // namespace BoardFixtures
