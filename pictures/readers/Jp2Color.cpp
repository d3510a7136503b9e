#include "pictures/readers/Jp2Color.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>

namespace readers {

namespace {

// libopenjp2 hands a CIELab colour box over as nine 32-bit words in place of an ICC profile of
// length 0: the enumerated space (14), a "DEF" mark when the box gives no ranges, then the
// range and offset of L, a and b and the illuminant.
constexpr uint32_t EnumCieLab = 14;
constexpr uint32_t DefaultRangesMark = 0x44454600;

double power2(int exponent)
{
    return exponent < 0 ? 0.0 : double(int64_t(1) << exponent);
}

int clampTo(double v, int max)
{
    return int(std::clamp(v, 0.0, double(max)));
}

// sRGB's transfer curve on a linear value.
int encodeSrgb(double linear)
{
    linear = std::clamp(linear, 0.0, 1.0);
    const double v = linear <= 0.0031308 ? 12.92 * linear : 1.055 * std::pow(linear, 1 / 2.4) - 0.055;
    return int(v * 255 + 0.5);
}

double labInverse(double t)
{
    constexpr double delta = 6.0 / 29.0;
    return t > delta ? t * t * t : 3 * delta * delta * (t - 4.0 / 29.0);
}

} // namespace

Jp2Color::Jp2Color(const opj_image_t& image)
{
    const OPJ_UINT32 count = std::min<OPJ_UINT32>(image.numcomps, 4);
    for (OPJ_UINT32 i = 0; i < count; ++i) {
        m_precision[i] = std::clamp(int(image.comps[i].prec), 1, 31);
        m_max[i] = int((int64_t(1) << m_precision[i]) - 1);
    }
    if (count < 3) {
        m_space = Space::Grey;
        return;
    }
    const auto grid = [&image](OPJ_UINT32 i) { return std::pair(image.comps[i].dx, image.comps[i].dy); };
    const bool oneGrid = std::all_of(image.comps, image.comps + count,
                                     [&](const opj_image_comp_t& c) { return std::pair(c.dx, c.dy) == grid(0); });
    // Luma at full resolution and chroma at full, half width or half width and height: the only
    // layouts of YCbCr there are. Anything else stays as the components are.
    const bool yccLayout = grid(0) == std::pair(1u, 1u) && grid(1) == grid(2)
        && (grid(1) == std::pair(1u, 1u) || grid(1) == std::pair(2u, 1u) || grid(1) == std::pair(2u, 2u));
    uint32_t lab[9] = {};
    if (count == 3 && oneGrid && image.icc_profile_buf && image.icc_profile_len == 0) {
        std::memcpy(lab, image.icc_profile_buf, sizeof lab);
        if (lab[0] == EnumCieLab) {
            m_space = Space::Lab;
            // Without ranges the box means the defaults of the JPX colour box: L 0..100 from 0,
            // a over 170 and b over 200 centred as the standard gives.
            if (lab[1] == DefaultRangesMark)
                m_labRange = {100, 170, 200}, m_labOffset = {0, power2(m_precision[1] - 1),
                                                             power2(m_precision[2] - 2) + power2(m_precision[2] - 3)};
            else
                m_labRange = {double(lab[2]), double(lab[4]), double(lab[6])},
                m_labOffset = {double(lab[3]), double(lab[5]), double(lab[7])};
            return;
        }
    }
    const bool subsampledChroma = count == 3 && grid(0).first == grid(0).second && grid(1).first != 1;
    if ((image.color_space == OPJ_CLRSPC_SYCC || subsampledChroma) && yccLayout)
        m_space = Space::Ycc;
    else if (image.color_space == OPJ_CLRSPC_EYCC && oneGrid)
        m_space = Space::ExtendedYcc;
    else if (image.color_space == OPJ_CLRSPC_CMYK && count == 4 && oneGrid)
        m_space = Space::Cmyk;
}

int Jp2Color::to8(int value, int component) const
{
    const int precision = m_precision[size_t(component)];
    if (precision > 8)
        return std::clamp(value >> (precision - 8), 0, 255);
    if (precision < 8)
        return std::clamp(value * 255 / m_max[size_t(component)], 0, 255);
    return std::clamp(value, 0, 255);
}

QRgb Jp2Color::toRgb(int s0, int s1, int s2, int s3) const
{
    switch (m_space) {
    case Space::Grey: {
        const int g = to8(s0, 0);
        return qRgb(g, g, g);
    }
    case Space::Rgb:
        return qRgb(to8(s0, 0), to8(s1, 1), to8(s2, 2));
    case Space::Ycc: {
        // BT.601 full range, in the samples' own precision.
        const double cb = s1 - power2(m_precision[1] - 1);
        const double cr = s2 - power2(m_precision[2] - 1);
        const int max = m_max[0];
        return qRgb(to8(clampTo(s0 + 1.402 * cr, max), 0), to8(clampTo(s0 - 0.344 * cb - 0.714 * cr, max), 0),
                    to8(clampTo(s0 + 1.772 * cb, max), 0));
    }
    case Space::ExtendedYcc: {
        // e-sYCC (IEC 61966-2-1 amendment): chroma centred on half the luma's range.
        const double half = power2(m_precision[0] - 1);
        const double cb = s1 - half;
        const double cr = s2 - half;
        const int max = m_max[0];
        return qRgb(to8(clampTo(s0 - 0.0000368 * cb + 1.40199 * cr + 0.5, max), 0),
                    to8(clampTo(1.0003 * s0 - 0.344125 * cb - 0.7141128 * cr + 0.5, max), 0),
                    to8(clampTo(0.999823 * s0 + 1.77204 * cb - 0.000008 * cr + 0.5, max), 0));
    }
    case Space::Cmyk: {
        const int k = 255 - to8(s3, 3);
        return qRgb((255 - to8(s0, 0)) * k / 255, (255 - to8(s1, 1)) * k / 255, (255 - to8(s2, 2)) * k / 255);
    }
    case Space::Lab: {
        // Lab under D50 to XYZ, then to linear sRGB through the Bradford-adapted matrix.
        const double l = (s0 - m_labOffset[0]) * m_labRange[0] / m_max[0];
        const double a = (s1 - m_labOffset[1]) * m_labRange[1] / m_max[1];
        const double b = (s2 - m_labOffset[2]) * m_labRange[2] / m_max[2];
        const double fy = (l + 16) / 116;
        const double x = 0.9642 * labInverse(fy + a / 500);
        const double y = labInverse(fy);
        const double z = 0.8249 * labInverse(fy - b / 200);
        return qRgb(encodeSrgb(3.1338561 * x - 1.6168667 * y - 0.4906146 * z),
                    encodeSrgb(-0.9787684 * x + 1.9161415 * y + 0.0334540 * z),
                    encodeSrgb(0.0719453 * x - 0.2289914 * y + 1.4052427 * z));
    }
    }
    return 0;
}

} // namespace readers
