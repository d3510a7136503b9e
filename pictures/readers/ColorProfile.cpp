/*
 * Converts picture samples from the colours of an embedded ICC profile to sRGB through LittleCMS.
 * The constructor opens the profile in its own context, whose error handler keeps the first
 * complaint. It checks that the profile's colour space fits the sample layout and that a
 * matrix-and-curves profile can be inverted, then builds one transform whose output is BGRA. A
 * profile that fails any step is recorded in m_ignored and leaves m_transform null, so convert()
 * then does nothing. toSrgb applies this to a whole 32-bit QImage, row by row in place, and the
 * destructor frees the transform before the context it was made in.
 */
#include "pictures/readers/ColorProfile.h"

#include "pictures/PicturesLog.h"
#include "platform/ResultPixels.h"

#include <QColorSpace>

#include <lcms2.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace readers {

namespace {

// Far beyond any real profile (a few kilobytes; a few hundred with lookup tables): a larger one
// is not parsed at all.
constexpr qsizetype MaxProfileBytes = 4 * 1024 * 1024;

// The context's error handler: its user data is m_complaint, given at cmsCreateContext, and only
// the first message is stored, so later errors cannot hide the one that caused the failure.
void keepFirst(cmsContext context, cmsUInt32Number, const char* text)
{
    auto* kept = static_cast<QString*>(cmsGetContextUserData(context));
    if (kept && kept->isEmpty())
        *kept = QString::fromUtf8(text).simplified();
}

// For Pixels with a grey profile, one channel plus three extra bytes gives a 4-byte stride, so the
// transform still steps through whole QRgb words.
cmsUInt32Number formatOf(ColorProfile::Layout layout, cmsColorSpaceSignature space)
{
    switch (layout) {
    case ColorProfile::Layout::Grey8:
        return TYPE_GRAY_8;
    case ColorProfile::Layout::Grey16:
        return TYPE_GRAY_16;
    case ColorProfile::Layout::Rgb8:
        return TYPE_RGB_8;
    case ColorProfile::Layout::Rgb16:
        return TYPE_RGB_16;
    case ColorProfile::Layout::Cmyk8:
        return TYPE_CMYK_8;
    case ColorProfile::Layout::InkedCmyk8:
        return TYPE_CMYK_8_REV;
    case ColorProfile::Layout::Cmyk16:
        return TYPE_CMYK_16;
    case ColorProfile::Layout::Lab:
        return TYPE_Lab_DBL;
    case ColorProfile::Layout::Pixels:
        // A grey picture is kept as RGB: its grey is the first byte (blue) of each pixel.
        return space == cmsSigGrayData ? COLORSPACE_SH(PT_GRAY) | CHANNELS_SH(1) | EXTRA_SH(3) | BYTES_SH(1)
                                       : TYPE_BGRA_8;
    }
    // Reached only for a value outside the enum.
    return 0;
}

// Pixels accepts grey as well as RGB profiles; toSrgb then checks separately whether the picture
// itself is grey.
bool fits(ColorProfile::Layout layout, cmsColorSpaceSignature space)
{
    switch (layout) {
    case ColorProfile::Layout::Grey8:
    case ColorProfile::Layout::Grey16:
        return space == cmsSigGrayData;
    case ColorProfile::Layout::Rgb8:
    case ColorProfile::Layout::Rgb16:
        return space == cmsSigRgbData;
    case ColorProfile::Layout::Cmyk8:
    case ColorProfile::Layout::InkedCmyk8:
    case ColorProfile::Layout::Cmyk16:
        return space == cmsSigCmykData;
    case ColorProfile::Layout::Pixels:
        return space == cmsSigRgbData || space == cmsSigGrayData;
    case ColorProfile::Layout::Lab:
        return space == cmsSigLabData;
    }
    return false;
}

// Must agree with formatOf, since convert sizes its aliasing copy from it: Rgb16 is 3 × 2 = 6
// bytes, and Lab is 3 doubles = 24.
int bytesPerPixel(ColorProfile::Layout layout)
{
    switch (layout) {
    case ColorProfile::Layout::Grey8:
        return 1;
    case ColorProfile::Layout::Grey16:
        return 2;
    case ColorProfile::Layout::Rgb8:
        return 3;
    case ColorProfile::Layout::Rgb16:
        return 6;
    case ColorProfile::Layout::Lab:
        return 3 * int(sizeof(double));
    case ColorProfile::Layout::Cmyk8:
    case ColorProfile::Layout::InkedCmyk8:
    case ColorProfile::Layout::Pixels:
        return 4;
    case ColorProfile::Layout::Cmyk16:
        return 8;
    }
    return 4;
}

// Why a matrix-and-curves profile would garble the picture, or empty: LittleCMS links a singular
// matrix or a flat or folding curve without complaint, and the picture comes out as noise.
QString unusable(cmsHPROFILE profile)
{
    if (!cmsIsMatrixShaper(profile))
        return {};
    // A grey profile has one tone curve, the grey one, and an RGB profile has three, so the loop
    // runs once or three times.
    const bool grey = cmsGetColorSpace(profile) == cmsSigGrayData;
    const cmsTagSignature curves[] = {grey ? cmsSigGrayTRCTag : cmsSigRedTRCTag, cmsSigGreenTRCTag, cmsSigBlueTRCTag};
    for (int i = 0; i < (grey ? 1 : 3); ++i) {
        const auto* curve = static_cast<const cmsToneCurve*>(cmsReadTag(profile, curves[i]));
        if (!curve)
            return QStringLiteral("a curve is missing");
        // Rise from input 0 to input 1: a flat curve giving 0.5 at both ends rises 0 and is
        // refused, as is any rise under 0.001.
        const double rise = double(cmsEvalToneCurveFloat(curve, 1)) - double(cmsEvalToneCurveFloat(curve, 0));
        if (!cmsIsToneCurveMonotonic(curve) || !std::isfinite(rise) || std::abs(rise) < 1e-3)
            return QStringLiteral("a curve that cannot be inverted");
    }
    if (grey)
        return {};
    const cmsTagSignature columns[] = {cmsSigRedColorantTag, cmsSigGreenColorantTag, cmsSigBlueColorantTag};
    double m[3][3];
    // Each colorant's XYZ fills one column, so the columns are the red, green and blue primaries.
    for (int c = 0; c < 3; ++c) {
        const auto* xyz = static_cast<const cmsCIEXYZ*>(cmsReadTag(profile, columns[c]));
        if (!xyz)
            return QStringLiteral("a colorant is missing");
        m[0][c] = xyz->X, m[1][c] = xyz->Y, m[2][c] = xyz->Z;
    }
    // Cofactor expansion along the first row.
    const double det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0])
        + m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
    // Real primaries give a determinant near 0.2; a tenth of a percent of that is no matrix.
    if (!std::isfinite(det) || std::abs(det) < 2e-4)
        return QStringLiteral("a singular matrix");
    return {};
}

// True when every pixel's red, green and blue are one.
bool isGrey(const QImage& image)
{
    // Reads each scanline as QRgb words, so the picture must already be 32-bit, as toSrgb ensures
    // before calling.
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if (qRed(line[x]) != qGreen(line[x]) || qGreen(line[x]) != qBlue(line[x]))
                return false;
    }
    return true;
}

} // namespace

// The layout is set before any early return; an empty profile leaves no transform and an empty
// m_ignored, so converts() is false and nothing is logged.
ColorProfile::ColorProfile(QByteArrayView icc, Layout layout)
    : m_layout(layout)
{
    if (icc.isEmpty())
        return;
    const auto ignore = [this](const QString& why) {
        m_ignored = QStringLiteral("colour profile ignored: ") + why;
        qCInfo(lcPictures) << m_ignored;
    };
    if (icc.size() > MaxProfileBytes) {
        ignore(QStringLiteral("%1 bytes").arg(icc.size()));
        return;
    }
    const auto complaint = [this] { return m_complaint.isEmpty() ? QStringLiteral("cannot convert") : m_complaint; };
    // The context is stored before it is checked, so the destructor deletes it on every later
    // early return.
    const cmsContext context = cmsCreateContext(nullptr, &m_complaint);
    m_context = context;
    if (!context) {
        ignore(complaint());
        return;
    }
    cmsSetLogErrorHandlerTHR(context, keepFirst);
    // The size is at most MaxProfileBytes here, which fits the 32-bit count LittleCMS takes.
    cmsHPROFILE source = cmsOpenProfileFromMemTHR(context, icc.data(), cmsUInt32Number(icc.size()));
    if (!source) {
        ignore(complaint());
        return;
    }
    const cmsColorSpaceSignature space = cmsGetColorSpace(source);
    if (!fits(layout, space)) {
        cmsCloseProfile(source);
        ignore(QStringLiteral("a profile of another colour space than the picture's"));
        return;
    }
    if (const QString why = unusable(source); !why.isEmpty()) {
        cmsCloseProfile(source);
        ignore(why);
        return;
    }
    // sRGB itself, the most common profile, needs no work.
    if (space == cmsSigRgbData && QColorSpace::fromIccProfile(icc.toByteArray()) == QColorSpace::SRgb) {
        // Returns with no transform and nothing in m_ignored: the picture keeps its samples as
        // they are.
        cmsCloseProfile(source);
        return;
    }
    // The profiles are closed once the transform exists; if creating it fails, complaint() gives
    // LittleCMS's first message, else "cannot convert".
    cmsHPROFILE target = cmsCreate_sRGBProfileTHR(context);
    if (target)
        m_transform = cmsCreateTransformTHR(context, source, formatOf(layout, space), target, TYPE_BGRA_8,
                                            INTENT_PERCEPTUAL, cmsFLAGS_BLACKPOINTCOMPENSATION);
    cmsCloseProfile(source);
    if (target)
        cmsCloseProfile(target);
    if (!m_transform)
        ignore(complaint());
}

// Uses the built-in Lab v4 profile. A failure here leaves m_transform null without setting
// m_ignored.
ColorProfile::ColorProfile()
    : m_layout(Layout::Lab)
{
    const cmsContext context = cmsCreateContext(nullptr, &m_complaint);
    m_context = context;
    if (!context)
        return;
    cmsSetLogErrorHandlerTHR(context, keepFirst);
    cmsHPROFILE source = cmsCreateLab4ProfileTHR(context, nullptr);
    cmsHPROFILE target = cmsCreate_sRGBProfileTHR(context);
    if (source && target)
        m_transform = cmsCreateTransformTHR(context, source, TYPE_Lab_DBL, target, TYPE_BGRA_8,
                                            INTENT_PERCEPTUAL, cmsFLAGS_BLACKPOINTCOMPENSATION);
    if (source)
        cmsCloseProfile(source);
    if (target)
        cmsCloseProfile(target);
}

// The transform is deleted before the context it was created in.
ColorProfile::~ColorProfile()
{
    if (m_transform)
        cmsDeleteTransform(m_transform);
    if (m_context)
        cmsDeleteContext(static_cast<cmsContext>(m_context));
}

void ColorProfile::convert(const void* samples, QRgb* out, qsizetype count) const
{
    if (!m_transform || count <= 0)
        return;
    // LittleCMS converts in whole rows of at most 2^32 pixels; the samples are copied first when
    // they are the pixels written.
    std::vector<char> copy;
    // When converting in place, the input is copied first; for example, 1000 Pixels take a
    // 4000-byte copy.
    if (samples == out) {
        copy.resize(size_t(count) * size_t(bytesPerPixel(m_layout)));
        std::memcpy(copy.data(), samples, copy.size());
        samples = copy.data();
    }
    cmsDoTransform(m_transform, samples, out, cmsUInt32Number(count));
    // The other layouts carry no alpha of their own, so every output pixel is made opaque.
    if (m_layout != Layout::Pixels)
        for (qsizetype i = 0; i < count; ++i)
            out[i] |= 0xFF000000u;
}

quint32 ColorProfile::spaceOf(QByteArrayView icc)
{
    // The colour space is the big-endian signature at byte 16 of the header.
    if (icc.size() < 20)
        return 0;
    // Reads the four bytes high-first; for example, "GRAY" gives cmsSigGrayData.
    const auto* b = reinterpret_cast<const uchar*>(icc.data()) + 16;
    return quint32(b[0]) << 24 | quint32(b[1]) << 16 | quint32(b[2]) << 8 | b[3];
}

QString ColorProfile::toSrgb(QImage& image, QByteArrayView icc)
{
    // A null picture or an empty profile changes nothing and reports nothing.
    if (image.isNull() || icc.isEmpty())
        return {};
    const ColorProfile profile(icc, Layout::Pixels);
    if (!profile.converts())
        return {};
    const QImage::Format format = image.format();
    const bool alpha = image.hasAlphaChannel();
    // Other formats are widened to 32 bits, keeping alpha if the picture has any, and are
    // converted back afterwards.
    if (format != QImage::Format_RGB32 && format != QImage::Format_ARGB32)
        platform::ResultPixels::convert(image, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    // The widening failed for memory and left the picture null.
    if (image.isNull())
        return QStringLiteral("limit exceeded");
    // A grey profile fits a grey picture kept as RGB, not a picture in colour.
    const bool fits = spaceOf(icc) != quint32(cmsSigGrayData) || isGrey(image);
    // The mismatch is only logged; the picture is left unconverted and still reported as read.
    if (!fits)
        qCInfo(lcPictures) << "colour profile ignored: a profile of another colour space than the picture's";
    for (int y = 0; fits && y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        // The row is both input and output, so convert copies it before transforming.
        profile.convert(line, line, image.width());
    }
    if (image.format() != format)
        platform::ResultPixels::convert(image, format);
    return {};
}

} // namespace readers
