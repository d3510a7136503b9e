#include "pictures/readers/PngDecoder.h"

#include "pictures/readers/ColorProfile.h"
#include "pictures/readers/RowReducer.h"

#include <csetjmp>
#include <cstring>
#include <algorithm>
#include <memory>
#include <new>
#include <vector>

#include <png.h>

namespace readers {

namespace {

// Text and profile chunks are inflated by libpng; a compressed bomb stops at this size.
constexpr png_alloc_size_t MaxChunkBytes = 8 * 1024 * 1024;
// Unknown and text chunks kept by libpng, at most.
constexpr png_uint_32 MaxCachedChunks = 1000;

constexpr const char* Truncated = "truncated";

// Rows decoded between two looks at the deadline.
constexpr png_uint_32 RowsBetweenLooks = 64;

struct Source {
    QByteArrayView data;
    qsizetype pos = 0;
};

void readFromMemory(png_structp png, png_bytep out, size_t length)
{
    auto* src = static_cast<Source*>(png_get_io_ptr(png));
    if (qsizetype(length) > src->data.size() - src->pos)
        png_error(png, Truncated);
    std::memcpy(out, src->data.data() + src->pos, length);
    src->pos += qsizetype(length);
}

// The library's first error and first warning (the error pointer).
struct Messages {
    QString error;
    QString warning;
};

void keep(QString& kept, png_const_charp message)
{
    if (kept.isEmpty() && message)
        kept = QString::fromLatin1(message);
}

// An error callback that returned would have libpng print the message before it longjmps.
[[noreturn]] void fail(png_structp png, png_const_charp message)
{
    keep(static_cast<Messages*>(png_get_error_ptr(png))->error, message);
    png_longjmp(png, 1);
}

void quiet(png_structp png, png_const_charp message)
{
    keep(static_cast<Messages*>(png_get_error_ptr(png))->warning, message);
}

// Why libpng gave up: its header check names the field only in the warning before its error.
QString reasonOf(const Messages& messages, qsizetype size)
{
    if (messages.error == QLatin1String(Truncated))
        return QStringLiteral("truncated at byte %1").arg(size);
    if (messages.error.startsWith(QLatin1String("Invalid IHDR")) && !messages.warning.isEmpty())
        return messages.warning;
    return messages.error;
}

// Everything the decoding touches lives here, outside the frame that longjmp returns to.
struct Job {
    png_structp png = nullptr;
    png_infop info = nullptr;
    Source source;
    QImage image;
    QByteArray icc;
    std::vector<QRgb> row;
    std::unique_ptr<RowReducer> reducer;
    std::unique_ptr<QRgb[]> whole; // an interlaced picture, before it is reduced
    Messages messages;
    const platform::ReadDeadline* deadline = nullptr;

    // False, with the reason, once the deadline has passed.
    bool inTime(png_uint_32 y)
    {
        if (y % RowsBetweenLooks != 0 || !deadline->hasExpired())
            return true;
        messages.error = QStringLiteral("time limit exceeded");
        return false;
    }

    ~Job() { png_destroy_read_struct(&png, info ? &info : nullptr, nullptr); }
};

// The rows one by one into a picture of `size`, colours with alpha premultiplied for averaging.
// An interlaced picture comes in passes over the whole of it: it is decoded whole first, into
// `whole` (width x height pixels), then reduced.
bool decodeReduced(Job& job, QSize size, bool alpha, int passes, QRgb* whole)
{
    const png_uint_32 width = png_get_image_width(job.png, job.info);
    const png_uint_32 height = png_get_image_height(job.png, job.info);
    job.reducer = std::make_unique<RowReducer>(QSize(int(width), int(height)), size,
                                               alpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    if (job.reducer->isNull()) {
        job.messages.error = QStringLiteral("limit exceeded");
        return false;
    }
    if (whole) {
        for (int pass = 0; pass < passes; ++pass)
            for (png_uint_32 y = 0; y < height; ++y) {
                if (!job.inTime(y))
                    return false;
                png_read_row(job.png, reinterpret_cast<png_bytep>(whole + size_t(y) * width), nullptr);
            }
    } else {
        job.row.resize(width);
    }
    for (png_uint_32 y = 0; y < height; ++y) {
        if (!job.inTime(y))
            return false;
        QRgb* row = whole ? whole + size_t(y) * width : job.row.data();
        if (!whole)
            png_read_row(job.png, reinterpret_cast<png_bytep>(row), nullptr);
        if (alpha)
            for (png_uint_32 x = 0; x < width; ++x)
                row[x] = qPremultiply(row[x]);
        job.reducer->add(row);
    }
    png_read_end(job.png, nullptr);
    job.image = job.reducer->take();
    return true;
}

bool decode(Job& job, qint64 maxBytes)
{
    png_structp png = job.png;
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_read_fn(png, &job.source, readFromMemory);
    png_set_user_limits(png, png_uint_32(PictureLimits::MaxReducedSide), png_uint_32(PictureLimits::MaxReducedSide));
    png_set_chunk_malloc_max(png, MaxChunkBytes);
    png_set_chunk_cache_max(png, MaxCachedChunks);
    // A damaged ancillary chunk is dropped, as other viewers do; a damaged picture is an error.
    png_set_crc_action(png, PNG_CRC_DEFAULT, PNG_CRC_WARN_DISCARD);
    png_read_info(png, job.info);

    const png_uint_32 width = png_get_image_width(png, job.info);
    const png_uint_32 height = png_get_image_height(png, job.info);
    // A picture beyond the limits is reduced as its rows come; an interlaced one is held whole
    // first, when its whole picture is within the bounds of one picture's bytes.
    const QSize size = PictureLimits::fitSize(width, height, maxBytes);
    const bool reduced = size != QSize(int(width), int(height));
    const bool interlaced = png_get_interlace_type(png, job.info) != PNG_INTERLACE_NONE;
    const qint64 wholeBytes = qint64(width) * height * 4;
    if (size.isEmpty() || (reduced && interlaced && wholeBytes > std::min(PictureLimits::MaxBytes, maxBytes))) {
        job.messages.error = QStringLiteral("limit exceeded: %1 x %2 pixels%3")
                                 .arg(width)
                                 .arg(height)
                                 .arg(size.isEmpty() ? QString() : QStringLiteral(", interlaced"));
        return false;
    }

    png_charp name = nullptr;
    int compression = 0;
    png_bytep profile = nullptr;
    png_uint_32 profileLength = 0;
    if (png_get_iCCP(png, job.info, &name, &compression, &profile, &profileLength) && profile)
        job.icc = QByteArray(reinterpret_cast<const char*>(profile), qsizetype(profileLength));

    // The transparent colour becomes alpha while the samples still have all their bits: a
    // 16-bit colour compared after scaling would also hit its 8-bit neighbours.
    const int colourType = png_get_color_type(png, job.info);
    const bool alpha = (colourType & PNG_COLOR_MASK_ALPHA) || png_get_valid(png, job.info, PNG_INFO_tRNS);
    png_set_expand(png);
    png_set_scale_16(png);
    if (!(colourType & PNG_COLOR_MASK_COLOR))
        png_set_gray_to_rgb(png);
    png_set_bgr(png);
    if (!alpha)
        png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, job.info);
    if (png_get_rowbytes(png, job.info) != size_t(width) * 4) {
        job.messages.error = QStringLiteral("unsupported format");
        return false;
    }

    if (reduced && interlaced) {
        job.whole.reset(new (std::nothrow) QRgb[size_t(width) * height]);
        if (!job.whole) {
            job.messages.error = QStringLiteral("limit exceeded");
            return false;
        }
        return decodeReduced(job, size, alpha, passes, job.whole.get());
    }
    if (reduced)
        return decodeReduced(job, size, alpha, passes, nullptr);
    job.image = PictureLimits::allocateImage(width, height, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (job.image.isNull()) {
        job.messages.error = QStringLiteral("limit exceeded");
        return false;
    }
    for (int pass = 0; pass < passes; ++pass) {
        for (png_uint_32 y = 0; y < height; ++y) {
            if (!job.inTime(y))
                return false;
            png_read_row(png, job.image.scanLine(int(y)), nullptr);
        }
    }
    // Up to the end chunk: a file cut short is refused, as the framework's reader does.
    png_read_end(png, nullptr);
    return true;
}

} // namespace

QImage PngDecoder::read(QByteArrayView data, qint64 maxBytes, QString* reason, const platform::ReadDeadline& deadline)
{
    static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN, "BGRA matches ARGB32 on little-endian machines");
    if (data.size() < 8 || png_sig_cmp(reinterpret_cast<png_const_bytep>(data.data()), 0, 8) != 0) {
        if (reason)
            *reason = QStringLiteral("not a png file");
        return {};
    }
    Job job;
    job.source.data = data;
    job.deadline = &deadline;
    job.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &job.messages, fail, quiet);
    if (!job.png)
        return {};
    job.info = png_create_info_struct(job.png);
    if (!job.info || !decode(job, maxBytes)) {
        if (reason)
            *reason = reasonOf(job.messages, data.size());
        return {};
    }
    const QString refusal = ColorProfile::toSrgb(job.image, job.icc);
    if (!refusal.isEmpty()) {
        if (reason)
            *reason = refusal;
        return {};
    }
    return std::move(job.image);
}

} // namespace readers
