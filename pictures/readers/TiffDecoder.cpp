#include "pictures/readers/TiffDecoder.h"

#include "pictures/readers/ColorProfile.h"
#include "platform/ResultPixels.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>

#include <tiffio.h>

namespace readers {

namespace {

// What libtiff itself may allocate at once (a strip, a tile, a directory's arrays): no picture
// within the limits needs more.
constexpr tmsize_t MaxSingleAllocation = PictureLimits::MaxBytes;

struct Memory {
    QByteArrayView data;
    qint64 pos = 0;
};

Memory& memoryOf(thandle_t handle)
{
    return *static_cast<Memory*>(handle);
}

tmsize_t readProc(thandle_t handle, void* buffer, tmsize_t n)
{
    Memory& m = memoryOf(handle);
    if (n < 0)
        return -1;
    const qint64 count = std::min<qint64>(n, std::max<qint64>(0, m.data.size() - m.pos));
    if (count > 0)
        std::memcpy(buffer, m.data.data() + m.pos, size_t(count));
    m.pos += count;
    return tmsize_t(count);
}

tmsize_t writeProc(thandle_t, void*, tmsize_t)
{
    return -1;
}

toff_t seekProc(thandle_t handle, toff_t offset, int whence)
{
    Memory& m = memoryOf(handle);
    const qint64 base = whence == SEEK_CUR ? m.pos : whence == SEEK_END ? m.data.size() : 0;
    const auto delta = static_cast<int64_t>(offset);
    if (delta > m.data.size() || delta < -m.data.size() || base + delta < 0 || base + delta > m.data.size())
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
    return toff_t(memoryOf(handle).data.size());
}

int mapProc(thandle_t handle, void** base, toff_t* size)
{
    Memory& m = memoryOf(handle);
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

// A CMYK page of four 8- or 16-bit samples a pixel, read as stored (libtiff's RGBA interface
// would turn the inks into RGB naively) and converted through its profile, strip by strip or
// tile by tile. As with the RGBA interface, a strip or tile that cannot be decoded is left
// white and the rest is still read.
QImage readCmyk(TIFF* tif, uint32_t width, uint32_t height, const ColorProfile& profile, QString& reason)
{
    QImage page = PictureLimits::allocateImage(width, height, QImage::Format_RGB32);
    if (page.isNull()) {
        reason = QStringLiteral("limit exceeded");
        return {};
    }
    page.fill(Qt::white);
    const bool tiled = TIFFIsTiled(tif);
    uint32_t blockWidth = width;
    uint32_t blockHeight = 0;
    if (tiled) {
        TIFFGetField(tif, TIFFTAG_TILEWIDTH, &blockWidth);
        TIFFGetField(tif, TIFFTAG_TILELENGTH, &blockHeight);
    } else {
        TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &blockHeight);
        blockHeight = std::min(blockHeight, height);
    }
    const tmsize_t blockBytes = tiled ? TIFFTileSize(tif) : TIFFStripSize(tif);
    const tmsize_t rowBytes = tiled ? TIFFTileRowSize(tif) : TIFFScanlineSize(tif);
    if (blockWidth == 0 || blockHeight == 0 || blockBytes <= 0 || blockBytes > MaxSingleAllocation || rowBytes <= 0
        || rowBytes * tmsize_t(blockHeight) > blockBytes) {
        reason = QStringLiteral("bad directory");
        return {};
    }
    std::vector<uint8_t> block(size_t(blockBytes), 0);
    const uint32_t across = (width + blockWidth - 1) / blockWidth;
    const uint32_t down = (height + blockHeight - 1) / blockHeight;
    for (uint32_t by = 0; by < down; ++by)
        for (uint32_t bx = 0; bx < across; ++bx) {
            const uint32_t x0 = bx * blockWidth, y0 = by * blockHeight;
            const tmsize_t got = tiled ? TIFFReadEncodedTile(tif, TIFFComputeTile(tif, x0, y0, 0, 0), block.data(), blockBytes)
                                       : TIFFReadEncodedStrip(tif, by, block.data(), blockBytes);
            if (got < 0)
                continue;
            const uint32_t rows = std::min(blockHeight, height - y0);
            const uint32_t columns = std::min(blockWidth, width - x0);
            for (uint32_t r = 0; r < rows; ++r)
                profile.convert(block.data() + tmsize_t(r) * rowBytes,
                                reinterpret_cast<QRgb*>(page.scanLine(int(y0 + r))) + x0, columns);
        }
    return page;
}

// The current page, or a null image and why.
QImage decodePage(TIFF* tif, qint64 maxBytes, qint64 fileSize, QString& reason)
{
    uint32_t width = 0;
    uint32_t height = 0;
    if (!TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width) || !TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height)) {
        reason = QStringLiteral("bad directory");
        return {};
    }
    if (!PictureLimits::fits(width, height, std::min(maxBytes, PictureLimits::MaxBytes))) {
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
    const QByteArrayView icc = profileOf(tif);
    uint16_t photometric = 0, samples = 1, bits = 1, planar = PLANARCONFIG_CONTIG, inks = INKSET_CMYK;
    TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &planar);
    TIFFGetFieldDefaulted(tif, TIFFTAG_INKSET, &inks);
    if (!icc.isEmpty() && photometric == PHOTOMETRIC_SEPARATED && inks == INKSET_CMYK && samples == 4
        && (bits == 8 || bits == 16) && planar == PLANARCONFIG_CONTIG) {
        const ColorProfile profile(icc, bits == 8 ? ColorProfile::Layout::Cmyk8 : ColorProfile::Layout::Cmyk16);
        if (!profile.refusal().isEmpty()) {
            reason = profile.refusal();
            return {};
        }
        if (profile.converts())
            return readCmyk(tif, width, height, profile, reason);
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
    rgba.req_orientation = ORIENTATION_TOPLEFT;
    // libtiff packs A B G R from the high byte, which is RGBA8888 in memory; it premultiplies
    // unassociated alpha except for grey with alpha, which it passes through.
    const bool alpha = rgba.alpha != 0;
    const bool greyWithSeparateAlpha = rgba.alpha == EXTRASAMPLE_UNASSALPHA
        && (rgba.photometric == PHOTOMETRIC_MINISBLACK || rgba.photometric == PHOTOMETRIC_MINISWHITE);
    QImage page = PictureLimits::allocateImage(width, height,
                                               !alpha                 ? QImage::Format_RGBX8888
                                               : greyWithSeparateAlpha ? QImage::Format_RGBA8888
                                                                       : QImage::Format_RGBA8888_Premultiplied);
    if (page.isNull() || page.bytesPerLine() != qsizetype(width) * 4) {
        reason = QStringLiteral("limit exceeded");
        return {};
    }
    if (!TIFFRGBAImageGet(&rgba, reinterpret_cast<uint32_t*>(page.bits()), width, height))
        return {};
    platform::ResultPixels::convert(page, alpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    reason = ColorProfile::toSrgb(page, icc);
    if (!reason.isEmpty())
        return {};
    return page;
}

// The file open in libtiff, its complaints kept; tif is null when it cannot be opened (the reason
// said then).
struct OpenTiff {
    QString own;
    QString library;
    Memory memory;
    std::unique_ptr<TIFFOpenOptions, OptionsDeleter> options;
    std::unique_ptr<TIFF, TiffCloser> tif;

    explicit OpenTiff(QByteArrayView data) : memory{data, 0}
    {
        if (data.size() < 8 || !(data.startsWith("II") || data.startsWith("MM"))) {
            own = QStringLiteral("not a tiff file");
            return;
        }
        options.reset(TIFFOpenOptionsAlloc());
        if (!options)
            return;
        TIFFOpenOptionsSetMaxSingleMemAlloc(options.get(), MaxSingleAllocation);
        TIFFOpenOptionsSetErrorHandlerExtR(options.get(), keepFirst, &library);
        TIFFOpenOptionsSetWarningHandlerExtR(options.get(), quiet, nullptr);
        tif.reset(TIFFClientOpenExt("memory", "r", &memory, readProc, writeProc, seekProc, closeProc, sizeProc,
                                    mapProc, unmapProc, options.get()));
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

} // namespace

QList<QImage> TiffDecoder::read(QByteArrayView data, qint64 totalBytes, int maxPages, QString* reason)
{
    static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN, "libtiff's packed pixels are RGBA8888 on little-endian machines");
    OpenTiff file(data);
    if (!file.tif) {
        file.stopped(reason);
        return {};
    }
    QList<QImage> pages;
    qint64 left = totalBytes;
    do {
        QImage page = decodePage(file.tif.get(), left, data.size(), file.own);
        if (page.isNull()) {
            file.stopped(reason);
            break;
        }
        left -= page.sizeInBytes();
        pages.append(std::move(page));
    } while (pages.size() < maxPages && TIFFReadDirectory(file.tif.get()));
    return pages;
}

int TiffDecoder::pageCount(QByteArrayView data, int maxPages)
{
    OpenTiff file(data);
    if (!file.tif)
        return 0;
    // Counted as read: a chain of directories that loops or breaks ends the count.
    int pages = 1;
    while (pages < maxPages && TIFFReadDirectory(file.tif.get()))
        ++pages;
    return pages;
}

QImage TiffDecoder::readPage(QByteArrayView data, int index, qint64 maxBytes, QString* reason)
{
    OpenTiff file(data);
    if (!file.tif) {
        file.stopped(reason);
        return {};
    }
    if (index < 0 || !TIFFSetDirectory(file.tif.get(), tdir_t(index))) {
        file.own = QStringLiteral("no page %1").arg(index);
        file.stopped(reason);
        return {};
    }
    QImage page = decodePage(file.tif.get(), maxBytes, data.size(), file.own);
    if (page.isNull())
        file.stopped(reason);
    return page;
}

} // namespace readers
