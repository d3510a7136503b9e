#include "pictures/readers/Orientation.h"

#include "platform/PictureLimits.h"

namespace readers {

namespace {

constexpr int AsStored = 1;
constexpr int FlippedLeftRight = 2;
constexpr int Turned180 = 3;
constexpr int FlippedUpDown = 4;
constexpr int Transposed = 5;
constexpr int TurnedRight = 6;
constexpr int Transversed = 7;
constexpr int TurnedLeft = 8;

} // namespace

QImage Orientation::applied(QImage stored, int orientation, QString& reason)
{
    if (orientation <= AsStored || orientation > TurnedLeft || stored.isNull() || stored.depth() != 32)
        return stored;
    const int w = stored.width(), h = stored.height();
    const bool swapped = orientation >= Transposed;
    QImage shown = PictureLimits::allocateImage(swapped ? h : w, swapped ? w : h, stored.format());
    if (shown.isNull()) {
        reason = QStringLiteral("limit exceeded");
        return {};
    }
    const int outW = shown.width(), outH = shown.height();
    for (int y = 0; y < outH; ++y) {
        auto* line = reinterpret_cast<QRgb*>(shown.scanLine(y));
        for (int x = 0; x < outW; ++x) {
            int sx = x, sy = y;
            switch (orientation) {
            case FlippedLeftRight: sx = w - 1 - x; break;
            case Turned180: sx = w - 1 - x, sy = h - 1 - y; break;
            case FlippedUpDown: sy = h - 1 - y; break;
            case Transposed: sx = y, sy = x; break;
            case TurnedRight: sx = y, sy = h - 1 - x; break;
            case Transversed: sx = w - 1 - y, sy = h - 1 - x; break;
            default: sx = w - 1 - y, sy = x; break; // TurnedLeft
            }
            line[x] = reinterpret_cast<const QRgb*>(stored.constScanLine(sy))[sx];
        }
    }
    return shown;
}

} // namespace readers
