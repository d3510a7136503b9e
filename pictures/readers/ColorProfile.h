#pragma once

#include <QByteArrayView>
#include <QImage>

namespace readers {

// The colours of a picture that carries an ICC profile, shown as the desktop's viewers show
// them: converted to sRGB.
namespace ColorProfile {

// Converts a 32-bit picture from the profile's colours to sRGB in place. A profile that is
// empty, already sRGB, damaged or of a kind the framework cannot convert (not RGB, lookup
// tables) leaves the picture as it is; true when the colours were converted.
bool toSrgb(QImage& image, QByteArrayView icc);

} // namespace ColorProfile

} // namespace readers
