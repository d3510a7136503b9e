#pragma once

#include <QByteArrayView>
#include <QImage>
#include <QString>

namespace readers {

// The colours of a picture that carries an ICC profile, shown as colour-managed viewers show
// them: converted to sRGB by LittleCMS with perceptual intent and black-point compensation, so
// that grey, CMYK and lookup-table profiles convert as well as RGB ones.
class ColorProfile {
public:
    // How the samples handed to convert() lie in memory: 8 or 16 bits (native order) a sample;
    // InkedCmyk8 is CMYK stored inverted (0 is full ink), as Adobe's encoders store it; Pixels are
    // the QRgb of an RGB32 or ARGB32 picture, alpha left as it is. Lab is CIE L*a*b* under D50 as
    // three doubles.
    enum class Layout { Grey8, Grey16, Rgb8, Rgb16, Cmyk8, InkedCmyk8, Cmyk16, Pixels, Lab };

    // No profile (empty) converts nothing. A profile that cannot be used is left unused and the
    // picture read as if it had none, as the desktop's viewers read it: one LittleCMS cannot open
    // or link, one of another colour space than the samples (an RGB profile on grey samples), and
    // one that would garble the picture (a singular matrix, a curve that cannot be inverted).
    // Why is logged.
    ColorProfile(QByteArrayView icc, Layout layout);
    // CIE L*a*b* (Layout::Lab) to sRGB.
    ColorProfile();
    ~ColorProfile();
    ColorProfile(const ColorProfile&) = delete;
    ColorProfile& operator=(const ColorProfile&) = delete;

    // True when convert() changes the colours.
    bool converts() const { return m_transform != nullptr; }
    // Why the profile was left unused; empty when it converts or there is none.
    QString ignored() const { return m_ignored; }
    // `count` pixels from `samples` to opaque sRGB; Pixels keep their alpha. `samples` and `out`
    // may be the same pixels.
    void convert(const void* samples, QRgb* out, qsizetype count) const;

    // The colour space the profile declares, from its header; 0 when it has none.
    static quint32 spaceOf(QByteArrayView icc);

    // Converts a 32-bit picture (RGB, or grey kept as RGB) from the profile's colours to sRGB in
    // place; a profile that cannot be used leaves it as it is. Empty, or "limit exceeded" when
    // the picture could not be converted for memory.
    static QString toSrgb(QImage& image, QByteArrayView icc);

private:
    void* m_context = nullptr;   // cmsContext, which keeps LittleCMS's first complaint
    void* m_transform = nullptr; // cmsHTRANSFORM
    Layout m_layout;
    QString m_complaint;
    QString m_ignored;
};

} // namespace readers
