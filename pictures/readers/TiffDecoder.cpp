#include "pictures/readers/TiffDecoder.h"

#include "pictures/readers/ColorProfile.h"
#include "pictures/readers/Orientation.h"
#include "pictures/readers/RowReducer.h"
#include "platform/HandedFile.h"
#include "platform/ResultPixels.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include <lcms2.h>
#include <tiffio.h>

namespace readers {

namespace {

// What libtiff itself may allocate at once (a strip, a tile, a directory's arrays): no picture
// within the limits needs more.
constexpr tmsize_t MaxSingleAllocation = PictureLimits::MaxBytes;

// Where libtiff reads from: the file's bytes in memory, or an open file a piece at a time.
struct Source {
    QByteArrayView data;
    const platform::HandedFile* file = nullptr;
    qint64 size = 0;
    qint64 pos = 0;
};

Source& sourceOf(thandle_t handle)
{
    return *static_cast<Source*>(handle);
}

tmsize_t readProc(thandle_t handle, void* buffer, tmsize_t n)
{
    Source& m = sourceOf(handle);
    if (n < 0)
        return -1;
    const qint64 count = std::min<qint64>(n, std::max<qint64>(0, m.size - m.pos));
    if (count <= 0)
        return 0;
    qint64 got = count;
    if (m.file)
        got = std::max<qint64>(0, m.file->read(m.pos, static_cast<char*>(buffer), count));
    else
        std::memcpy(buffer, m.data.data() + m.pos, size_t(count));
    m.pos += got;
    return tmsize_t(got);
}

tmsize_t writeProc(thandle_t, void*, tmsize_t)
{
    return -1;
}

toff_t seekProc(thandle_t handle, toff_t offset, int whence)
{
    Source& m = sourceOf(handle);
    const qint64 base = whence == SEEK_CUR ? m.pos : whence == SEEK_END ? m.size : 0;
    const auto delta = static_cast<int64_t>(offset);
    if (delta > m.size || delta < -m.size || base + delta < 0 || base + delta > m.size)
        return toff_t(-1);
    m.pos = base + delta;
    return toff_t(m.pos);
}

int closeProc(thandle_t)
{
    return 0;
}

toff_t sizeProc(thandle_t handle)
{
    return toff_t(sourceOf(handle).size);
}

// Bytes in memory are shown to libtiff as a mapping, which it then reads without copying; a
// file is never mapped (one cut short while it is read would be a signal, not a read error).
int mapProc(thandle_t handle, void** base, toff_t* size)
{
    Source& m = sourceOf(handle);
    if (m.file)
        return 0;
    *base = const_cast<char*>(m.data.data());
    *size = toff_t(m.data.size());
    return 1;
}

void unmapProc(thandle_t, void*, toff_t) { }

int quiet(TIFF*, void*, const char*, const char*, va_list)
{
    return 1;
}

// Keeps the library's first error message in the QString the handler was given.
int keepFirst(TIFF*, void* user, const char*, const char* format, va_list args)
{
    auto* kept = static_cast<QString*>(user);
    if (kept && kept->isEmpty()) {
        char message[512] = {};
        std::vsnprintf(message, sizeof message, format, args);
        *kept = QString::fromLatin1(message);
    }
    return 1;
}

struct TiffCloser {
    void operator()(TIFF* t) const { TIFFClose(t); }
};
struct OptionsDeleter {
    void operator()(TIFFOpenOptions* o) const { TIFFOpenOptionsFree(o); }
};

// The embedded ICC profile of the current page; empty when there is none.
QByteArrayView profileOf(TIFF* tif)
{
    uint32_t length = 0;
    void* icc = nullptr;
    if (!TIFFGetField(tif, TIFFTAG_ICCPROFILE, &length, &icc) || !icc)
        return {};
    return QByteArrayView(static_cast<const char*>(icc), qsizetype(length));
}

// How a page's samples are laid out, for the pages read as stored rather than through libtiff's
// RGBA interface.
struct Samples {
    uint32_t width = 0;
    uint32_t height = 0;
    uint16_t perPixel = 1;
    uint16_t bits = 8;
    bool planar = false;
};

// Reads the page strip by strip or tile by tile, in either planar configuration, and hands each
// line piece to `convert` as interleaved samples (pixels, count) with the page line and the first
// column it starts at. As with the RGBA interface, a strip or tile that cannot be decoded is left
// as the page was and the rest is still read. False when the layout is beyond what we read.
template <typename Convert>
bool forEachPiece(TIFF* tif, const Samples& s, Convert convert)
{
    const bool tiled = TIFFIsTiled(tif);
    uint32_t blockWidth = s.width;
    uint32_t blockHeight = 0;
    if (tiled) {
        TIFFGetField(tif, TIFFTAG_TILEWIDTH, &blockWidth);
        TIFFGetField(tif, TIFFTAG_TILELENGTH, &blockHeight);
    } else {
        TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &blockHeight);
        blockHeight = std::min(blockHeight, s.height);
    }
    const tmsize_t blockBytes = tiled ? TIFFTileSize(tif) : TIFFStripSize(tif);
    const tmsize_t rowBytes = tiled ? TIFFTileRowSize(tif) : TIFFScanlineSize(tif);
    const int planes = s.planar ? s.perPixel : 1;
    const int sampleBytes = s.bits / 8;
    const qint64 pieceSamples = qint64(blockWidth) * (s.planar ? 1 : s.perPixel);
    if (blockWidth == 0 || blockHeight == 0 || blockBytes <= 0 || rowBytes <= 0
        || rowBytes * tmsize_t(blockHeight) > blockBytes || pieceSamples * sampleBytes > rowBytes
        || qint64(blockBytes) * planes > MaxSingleAllocation)
        return false;
    std::vector<std::vector<uint8_t>> blocks(size_t(planes), std::vector<uint8_t>(size_t(blockBytes), 0));
    std::vector<uint8_t> interleaved(s.planar ? size_t(blockWidth) * s.perPixel * size_t(sampleBytes) : 0);
    const uint32_t across = (s.width + blockWidth - 1) / blockWidth;
    const uint32_t down = (s.height + blockHeight - 1) / blockHeight;
    for (uint32_t by = 0; by < down; ++by)
        for (uint32_t bx = 0; bx < across; ++bx) {
            const uint32_t x0 = bx * blockWidth, y0 = by * blockHeight;
            bool whole = true;
            for (int p = 0; p < planes && whole; ++p) {
                const auto plane = uint16_t(p);
                whole = (tiled ? TIFFReadEncodedTile(tif, TIFFComputeTile(tif, x0, y0, 0, plane), blocks[size_t(p)].data(), blockBytes)
                               : TIFFReadEncodedStrip(tif, TIFFComputeStrip(tif, y0, plane), blocks[size_t(p)].data(), blockBytes))
                    >= 0;
            }
            if (!whole)
                continue;
            const uint32_t rows = std::min(blockHeight, s.height - y0);
            const uint32_t columns = std::min(blockWidth, s.width - x0);
            for (uint32_t r = 0; r < rows; ++r) {
                const tmsize_t at = tmsize_t(r) * rowBytes;
                if (!s.planar) {
                    convert(blocks[0].data() + at, columns, y0 + r, x0);
                    continue;
                }
                for (int p = 0; p < planes; ++p)
                    for (uint32_t x = 0; x < columns; ++x)
                        std::memcpy(interleaved.data() + (size_t(x) * s.perPixel + size_t(p)) * size_t(sampleBytes),
                                    blocks[size_t(p)].data() + at + tmsize_t(x) * sampleBytes, size_t(sampleBytes));
                convert(interleaved.data(), columns, y0 + r, x0);
            }
        }
    return true;
}

// The first extra sample when it is alpha: its kind (associated or not), else 0.
uint16_t alphaOf(TIFF* tif, uint16_t* extras)
{
    uint16_t count = 0;
    uint16_t* kinds = nullptr;
    *extras = 0;
    if (!TIFFGetField(tif, TIFFTAG_EXTRASAMPLES, &count, &kinds) || count == 0 || !kinds)
        return 0;
    *extras = count;
    return kinds[0] == EXTRASAMPLE_ASSOCALPHA || kinds[0] == EXTRASAMPLE_UNASSALPHA ? kinds[0] : 0;
}

// How Lab samples of a page become L*a*b* under D50: their encoding, and the page's white
// (the WhitePoint tag, D50 when it has none, as Adobe's technical note has it) adapted to D50.
class LabSamples {
public:
    LabSamples(TIFF* tif, uint16_t photometric, bool wide) : m_icc(photometric == PHOTOMETRIC_ICCLAB), m_wide(wide)
    {
        float* white = nullptr;
        if (TIFFGetField(tif, TIFFTAG_WHITEPOINT, &white) && white && white[1] > 0.01f && white[0] > 0.0f
            && white[0] + white[1] < 1.0f) {
            const cmsCIExyY xyY {white[0], white[1], 1.0};
            cmsxyY2XYZ(&m_white, &xyY);
            const cmsCIEXYZ* d50 = cmsD50_XYZ();
            m_adapt = std::abs(m_white.X - d50->X) > 1e-3 || std::abs(m_white.Z - d50->Z) > 1e-3;
        }
    }

    // One pixel's L, a and b from its three samples.
    void toD50(int l, int a, int b, double* out) const
    {
        cmsCIELab lab;
        if (!m_wide && !m_icc)
            lab = {l * 100.0 / 255, double(int8_t(uint8_t(a))), double(int8_t(uint8_t(b)))};
        else if (!m_wide)
            lab = {l * 100.0 / 255, a - 128.0, b - 128.0};
        else if (!m_icc)
            lab = {l * 100.0 / 65535, int16_t(uint16_t(a)) / 256.0, int16_t(uint16_t(b)) / 256.0};
        else // as 16-bit Lab in version 2 profiles: L 100 at 0xFF00
            lab = {l * 100.0 / 0xFF00, a / 256.0 - 128, b / 256.0 - 128};
        if (m_adapt) {
            cmsCIEXYZ xyz, adapted;
            cmsLab2XYZ(&m_white, &xyz, &lab);
            cmsAdaptToIlluminant(&adapted, &m_white, cmsD50_XYZ(), &xyz);
            cmsXYZ2Lab(nullptr, &lab, &adapted);
        }
        out[0] = lab.L, out[1] = lab.a, out[2] = lab.b;
    }

private:
    bool m_icc;
    bool m_wide;
    bool m_adapt = false;
    cmsCIEXYZ m_white {};
};

// A CMYK page (8 or 16 bits, alpha or not), or a CIE L*a*b* page (CIELab or ICCLab), read as
// stored: libtiff's RGBA interface turns inks into RGB naively, drops CMYK's alpha, and shows
// Lab through a display model of its own. The colours go through `profile` (LittleCMS); inks
// without one are shown as the RGBA interface shows them. A null picture and why when the page
// cannot be read.
QImage readAsStored(TIFF* tif, const Samples& s, uint16_t photometric, uint16_t alpha, const ColorProfile& profile,
                    QString& reason)
{
    const bool lab = photometric != PHOTOMETRIC_SEPARATED;
    const bool wide = s.bits == 16;
    if (lab && !profile.converts()) {
        reason = QStringLiteral("cannot convert CIE L*a*b*");
        return {};
    }
    QImage page = PictureLimits::allocateImage(s.width, s.height,
                                               alpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    if (page.isNull()) {
        reason = QStringLiteral("limit exceeded");
        return {};
    }
    page.fill(alpha ? Qt::transparent : Qt::white);
    const int colours = lab ? 3 : 4;
    const int max = wide ? 0xFFFF : 0xFF;
    // One piece of colours in the converter's layout: inks of 8 or 16 bits (in the machine's
    // order), or L*a*b* as doubles.
    std::vector<uint16_t> wideInks(!lab && wide ? size_t(s.width) * 4 : 0);
    std::vector<uint8_t> narrowInks(!lab && !wide ? size_t(s.width) * 4 : 0);
    std::vector<double> labColours(lab ? size_t(s.width) * 3 : 0);
    const LabSamples labSamples(tif, photometric, wide);
    const bool converted = forEachPiece(tif, s, [&](const uint8_t* pixels, uint32_t count, uint32_t y, uint32_t x0) {
        auto* out = reinterpret_cast<QRgb*>(page.scanLine(int(y))) + x0;
        const auto* wideIn = reinterpret_cast<const uint16_t*>(pixels);
        const auto sample = [&](uint32_t x, int c) {
            const size_t at = size_t(x) * s.perPixel + size_t(c);
            return wide ? int(wideIn[at]) : int(pixels[at]);
        };
        for (uint32_t x = 0; x < count; ++x) {
            if (lab) {
                labSamples.toD50(sample(x, 0), sample(x, 1), sample(x, 2), labColours.data() + size_t(x) * 3);
                continue;
            }
            const int a = alpha ? sample(x, colours) : max;
            for (int c = 0; c < 4; ++c) {
                int v = sample(x, c);
                // Associated alpha: the inks were multiplied by it.
                if (alpha == EXTRASAMPLE_ASSOCALPHA)
                    v = a == 0 ? 0 : std::min(max, int((qint64(v) * max + a / 2) / a));
                if (wide)
                    wideInks[size_t(x) * 4 + size_t(c)] = uint16_t(v);
                else
                    narrowInks[size_t(x) * 4 + size_t(c)] = uint8_t(v);
            }
        }
        if (profile.converts()) {
            profile.convert(lab    ? static_cast<const void*>(labColours.data())
                            : wide ? static_cast<const void*>(wideInks.data())
                                   : narrowInks.data(),
                            out, count);
        } else {
            // As libtiff's RGBA interface shows inks without a profile.
            for (uint32_t x = 0; x < count; ++x) {
                int ink[4];
                for (int c = 0; c < 4; ++c)
                    ink[c] = wide ? wideInks[size_t(x) * 4 + size_t(c)] >> 8 : narrowInks[size_t(x) * 4 + size_t(c)];
                const int k = 255 - ink[3];
                out[x] = qRgb(k * (255 - ink[0]) / 255, k * (255 - ink[1]) / 255, k * (255 - ink[2]) / 255);
            }
        }
        if (alpha)
            for (uint32_t x = 0; x < count; ++x) {
                const int a = sample(x, colours) * 255 / max;
                out[x] = qPremultiply(qRgba(qRed(out[x]), qGreen(out[x]), qBlue(out[x]), a));
            }
    });
    if (!converted) {
        reason = QStringLiteral("bad directory");
        return {};
    }
    return page;
}

// Integer samples of 9 to 32 bits that libtiff's RGBA interface refuses (all but 16), 16-bit
// grey (whose tiles cut at the right edge it misreads) and signed ones (which it shows as
// unsigned), grey or RGB with an alpha or not, read strip line by line or tile by tile and
// scaled to 8 bits; signed samples are offset by half their range, so their lowest is black. A
// page beyond the limits is reduced to `size` as its lines come. Samples that are not whole
// bytes are packed from the high bit; whole ones libtiff has put in the machine's order. A null
// picture and why when the page cannot be read.
QImage readWide(TIFF* tif, const Samples& s, uint16_t photometric, uint16_t alpha, bool isSigned, QSize size,
                QString& reason, const platform::ReadDeadline& deadline)
{
    const int colours = photometric == PHOTOMETRIC_RGB ? 3 : 1;
    const QImage::Format format = alpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
    const bool reduced = size != QSize(int(s.width), int(s.height));
    // Separate planes are read one after the other, each into its channel of the whole page.
    if (s.planar && reduced) {
        reason = QStringLiteral("limit exceeded: %1 x %2 pixels in separate planes").arg(s.width).arg(s.height);
        return {};
    }
    const bool tiled = TIFFIsTiled(tif);
    uint32_t tileWidth = s.width, tileHeight = 1;
    if (tiled) {
        if (!TIFFGetField(tif, TIFFTAG_TILEWIDTH, &tileWidth) || !TIFFGetField(tif, TIFFTAG_TILELENGTH, &tileHeight)
            || tileWidth == 0 || tileHeight == 0) {
            reason = QStringLiteral("bad directory");
            return {};
        }
        tileHeight = std::min(tileHeight, s.height);
    }
    const int perLine = s.planar ? 1 : s.perPixel;
    const tmsize_t lineBytes = tiled ? TIFFTileRowSize(tif) : TIFFScanlineSize(tif);
    const tmsize_t blockBytes = tiled ? TIFFTileSize(tif) : lineBytes;
    const uint32_t lineWidth = tiled ? tileWidth : s.width;
    if (lineBytes <= 0 || qint64(lineBytes) * 8 < qint64(lineWidth) * perLine * s.bits || blockBytes <= 0
        || qint64(blockBytes) < qint64(lineBytes) * (tiled ? tileHeight : 1) || blockBytes > MaxSingleAllocation) {
        reason = QStringLiteral("bad directory");
        return {};
    }
    // When reducing, a band of whole lines as tall as a tile waits for the reducer.
    if (reduced && qint64(s.width) * tileHeight * 4 > MaxSingleAllocation) {
        reason = QStringLiteral("limit exceeded: %1 x %2 pixels in tiles of %3 lines")
                     .arg(s.width)
                     .arg(s.height)
                     .arg(tileHeight);
        return {};
    }
    // Made only when reducing: a reducer of the full size would be allocated and never used.
    std::optional<RowReducer> reducer;
    if (reduced)
        reducer.emplace(QSize(int(s.width), int(s.height)), size, format);
    QImage page = reduced ? QImage() : PictureLimits::allocateImage(s.width, s.height, QImage::Format_ARGB32);
    if (reduced ? reducer->isNull() : page.isNull()) {
        reason = QStringLiteral("limit exceeded");
        return {};
    }
    std::vector<uint8_t> block(size_t(blockBytes) + 8); // room to read a packed sample's bytes at once
    std::vector<QRgb> band(reduced ? size_t(s.width) * tileHeight : 0);
    const uint64_t max = (uint64_t(1) << s.bits) - 1;
    const uint64_t half = isSigned ? uint64_t(1) << (s.bits - 1) : 0;
    const bool whole = s.bits % 8 == 0;
    const auto sampleAt = [&](const uint8_t* line, qint64 i) -> int {
        uint64_t v = 0;
        if (whole) {
            for (int b = s.bits / 8 - 1; b >= 0; --b) // the machine's order is little-endian
                v = v << 8 | line[size_t(i * (s.bits / 8) + b)];
        } else {
            // At most 39 bits from the sample's first byte: five bytes, from the high one.
            const qint64 bit = i * s.bits;
            const uint8_t* at = line + (bit >> 3);
            for (int b = 0; b < 5; ++b)
                v = v << 8 | at[b];
            v = (v >> (40 - (bit & 7) - s.bits)) & max;
        }
        v ^= half; // two's complement plus half the range
        return int((v * 255 + max / 2) / max);
    };
    // One line piece of `columns` pixels from `line` into `out` (the page line from its column).
    const auto convert = [&](const uint8_t* line, uint32_t columns, QRgb* out, int plane) {
        for (uint32_t x = 0; x < columns; ++x) {
            if (s.planar) {
                // Channels in ARGB32's order: blue, green, red, alpha from the low byte.
                const int v = sampleAt(line, x);
                const int shift = plane < colours ? (colours == 1 ? -1 : 8 * (2 - plane)) : 24;
                if (shift < 0)
                    out[x] = (out[x] & 0xFF000000u) | qRgb(v, v, v);
                else
                    out[x] = (out[x] & ~(0xFFu << shift)) | QRgb(v) << shift;
                if (plane == 0 && !alpha)
                    out[x] |= 0xFF000000u;
                continue;
            }
            const qint64 at = qint64(x) * s.perPixel;
            const int r = sampleAt(line, at);
            const int g = colours == 3 ? sampleAt(line, at + 1) : r;
            const int b = colours == 3 ? sampleAt(line, at + 2) : r;
            const int a = alpha ? sampleAt(line, at + colours) : 255;
            out[x] = qRgba(r, g, b, a);
        }
    };
    const auto reduce = [&](QRgb* row) {
        for (uint32_t x = 0; x < s.width; ++x) {
            QRgb& p = row[x];
            if (photometric == PHOTOMETRIC_MINISWHITE)
                p = qRgba(255 - qRed(p), 255 - qGreen(p), 255 - qBlue(p), qAlpha(p));
            if (alpha == EXTRASAMPLE_UNASSALPHA)
                p = qPremultiply(p);
        }
        reducer->add(row);
    };
    const auto lineOut = [&](uint32_t y, uint32_t top) {
        return reduced ? band.data() + size_t(y - top) * s.width : reinterpret_cast<QRgb*>(page.scanLine(int(y)));
    };
    const int planes = s.planar ? s.perPixel : 1;
    for (int plane = 0; plane < planes; ++plane)
        for (uint32_t top = 0; top < s.height; top += tileHeight) {
            const uint32_t rows = std::min(tileHeight, s.height - top);
            if (!tiled) {
                if (top % 256 == 0 && deadline.hasExpired()) {
                    reason = QStringLiteral("time limit exceeded");
                    return {};
                }
                if (TIFFReadScanline(tif, block.data(), top, uint16_t(plane)) < 0)
                    return {}; // the library's complaint says why
                convert(block.data(), s.width, lineOut(top, top), plane);
            } else {
                // As with strips, a tile that cannot be decoded leaves its part of the page as it was.
                if (reduced)
                    std::fill(band.begin(), band.end(), 0u);
                for (uint32_t left = 0; left < s.width; left += tileWidth) {
                    if (deadline.hasExpired()) {
                        reason = QStringLiteral("time limit exceeded");
                        return {};
                    }
                    const uint32_t tile = TIFFComputeTile(tif, left, top, 0, uint16_t(plane));
                    if (TIFFReadEncodedTile(tif, tile, block.data(), blockBytes) < 0)
                        continue;
                    // The right edge's tile holds columns past the page: only those within count.
                    const uint32_t columns = std::min(tileWidth, s.width - left);
                    for (uint32_t r = 0; r < rows; ++r)
                        convert(block.data() + size_t(r) * size_t(lineBytes), columns,
                                lineOut(top + r, top) + left, plane);
                }
            }
            for (uint32_t r = 0; reduced && r < rows; ++r)
                reduce(lineOut(top + r, top));
        }
    if (reduced)
        return reducer->take();
    for (int y = 0; y < page.height(); ++y) {
        auto* out = reinterpret_cast<QRgb*>(page.scanLine(y));
        for (int x = 0; photometric == PHOTOMETRIC_MINISWHITE && x < page.width(); ++x)
            out[x] = qRgba(255 - qRed(out[x]), 255 - qGreen(out[x]), 255 - qBlue(out[x]), qAlpha(out[x]));
    }
    // Associated alpha is premultiplied as stored.
    if (alpha == EXTRASAMPLE_ASSOCALPHA)
        page.reinterpretAsFormat(QImage::Format_ARGB32_Premultiplied);
    platform::ResultPixels::convert(page, format);
    return page;
}

// The page through libtiff's RGBA interface a band of lines at a time, each reduced into a
// picture of `size` as it comes. A null picture and why when the page cannot be read.
QImage readReduced(TIFF* tif, TIFFRGBAImage& rgba, QSize size, QString& reason, const platform::ReadDeadline& deadline)
{
    const uint32_t width = rgba.width, height = rgba.height;
    // Whole strips or tiles a band: a band that ended inside one would have it decoded again.
    uint32_t block = 0;
    if (TIFFIsTiled(tif))
        TIFFGetField(tif, TIFFTAG_TILELENGTH, &block);
    else
        TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &block);
    block = std::clamp<uint32_t>(block, 1, height);
    constexpr qint64 BandBytes = qint64(16) << 20;
    // A band is also at most 256 lines (or one strip or tile), the deadline being looked at
    // before each.
    const qint64 blocks = std::max<qint64>(1, std::min<qint64>(BandBytes / (qint64(block) * width * 4), 256 / block));
    const auto band = uint32_t(std::min<qint64>(height, blocks * block));
    if (qint64(band) * width * 4 > MaxSingleAllocation) {
        reason = QStringLiteral("limit exceeded: %1 x %2 pixels in strips of %3 lines").arg(width).arg(height).arg(block);
        return {};
    }
    const bool hasAlpha = rgba.alpha != 0;
    const bool straight = rgba.alpha == EXTRASAMPLE_UNASSALPHA
        && (rgba.photometric == PHOTOMETRIC_MINISBLACK || rgba.photometric == PHOTOMETRIC_MINISWHITE);
    RowReducer reducer(QSize(int(width), int(height)), size,
                       hasAlpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    if (reducer.isNull()) {
        reason = QStringLiteral("limit exceeded");
        return {};
    }
    std::vector<uint32_t> raster(size_t(band) * width);
    for (uint32_t top = 0; top < height; top += band) {
        if (deadline.hasExpired()) {
            reason = QStringLiteral("time limit exceeded");
            return {};
        }
        const uint32_t rows = std::min(band, height - top);
        rgba.row_offset = int(top);
        // As a whole page: a strip that cannot be decoded leaves its lines as they were.
        std::fill(raster.begin(), raster.end(), 0u);
        TIFFRGBAImageGet(&rgba, raster.data(), width, rows);
        for (uint32_t r = 0; r < rows; ++r) {
            QRgb* line = raster.data() + size_t(r) * width;
            // libtiff packs A B G R from the high byte.
            for (uint32_t x = 0; x < width; ++x) {
                const uint32_t v = line[x];
                const QRgb p = qRgba(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF),
                                     hasAlpha ? int(v >> 24) : 255);
                line[x] = straight ? qPremultiply(p) : p;
            }
            reducer.add(line);
        }
    }
    return reducer.take();
}

// The current page as stored (before its orientation) at `size` (its own, or smaller when it is
// beyond the limits), or a null image and why.
QImage decodeStored(TIFF* tif, uint32_t width, uint32_t height, QSize size, QString& reason,
                    const platform::ReadDeadline& deadline)
{
    const bool reduced = size != QSize(int(width), int(height));
    const QByteArrayView icc = profileOf(tif);
    uint16_t photometric = 0, samples = 1, bits = 1, planar = PLANARCONFIG_CONTIG, inks = INKSET_CMYK;
    uint16_t sampleFormat = SAMPLEFORMAT_UINT;
    TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &planar);
    TIFFGetFieldDefaulted(tif, TIFFTAG_INKSET, &inks);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLEFORMAT, &sampleFormat);
    uint16_t extras = 0;
    const uint16_t alpha = alphaOf(tif, &extras);
    const Samples layout {width, height, samples, bits, planar == PLANARCONFIG_SEPARATE};
    const bool usable = (bits == 8 || bits == 16) && sampleFormat != SAMPLEFORMAT_IEEEFP && extras < samples;
    const int colours = samples - extras;
    const bool wide = bits == 16;
    const QString tooLarge = QStringLiteral("limit exceeded: %1 x %2 pixels").arg(width).arg(height);
    if (usable && photometric == PHOTOMETRIC_SEPARATED && inks == INKSET_CMYK && colours == 4) {
        // CMYK with a profile or with alpha; plain inks keep libtiff's reading.
        const ColorProfile profile(icc, wide ? ColorProfile::Layout::Cmyk16 : ColorProfile::Layout::Cmyk8);
        if (alpha || profile.converts()) {
            if (reduced) {
                reason = tooLarge;
                return {};
            }
            return readAsStored(tif, layout, photometric, alpha, profile, reason);
        }
    }
    if (usable && (photometric == PHOTOMETRIC_CIELAB || photometric == PHOTOMETRIC_ICCLAB) && colours == 3) {
        if (reduced) {
            reason = tooLarge;
            return {};
        }
        const ColorProfile profile;
        return readAsStored(tif, layout, photometric, alpha, profile, reason);
    }
    const bool greyOrRgb = photometric == PHOTOMETRIC_MINISBLACK || photometric == PHOTOMETRIC_MINISWHITE
        || photometric == PHOTOMETRIC_RGB;
    const bool isSigned = sampleFormat == SAMPLEFORMAT_INT;
    const bool integer = sampleFormat == SAMPLEFORMAT_UINT || sampleFormat == SAMPLEFORMAT_VOID || isSigned;
    if (bits > 8 && bits <= 32 && (bits != 16 || photometric != PHOTOMETRIC_RGB || isSigned) && integer && greyOrRgb
        && colours == (photometric == PHOTOMETRIC_RGB ? 3 : 1) && extras <= 1) {
        QImage page = readWide(tif, layout, photometric, alpha, isSigned, size, reason, deadline);
        if (!page.isNull())
            reason = ColorProfile::toSrgb(page, icc);
        return reason.isEmpty() ? page : QImage();
    }

    char message[1024] = {};
    if (!TIFFRGBAImageOK(tif, message)) {
        reason = QString::fromLatin1(message);
        return {};
    }
    // As libtiff's own tools read: a strip that ends early or holds a bad code keeps what was
    // decoded of it, and the rest of the page is still read.
    TIFFRGBAImage rgba {};
    if (!TIFFRGBAImageBegin(&rgba, tif, 0, message)) {
        reason = QString::fromLatin1(message);
        return {};
    }
    const std::unique_ptr<TIFFRGBAImage, void (*)(TIFFRGBAImage*)> end(&rgba, TIFFRGBAImageEnd);
    if (rgba.width != width || rgba.height != height) {
        reason = QStringLiteral("bad directory");
        return {};
    }
    // The lines as stored: the orientation is applied afterwards, transposition included, which
    // the RGBA interface cannot do.
    rgba.req_orientation = rgba.orientation;
    if (reduced) {
        QImage page = readReduced(tif, rgba, size, reason, deadline);
        if (page.isNull() || rgba.photometric == PHOTOMETRIC_SEPARATED)
            return page;
        reason = ColorProfile::toSrgb(page, icc);
        return reason.isEmpty() ? page : QImage();
    }
    // libtiff packs A B G R from the high byte, which is RGBA8888 in memory; it premultiplies
    // unassociated alpha except for grey with alpha, which it passes through.
    const bool hasAlpha = rgba.alpha != 0;
    const bool greyWithSeparateAlpha = rgba.alpha == EXTRASAMPLE_UNASSALPHA
        && (rgba.photometric == PHOTOMETRIC_MINISBLACK || rgba.photometric == PHOTOMETRIC_MINISWHITE);
    QImage page = PictureLimits::allocateImage(width, height,
                                               !hasAlpha              ? QImage::Format_RGBX8888
                                               : greyWithSeparateAlpha ? QImage::Format_RGBA8888
                                                                       : QImage::Format_RGBA8888_Premultiplied);
    if (page.isNull() || page.bytesPerLine() != qsizetype(width) * 4) {
        reason = QStringLiteral("limit exceeded");
        return {};
    }
    if (!TIFFRGBAImageGet(&rgba, reinterpret_cast<uint32_t*>(page.bits()), width, height))
        return {};
    platform::ResultPixels::convert(page, hasAlpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    // Inks shown without their profile: a profile that did not fit them fits the RGB made of
    // them no better.
    if (rgba.photometric == PHOTOMETRIC_SEPARATED)
        return page;
    reason = ColorProfile::toSrgb(page, icc);
    if (!reason.isEmpty())
        return {};
    return page;
}

// The current page, or a null image and why.
QImage decodePage(TIFF* tif, qint64 maxBytes, qint64 fileSize, QString& reason, const platform::ReadDeadline& deadline)
{
    uint32_t width = 0;
    uint32_t height = 0;
    if (!TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width) || !TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height)) {
        reason = QStringLiteral("bad directory");
        return {};
    }
    // A page beyond one picture's limits is read reduced; one beyond what is left ends the reading.
    const QSize size = width <= PictureLimits::MaxReducedSide && height <= PictureLimits::MaxReducedSide
        ? PictureLimits::fitSize(width, height)
        : QSize();
    if (size.isEmpty() || !PictureLimits::fits(size.width(), size.height(), std::min(maxBytes, PictureLimits::MaxBytes))) {
        reason = QStringLiteral("limit exceeded");
        return {};
    }
    // Coded data that ends early is read as far as it goes; a strip that runs past the end of
    // the file means the file itself was cut short.
    const uint32_t blocks = TIFFIsTiled(tif) ? TIFFNumberOfTiles(tif) : TIFFNumberOfStrips(tif);
    for (uint32_t i = 0; i < blocks; ++i) {
        const uint64_t offset = TIFFGetStrileOffset(tif, i), length = TIFFGetStrileByteCount(tif, i);
        if (offset > uint64_t(fileSize) || length > uint64_t(fileSize) - offset) {
            reason = QStringLiteral("truncated at byte %1").arg(fileSize);
            return {};
        }
    }
    uint16_t compression = COMPRESSION_NONE;
    TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compression);
    if (!TIFFIsCODECConfigured(compression)) {
        reason = QStringLiteral("unsupported compression %1").arg(compression);
        return {};
    }
    uint16_t orientation = ORIENTATION_TOPLEFT;
    TIFFGetFieldDefaulted(tif, TIFFTAG_ORIENTATION, &orientation);
    QImage stored = decodeStored(tif, width, height, size, reason, deadline);
    if (stored.isNull())
        return {};
    return Orientation::applied(std::move(stored), orientation, reason);
}

// The file open in libtiff, its complaints kept; tif is null when it cannot be opened (the reason
// said then).
struct OpenTiff {
    QString own;
    QString library;
    Source source;
    std::unique_ptr<TIFFOpenOptions, OptionsDeleter> options;
    std::unique_ptr<TIFF, TiffCloser> tif;

    explicit OpenTiff(QByteArrayView data) : source {data, nullptr, data.size(), 0}
    {
        if (data.size() < 8 || !(data.startsWith("II") || data.startsWith("MM"))) {
            own = QStringLiteral("not a tiff file");
            return;
        }
        open();
    }
    OpenTiff(const platform::HandedFile& file, qint64 size) : source {{}, &file, size, 0}
    {
        char head[2] = {};
        if (size < 8 || file.read(0, head, 2) != 2 || !(head[0] == head[1] && (head[0] == 'I' || head[0] == 'M'))) {
            own = QStringLiteral("not a tiff file");
            return;
        }
        open();
    }
    void open()
    {
        options.reset(TIFFOpenOptionsAlloc());
        if (!options)
            return;
        TIFFOpenOptionsSetMaxSingleMemAlloc(options.get(), MaxSingleAllocation);
        TIFFOpenOptionsSetErrorHandlerExtR(options.get(), keepFirst, &library);
        TIFFOpenOptionsSetWarningHandlerExtR(options.get(), quiet, nullptr);
        tif.reset(TIFFClientOpenExt(source.file ? "file" : "memory", "r", &source, readProc, writeProc, seekProc,
                                    closeProc, sizeProc, mapProc, unmapProc, options.get()));
    }
    OpenTiff(const OpenTiff&) = delete;
    OpenTiff& operator=(const OpenTiff&) = delete;

    // Ours first, then the library's first complaint.
    void stopped(QString* reason) const
    {
        if (reason)
            *reason = !own.isEmpty() ? own : !library.isEmpty() ? library : QStringLiteral("cannot decode");
    }
};

// Whether the current directory is a picture of its own, not a reduced copy of another (a
// pyramid's level, a thumbnail) nor a transparency mask.
bool isOwnPicture(TIFF* tif)
{
    uint32_t kind = 0;
    return !TIFFGetField(tif, TIFFTAG_SUBFILETYPE, &kind) || (kind & (FILETYPE_REDUCEDIMAGE | FILETYPE_MASK)) == 0;
}

// Walks the directories a file offers as pictures, from the first, stopping the walk when `visit`
// (called with each one current) returns false. A file of none but reduced copies and masks
// offers its first. Directories are walked as read: a chain that loops or breaks ends the walk,
// as does a long run of directories that are no pictures.
template <typename Visit>
void forEachPicture(TIFF* tif, Visit visit)
{
    constexpr int MaxSkipped = 4 * PictureLimits::MaxPictures;
    int skipped = 0;
    bool offered = false;
    do {
        if (!isOwnPicture(tif)) {
            if (++skipped > MaxSkipped)
                break;
            continue;
        }
        offered = true;
        if (!visit())
            return;
    } while (TIFFReadDirectory(tif));
    if (!offered && TIFFSetDirectory(tif, 0))
        visit();
}

} // namespace

namespace {

QList<QImage> readAll(OpenTiff& file, qint64 totalBytes, int maxPages, QString* reason, const platform::ReadDeadline& deadline)
{
    static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN, "libtiff's packed pixels are RGBA8888 on little-endian machines");
    if (!file.tif) {
        file.stopped(reason);
        return {};
    }
    QList<QImage> pages;
    qint64 left = totalBytes;
    forEachPicture(file.tif.get(), [&] {
        QImage page = decodePage(file.tif.get(), left, file.source.size, file.own, deadline);
        if (page.isNull()) {
            file.stopped(reason);
            return false;
        }
        left -= page.sizeInBytes();
        pages.append(std::move(page));
        return pages.size() < maxPages;
    });
    return pages;
}

int countPages(const OpenTiff& file, int maxPages)
{
    if (!file.tif)
        return 0;
    int pages = 0;
    forEachPicture(file.tif.get(), [&] { return ++pages < maxPages; });
    return pages;
}

QImage readOne(OpenTiff& file, int index, qint64 maxBytes, QString* reason, const platform::ReadDeadline& deadline)
{
    if (!file.tif) {
        file.stopped(reason);
        return {};
    }
    int at = 0;
    bool found = false;
    forEachPicture(file.tif.get(), [&] {
        found = at++ == index;
        return !found;
    });
    if (!found) {
        file.own = QStringLiteral("no page %1").arg(index);
        file.stopped(reason);
        return {};
    }
    QImage page = decodePage(file.tif.get(), maxBytes, file.source.size, file.own, deadline);
    if (page.isNull())
        file.stopped(reason);
    return page;
}

} // namespace

QList<QImage> TiffDecoder::read(QByteArrayView data, qint64 totalBytes, int maxPages, QString* reason,
                                const platform::ReadDeadline& deadline)
{
    OpenTiff file(data);
    return readAll(file, totalBytes, maxPages, reason, deadline);
}

QList<QImage> TiffDecoder::read(const platform::HandedFile& source, qint64 size, qint64 totalBytes, int maxPages,
                                QString* reason, const platform::ReadDeadline& deadline)
{
    OpenTiff file(source, size);
    return readAll(file, totalBytes, maxPages, reason, deadline);
}

int TiffDecoder::pageCount(QByteArrayView data, int maxPages)
{
    const OpenTiff file(data);
    return countPages(file, maxPages);
}

int TiffDecoder::pageCount(const platform::HandedFile& source, qint64 size, int maxPages)
{
    const OpenTiff file(source, size);
    return countPages(file, maxPages);
}

QImage TiffDecoder::readPage(QByteArrayView data, int index, qint64 maxBytes, QString* reason, const platform::ReadDeadline& deadline)
{
    OpenTiff file(data);
    return readOne(file, index, maxBytes, reason, deadline);
}

QImage TiffDecoder::readPage(const platform::HandedFile& source, qint64 size, int index, qint64 maxBytes,
                             QString* reason, const platform::ReadDeadline& deadline)
{
    OpenTiff file(source, size);
    return readOne(file, index, maxBytes, reason, deadline);
}

} // namespace readers
