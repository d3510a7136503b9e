#include "pictures/readers/ColorProfile.h"

#include "platform/ResultPixels.h"

#include <QColorSpace>

#include <lcms2.h>

#include <cstring>
#include <vector>

namespace readers {

namespace {

// Far beyond any real profile (a few kilobytes; a few hundred with lookup tables): a larger one
// is not parsed at all.
constexpr qsizetype MaxProfileBytes = 4 * 1024 * 1024;

void keepFirst(cmsContext context, cmsUInt32Number, const char* text)
{
    auto* kept = static_cast<QString*>(cmsGetContextUserData(context));
    if (kept && kept->isEmpty())
        *kept = QString::fromUtf8(text).simplified();
}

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
    case ColorProfile::Layout::Pixels:
        // A grey picture is kept as RGB: its grey is the first byte (blue) of each pixel.
        return space == cmsSigGrayData ? COLORSPACE_SH(PT_GRAY) | CHANNELS_SH(1) | EXTRA_SH(3) | BYTES_SH(1)
                                       : TYPE_BGRA_8;
    }
    return 0;
}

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
    }
    return false;
}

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
    case ColorProfile::Layout::Cmyk8:
    case ColorProfile::Layout::InkedCmyk8:
    case ColorProfile::Layout::Pixels:
        return 4;
    case ColorProfile::Layout::Cmyk16:
        return 8;
    }
    return 4;
}

} // namespace

ColorProfile::ColorProfile(QByteArrayView icc, Layout layout)
    : m_layout(layout)
{
    if (icc.isEmpty())
        return;
    if (icc.size() > MaxProfileBytes) {
        m_refusal = QStringLiteral("limit exceeded: colour profile of %1 bytes").arg(icc.size());
        return;
    }
    const auto refused = [this] {
        m_refusal = QStringLiteral("colour profile refused: ")
            + (m_complaint.isEmpty() ? QStringLiteral("cannot convert") : m_complaint);
    };
    const cmsContext context = cmsCreateContext(nullptr, &m_complaint);
    m_context = context;
    if (!context) {
        refused();
        return;
    }
    cmsSetLogErrorHandlerTHR(context, keepFirst);
    cmsHPROFILE source = cmsOpenProfileFromMemTHR(context, icc.data(), cmsUInt32Number(icc.size()));
    if (!source) {
        refused();
        return;
    }
    const cmsColorSpaceSignature space = cmsGetColorSpace(source);
    // sRGB itself, the most common profile, needs no work.
    const bool srgb = space == cmsSigRgbData && QColorSpace::fromIccProfile(icc.toByteArray()) == QColorSpace::SRgb;
    if (!fits(layout, space) || srgb) {
        cmsCloseProfile(source);
        return;
    }
    cmsHPROFILE target = cmsCreate_sRGBProfileTHR(context);
    if (target)
        m_transform = cmsCreateTransformTHR(context, source, formatOf(layout, space), target, TYPE_BGRA_8,
                                            INTENT_PERCEPTUAL, cmsFLAGS_BLACKPOINTCOMPENSATION);
    cmsCloseProfile(source);
    if (target)
        cmsCloseProfile(target);
    if (!m_transform)
        refused();
}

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
    if (samples == out) {
        copy.resize(size_t(count) * size_t(bytesPerPixel(m_layout)));
        std::memcpy(copy.data(), samples, copy.size());
        samples = copy.data();
    }
    cmsDoTransform(m_transform, samples, out, cmsUInt32Number(count));
    if (m_layout != Layout::Pixels)
        for (qsizetype i = 0; i < count; ++i)
            out[i] |= 0xFF000000u;
}

quint32 ColorProfile::spaceOf(QByteArrayView icc)
{
    // The colour space is the big-endian signature at byte 16 of the header.
    if (icc.size() < 20)
        return 0;
    const auto* b = reinterpret_cast<const uchar*>(icc.data()) + 16;
    return quint32(b[0]) << 24 | quint32(b[1]) << 16 | quint32(b[2]) << 8 | b[3];
}

QString ColorProfile::toSrgb(QImage& image, QByteArrayView icc)
{
    if (image.isNull() || icc.isEmpty())
        return {};
    const ColorProfile profile(icc, Layout::Pixels);
    if (!profile.converts())
        return profile.refusal();
    const QImage::Format format = image.format();
    const bool alpha = image.hasAlphaChannel();
    if (format != QImage::Format_RGB32 && format != QImage::Format_ARGB32)
        platform::ResultPixels::convert(image, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (image.isNull())
        return QStringLiteral("limit exceeded");
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        profile.convert(line, line, image.width());
    }
    if (image.format() != format)
        platform::ResultPixels::convert(image, format);
    return {};
}

} // namespace readers
