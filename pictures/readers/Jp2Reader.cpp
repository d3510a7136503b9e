#include "pictures/readers/Jp2Reader.h"

#include "pictures/readers/ColorProfile.h"
#include "pictures/readers/Jp2Color.h"
#include "pictures/readers/RowReducer.h"
#include "platform/ByteCursor.h"
#include "platform/PictureBudget.h"
#include "platform/PictureLimits.h"

#include <QThread>

#include <openjpeg.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

namespace readers {

namespace {

// The JP2 signature box, and the SOC + SIZ markers that open a codestream.
constexpr char kJp2Signature[] = "\x00\x00\x00\x0C\x6A\x50\x20\x20\x0D\x0A\x87\x0A";
constexpr char kCodestreamSignature[] = "\xFF\x4F\xFF\x51";

struct MemorySource {
    const char* data = nullptr;
    OPJ_SIZE_T size = 0;
    OPJ_SIZE_T pos = 0;
};

OPJ_SIZE_T readBytes(void* buffer, OPJ_SIZE_T n, void* user)
{
    auto* src = static_cast<MemorySource*>(user);
    const OPJ_SIZE_T left = src->size - src->pos;
    if (left == 0)
        return OPJ_SIZE_T(-1);
    const OPJ_SIZE_T count = std::min(n, left);
    std::memcpy(buffer, src->data + src->pos, count);
    src->pos += count;
    return count;
}

OPJ_OFF_T skipBytes(OPJ_OFF_T n, void* user)
{
    auto* src = static_cast<MemorySource*>(user);
    if (n < 0) {
        const OPJ_SIZE_T back = std::min<OPJ_SIZE_T>(OPJ_SIZE_T(-n), src->pos);
        src->pos -= back;
        return -OPJ_OFF_T(back);
    }
    const OPJ_SIZE_T forward = std::min<OPJ_SIZE_T>(OPJ_SIZE_T(n), src->size - src->pos);
    src->pos += forward;
    return OPJ_OFF_T(forward);
}

OPJ_BOOL seekTo(OPJ_OFF_T offset, void* user)
{
    auto* src = static_cast<MemorySource*>(user);
    if (offset < 0 || OPJ_SIZE_T(offset) > src->size)
        return OPJ_FALSE;
    src->pos = OPJ_SIZE_T(offset);
    return OPJ_TRUE;
}

void quiet(const char*, void*) { }

// Keeps the library's first error message: the reason when it gives up.
void firstError(const char* message, void* user)
{
    auto* kept = static_cast<QString*>(user);
    if (kept->isEmpty())
        *kept = QString::fromUtf8(message).simplified();
}

struct CodecDeleter {
    void operator()(opj_codec_t* c) const { opj_destroy_codec(c); }
};
struct StreamDeleter {
    void operator()(opj_stream_t* s) const { opj_stream_destroy(s); }
};
struct ImageDeleter {
    void operator()(opj_image_t* i) const { opj_image_destroy(i); }
};

// How one component's samples become 8-bit values at output pixel (x, y).
struct Channel {
    const opj_image_comp_t* comp = nullptr;
    int offset = 0; // added to signed samples
    int shift = 0;  // right shift for precisions above 8
    int maxValue = 255;
    bool sameGrid = true;
    std::vector<int> columnOf; // component column per output column, when subsampled

    int full = 255;    // the largest unsigned sample

    // The sample made unsigned, at its own precision; the library may return values beyond it.
    int raw(int x, const OPJ_INT32* row) const
    {
        return int(std::clamp<qint64>(qint64(row[sameGrid ? x : columnOf[size_t(x)]]) + offset, 0, full));
    }

    uint8_t at(int x, const OPJ_INT32* row) const
    {
        int v = raw(x, row);
        if (shift > 0)
            v >>= shift;
        else if (maxValue != 255)
            v = v * 255 / maxValue;
        return uint8_t(std::clamp(v, 0, 255));
    }
};

bool prepare(Channel& ch, const opj_image_comp_t* comp, int width, const opj_image_comp_t* first)
{
    if (!comp->data || comp->w == 0 || comp->h == 0 || comp->prec < 1 || comp->prec > 31)
        return false;
    ch.comp = comp;
    ch.offset = comp->sgnd ? (1 << (comp->prec - 1)) : 0;
    ch.shift = comp->prec > 8 ? int(comp->prec) - 8 : 0;
    ch.maxValue = comp->prec < 8 ? (1 << comp->prec) - 1 : 255;
    ch.full = int((qint64(1) << comp->prec) - 1);
    ch.sameGrid = comp->w == first->w && comp->h == first->h;
    if (!ch.sameGrid) {
        ch.columnOf.resize(size_t(width));
        for (int x = 0; x < width; ++x)
            ch.columnOf[size_t(x)] = std::min<int>(int(qint64(x) * comp->w / first->w), int(comp->w) - 1);
    }
    return true;
}

const OPJ_INT32* rowOf(const Channel& ch, int y, int height)
{
    const int row = ch.sameGrid ? y : std::min<int>(int(qint64(y) * ch.comp->h / height), int(ch.comp->h) - 1);
    return ch.comp->data + size_t(row) * ch.comp->w;
}

// The decoded components as a picture of `target` (at most their size): made line by line, and,
// when the target is smaller, area-reduced to it as the lines come.
QImage toImage(const opj_image_t& img, QSize target)
{
    if (img.numcomps < 1 || !img.comps)
        return {};
    const opj_image_comp_t* first = &img.comps[0];
    const int width = int(first->w);
    const int height = int(first->h);
    if (!PictureLimits::fits(target.width(), target.height()) || width > PictureLimits::MaxReducedSide
        || height > PictureLimits::MaxReducedSide || target.width() > width || target.height() > height)
        return {};
    const bool reduced = target != QSize(width, height);

    const int count = int(std::min<OPJ_UINT32>(img.numcomps, 4));
    const Jp2Color colours(img);
    const bool cmyk = colours.space() == Jp2Color::Space::Cmyk;
    const bool colour = count >= 3;
    int alphaIndex = -1;
    for (int i = 0; i < count; ++i)
        if (img.comps[i].alpha)
            alphaIndex = i;
    if (alphaIndex < 0 && !cmyk && (count == 2 || count == 4))
        alphaIndex = count - 1;
    if (colour && alphaIndex >= 0 && alphaIndex < 3)
        return {};
    // The channel-definition box's premultiplied opacity: the colours were multiplied by it.
    const bool premultiplied = alphaIndex >= 0 && img.comps[alphaIndex].alpha == 2;
    const auto withAlpha = [premultiplied](int r, int g, int b, int a) {
        return premultiplied ? qRgba(std::min(r, a), std::min(g, a), std::min(b, a), a) : qPremultiply(qRgba(r, g, b, a));
    };

    std::vector<Channel> channels(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        if (!prepare(channels[size_t(i)], &img.comps[i], width, first))
            return {};

    const QImage::Format format = alphaIndex >= 0 ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
    std::unique_ptr<RowReducer> reducer;
    QImage image;
    std::vector<QRgb> scratch;
    if (reduced) {
        reducer = std::make_unique<RowReducer>(QSize(width, height), target, format);
        if (reducer->isNull())
            return {};
        scratch.resize(size_t(width));
    } else {
        image = PictureLimits::allocateImage(width, height, format);
        if (image.isNull())
            return {};
    }
    // Where line y is made, and what becomes of it once made.
    const auto lineAt = [&](int y) {
        return reduced ? scratch.data() : reinterpret_cast<QRgb*>(image.scanLine(y));
    };
    const auto made = [&](const QRgb* line) {
        if (reduced)
            reducer->add(line);
    };

    // The common case (8-bit components on one grid, RGB, RGBA or grey) without per-sample work.
    const bool plain = colours.space() == (colour ? Jp2Color::Space::Rgb : Jp2Color::Space::Grey)
        && std::all_of(channels.begin(), channels.end(), [](const Channel& ch) {
        return ch.sameGrid && ch.offset == 0 && ch.shift == 0 && ch.maxValue == 255;
    });
    if (plain) {
        for (int y = 0; y < height; ++y) {
            QRgb* line = lineAt(y);
            const size_t at = size_t(y) * size_t(width);
            const OPJ_INT32* c0 = channels[0].comp->data + at;
            const OPJ_INT32* c1 = colour ? channels[1].comp->data + at : c0;
            const OPJ_INT32* c2 = colour ? channels[2].comp->data + at : c0;
            const OPJ_INT32* a = alphaIndex >= 0 ? channels[size_t(alphaIndex)].comp->data + at : nullptr;
            auto clamp8 = [](OPJ_INT32 v) { return v < 0 ? 0 : (v > 255 ? 255 : v); };
            if (a) {
                for (int x = 0; x < width; ++x)
                    line[x] = withAlpha(clamp8(c0[x]), clamp8(c1[x]), clamp8(c2[x]), clamp8(a[x]));
            } else {
                for (int x = 0; x < width; ++x)
                    line[x] = qRgb(clamp8(c0[x]), clamp8(c1[x]), clamp8(c2[x]));
            }
            made(line);
        }
        return reduced ? reducer->take() : image;
    }

    std::vector<const OPJ_INT32*> rows(static_cast<size_t>(count));
    for (int y = 0; y < height; ++y) {
        for (int i = 0; i < count; ++i)
            rows[size_t(i)] = rowOf(channels[size_t(i)], y, height);
        QRgb* line = lineAt(y);
        for (int x = 0; x < width; ++x) {
            auto sample = [&](int i) { return i < count ? channels[size_t(i)].raw(x, rows[size_t(i)]) : 0; };
            const QRgb c = colours.toRgb(sample(0), sample(1), sample(2), sample(3));
            const int r = qRed(c), g = qGreen(c), b = qBlue(c);
            if (alphaIndex >= 0)
                line[x] = withAlpha(r, g, b, channels[size_t(alphaIndex)].at(x, rows[size_t(alphaIndex)]));
            else
                line[x] = qRgb(r, g, b);
        }
        made(line);
    }
    return reduced ? reducer->take() : image;
}

// The codestream of a .jp2 file: the payload of its first top-level 'jp2c' box.
QByteArrayView codestreamOf(QByteArrayView data)
{
    platform::ByteCursor in(data, QSysInfo::BigEndian);
    while (in.ok() && !in.atEnd()) {
        const qsizetype start = in.pos();
        quint64 length = in.u32();
        const uint32_t type = in.u32();
        if (length == 1)
            length = (quint64(in.u32()) << 32) | in.u32();
        else if (length == 0)
            length = quint64(data.size() - start);
        const quint64 headerSize = quint64(in.pos() - start);
        if (!in.ok() || length < headerSize)
            return {};
        const bool codestream = type == 0x6A703263; // 'jp2c'
        // A codestream box that claims more than the file holds is read as far as it goes, as
        // the reference decoder reads it; any other box must fit.
        if (length - headerSize > quint64(in.remaining())) {
            if (!codestream)
                return {};
            length = headerSize + quint64(in.remaining());
        }
        const QByteArrayView payload = in.sub(qsizetype(length - headerSize));
        if (codestream)
            return payload;
    }
    return {};
}

// A codestream has at most 33 resolution levels: 32 halvings.
constexpr int MaxResolutionLevels = 32;

} // namespace

Jp2Reader::Header Jp2Reader::header(QByteArrayView data)
{
    const Kind kind = sniff(data);
    const QByteArrayView stream = kind == Kind::Jp2 ? codestreamOf(data) : data;
    platform::ByteCursor in(stream, QSysInfo::BigEndian);
    if (kind == Kind::None || in.u16() != 0xFF4F || in.u16() != 0xFF51)
        return {};
    const qint64 lsiz = in.u16();
    in.skip(2); // capabilities
    const qint64 xsiz = in.u32(), ysiz = in.u32(), xosiz = in.u32(), yosiz = in.u32();
    const qint64 xtsiz = in.u32(), ytsiz = in.u32(), xtosiz = in.u32(), ytosiz = in.u32();
    const qint64 csiz = in.u16();
    if (!in.ok() || lsiz != 38 + 3 * csiz || csiz < 1 || xsiz <= xosiz || ysiz <= yosiz || xtsiz < 1 || ytsiz < 1
        || xtosiz > xosiz || ytosiz > yosiz || xtosiz + xtsiz <= xosiz || ytosiz + ytsiz <= yosiz)
        return {};
    // Each factor is below 2^32; a product past the range stays at its largest value.
    const auto times = [](qint64 a, qint64 b) {
        qint64 r = 0;
        return qMulOverflow(a, b, &r) ? std::numeric_limits<qint64>::max() : r;
    };
    Header h;
    h.width = xsiz - xosiz;
    h.height = ysiz - yosiz;
    h.tiles = times((xsiz - xtosiz + xtsiz - 1) / xtsiz, (ysiz - ytosiz + ytsiz - 1) / ytsiz);
    h.components = csiz;
    for (qint64 c = 0; c < csiz; ++c) {
        in.skip(1); // precision and sign
        const qint64 dx = in.u8();
        const qint64 dy = in.u8();
        if (!in.ok() || dx < 1 || dy < 1)
            return {};
        // Only the first four components are ever decoded.
        if (c < 4) {
            const qint64 samples = times((xsiz + dx - 1) / dx - (xosiz + dx - 1) / dx, (ysiz + dy - 1) / dy - (yosiz + dy - 1) / dy);
            constexpr qint64 most = std::numeric_limits<qint64>::max() / 8;
            h.workingSamples = std::min(h.workingSamples, most) + std::min(samples, most);
        }
    }
    h.valid = true;
    return h;
}

Jp2Reader::Kind Jp2Reader::sniff(QByteArrayView data)
{
    if (data.startsWith(QByteArrayView(kJp2Signature, 12)))
        return Kind::Jp2;
    if (data.startsWith(QByteArrayView(kCodestreamSignature, 4)))
        return Kind::Codestream;
    return Kind::None;
}

QImage Jp2Reader::read(QByteArrayView data, platform::PictureBudget& budget)
{
    const Kind kind = sniff(data);
    if (kind == Kind::None) {
        budget.refuse(QStringLiteral("not a jpeg 2000 file"));
        return {};
    }
    // Our own reading of the header decides, not the library's: it allocates for every tile
    // and component while it reads the header.
    const Header h = header(data);
    if (!h.valid) {
        budget.refuse(QStringLiteral("bad codestream header"));
        return {};
    }
    // A file the reference decoder reads is refused only for a limit, and the reason says which.
    const auto exceeded = [&budget](const QString& what) {
        budget.refuse(QStringLiteral("limit exceeded: ") + what);
        return QImage();
    };
    if (h.tiles > PictureLimits::MaxJp2Tiles)
        return exceeded(QStringLiteral("%1 tiles").arg(h.tiles));
    if (h.components > PictureLimits::MaxJp2Components)
        return exceeded(QStringLiteral("%1 components").arg(h.components));
    if (h.tiles * h.components > PictureLimits::MaxJp2TileComponents)
        return exceeded(QStringLiteral("%1 tiles of %2 components").arg(h.tiles).arg(h.components));
    // A picture beyond the limits is read at the size that fits (fitSize): decoded at the least of
    // its resolution levels (each halves both sides, rounded up; the library decodes no more)
    // that is at least as large, and area-reduced to the size. Where the library's samples at
    // that level would take more than is left, at the first smaller level where they do not.
    const auto atLevel = [](qint64 side, int level) { return (side + (qint64(1) << level) - 1) >> level; };
    const bool reducible = h.width <= PictureLimits::MaxReducedSide && h.height <= PictureLimits::MaxReducedSide;
    const qint64 maxBytes = std::min(PictureLimits::MaxBytes, budget.bytesLeft());
    QSize target = PictureLimits::fitSize(h.width, h.height, maxBytes);
    if (target.isEmpty() || (!reducible && target != QSize(int(h.width), int(h.height))) || budget.picturesLeft() < 1)
        return exceeded(QStringLiteral("%1 x %2 pixels").arg(h.width).arg(h.height));
    int level = 0;
    while (level < MaxResolutionLevels && atLevel(h.width, level + 1) >= target.width()
           && atLevel(h.height, level + 1) >= target.height())
        ++level;
    const auto workingBytes = [&](int at) {
        const QSize shown = target.boundedTo(QSize(int(atLevel(h.width, at)), int(atLevel(h.height, at))));
        const qint64 samples = atLevel(atLevel(h.workingSamples, at), at);
        if (samples > PictureLimits::MaxTotalBytes)
            return std::numeric_limits<qint64>::max();
        return samples * 4 + qint64(shown.width()) * shown.height() * 4;
    };
    while (level < MaxResolutionLevels && !budget.allowsWorkingBytes(workingBytes(level)))
        ++level;
    if (!budget.allowsWorkingBytes(workingBytes(level)))
        return exceeded(QStringLiteral("%1 MB to decode").arg(workingBytes(0) >> 20));
    target = target.boundedTo(QSize(int(atLevel(h.width, level)), int(atLevel(h.height, level))));
    if (!budget.admits(target.width(), target.height()))
        return exceeded(QStringLiteral("%1 x %2 pixels").arg(h.width).arg(h.height));
    if (budget.expired())
        return {};

    std::unique_ptr<opj_codec_t, CodecDeleter> codec(
        opj_create_decompress(kind == Kind::Jp2 ? OPJ_CODEC_JP2 : OPJ_CODEC_J2K));
    QString libraryError;
    const auto failed = [&budget, &libraryError] {
        QString reason = libraryError.isEmpty() ? QStringLiteral("cannot decode") : libraryError;
        reason[0] = reason[0].toLower();
        budget.refuse(reason);
        return QImage();
    };
    if (!codec)
        return failed();
    opj_set_info_handler(codec.get(), quiet, nullptr);
    opj_set_warning_handler(codec.get(), quiet, nullptr);
    opj_set_error_handler(codec.get(), firstError, &libraryError);
    opj_dparameters_t parameters;
    opj_set_default_decoder_parameters(&parameters);
    if (!opj_setup_decoder(codec.get(), &parameters))
        return failed();
    opj_codec_set_threads(codec.get(), std::max(1, QThread::idealThreadCount()));

    MemorySource source { data.data(), OPJ_SIZE_T(data.size()), 0 };
    std::unique_ptr<opj_stream_t, StreamDeleter> stream(opj_stream_create(64 * 1024, OPJ_TRUE));
    if (!stream)
        return failed();
    opj_stream_set_user_data(stream.get(), &source, nullptr);
    opj_stream_set_user_data_length(stream.get(), OPJ_UINT64(data.size()));
    opj_stream_set_read_function(stream.get(), readBytes);
    opj_stream_set_skip_function(stream.get(), skipBytes);
    opj_stream_set_seek_function(stream.get(), seekTo);

    opj_image_t* raw = nullptr;
    if (!opj_read_header(stream.get(), codec.get(), &raw)) {
        opj_image_destroy(raw);
        return failed();
    }
    std::unique_ptr<opj_image_t, ImageDeleter> img(raw);
    // Refuse what we would refuse anyway before the library allocates for it.
    if (img->x1 <= img->x0 || img->y1 <= img->y0 || img->numcomps < 1) {
        budget.refuse(QStringLiteral("bad codestream header"));
        return {};
    }
    if (qint64(img->x1 - img->x0) != h.width || qint64(img->y1 - img->y0) != h.height) {
        budget.refuse(QStringLiteral("bad codestream header"));
        return {};
    }
    // A codestream of fewer levels than that cannot be read small enough.
    if (level > 0 && !opj_set_decoded_resolution_factor(codec.get(), OPJ_UINT32(level)))
        return exceeded(QStringLiteral("%1 x %2 pixels").arg(h.width).arg(h.height));
    // Only the first four components are ever shown: leave the others undecoded.
    if (img->numcomps > 4) {
        const OPJ_UINT32 wanted[4] = { 0, 1, 2, 3 };
        if (!opj_set_decoded_components(codec.get(), 4, wanted, OPJ_FALSE))
            return failed();
    }
    if (!opj_decode(codec.get(), stream.get(), img.get()) || !opj_end_decompress(codec.get(), stream.get()))
        return failed();
    // The library's image follows the header we read; a picture of another size is not believed.
    if (!img->comps || img->comps[0].w > h.width || img->comps[0].h > h.height) {
        budget.refuse(QStringLiteral("bad codestream header"));
        return {};
    }
    // The target within what the library made (its levels round as ours do).
    target = target.boundedTo(QSize(int(img->comps[0].w), int(img->comps[0].h)));
    if (budget.expired() || !budget.take(target.width(), target.height()))
        return {};
    QImage image = toImage(*img, target);
    if (image.isNull()) {
        budget.refuse(QStringLiteral("unsupported components"));
        return {};
    }
    if (img->icc_profile_buf && img->icc_profile_len > 0) {
        const QString refusal = ColorProfile::toSrgb(
            image, QByteArrayView(reinterpret_cast<const char*>(img->icc_profile_buf), qsizetype(img->icc_profile_len)));
        if (!refusal.isEmpty()) {
            budget.refuse(refusal);
            return {};
        }
    }
    return image;
}

} // namespace readers
