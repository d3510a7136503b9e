#pragma once

#include <QRgb>

#include <array>

#include <openjpeg.h>

namespace readers {

// How the components of a decoded JPEG 2000 picture become sRGB, chosen as the reference
// decoder chooses: the colour box's space (sRGB, grey, sYCC, e-sYCC, CMYK, CIELab with its
// ranges), and a three-component picture whose second component is subsampled taken as YCbCr
// whatever it declares (raw codestreams from video have no colour box at all).
class Jp2Color {
public:
    enum class Space { Rgb, Grey, Ycc, ExtendedYcc, Lab, Cmyk };

    explicit Jp2Color(const opj_image_t& image);

    Space space() const { return m_space; }
    // One pixel from its first three (four for CMYK) samples, each unsigned, 0 .. 2^precision - 1.
    QRgb toRgb(int s0, int s1, int s2, int s3) const;

private:
    int to8(int value, int component) const;

    Space m_space = Space::Rgb;
    std::array<int, 4> m_precision {8, 8, 8, 8};
    std::array<int, 4> m_max {255, 255, 255, 255};
    // CIELab: range and offset of L, a and b, in the components' units.
    std::array<double, 3> m_labRange {};
    std::array<double, 3> m_labOffset {};
};

} // namespace readers
