#include "pictures/readers/JpegDecoder.h"

#include "pictures/readers/ColorProfile.h"
#include "pictures/readers/LargeImage.h"
#include "pictures/readers/Orientation.h"
#include "pictures/readers/RowReducer.h"
#include "platform/HandedFile.h"
#include "platform/ReadDeadline.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include <jpeglib.h>

namespace readers {

namespace {

// Progressive files of thousands of tiny scans take minutes to decode; real ones have about ten.
constexpr int MaxScans = 500;

// A file of several scans (progressive, or one component a scan) is decoded through the
// coefficients of its whole picture, whatever its scaling: 2 bytes a sample, 3 to 6 bytes a pixel.
// They may take this much, beside the largest picture and the libraries within the decoding
// child's address space: a 200-megapixel progressive photograph of any sampling.
constexpr qint64 MaxCoefficientBytes = qint64(1280) << 20;

struct ErrorManager {
    jpeg_error_mgr base;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

[[noreturn]] void leaveWith(j_common_ptr cinfo, const char* message)
{
    auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
    std::snprintf(err->message, sizeof err->message, "%s", message);
    std::longjmp(err->jump, 1);
}

[[noreturn]] void leave(j_common_ptr cinfo)
{
    char message[JMSG_LENGTH_MAX] = {};
    (*cinfo->err->format_message)(cinfo, message);
    leaveWith(cinfo, message);
}

void quiet(j_common_ptr, int) { }
void quietOutput(j_common_ptr) { }

// The library calls this between rows (and, reading a progressive file, between rows of each
// scan): a few rows of blocks at most pass between two looks at the deadline.
struct Progress {
    jpeg_progress_mgr base {};
    const platform::ReadDeadline* deadline = nullptr;
};

void watchProgress(j_common_ptr cinfo)
{
    const auto* d = reinterpret_cast<j_decompress_ptr>(cinfo);
    if (d->input_scan_number > MaxScans)
        leaveWith(cinfo, "too many scans");
    const auto* progress = reinterpret_cast<const Progress*>(cinfo->progress);
    if (progress->deadline && progress->deadline->hasExpired())
        leaveWith(cinfo, "time limit exceeded");
}

// Hands the decoder the file's bytes, from memory or read from the file a piece at a time.
// Running out before the decoder is done is an error: the library would pad the picture out with
// grey, as if a file cut short were whole.
struct Source {
    static constexpr qint64 PieceBytes = 256 * 1024;

    jpeg_source_mgr manager {};
    QByteArrayView memory;                      // the whole file, when it is in memory
    const platform::HandedFile* file = nullptr; // else where to read it
    qint64 size = 0;                            // the file's bytes
    qint64 offset = 0;                          // those handed over so far
    std::vector<JOCTET> piece;

    static Source& of(j_decompress_ptr cinfo) { return *static_cast<Source*>(cinfo->client_data); }

    static void start(j_decompress_ptr) { }
    static void end(j_decompress_ptr) { }

    static boolean fill(j_decompress_ptr cinfo)
    {
        Source& s = of(cinfo);
        qint64 got = 0;
        if (s.offset < s.size) {
            if (s.file) {
                s.piece.resize(size_t(PieceBytes));
                got = s.file->read(s.offset, reinterpret_cast<char*>(s.piece.data()), std::min(PieceBytes, s.size - s.offset));
                s.manager.next_input_byte = s.piece.data();
            } else {
                got = s.size - s.offset;
                s.manager.next_input_byte = reinterpret_cast<const JOCTET*>(s.memory.data() + s.offset);
            }
        }
        if (got <= 0) {
            char message[JMSG_LENGTH_MAX];
            std::snprintf(message, sizeof message, "truncated at byte %lld", static_cast<long long>(std::min(s.offset, s.size)));
            leaveWith(reinterpret_cast<j_common_ptr>(cinfo), message);
        }
        s.offset += got;
        s.manager.bytes_in_buffer = size_t(got);
        return TRUE;
    }

    static void skip(j_decompress_ptr cinfo, long count)
    {
        Source& s = of(cinfo);
        if (count <= 0)
            return;
        if (size_t(count) <= s.manager.bytes_in_buffer) {
            s.manager.next_input_byte += count;
            s.manager.bytes_in_buffer -= size_t(count);
            return;
        }
        // Past what is at hand: the next piece starts beyond the skipped bytes.
        s.offset = std::min(s.size, s.offset + qint64(size_t(count) - s.manager.bytes_in_buffer));
        s.manager.bytes_in_buffer = 0;
    }

    void attachTo(jpeg_decompress_struct& cinfo)
    {
        manager.init_source = start;
        manager.fill_input_buffer = fill;
        manager.skip_input_data = skip;
        manager.resync_to_restart = jpeg_resync_to_restart;
        manager.term_source = end;
        cinfo.src = &manager;
        cinfo.client_data = this;
    }
};

// Everything the decoding touches lives here, outside the frame that longjmp returns to, so that
// no object with a destructor is skipped and nothing needs to be volatile.
struct Job {
    jpeg_decompress_struct cinfo {};
    ErrorManager err {};
    Progress progress;
    Source source;
    QImage image;
    std::unique_ptr<LargeImage> large; // destroyed before the picture it fills
    std::unique_ptr<RowReducer> reducer; // or the picture made smaller as the rows come
    std::vector<QRgb> strip;             // the rows the reducer is handed
    QByteArray icc;
    std::vector<JSAMPLE> cmykRow;
    std::unique_ptr<ColorProfile> cmykProfile;
    QString reason;
    int orientation = 0;
    bool created = false;

    ~Job()
    {
        if (created)
            jpeg_destroy_decompress(&cinfo);
    }
};

// CMYK and YCCK samples are inks stored inverted (0 is full ink), as Adobe's encoders store
// them, whether or not their APP14 marker says so: every writer follows Adobe here, and the
// other readers read a file without the marker so too.
void cmykToRgb(const JSAMPLE* in, QRgb* out, JDIMENSION width)
{
    for (JDIMENSION x = 0; x < width; ++x, in += 4)
        out[x] = qRgb(in[0] * in[3] / 255, in[1] * in[3] / 255, in[2] * in[3] / 255);
}

bool decode(Job& job, qint64 maxBytes)
{
    jpeg_decompress_struct& cinfo = job.cinfo;
    cinfo.err = jpeg_std_error(&job.err.base);
    job.err.base.error_exit = leave;
    job.err.base.emit_message = quiet;
    job.err.base.output_message = quietOutput;
    if (setjmp(job.err.jump)) {
        job.reason = QString::fromLocal8Bit(job.err.message);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    job.created = true;
    job.progress.base.progress_monitor = watchProgress;
    cinfo.progress = &job.progress.base;
    job.source.attachTo(cinfo);
    jpeg_save_markers(&cinfo, JPEG_APP0 + 1, 0xFFFF);
    jpeg_save_markers(&cinfo, JPEG_APP0 + 2, 0xFFFF);
    if (jpeg_read_header(&cinfo, TRUE) != JPEG_HEADER_OK) {
        job.reason = QStringLiteral("no picture");
        return false;
    }
    // The first Exif block decides, as viewers read it; an XMP block may share its marker.
    for (const jpeg_marker_struct* m = cinfo.marker_list; m; m = m->next) {
        const QByteArrayView block(reinterpret_cast<const char*>(m->data), qsizetype(m->data_length));
        if (m->marker == JPEG_APP0 + 1 && block.startsWith("Exif")) {
            job.orientation = Orientation::ofExif(block);
            break;
        }
    }
    // A picture beyond the limits is read at the size that fits (fitSize): the library's scaled
    // DCT decodes it at the least of its scalings (M/8) that is at least as large, and what that
    // gives beyond the size is area-reduced as the rows come.
    const QSize target = PictureLimits::fitSize(cinfo.image_width, cinfo.image_height, maxBytes);
    if (target.isEmpty()) {
        job.reason = QStringLiteral("limit exceeded: %1 x %2 pixels").arg(cinfo.image_width).arg(cinfo.image_height);
        return false;
    }
    for (unsigned int eighths = 1; eighths <= 8; ++eighths) {
        cinfo.scale_num = eighths;
        cinfo.scale_denom = 8;
        jpeg_calc_output_dimensions(&cinfo);
        if (cinfo.output_width >= JDIMENSION(target.width()) && cinfo.output_height >= JDIMENSION(target.height()))
            break;
    }
    const JDIMENSION outWidth = cinfo.output_width, outHeight = cinfo.output_height;
    const bool reduced = QSize(int(outWidth), int(outHeight)) != target;

    // The coefficients of a file of several scans, as the library lays them out: each
    // component's blocks rounded up to its sampling factors, 64 samples of 2 bytes a block.
    if (cinfo.progressive_mode || cinfo.comps_in_scan < cinfo.num_components) {
        qint64 coefficientBytes = 0;
        for (int c = 0; c < cinfo.num_components; ++c) {
            const jpeg_component_info& comp = cinfo.comp_info[c];
            const auto roundUp = [](qint64 n, qint64 factor) { return (n + factor - 1) / factor * factor; };
            coefficientBytes += roundUp(comp.width_in_blocks, comp.h_samp_factor)
                * roundUp(comp.height_in_blocks, comp.v_samp_factor) * qint64(DCTSIZE2 * sizeof(JCOEF));
        }
        if (coefficientBytes > MaxCoefficientBytes) {
            job.reason = QStringLiteral("limit exceeded: %1 x %2 pixels, %3")
                             .arg(cinfo.image_width)
                             .arg(cinfo.image_height)
                             .arg(cinfo.progressive_mode ? QStringLiteral("progressive") : QStringLiteral("in several scans"));
            return false;
        }
    }
    // The library counts only those whole-picture buffers here; with no backing store, going
    // beyond is an error rather than a larger allocation.
    cinfo.mem->max_memory_to_use = long(MaxCoefficientBytes + (qint64(16) << 20));

    JOCTET* icc = nullptr;
    unsigned int iccLength = 0;
    if (jpeg_read_icc_profile(&cinfo, &icc, &iccLength) && icc) {
        job.icc = QByteArray(reinterpret_cast<const char*>(icc), qsizetype(iccLength));
        std::free(icc);
    }

    const bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
    if (cmyk) {
        job.cmykProfile = std::make_unique<ColorProfile>(job.icc, ColorProfile::Layout::InkedCmyk8);
    }
    cinfo.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGRX;
    jpeg_start_decompress(&cinfo);
    const JDIMENSION width = cinfo.output_width;
    if (width != outWidth || cinfo.output_height != outHeight || cinfo.output_components != 4) {
        job.reason = QStringLiteral("unsupported colour space");
        return false;
    }
    constexpr int StripRows = 16;
    if (reduced) {
        job.reducer = std::make_unique<RowReducer>(QSize(int(width), int(outHeight)), target, QImage::Format_RGB32);
        job.strip.resize(size_t(width) * StripRows);
        if (job.reducer->isNull()) {
            job.reason = QStringLiteral("limit exceeded");
            return false;
        }
    } else {
        job.large = std::make_unique<LargeImage>(width, outHeight, QImage::Format_RGB32);
        job.image = job.large->take();
        if (job.image.isNull()) {
            job.reason = QStringLiteral("limit exceeded");
            return false;
        }
    }
    if (cmyk)
        job.cmykRow.resize(size_t(width) * 4);
    // Where row y of the decoded picture goes: the picture's own line, or the strip's.
    const auto lineAt = [&job, width, reduced](int y) {
        return reduced ? job.strip.data() + size_t(y % StripRows) * width : reinterpret_cast<QRgb*>(job.image.scanLine(y));
    };

    while (cinfo.output_scanline < outHeight) {
        const int y = int(cinfo.output_scanline);
        int count = 1;
        if (cmyk) {
            JSAMPROW row = job.cmykRow.data();
            if (jpeg_read_scanlines(&cinfo, &row, 1) != 1) {
                job.reason = QStringLiteral("truncated at line %1").arg(y);
                return false;
            }
            if (job.cmykProfile->converts())
                job.cmykProfile->convert(row, lineAt(y), width);
            else
                cmykToRgb(row, lineAt(y), width);
        } else {
            // The decoder writes BGRX, which is RGB32's layout in memory, into the lines.
            JSAMPROW rows[StripRows];
            count = std::min(StripRows - y % StripRows, int(outHeight) - y);
            for (int i = 0; i < count; ++i)
                rows[i] = reinterpret_cast<JSAMPROW>(lineAt(y + i));
            count = int(jpeg_read_scanlines(&cinfo, rows, JDIMENSION(count)));
            if (count == 0) {
                job.reason = QStringLiteral("truncated at line %1").arg(y);
                return false;
            }
        }
        if (reduced)
            for (int i = 0; i < count; ++i)
                job.reducer->add(lineAt(y + i));
    }
    if (reduced)
        job.image = job.reducer->take();
    // On to the end marker: a file cut after its last line is refused as cut, as any other.
    jpeg_finish_decompress(&cinfo);
    return true;
}

// Decodes from the source the job was given.
QImage decoded(Job& job, qint64 maxBytes, QString* reason)
{
    if (!decode(job, maxBytes)) {
        if (reason)
            *reason = job.reason;
        return {};
    }
    job.large.reset();
    if (!job.cmykProfile) {
        const QString refusal = ColorProfile::toSrgb(job.image, job.icc);
        if (!refusal.isEmpty()) {
            if (reason)
                *reason = refusal;
            return {};
        }
    }
    // A camera stores the picture as its sensor lay and says how to show it.
    QString refusal;
    QImage shown = Orientation::applied(std::move(job.image), job.orientation, refusal);
    if (shown.isNull() && reason)
        *reason = refusal;
    return shown;
}

} // namespace

QImage JpegDecoder::read(QByteArrayView data, qint64 maxBytes, QString* reason, const platform::ReadDeadline& deadline)
{
    static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN, "JCS_EXT_BGRX matches RGB32 on little-endian machines");
    Job job;
    job.progress.deadline = &deadline;
    job.source.memory = data;
    job.source.size = data.size();
    return decoded(job, maxBytes, reason);
}

QImage JpegDecoder::read(const platform::HandedFile& file, qint64 size, qint64 maxBytes, QString* reason,
                         const platform::ReadDeadline& deadline)
{
    Job job;
    job.progress.deadline = &deadline;
    job.source.file = &file;
    job.source.size = size;
    return decoded(job, maxBytes, reason);
}

} // namespace readers
