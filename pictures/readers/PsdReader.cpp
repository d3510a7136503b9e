#include "pictures/readers/PsdReader.h"

#include "pictures/readers/ColorProfile.h"
#include "pictures/readers/PackBits.h"
#include "pictures/readers/RowReducer.h"
#include "platform/ByteCursor.h"
#include "platform/PictureBudget.h"
#include "platform/PictureLimits.h"

#include <algorithm>
#include <array>
#include <optional>
#include <vector>

namespace readers {

using platform::ByteCursor;

namespace {

constexpr uint32_t kSignature = 0x38425053; // '8BPS'
// Photoshop allows 56 channels in a document; more is a damaged header.
constexpr int kMaxChannels = 56;

enum class Mode : uint16_t { Bitmap = 0, Grey = 1, Indexed = 2, Rgb = 3, Cmyk = 4, Duotone = 8 };
enum class Compression : uint16_t { Raw = 0, PackBits = 1 };

struct Header {
    uint16_t version = 0;
    uint16_t channels = 0;
    uint32_t height = 0;
    uint32_t width = 0;
    uint16_t depth = 0;
    uint16_t mode = 0;

    int colourChannels() const
    {
        switch (Mode(mode)) {
        case Mode::Bitmap:
        case Mode::Grey:
        case Mode::Indexed:
        case Mode::Duotone:
            return 1;
        case Mode::Rgb:
            return 3;
        case Mode::Cmyk:
            return 4;
        }
        return 0;
    }

    // Why we do not read this document; empty when we do.
    QString refusal() const
    {
        if (version != 1)
            return QStringLiteral("unsupported version %1").arg(version);
        const int needed = colourChannels();
        if (needed == 0)
            return QStringLiteral("unsupported mode %1").arg(mode);
        if (channels < needed || channels > kMaxChannels)
            return QStringLiteral("bad channel count %1").arg(channels);
        if (width > PictureLimits::MaxReducedSide || height > PictureLimits::MaxReducedSide)
            return QStringLiteral("limit exceeded");
        bool depthOk = false;
        switch (Mode(mode)) {
        case Mode::Bitmap:
            depthOk = depth == 1;
            break;
        case Mode::Indexed:
            depthOk = depth == 8;
            break;
        default:
            depthOk = depth == 8 || depth == 16;
            break;
        }
        return depthOk ? QString() : QStringLiteral("unsupported depth %1").arg(depth);
    }
};

// Header layout: signature, version, 6 reserved bytes, channels, height, width, depth, mode.
Header readHeader(ByteCursor& in)
{
    Header h;
    if (in.u32() != kSignature)
        in.fail();
    h.version = in.u16();
    in.skip(6);
    h.channels = in.u16();
    h.height = in.u32();
    h.width = in.u32();
    h.depth = in.u16();
    h.mode = in.u16();
    return h;
}

// One 8-bit sample per pixel of a stored row.
void toSamples(const uint8_t* row, int width, int depth, uint8_t* out)
{
    switch (depth) {
    case 1:
        // A set bit is black.
        for (int x = 0; x < width; ++x)
            out[x] = (row[x >> 3] & (0x80 >> (x & 7))) ? 0 : 255;
        break;
    case 8:
        std::copy(row, row + width, out);
        break;
    default:
        for (int x = 0; x < width; ++x) {
            const unsigned v = (unsigned(row[2 * x]) << 8) | row[2 * x + 1];
            out[x] = uint8_t((v * 255 + 32767) / 65535);
        }
        break;
    }
}

// The ICC profile among the image resources, empty when there is none or the blocks are damaged.
// Each block: "8BIM" (or ImageReady's "MeSa"), its id, a Pascal name padded to an even length, then its data padded too.
QByteArrayView iccProfileIn(QByteArrayView resources)
{
    constexpr uint16_t IccProfileId = 1039;
    ByteCursor in(resources, QSysInfo::BigEndian);
    while (in.ok() && in.remaining() >= 12) {
        const QByteArrayView signature = in.sub(4);
        if (signature != QByteArrayView("8BIM") && signature != QByteArrayView("MeSa"))
            return {};
        const uint16_t id = in.u16();
        const uint8_t nameLength = in.u8();
        in.skip(nameLength + (nameLength % 2 == 0 ? 1 : 0));
        const uint32_t length = in.u32();
        const QByteArrayView block = in.sub(length);
        if (!in.ok())
            return {};
        if (id == IccProfileId)
            return block;
        if (length % 2)
            in.skip(1);
    }
    return {};
}

} // namespace

bool PsdReader::canRead(QByteArrayView data)
{
    return data.size() >= 6 && data.first(4) == QByteArrayView("8BPS") && uint8_t(data[4]) == 0
        && uint8_t(data[5]) == 1;
}

QImage PsdReader::read(QByteArrayView data, platform::PictureBudget& budget)
{
    ByteCursor in(data, QSysInfo::BigEndian);
    const Header h = readHeader(in);
    const auto truncated = [&budget, &data] {
        budget.refuse(QStringLiteral("truncated at byte %1").arg(data.size()));
        return QImage();
    };
    if (!in.ok() && !data.startsWith("8BPS")) {
        budget.refuse(QStringLiteral("not a psd file"));
        return {};
    }
    if (!in.ok())
        return truncated();
    if (const QString refusal = h.refusal(); !refusal.isEmpty()) {
        budget.refuse(refusal);
        return {};
    }
    // A picture beyond the limits is reduced as its rows are made.
    const QSize size = PictureLimits::fitSize(h.width, h.height, std::min(PictureLimits::MaxBytes, budget.bytesLeft()));
    if (size.isEmpty() || !budget.take(size.width(), size.height()))
        return {};
    const bool reduced = size != QSize(int(h.width), int(h.height));

    // Colour mode data: the palette of an indexed picture (256 reds, greens, then blues).
    const uint32_t colourDataLength = in.u32();
    const QByteArrayView colourData = in.sub(colourDataLength);
    std::array<QRgb, 256> palette {};
    if (Mode(h.mode) == Mode::Indexed) {
        if (colourData.size() < 768) {
            budget.refuse(QStringLiteral("bad colour table"));
            return {};
        }
        const auto* p = reinterpret_cast<const uint8_t*>(colourData.data());
        for (size_t i = 0; i < palette.size(); ++i)
            palette[i] = qRgb(p[i], p[256 + i], p[512 + i]);
    }

    // Image resources: only the colour profile is used.
    const QByteArrayView icc = iccProfileIn(in.sub(in.u32()));

    // Layer and mask information. A negative layer count says the first channel after the
    // colours is the transparency of the merged picture.
    const uint32_t layerSectionLength = in.u32();
    ByteCursor layers(in.sub(layerSectionLength), QSysInfo::BigEndian);
    bool mergedHasAlpha = false;
    if (layerSectionLength >= 6) {
        const uint32_t layerInfoLength = layers.u32();
        if (layerInfoLength >= 2)
            mergedHasAlpha = layers.i16() < 0;
    }
    if (!in.ok())
        return truncated();

    const int colourChannels = h.colourChannels();
    const bool hasAlpha = mergedHasAlpha && h.channels > colourChannels;
    const int used = colourChannels + (hasAlpha ? 1 : 0);
    const int width = int(h.width);
    const int height = int(h.height);
    const qsizetype rowBytes = (qsizetype(width) * h.depth + 7) / 8;

    const auto compression = Compression(in.u16());
    // Where each used row starts and how many stored bytes it has, channel by channel: row y of
    // channel c is entry c * height + y.
    auto rowIndex = [height](int c, int y) { return size_t(c) * size_t(height) + size_t(y); };
    std::vector<qsizetype> rowStart(size_t(used) * size_t(height));
    std::vector<qsizetype> rowLength(size_t(used) * size_t(height));
    if (compression == Compression::Raw) {
        qint64 needed = 0;
        if (qMulOverflow(qint64(rowBytes) * height, qint64(used), &needed) || needed > in.remaining())
            return truncated();
        for (int c = 0; c < used; ++c)
            for (int y = 0; y < height; ++y) {
                rowStart[rowIndex(c, y)] = in.pos() + (qsizetype(c) * height + y) * rowBytes;
                rowLength[rowIndex(c, y)] = rowBytes;
            }
    } else if (compression == Compression::PackBits) {
        // A table of the byte count of every row of every channel, then the rows.
        const qint64 tableSize = qint64(h.channels) * height * 2;
        if (tableSize > in.remaining())
            return truncated();
        ByteCursor counts(in.sub(tableSize), QSysInfo::BigEndian);
        qint64 offset = in.pos();
        for (int c = 0; c < used; ++c)
            for (int y = 0; y < height; ++y) {
                const uint16_t n = counts.u16();
                rowStart[rowIndex(c, y)] = offset;
                rowLength[rowIndex(c, y)] = n;
                offset += n;
            }
        if (!counts.ok() || offset > in.size())
            return truncated();
    } else {
        budget.refuse(QStringLiteral("unsupported compression %1").arg(uint16_t(compression)));
        return {};
    }
    if (!in.ok())
        return truncated();

    const QImage::Format format = hasAlpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
    // Made only when reducing: a reducer of the full size would be allocated and never used.
    std::optional<RowReducer> reducer;
    if (reduced)
        reducer.emplace(QSize(width, height), size, format);
    QImage image = reduced ? QImage() : PictureLimits::allocateImage(width, height, format);
    std::vector<QRgb> reducedLine(reduced ? size_t(width) : 0);
    if (reduced ? reducer->isNull() : image.isNull()) {
        budget.refuse(QStringLiteral("limit exceeded"));
        return {};
    }

    // CMYK goes through its profile when it has one; the others are converted once made.
    const bool cmyk = Mode(h.mode) == Mode::Cmyk;
    const ColorProfile cmykProfile(cmyk ? icc : QByteArrayView(), ColorProfile::Layout::InkedCmyk8);
    std::vector<uint8_t> inks(cmykProfile.converts() ? size_t(width) * 4 : 0);
    std::vector<QRgb> managed(cmykProfile.converts() ? size_t(width) : 0);

    const auto* bytes = reinterpret_cast<const uint8_t*>(data.data());
    std::vector<uint8_t> unpacked(static_cast<size_t>(rowBytes));
    std::vector<uint8_t> samples(size_t(used) * size_t(width));
    for (int y = 0; y < height; ++y) {
        // A picture read reduced may be many times the size of one shown whole.
        if (reduced && y % 256 == 0 && budget.expired())
            return {};
        for (int c = 0; c < used; ++c) {
            const size_t index = rowIndex(c, y);
            const uint8_t* row = bytes + rowStart[index];
            if (compression == Compression::PackBits) {
                const QByteArrayView packed(reinterpret_cast<const char*>(row), rowLength[index]);
                if (unpackBits(packed, unpacked) < 0) {
                    budget.refuse(QStringLiteral("bad packbits data"));
                    return {};
                }
                row = unpacked.data();
            }
            toSamples(row, width, h.depth, samples.data() + size_t(c) * size_t(width));
        }

        auto* line = reduced ? reducedLine.data() : reinterpret_cast<QRgb*>(image.scanLine(y));
        const uint8_t* s0 = samples.data();
        const uint8_t* s1 = s0 + width;
        const uint8_t* s2 = s1 + width;
        const uint8_t* s3 = s2 + width;
        if (cmykProfile.converts()) {
            for (int x = 0; x < width; ++x) {
                uint8_t* ink = inks.data() + size_t(x) * 4;
                ink[0] = s0[x], ink[1] = s1[x], ink[2] = s2[x], ink[3] = s3[x];
            }
            cmykProfile.convert(inks.data(), managed.data(), width);
        }
        for (int x = 0; x < width; ++x) {
            int r = 0, g = 0, b = 0;
            switch (Mode(h.mode)) {
            case Mode::Rgb:
                r = s0[x], g = s1[x], b = s2[x];
                break;
            case Mode::Cmyk: {
                if (cmykProfile.converts()) {
                    const QRgb c = managed[size_t(x)];
                    r = qRed(c), g = qGreen(c), b = qBlue(c);
                    break;
                }
                // Stored inverted: 255 is no ink.
                const int k = s3[x];
                r = s0[x] * k / 255, g = s1[x] * k / 255, b = s2[x] * k / 255;
                break;
            }
            case Mode::Indexed:
                r = qRed(palette[s0[x]]), g = qGreen(palette[s0[x]]), b = qBlue(palette[s0[x]]);
                break;
            default:
                r = g = b = s0[x];
                break;
            }
            if (hasAlpha) {
                // The stored colours are blended over white; taking the white back out leaves
                // the premultiplied colour.
                const int a = samples[size_t(colourChannels) * size_t(width) + size_t(x)];
                auto unblend = [a](int v) { return qBound(0, v + a - 255, a); };
                line[x] = qRgba(unblend(r), unblend(g), unblend(b), a);
            } else {
                line[x] = qRgb(r, g, b);
            }
        }
        if (reduced)
            reducer->add(line);
    }
    if (reduced)
        image = reducer->take();
    if (!cmyk) {
        const QString refusal = ColorProfile::toSrgb(image, icc);
        if (!refusal.isEmpty()) {
            budget.refuse(refusal);
            return {};
        }
    }
    return image;
}

} // namespace readers
