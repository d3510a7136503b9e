#pragma once

#include <QImage>
#include <QRandomGenerator>

namespace bench {

// Something like a photograph: smooth shading with a little grain, which PNG compresses about
// as badly as a real one.
inline QImage photoLike(int w, int h, int seed, bool withMask)
{
    QRandomGenerator rng{quint32(seed)};
    QImage img(w, h, QImage::Format_ARGB32);
    for (int y = 0; y < h; ++y) {
        auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const int grain = int(rng.bounded(12));
            const int alpha = withMask ? ((x - w / 2) * (x - w / 2) + (y - h / 2) * (y - h / 2) < 200 * 200 ? 255 : 0)
                                       : 255;
            line[x] = qRgba((x * 255 / w + grain + seed) & 255, (y * 255 / h + grain) & 255,
                            ((x + y) / 5 + grain * 2) & 255, alpha);
        }
    }
    return img.convertToFormat(withMask ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
}

} // namespace bench
