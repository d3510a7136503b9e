#pragma once

#include <QPoint>
#include <QPointF>

// The mapping between window pixels and board-picture pixels: the window point (x, y) shows the
// board pixel (x0 + scale * x, y0 + scale * y). The main window holds it as Bgkx, Bgky and Scale.
struct BoardMapping {
    double x0 = 0.0;
    double y0 = 0.0;
    double scale = 0.0; // board pixels per window pixel

    // The board pixel under a window point, each coordinate truncated toward zero.
    QPoint toBoard(double x, double y) const;
    // Where a board point lies in the window, unrounded.
    QPointF toWindow(double u, double v) const;
    // A window length in board pixels, and a board length in window pixels.
    double toBoardLength(double windowLength) const { return windowLength * scale; }
    double toWindowLength(double boardLength) const { return boardLength / scale; }
};
