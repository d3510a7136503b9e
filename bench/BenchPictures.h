#pragma once

#include "tests/support/PictureFixtures.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QRandomGenerator>

#include <random>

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

// A photo-like picture: smooth gradients with grain, so the JPEG is of a realistic size.
inline QImage grainyPhoto(int w, int h, unsigned seed)
{
    QImage image(w, h, QImage::Format_RGB32);
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> grain(0, 39);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int n = grain(rng);
            line[x] = qRgb(int((qint64(x) * 250 / w + n) & 255), int((qint64(y) * 250 / h + n) & 255),
                           int((qint64(x + y) * 350 / (w + h)) & 255));
        }
    }
    return image;
}

inline QImage photo4000x3000()
{
    return grainyPhoto(4000, 3000, 12345);
}

// One page of 4000 x 3000 points showing the JPEG unchanged (DCTDecode), so one point is one pixel.
inline QByteArray pdfHoldingJpeg(const QByteArray& jpeg)
{
    return fixtures::pdfOf(
        {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
         "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 4000 3000] /Resources << /XObject << /Im0 4 0 R >> >> "
         "/Contents 5 0 R >>",
         fixtures::pdfStream("/Type /XObject /Subtype /Image /Width 4000 /Height 3000 /ColorSpace /DeviceRGB "
                             "/BitsPerComponent 8 /Filter /DCTDecode",
                             jpeg),
         fixtures::pdfStream("", "q 4000 0 0 3000 0 0 cm /Im0 Do Q")});
}

} // namespace bench
