#pragma once

// Pictures saved with a wide-gamut colour profile, for the checks that a decoder shows them in
// sRGB, and the colour each should show as.

#include <QBuffer>
#include <QColorSpace>
#include <QImage>
#include <QString>

#include <algorithm>

namespace fixtures {

// Adobe RGB values of a green far outside sRGB, the colour the profile tests store.
inline constexpr QRgb WideGreen = qRgb(40, 200, 60);

// A flat picture of one colour whose values are in Adobe RGB (1998), saved by Qt in the format
// with that space's ICC profile embedded.
inline QByteArray savedWithProfile(const char* format, QRgb colour = WideGreen, QSize size = QSize(16, 16))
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

// Empty when `shown` is, within tolerance, how WideGreen shows in sRGB; else what is wrong.
inline QString wideGreenMismatch(QRgb shown, int tolerance)
{
    const QRgb expected = adobeRgbShownInSrgb(WideGreen);
    if (colourDistance(expected, WideGreen) <= 20)
        return QStringLiteral("the conversion would not show");
    if (colourDistance(shown, expected) <= tolerance)
        return {};
    return QStringLiteral("%1 instead of %2").arg(shown, 8, 16).arg(expected, 8, 16);
}

} // namespace fixtures
