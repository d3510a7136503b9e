#pragma once

// Pictures saved with a wide-gamut colour profile, for the checks that a decoder shows them in
// sRGB, and the colour each should show as.

#include <QBuffer>
#include <QColorSpace>
#include <QImage>

namespace fixtures {

// A flat picture of one colour whose values are in Adobe RGB (1998), saved by Qt in the format
// with that space's ICC profile embedded.
inline QByteArray savedWithProfile(const char* format, QRgb colour, QSize size = QSize(16, 16))
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    image.setColorSpace(QColorSpace(QColorSpace::AdobeRgb));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format, 95);
    return bytes;
}

// The sRGB colour that Adobe RGB values show as.
inline QRgb adobeRgbShownInSrgb(QRgb colour)
{
    return QColorSpace(QColorSpace::AdobeRgb).transformationToColorSpace(QColorSpace(QColorSpace::SRgb)).map(colour);
}

inline int colourDistance(QRgb a, QRgb b)
{
    return std::max({qAbs(qRed(a) - qRed(b)), qAbs(qGreen(a) - qGreen(b)), qAbs(qBlue(a) - qBlue(b))});
}

} // namespace fixtures
