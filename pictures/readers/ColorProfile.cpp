#include "pictures/readers/ColorProfile.h"

#include <QColorSpace>

namespace readers::ColorProfile {

namespace {

// Far beyond any RGB profile (a few kilobytes; a few hundred with lookup tables): a larger one
// is not parsed at all.
constexpr qsizetype MaxProfileBytes = 4 * 1024 * 1024;

} // namespace

bool toSrgb(QImage& image, QByteArrayView icc)
{
    if (image.isNull() || icc.isEmpty() || icc.size() > MaxProfileBytes)
        return false;
    const QColorSpace source = QColorSpace::fromIccProfile(icc.toByteArray());
    const QColorSpace srgb(QColorSpace::SRgb);
    if (!source.isValid() || source == srgb)
        return false;
    image.setColorSpace(source);
    image.convertToColorSpace(srgb);
    return true;
}

} // namespace readers::ColorProfile
