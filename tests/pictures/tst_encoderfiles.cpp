// Files that real encoders write at test time (ImageMagick, libtiff's tools, exiftool,
// openjpeg's), read as the game reads them and compared with what a reference decoder makes of
// the same file: orientations, CMYK layouts, CIE L*a*b*, BigTIFF, bit-field and 32-bit BMPs with
// alpha, JPEG 2000 boxes, and colour profiles that cannot be used.

#include "pictures/PicList.h"
#include "pictures/PictureDecoderProcess.h"
#include "pictures/PictureMasks.h"
#include "pictures/PictureReaders.h"
#include "pictures/PictureTypes.h"
#include "pictures/readers/Jp2Reader.h"
#include "platform/FileItem.h"
#include "platform/PictureBudget.h"
#include "platform/PictureLimits.h"

#include "PixelCheck.h"
#include "ReaderFixtures.h"
#include "ReferenceTools.h"
#include "ScratchDir.h"

#include <QColorSpace>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QPainter>
#include <QProcess>
#include <QScopeGuard>
#include <QTest>
#include <QtEndian>

#include <cmath>
#include <functional>
#include <vector>

#include <lcms2.h>
#include <tiffio.h>

namespace {

// A printer's CMYK profile of lookup tables, as Ghostscript ships it.
const QString kCmykProfile = QStringLiteral("/usr/share/color/icc/ghostscript/default_cmyk.icc");

// A photograph's kind of content: smooth colours with texture, each corner different (so that
// a flip or a turn shows), and with `alpha` an opacity that falls from left to right.
QImage photo(int w, int h, bool alpha)
{
    QImage image(w, h, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int r = int(127 + 120 * std::sin(x / 9.0) * std::cos(y / 11.0));
            const int g = std::clamp(x * 255 / w + int(20 * std::sin((x + y) / 3.0)), 0, 255);
            const int b = std::clamp(y * 255 / h - (x * y) % 23, 0, 255);
            image.setPixel(x, y, qRgba(r, g, b, alpha ? 255 - x * 255 / std::max(1, w - 1) : 255));
        }
    return image;
}

// The picture with the rectangle set to one colour, alpha included.
QImage withPatch(QImage picture, const QRect& patch, QRgb colour)
{
    for (int y = patch.top(); y <= patch.bottom(); ++y)
        for (int x = patch.left(); x <= patch.right(); ++x)
            picture.setPixel(x, y, colour);
    return picture;
}

QByteArray contentOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The pictures of the file as the game reads them, or none and why; with the reading's own time
// given in milliseconds, when it is not what the caller checks.
QList<QImage> readAsTheGame(const QString& path, QString* reason, qint64 milliseconds = PictureLimits::MaxReadMilliseconds)
{
    PictureTypes::QuickTimePresent = true;
    platform::PictureBudget budget(PictureLimits::MaxTotalBytes, PictureLimits::MaxPictures, milliseconds);
    const std::shared_ptr<PicList> list = LoadPicList(platform::FileItem(path), budget);
    QList<QImage> pictures;
    for (int i = 0; list && i < list->Count(); ++i)
        pictures.append(list->Get(i));
    if (pictures.isEmpty())
        *reason = budget.reason();
    return pictures;
}

// The pictures of the file as the game's decoding child hands them back, or none and why.
QList<QImage> readInTheChild(const QString& path, QString* reason)
{
    const QString helper = PictureDecoderProcess::helperPath();
    if (helper.isEmpty()) {
        *reason = QStringLiteral("quorvelle-decode is not built beside the tests");
        return {};
    }
    const std::shared_ptr<PicList> list
        = PictureDecoderProcess::Load(platform::FileItem(path), helper, PictureDecoderProcess::limits(), reason);
    QList<QImage> pictures;
    for (int i = 0; list && i < list->Count(); ++i)
        pictures.append(list->Get(i));
    return pictures;
}

// Empty when the file reads as one picture that agrees with `expected` within `tolerance`, with a
// mask or without as `mask` says, both here and in the game's decoding child; else what differs.
QString readsAs(const QString& path, const QImage& expected, bool mask, double tolerance)
{
    for (const bool child : {false, true}) {
        const QString road = child ? QStringLiteral("in the child: ") : QStringLiteral("in the game: ");
        QString reason;
        const QList<QImage> pictures = child ? readInTheChild(path, &reason) : readAsTheGame(path, &reason);
        if (pictures.size() != 1)
            return road + QStringLiteral("%1 pictures, %2").arg(pictures.size()).arg(reason);
        if (pictures.first().hasAlphaChannel() != mask)
            return road + (mask ? QStringLiteral("no mask") : QStringLiteral("a mask"));
        const QString mismatch = fixtures::meanMismatch(pictures.first(), expected, tolerance);
        if (!mismatch.isEmpty())
            return road + mismatch;
    }
    return {};
}

// What ImageMagick makes of the file with the options, stripped, as 8-bit RGBA written to `out`;
// a null picture, and why in the log, when it fails.
QImage imageMagickReading(const QString& convert, const QString& file, const QStringList& options, const QString& out)
{
    const QString failure = fixtures::runTool(convert, QStringList {file} + options
                                                           + QStringList {QStringLiteral("-strip"), QStringLiteral("PNG32:") + out});
    if (!failure.isEmpty()) {
        qWarning() << failure;
        return {};
    }
    // A reference may be as large as the largest picture that fits: beyond the framework's
    // default allocation limit.
    QImageReader reader(out);
    reader.setAllocationLimit(0);
    return reader.read();
}

// Where the first segment of the marker (its 0xFF byte) lies among a JPEG's header segments; -1
// when there is none before the picture data.
qsizetype segmentAt(const QByteArray& jpeg, uchar marker)
{
    for (qsizetype at = 2; at + 4 <= jpeg.size() && uchar(jpeg.at(at)) == 0xFF;) {
        const uchar m = uchar(jpeg.at(at + 1));
        if (m == marker)
            return at;
        if (m == 0xDA)
            return -1;
        at += 2 + qFromBigEndian<quint16>(jpeg.constData() + at + 2);
    }
    return -1;
}

// A JPEG whose Exif block exiftool wrote, damaged as a faulty writer or a cut copy leaves it;
// empty when the file has no Exif block.
QByteArray withDamagedExif(QByteArray jpeg, const QString& damage)
{
    const qsizetype app1 = segmentAt(jpeg, 0xE1);
    if (app1 < 0 || jpeg.mid(app1 + 4, 6) != QByteArray("Exif\0\0", 6))
        return {};
    const qsizetype tiff = app1 + 10; // the TIFF header, from which offsets count
    const bool little = jpeg.mid(tiff, 2) == "II";
    const auto put32 = [&](qsizetype at, quint32 v) {
        little ? qToLittleEndian(v, jpeg.data() + at) : qToBigEndian(v, jpeg.data() + at);
    };
    if (damage == QLatin1String("directory past the end")) {
        put32(tiff + 4, 0x7FFFFFF0);
    } else if (damage == QLatin1String("not 42")) {
        jpeg[tiff + 2] = 0;
        jpeg[tiff + 3] = 0;
    } else if (damage == QLatin1String("cut short")) {
        // The block ends after the TIFF header: the directory it points to is not there.
        QByteArray block = jpeg.mid(app1, 4 + 6 + 8);
        qToBigEndian(quint16(block.size() - 2), block.data() + 2);
        jpeg = jpeg.left(app1) + block + jpeg.mid(app1 + 2 + qFromBigEndian<quint16>(jpeg.constData() + app1 + 2));
    }
    return jpeg;
}

// A BMP with the V5 header that ImageMagick writes for a picture with alpha, written again with
// an info header of `headerSize` bytes (124 V5, 108 V4, 40 the plain one) and `compression` (3
// masks, 0 plain 32-bit pixels), each pixel's fourth byte zero when `zeroAlpha`.
QByteArray rewrittenBmp(const QByteArray& v5, quint32 headerSize, quint32 compression, bool zeroAlpha)
{
    const quint32 offset = qFromLittleEndian<quint32>(v5.constData() + 10);
    QByteArray header = v5.mid(14, headerSize);
    qToLittleEndian(headerSize, header.data());
    qToLittleEndian(compression, header.data() + 16);
    QByteArray pixels = v5.mid(offset);
    if (zeroAlpha)
        for (qsizetype at = 3; at < pixels.size(); at += 4)
            pixels[at] = 0;
    QByteArray file("BM", 2);
    file.resize(14);
    qToLittleEndian(quint32(14 + header.size() + pixels.size()), file.data() + 2);
    qToLittleEndian(quint32(0), file.data() + 6);
    qToLittleEndian(quint32(14 + header.size()), file.data() + 10);
    return file + header + pixels;
}

// A profile saved by LittleCMS.
QByteArray saved(cmsHPROFILE profile)
{
    cmsUInt32Number length = 0;
    QByteArray icc;
    if (profile && cmsSaveProfileToMem(profile, nullptr, &length)) {
        icc.resize(qsizetype(length));
        cmsSaveProfileToMem(profile, icc.data(), &length);
    }
    if (profile)
        cmsCloseProfile(profile);
    return icc;
}

// Where a tag's data lie in a profile; -1 when it has none.
qsizetype tagAt(const QByteArray& icc, const char* signature)
{
    const quint32 count = qFromBigEndian<quint32>(icc.constData() + 128);
    for (quint32 i = 0; i < count && 132 + 12 * (i + 1) <= quint32(icc.size()); ++i) {
        const char* entry = icc.constData() + 132 + 12 * i;
        if (QByteArrayView(entry, 4) == QByteArrayView(signature, 4))
            return qFromBigEndian<quint32>(entry + 4);
    }
    return -1;
}

// Profiles that cannot be used, each of its kind.
QByteArray brokenProfile(const QString& kind)
{
    if (kind == QLatin1String("cut short")) {
        const QByteArray whole = QColorSpace(QColorSpace::AdobeRgb).iccProfile();
        return whole.left(whole.size() / 2);
    }
    if (kind == QLatin1String("header only")) {
        // A header that says RGB, then no tags at all.
        QByteArray header(132, '\0');
        qToBigEndian(quint32(header.size()), header.data());
        header.replace(12, 12, "mntrRGB XYZ ");
        header.replace(36, 4, "acsp");
        return header;
    }
    if (kind == QLatin1String("singular matrix")) {
        // sRGB with its green and blue colorants made the red one.
        QByteArray icc = saved(cmsCreate_sRGBProfile());
        const qsizetype red = tagAt(icc, "rXYZ"), green = tagAt(icc, "gXYZ"), blue = tagAt(icc, "bXYZ");
        if (red < 0 || green < 0 || blue < 0 || red + 20 > icc.size())
            return {};
        icc.replace(green, 20, icc.mid(red, 20));
        icc.replace(blue, 20, icc.mid(red, 20));
        return icc;
    }
    if (kind == QLatin1String("folding curve")) {
        // sRGB's primaries with a curve that rises and falls back: no inverse.
        const cmsUInt16Number values[] = {0, 65535, 0};
        cmsToneCurve* folding = cmsBuildTabulatedToneCurve16(nullptr, 3, values);
        cmsToneCurve* curves[3] = {folding, folding, folding};
        cmsCIExyY white;
        cmsWhitePointFromTemp(&white, 6504);
        const cmsCIExyYTRIPLE primaries = {{0.64, 0.33, 1}, {0.30, 0.60, 1}, {0.15, 0.06, 1}};
        const QByteArray icc = saved(cmsCreateRGBProfile(&white, &primaries, curves));
        cmsFreeToneCurve(folding);
        return icc;
    }
    if (kind == QLatin1String("grey profile")) {
        cmsToneCurve* gamma = cmsBuildGamma(nullptr, 2.2);
        const QByteArray icc = saved(cmsCreateGrayProfile(cmsD50_xyY(), gamma));
        cmsFreeToneCurve(gamma);
        return icc;
    }
    if (kind == QLatin1String("RGB profile"))
        return QColorSpace(QColorSpace::AdobeRgb).iccProfile();
    return contentOf(kCmykProfile); // "CMYK profile"
}

// How rewriteTiff writes the samples again.
struct Rewrite {
    bool planar = false;    // in separate planes
    bool associate = false; // every colour multiplied by the alpha
    bool iccLab = false;    // CIELab as ICC Lab: a and b offset rather than signed
};

// Writes the samples of a contiguous, stripped TIFF again as asked, which tiffcp cannot do.
// Empty when written, else why not.
QString rewriteTiff(const QString& from, const QString& to, Rewrite how)
{
    const bool planar = how.planar, associate = how.associate;
    TIFF* in = TIFFOpen(from.toLocal8Bit().constData(), "r");
    if (!in)
        return QStringLiteral("cannot open ") + from;
    uint32_t width = 0, height = 0;
    uint16_t samples = 1, bits = 8, photometric = 0, extraCount = 0;
    uint16_t* extraKinds = nullptr;
    uint32_t iccLength = 0;
    void* icc = nullptr;
    TIFFGetField(in, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(in, TIFFTAG_IMAGELENGTH, &height);
    TIFFGetFieldDefaulted(in, TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetFieldDefaulted(in, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetField(in, TIFFTAG_PHOTOMETRIC, &photometric);
    TIFFGetField(in, TIFFTAG_EXTRASAMPLES, &extraCount, &extraKinds);
    const QByteArray profile = TIFFGetField(in, TIFFTAG_ICCPROFILE, &iccLength, &icc)
        ? QByteArray(static_cast<const char*>(icc), qsizetype(iccLength))
        : QByteArray();
    float* whiteIn = nullptr;
    const bool white = TIFFGetField(in, TIFFTAG_WHITEPOINT, &whiteIn) && whiteIn;
    float whitePoint[2] = {white ? whiteIn[0] : 0.0f, white ? whiteIn[1] : 0.0f};
    const qsizetype rowBytes = TIFFScanlineSize(in);
    std::vector<uint8_t> pixels(size_t(rowBytes) * height);
    for (uint32_t y = 0; y < height; ++y)
        if (TIFFReadScanline(in, pixels.data() + size_t(y) * size_t(rowBytes), y, 0) < 0) {
            TIFFClose(in);
            return QStringLiteral("cannot read ") + from;
        }
    TIFFClose(in);
    if (associate) {
        const uint32_t max = (1u << bits) - 1;
        for (size_t p = 0; p < size_t(width) * height; ++p)
            for (uint16_t c = 0; c + 1 < samples; ++c) {
                const auto at = [&](uint16_t s) { return p * samples + s; };
                if (bits == 16) {
                    auto* v = reinterpret_cast<uint16_t*>(pixels.data());
                    v[at(c)] = uint16_t((uint32_t(v[at(c)]) * v[at(samples - 1)] + max / 2) / max);
                } else {
                    pixels[at(c)] = uint8_t((uint32_t(pixels[at(c)]) * pixels[at(samples - 1)] + max / 2) / max);
                }
            }
    }
    if (how.iccLab) {
        // L of 16 bits is 100 at 0xFF00 in ICC Lab (as in version 2 profiles).
        photometric = PHOTOMETRIC_ICCLAB;
        for (size_t p = 0; p < size_t(width) * height; ++p)
            for (uint16_t c = 0; c < 3; ++c) {
                if (bits == 16) {
                    auto* v = reinterpret_cast<uint16_t*>(pixels.data()) + p * samples + c;
                    *v = c == 0 ? uint16_t(*v * 0xFF00u / 0xFFFFu) : uint16_t(*v ^ 0x8000u);
                } else if (c > 0) {
                    pixels[p * samples + c] ^= 0x80;
                }
            }
    }
    TIFF* out = TIFFOpen(to.toLocal8Bit().constData(), "w");
    if (!out)
        return QStringLiteral("cannot write ") + to;
    TIFFSetField(out, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(out, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(out, TIFFTAG_SAMPLESPERPIXEL, samples);
    TIFFSetField(out, TIFFTAG_BITSPERSAMPLE, bits);
    TIFFSetField(out, TIFFTAG_PHOTOMETRIC, photometric);
    if (photometric == PHOTOMETRIC_SEPARATED)
        TIFFSetField(out, TIFFTAG_INKSET, uint16_t(INKSET_CMYK));
    TIFFSetField(out, TIFFTAG_PLANARCONFIG, uint16_t(planar ? PLANARCONFIG_SEPARATE : PLANARCONFIG_CONTIG));
    TIFFSetField(out, TIFFTAG_COMPRESSION, uint16_t(COMPRESSION_LZW));
    TIFFSetField(out, TIFFTAG_ROWSPERSTRIP, height);
    if (extraCount > 0) {
        const uint16_t kind = associate ? uint16_t(EXTRASAMPLE_ASSOCALPHA) : extraKinds[0];
        TIFFSetField(out, TIFFTAG_EXTRASAMPLES, uint16_t(1), &kind);
    }
    if (!profile.isEmpty())
        TIFFSetField(out, TIFFTAG_ICCPROFILE, uint32_t(profile.size()), profile.constData());
    if (white)
        TIFFSetField(out, TIFFTAG_WHITEPOINT, whitePoint);
    bool written = true;
    if (!planar) {
        written = TIFFWriteEncodedStrip(out, 0, pixels.data(), tmsize_t(pixels.size())) >= 0;
    } else {
        const size_t bytes = bits / 8;
        std::vector<uint8_t> plane(size_t(width) * height * bytes);
        for (uint16_t s = 0; s < samples && written; ++s) {
            for (size_t p = 0; p < size_t(width) * height; ++p)
                std::memcpy(plane.data() + p * bytes, pixels.data() + (p * samples + s) * bytes, bytes);
            written = TIFFWriteEncodedStrip(out, s, plane.data(), tmsize_t(plane.size())) >= 0;
        }
    }
    TIFFClose(out);
    return written ? QString() : QStringLiteral("cannot write ") + to;
}

// Pictures larger than one may hold, made without holding them: the encoder takes a binary PPM
// of w x h from its standard input, each row made by `row` as it is written.
QString encodeStreamed(const QString& program, const QStringList& arguments, int w, int h,
                       const std::function<void(int y, uchar* rgb)>& row)
{
    QProcess encoder;
    encoder.setStandardOutputFile(QProcess::nullDevice());
    encoder.start(program, arguments);
    if (!encoder.waitForStarted())
        return program + QStringLiteral(" did not start");
    encoder.write(QStringLiteral("P6\n%1 %2\n255\n").arg(w).arg(h).toLatin1());
    QByteArray rows;
    for (int y = 0; y < h; ++y) {
        const qsizetype at = rows.size();
        rows.resize(at + qsizetype(w) * 3);
        row(y, reinterpret_cast<uchar*>(rows.data() + at));
        // A few megabytes at a time, the pipe emptied before more is made.
        if (rows.size() >= (qsizetype(4) << 20) || y + 1 == h) {
            encoder.write(rows);
            rows.clear();
            while (encoder.bytesToWrite() > 0)
                if (!encoder.waitForBytesWritten(60000))
                    return program + QStringLiteral(" stopped taking its input");
        }
    }
    encoder.closeWriteChannel();
    if (!encoder.waitForFinished(120000) || encoder.exitStatus() != QProcess::NormalExit || encoder.exitCode() != 0)
        return program + QStringLiteral(" failed: ") + QString::fromLocal8Bit(encoder.readAllStandardError());
    return {};
}

// ImageMagick's limits on a picture's sides, area and memory raised for the tools run while it
// lives (its default policy stops at 16384 pixels a side).
class LargeImageMagick {
public:
    explicit LargeImageMagick(const fixtures::ScratchDir& dir)
        : m_previous(qgetenv("MAGICK_CONFIGURE_PATH"))
    {
        const QString folder = dir.filePath(QStringLiteral("policy"));
        QDir().mkpath(folder);
        dir.write(QStringLiteral("policy/policy.xml"),
                  "<policymap>\n"
                  "  <policy domain=\"resource\" name=\"width\" value=\"64KP\"/>\n"
                  "  <policy domain=\"resource\" name=\"height\" value=\"64KP\"/>\n"
                  "  <policy domain=\"resource\" name=\"area\" value=\"1GP\"/>\n"
                  "  <policy domain=\"resource\" name=\"memory\" value=\"1GiB\"/>\n"
                  "  <policy domain=\"resource\" name=\"disk\" value=\"4GiB\"/>\n"
                  "</policymap>\n");
        qputenv("MAGICK_CONFIGURE_PATH", folder.toLocal8Bit());
    }
    ~LargeImageMagick()
    {
        if (m_previous.isEmpty())
            qunsetenv("MAGICK_CONFIGURE_PATH");
        else
            qputenv("MAGICK_CONFIGURE_PATH", m_previous);
    }
    LargeImageMagick(const LargeImageMagick&) = delete;
    LargeImageMagick& operator=(const LargeImageMagick&) = delete;

private:
    QByteArray m_previous;
};

// Empty when `reduced` keeps the proportions of a w x h picture to within a pixel of rounding.
QString keepsAspect(const QImage& reduced, int w, int h)
{
    const double across = double(reduced.height()) * w / h;
    if (std::abs(across - reduced.width()) <= 1.0 + double(w) / h)
        return {};
    return QStringLiteral("%1 x %2 is not in the proportions of %3 x %4")
        .arg(reduced.width())
        .arg(reduced.height())
        .arg(w)
        .arg(h);
}

// ImageMagick's area average (-scale) of a w x h picture's file to the size it is reduced to,
// once that size is checked to keep the picture's proportions; null, and why, when it is not.
QImage scaledByImageMagick(const QString& convert, const QString& file, int w, int h, const QString& out, QString* why)
{
    const QSize reduced = PictureLimits::fitSize(w, h);
    *why = PictureLimits::fits(w, h) ? QStringLiteral("within the limits") : keepsAspect(QImage(reduced, QImage::Format_RGB32), w, h);
    if (!why->isEmpty())
        return {};
    const QImage scaled = imageMagickReading(
        convert, file, {QStringLiteral("-scale"), QStringLiteral("%1x%2!").arg(reduced.width()).arg(reduced.height())}, out);
    if (scaled.size() != reduced) {
        *why = QStringLiteral("ImageMagick's reading is %1 x %2").arg(scaled.width()).arg(scaled.height());
        return {};
    }
    return scaled;
}

// A picture of w x h pixels made of blocks of 8 x 8, each a pixel of `small` (whose size is
// w / 8 x h / 8 rounded up): quick to make and to reduce exactly, however large.
struct BlockPicture {
    QImage small;
    int w = 0;
    int h = 0;

    static constexpr int Block = 8;

    // Written as a binary PPM, a row at a time: false on a write error.
    bool writePpm(const QString& path) const
    {
        QFile out(path);
        if (!out.open(QIODevice::WriteOnly))
            return false;
        if (out.write(QStringLiteral("P6\n%1 %2\n255\n").arg(w).arg(h).toLatin1()) < 0)
            return false;
        QByteArray row(qsizetype(w) * 3, '\0');
        for (int y = 0; y < h; ++y) {
            if (y % Block == 0) {
                const auto* line = reinterpret_cast<const QRgb*>(small.constScanLine(y / Block));
                for (int x = 0; x < w; ++x) {
                    const QRgb p = line[x / Block];
                    row[3 * x] = char(qRed(p));
                    row[3 * x + 1] = char(qGreen(p));
                    row[3 * x + 2] = char(qBlue(p));
                }
            }
            if (out.write(row) != row.size())
                return false;
        }
        return true;
    }

    // The exact area average at `target`, computed in doubles from the blocks.
    QImage boxReduced(QSize target) const
    {
        // For each target column (row), the blocks it covers and by how much.
        const auto shares = [](int big, int to) {
            std::vector<std::vector<std::pair<int, double>>> out(static_cast<size_t>(to));
            for (int t = 0; t < to; ++t) {
                const double a = double(t) * big / to, b = double(t + 1) * big / to;
                for (int i = int(a) / Block; i * Block < b && i * Block < big; ++i) {
                    const double lo = std::max(a, double(i * Block));
                    const double hi = std::min({b, double((i + 1) * Block), double(big)});
                    if (hi > lo)
                        out[size_t(t)].emplace_back(i, hi - lo);
                }
            }
            return out;
        };
        const auto columns = shares(w, target.width());
        const auto rows = shares(h, target.height());
        QImage out(target, QImage::Format_RGB32);
        for (int ty = 0; ty < target.height(); ++ty) {
            auto* line = reinterpret_cast<QRgb*>(out.scanLine(ty));
            for (int tx = 0; tx < target.width(); ++tx) {
                double sum[3] = {0, 0, 0}, weight = 0;
                for (const auto& [j, wy] : rows[size_t(ty)]) {
                    const auto* from = reinterpret_cast<const QRgb*>(small.constScanLine(j));
                    for (const auto& [i, wx] : columns[size_t(tx)]) {
                        const QRgb p = from[i];
                        sum[0] += wx * wy * qRed(p);
                        sum[1] += wx * wy * qGreen(p);
                        sum[2] += wx * wy * qBlue(p);
                        weight += wx * wy;
                    }
                }
                line[tx] = qRgb(int(std::lround(sum[0] / weight)), int(std::lround(sum[1] / weight)),
                                int(std::lround(sum[2] / weight)));
            }
        }
        return out;
    }
};

BlockPicture blockPicture(int w, int h)
{
    BlockPicture picture;
    picture.w = w;
    picture.h = h;
    picture.small = photo((w + BlockPicture::Block - 1) / BlockPicture::Block, (h + BlockPicture::Block - 1) / BlockPicture::Block, false);
    return picture;
}

// The byte offset of the first box of the type in a JPEG 2000 file, looking inside the header
// box; -1 when there is none.
qsizetype boxAt(const QByteArray& jp2, const char* type, qsizetype from = 0, qsizetype end = -1)
{
    if (end < 0)
        end = jp2.size();
    for (qsizetype at = from; at + 8 <= end;) {
        const quint32 length = qFromBigEndian<quint32>(jp2.constData() + at);
        const QByteArrayView name(jp2.constData() + at + 4, 4);
        if (name == QByteArrayView(type, 4))
            return at;
        if (name == QByteArrayView("jp2h", 4)) {
            const qsizetype inside = boxAt(jp2, type, at + 8, at + length);
            if (inside >= 0)
                return inside;
        }
        if (length < 8)
            return -1;
        at += length;
    }
    return -1;
}

// The JPEG 2000 file with its colour box replaced by one that holds an ICC profile of one byte,
// as a damaged file holds it; empty when the file has no colour box in its header box.
QByteArray withOneByteProfile(const QByteArray& jp2)
{
    const qsizetype header = boxAt(jp2, "jp2h");
    const qsizetype colour = boxAt(jp2, "colr");
    if (header < 0 || colour < header)
        return {};
    const quint32 headerLength = qFromBigEndian<quint32>(jp2.constData() + header);
    const quint32 colourLength = qFromBigEndian<quint32>(jp2.constData() + colour);
    fixtures::BEWriter box;
    box.u32(12).tag("colr").u8(2).u8(0).u8(0).u8(7); // method 2: a profile, of one byte
    QByteArray out = jp2.left(colour) + box.data() + jp2.mid(colour + colourLength);
    qToBigEndian(quint32(headerLength - colourLength + 12), out.data() + header);
    return out;
}

// PIL writes a CMYK picture as its JPEG ("write", with the profile when one is named) or reads
// a JPEG as PIL shows it ("read": through its profile by LittleCMS, perceptual with black-point
// compensation, else PIL's own conversion), as an RGB PNG.
const QByteArray kPilCmykJpeg = R"(import io, sys
from PIL import Image, ImageCms
mode, source, target, profile = sys.argv[1:5]
picture = Image.open(source)
if mode == "write":
    assert picture.mode == "CMYK"
    extra = {"icc_profile": open(profile, "rb").read()} if profile else {}
    picture.save(target, "JPEG", quality=95, **extra)
else:
    icc = picture.info.get("icc_profile")
    if icc:
        picture = ImageCms.profileToProfile(picture, ImageCms.ImageCmsProfile(io.BytesIO(icc)),
                                            ImageCms.createProfile("sRGB"), renderingIntent=0, outputMode="RGB",
                                            flags=ImageCms.FLAGS["BLACKPOINTCOMPENSATION"])
    else:
        picture = picture.convert("RGB")
    picture.save(target, "PNG")
)";

// PIL makes a picture of w x h from a small one (each pixel a block) and writes it as `kind`:
// "tiff" (uncompressed), "bmp24", or "bmp32" (with an opaque alpha).
const QByteArray kPilLargeFile = R"(import sys
from PIL import Image
Image.MAX_IMAGE_PIXELS = None
kind, source, target = sys.argv[1:4]
w, h = (int(v) for v in sys.argv[4:6])
big = Image.open(source).convert("RGBA" if kind == "bmp32" else "RGB").resize((w, h), Image.NEAREST)
big.save(target, "TIFF" if kind == "tiff" else "BMP")
)";

// How much of each of `from` blocks of `block` pixels (a side of `from` x `block`) each of `to`
// pixels of that side reduced covers, as shares of the pixel: an exact area average, one side.
QList<QList<std::pair<int, double>>> boxShares(int from, int block, int to)
{
    const double step = double(from) * block / to;
    QList<QList<std::pair<int, double>>> shares(to);
    for (int j = 0; j < to; ++j) {
        const double start = j * step, end = start + step;
        for (int c = int(start / block); c < from && c * block < end; ++c) {
            const double covered = std::min(end, double(c + 1) * block) - std::max(start, double(c) * block);
            if (covered > 0)
                shares[j].append({c, covered / step});
        }
    }
    return shares;
}

// The box reduction to `size` of `small` enlarged `block` times (each pixel a block).
QImage boxReducedEnlarged(const QImage& small, int block, QSize size)
{
    const auto across = boxShares(small.width(), block, size.width());
    const auto down = boxShares(small.height(), block, size.height());
    // Across first, each of the small picture's rows.
    std::vector<double> rows(size_t(small.height()) * size_t(size.width()) * 3, 0.0);
    for (int y = 0; y < small.height(); ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(small.constScanLine(y));
        double* out = rows.data() + size_t(y) * size_t(size.width()) * 3;
        for (int x = 0; x < size.width(); ++x)
            for (const auto& [c, share] : across[x]) {
                out[x * 3] += qRed(in[c]) * share;
                out[x * 3 + 1] += qGreen(in[c]) * share;
                out[x * 3 + 2] += qBlue(in[c]) * share;
            }
    }
    QImage reduced(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y) {
        auto* out = reinterpret_cast<QRgb*>(reduced.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            double sum[3] = {0, 0, 0};
            for (const auto& [r, share] : down[y])
                for (int k = 0; k < 3; ++k)
                    sum[k] += rows[(size_t(r) * size_t(size.width()) + size_t(x)) * 3 + size_t(k)] * share;
            out[x] = qRgb(int(std::lround(sum[0])), int(std::lround(sum[1])), int(std::lround(sum[2])));
        }
    }
    return reduced;
}

// The Python that has PIL: Debian's python3-pil goes into the system's interpreter, which a
// python3 of the user's own earlier on the path may hide. Empty when there is none.
QString pythonWithPil()
{
    for (const QString& python : {QStringLiteral("/usr/bin/python3"), fixtures::referenceTool(QStringLiteral("python3"))}) {
        if (!python.isEmpty() && QFile::exists(python)
            && fixtures::runTool(python, {QStringLiteral("-c"), QStringLiteral("import PIL.ImageCms")}).isEmpty())
            return python;
    }
    return {};
}

} // namespace

// Runs a tool, failing the test when it does not succeed.
#define RUN_TOOL(tool, ...)                                                                       \
    do {                                                                                          \
        const QString failure_ = fixtures::runTool((tool), QStringList {__VA_ARGS__});            \
        QVERIFY2(failure_.isEmpty(), qPrintable(failure_));                                       \
    } while (false)

// Fails the test unless the file reads as `expected` in the game and in its decoding child.
#define QUORVELLE_READS_AS(path, expected, mask, tolerance)                                       \
    do {                                                                                          \
        const QString mismatch_ = readsAs((path), (expected), (mask), (tolerance));               \
        QVERIFY2(mismatch_.isEmpty(), qPrintable(mismatch_));                                     \
    } while (false)

class TestEncoderFiles : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Every Orientation value of every page, against ImageMagick's -auto-orient.
    void tiffOrientation_data()
    {
        QTest::addColumn<QList<int>>("orientations");
        for (int o = 1; o <= 8; ++o)
            QTest::addRow("orientation %d", o) << QList<int> {o};
        QTest::newRow("three pages, 6, 8 and 5") << QList<int> {6, 8, 5};
    }
    void tiffOrientation()
    {
        QFETCH(QList<int>, orientations);
        REQUIRE_REFERENCE_TOOL(convert, "convert");
        REQUIRE_REFERENCE_TOOL(tiffset, "tiffset");
        fixtures::ScratchDir dir;
        QStringList sources;
        for (int i = 0; i < orientations.size(); ++i) {
            sources << dir.filePath(QStringLiteral("page%1.png").arg(i));
            QVERIFY(photo(56 + 8 * i, 36, false).save(sources.last()));
        }
        const QString tif = dir.filePath(QStringLiteral("scan.tif"));
        RUN_TOOL(convert, sources + QStringList {QStringLiteral("-compress"), QStringLiteral("lzw"), tif});
        for (int i = 0; i < orientations.size(); ++i)
            RUN_TOOL(tiffset, QStringLiteral("-d"), QString::number(i), QStringLiteral("-s"), QStringLiteral("274"),
                     QString::number(orientations[i]), tif);
        RUN_TOOL(convert, tif, QStringLiteral("-auto-orient"), QStringLiteral("-strip"),
                 QStringLiteral("PNG32:") + dir.filePath(QStringLiteral("reference-%d.png")));
        QString reason;
        const QList<QImage> pages = readAsTheGame(tif, &reason);
        QVERIFY2(pages.size() == orientations.size(), qPrintable(reason));
        for (int i = 0; i < pages.size(); ++i) {
            const QImage expected(dir.filePath(QStringLiteral("reference-%1.png").arg(i)));
            QVERIFY(!expected.isNull());
            QUORVELLE_COMPARE_MEANS(pages[i], expected, 2.0);
        }
    }

    // A JPEG's Exif Orientation, as exiftool writes it into a file ImageMagick encoded, against
    // ImageMagick's -auto-orient. A value out of range or a damaged Exif block leaves the picture
    // as stored, which ImageMagick shows too; the reference of the others is checked to be turned.
    void jpegOrientation_data()
    {
        QTest::addColumn<int>("orientation");
        QTest::addColumn<QString>("order"); // of the Exif block
        QTest::addColumn<QString>("damage");
        QTest::addColumn<int>("shown"); // as which orientation the picture must show
        for (int o = 1; o <= 8; ++o)
            QTest::addRow("orientation %d", o) << o << "MM" << "" << o;
        QTest::newRow("orientation 6, little-endian Exif") << 6 << "II" << "" << 6;
        QTest::newRow("orientation 8, little-endian Exif") << 8 << "II" << "" << 8;
        QTest::newRow("orientation 0") << 0 << "MM" << "" << 1;
        QTest::newRow("orientation 9") << 9 << "MM" << "" << 1;
        QTest::newRow("orientation 65535") << 65535 << "II" << "" << 1;
        QTest::newRow("6, its directory past the end") << 6 << "MM" << "directory past the end" << 1;
        QTest::newRow("6, its header not 42") << 6 << "II" << "not 42" << 1;
        QTest::newRow("6, the block cut short") << 6 << "MM" << "cut short" << 1;
    }
    void jpegOrientation()
    {
        QFETCH(int, orientation);
        QFETCH(QString, order);
        QFETCH(QString, damage);
        QFETCH(int, shown);
        REQUIRE_REFERENCE_TOOL(convert, "convert");
        REQUIRE_REFERENCE_TOOL(exiftool, "exiftool");
        fixtures::ScratchDir dir;
        const QString source = dir.filePath(QStringLiteral("source.png"));
        QVERIFY(photo(64, 40, false).save(source));
        const QString stored = dir.filePath(QStringLiteral("stored.jpg"));
        RUN_TOOL(convert, source, QStringLiteral("-quality"), QStringLiteral("95"), stored);
        QString file = dir.filePath(QStringLiteral("photo.jpg"));
        QVERIFY(QFile::copy(stored, file));
        RUN_TOOL(exiftool, QStringLiteral("-q"), QStringLiteral("-overwrite_original"), QStringLiteral("-n"),
                 QStringLiteral("-ExifByteOrder=") + order, QStringLiteral("-Orientation=") + QString::number(orientation),
                 file);
        const QByteArray tagged = contentOf(file);
        const qsizetype exif = segmentAt(tagged, 0xE1);
        QVERIFY(exif > 0);
        QCOMPARE(tagged.mid(exif + 10, 2), order.toLatin1());
        if (!damage.isEmpty()) {
            const QByteArray damaged = withDamagedExif(tagged, damage);
            QVERIFY(!damaged.isEmpty());
            file = dir.write(QStringLiteral("damaged.jpg"), damaged);
        }
        const QImage expected = imageMagickReading(convert, file, {QStringLiteral("-auto-orient")},
                                                   dir.filePath(QStringLiteral("reference.png")));
        const QImage asStored = imageMagickReading(convert, stored, {}, dir.filePath(QStringLiteral("plain.png")));
        QVERIFY(!expected.isNull() && !asStored.isNull());
        // The reference shows the picture turned as the row says, or as stored.
        QCOMPARE(expected.size(), shown >= 5 ? asStored.size().transposed() : asStored.size());
        QCOMPARE(fixtures::meanMismatch(expected, asStored, 2.0).isEmpty(), shown == 1);
        QUORVELLE_READS_AS(file, expected, false, 2.0);
    }

    // CMYK in every layout, with its profile (against tificc -t0 -b, LittleCMS's own tool with
    // our intent and black-point compensation) or without (against ImageMagick, which shows inks
    // as libtiff does), alpha kept as the mask.
    void tiffCmyk_data()
    {
        QTest::addColumn<int>("bits");
        QTest::addColumn<QString>("layout");
        QTest::addColumn<int>("alpha");
        QTest::addColumn<bool>("profile");
        const int none = 0, unassociated = EXTRASAMPLE_UNASSALPHA, associated = EXTRASAMPLE_ASSOCALPHA;
        for (int bits : {8, 16})
            for (const char* layout : {"contiguous", "planar", "tiled"})
                QTest::addRow("%d-bit %s, profile", bits, layout) << bits << QString::fromLatin1(layout) << none << true;
        QTest::newRow("alpha, profile") << 8 << "contiguous" << unassociated << true;
        QTest::newRow("associated alpha, profile") << 8 << "contiguous" << associated << true;
        QTest::newRow("alpha") << 8 << "contiguous" << unassociated << false;
        QTest::newRow("associated alpha") << 8 << "contiguous" << associated << false;
        QTest::newRow("16-bit planar, associated alpha, profile") << 16 << "planar" << associated << true;
        QTest::newRow("16-bit tiled, alpha, profile") << 16 << "tiled" << unassociated << true;
    }
    void tiffCmyk()
    {
        QFETCH(int, bits);
        QFETCH(QString, layout);
        QFETCH(int, alpha);
        QFETCH(bool, profile);
        REQUIRE_REFERENCE_TOOL(convert, "convert");
        REQUIRE_REFERENCE_TOOL(exiftool, "exiftool");
        REQUIRE_REFERENCE_TOOL(tiffcp, "tiffcp");
        REQUIRE_REFERENCE_TOOL(tificc, "tificc");
        REQUIRE_INSTALLED(!profile || QFile::exists(kCmykProfile), "no CMYK profile");
        fixtures::ScratchDir dir;
        const QString source = dir.filePath(QStringLiteral("source.png"));
        QVERIFY(photo(64, 48, alpha != 0).save(source));
        // The inks as ImageMagick separates them, stored contiguous (or tiled) with straight alpha.
        const QString straight = dir.filePath(QStringLiteral("straight.tif"));
        QStringList separate {source, QStringLiteral("-depth"), QString::number(bits), QStringLiteral("-colorspace"),
                              QStringLiteral("CMYK"), QStringLiteral("-compress"), QStringLiteral("lzw")};
        if (layout == QLatin1String("tiled"))
            separate << QStringLiteral("-define") << QStringLiteral("tiff:tile-geometry=16x16");
        RUN_TOOL(convert, separate << straight);
        if (profile)
            RUN_TOOL(exiftool, QStringLiteral("-q"), QStringLiteral("-overwrite_original"),
                     QStringLiteral("-icc_profile<=") + kCmykProfile, straight);
        QString file = straight;
        if (layout == QLatin1String("planar") && bits == 8 && alpha != EXTRASAMPLE_ASSOCALPHA) {
            file = dir.filePath(QStringLiteral("planar.tif"));
            RUN_TOOL(tiffcp, QStringLiteral("-p"), QStringLiteral("separate"), straight, file);
        } else if (layout == QLatin1String("planar") || alpha == EXTRASAMPLE_ASSOCALPHA) {
            // tiffcp makes planes of 8-bit samples only, and neither it nor ImageMagick (which
            // leaves black unmultiplied) writes CMYK with associated alpha as TIFF defines it.
            file = dir.filePath(QStringLiteral("rewritten.tif"));
            const QString failure = rewriteTiff(straight, file,
                                                {layout == QLatin1String("planar"), alpha == EXTRASAMPLE_ASSOCALPHA, false});
            QVERIFY2(failure.isEmpty(), qPrintable(failure));
        }
        // The reference reads the straight twin: tificc would take associated inks as straight.
        const QString reference = dir.filePath(profile ? QStringLiteral("reference.tif") : QStringLiteral("reference.png"));
        if (profile)
            RUN_TOOL(tificc, QStringLiteral("-t0"), QStringLiteral("-b"), QStringLiteral("-w8"),
                     alpha == EXTRASAMPLE_ASSOCALPHA ? straight : file, reference);
        else
            RUN_TOOL(convert, straight, QStringLiteral("-strip"), QStringLiteral("PNG32:") + reference);
        const QImage expected(reference);
        QVERIFY(!expected.isNull());
        QCOMPARE(expected.hasAlphaChannel(), alpha != 0);

        QString reason;
        const QList<QImage> pages = readAsTheGame(file, &reason);
        QVERIFY2(pages.size() == 1, qPrintable(reason));
        QCOMPARE(pages.first().hasAlphaChannel(), alpha != 0);
        QUORVELLE_COMPARE_MEANS(pages.first(), expected, 2.0);
    }

    // CIE L*a*b* as ImageMagick writes it (signed a and b, its white point D65 in the file),
    // against ImageMagick's reading; tificc refuses Lab TIFFs without a profile of their own.
    // The ICC Lab rows hold the same colours with a and b offset by 128 (Adobe's TIFF technical
    // note 4): ImageMagick reads ICC Lab as if its a and b were signed, so they are compared with
    // its reading of the CIELab file they were made from.
    void tiffLab_data()
    {
        QTest::addColumn<int>("bits");
        QTest::addColumn<bool>("iccLab");
        QTest::newRow("CIELab, 8-bit") << 8 << false;
        QTest::newRow("CIELab, 16-bit") << 16 << false;
        QTest::newRow("ICCLab, 8-bit") << 8 << true;
        QTest::newRow("ICCLab, 16-bit") << 16 << true;
    }
    void tiffLab()
    {
        QFETCH(int, bits);
        QFETCH(bool, iccLab);
        REQUIRE_REFERENCE_TOOL(convert, "convert");
        fixtures::ScratchDir dir;
        const QString source = dir.filePath(QStringLiteral("source.png"));
        QVERIFY(photo(64, 48, false).save(source));
        const QString cieLab = dir.filePath(QStringLiteral("cielab.tif"));
        RUN_TOOL(convert, source, QStringLiteral("-depth"), QString::number(bits), QStringLiteral("-colorspace"),
                 QStringLiteral("Lab"), QStringLiteral("-compress"), QStringLiteral("lzw"), cieLab);
        const QString reference = dir.filePath(QStringLiteral("reference.png"));
        RUN_TOOL(convert, cieLab, QStringLiteral("-strip"), QStringLiteral("PNG32:") + reference);
        const QImage expected(reference);
        QVERIFY(!expected.isNull());
        QString file = cieLab;
        if (iccLab) {
            file = dir.filePath(QStringLiteral("icclab.tif"));
            const QString failure = rewriteTiff(cieLab, file, {false, false, true});
            QVERIFY2(failure.isEmpty(), qPrintable(failure));
        }

        QString reason;
        const QList<QImage> pages = readAsTheGame(file, &reason);
        QVERIFY2(pages.size() == 1, qPrintable(reason));
        QUORVELLE_COMPARE_MEANS(pages.first(), expected, 3.0);
    }

    // BigTIFF (version 43) as tiffcp -8 writes it, in either byte order, in strips or tiles,
    // against ImageMagick's reading, alpha kept as the mask.
    void bigTiff_data()
    {
        QTest::addColumn<QString>("order"); // tiffcp's -L or -B
        QTest::addColumn<bool>("tiles");
        QTest::addColumn<bool>("alpha");
        QTest::newRow("little-endian, strips") << "-L" << false << false;
        QTest::newRow("big-endian, strips") << "-B" << false << false;
        QTest::newRow("little-endian, tiles") << "-L" << true << false;
        QTest::newRow("big-endian, tiles") << "-B" << true << false;
        QTest::newRow("little-endian, tiles, alpha") << "-L" << true << true;
        QTest::newRow("big-endian, strips, alpha") << "-B" << false << true;
    }
    void bigTiff()
    {
        QFETCH(QString, order);
        QFETCH(bool, tiles);
        QFETCH(bool, alpha);
        REQUIRE_REFERENCE_TOOL(convert, "convert");
        REQUIRE_REFERENCE_TOOL(tiffcp, "tiffcp");
        fixtures::ScratchDir dir;
        const QString source = dir.filePath(QStringLiteral("source.png"));
        QVERIFY(photo(64, 48, alpha).save(source));
        const QString classic = dir.filePath(QStringLiteral("classic.tif"));
        RUN_TOOL(convert, source, QStringLiteral("-compress"), QStringLiteral("lzw"), classic);
        // Named as GDAL and vips name theirs, so that the content alone types it.
        const QString big = dir.filePath(QStringLiteral("pyramid.btf"));
        QStringList copy {QStringLiteral("-8"), order};
        if (tiles)
            copy << QStringLiteral("-t") << QStringLiteral("-w") << QStringLiteral("16") << QStringLiteral("-l")
                 << QStringLiteral("16");
        RUN_TOOL(tiffcp, copy << classic << big);
        static constexpr char little[] = {'I', 'I', '+', '\0'};
        static constexpr char bigEndian[] = {'M', 'M', '\0', '+'};
        QCOMPARE(contentOf(big).left(4), order == QLatin1String("-L") ? QByteArray(little, 4) : QByteArray(bigEndian, 4));
        QCOMPARE(GetPictureFileType(platform::FileItem(big)), PictureTypes::TagTIFF);
        const QImage expected = imageMagickReading(convert, big, {}, dir.filePath(QStringLiteral("reference.png")));
        QVERIFY(!expected.isNull());
        QUORVELLE_READS_AS(big, expected, alpha, 2.0);
    }

    // A CMYK JPEG as ImageMagick writes it: YCCK, inverted, with Adobe's marker that says so.
    void cmykJpeg()
    {
        REQUIRE_REFERENCE_TOOL(convert, "convert");
        fixtures::ScratchDir dir;
        const QString source = dir.filePath(QStringLiteral("source.png"));
        QVERIFY(photo(64, 48, false).save(source));
        const QString file = dir.filePath(QStringLiteral("inks.jpg"));
        RUN_TOOL(convert, source, QStringLiteral("-colorspace"), QStringLiteral("CMYK"), QStringLiteral("-quality"),
                 QStringLiteral("95"), file);
        const qsizetype marker = segmentAt(contentOf(file), 0xEE);
        QVERIFY(marker > 0);
        QCOMPARE(contentOf(file).mid(marker + 4, 5), QByteArray("Adobe"));
        const QImage expected = imageMagickReading(convert, file, {QStringLiteral("-colorspace"), QStringLiteral("sRGB")},
                                                   dir.filePath(QStringLiteral("reference.png")));
        QVERIFY(!expected.isNull());
        QUORVELLE_READS_AS(file, expected, false, 2.0);
    }

    // PIL's CMYK JPEG (plain CMYK, inverted, with Adobe's marker), with and without a CMYK
    // profile, and the same file with the marker cut out: the samples stay inverted inks, as PIL
    // itself, ImageMagick and djpeg read them. Against PIL's reading of the file the game reads,
    // through LittleCMS with our intent and black-point compensation where it has a profile.
    void pilCmykJpeg_data()
    {
        QTest::addColumn<bool>("adobe");
        QTest::addColumn<bool>("profile");
        QTest::newRow("marker cut out") << false << false;
        QTest::newRow("marker cut out, CMYK profile") << false << true;
        QTest::newRow("Adobe marker, CMYK profile") << true << true;
    }
    void pilCmykJpeg()
    {
        QFETCH(bool, adobe);
        QFETCH(bool, profile);
        REQUIRE_REFERENCE_TOOL(convert, "convert");
        const QString python = pythonWithPil();
        REQUIRE_INSTALLED(!python.isEmpty(), "no Python with PIL (python3-pil)");
        REQUIRE_INSTALLED(!profile || QFile::exists(kCmykProfile), "no CMYK profile");
        fixtures::ScratchDir dir;
        const QString source = dir.filePath(QStringLiteral("source.png"));
        QVERIFY(photo(64, 48, false).save(source));
        // The inks as ImageMagick separates them, black included, which PIL writes as its JPEG.
        const QString inks = dir.filePath(QStringLiteral("inks.tif"));
        RUN_TOOL(convert, source, QStringLiteral("-colorspace"), QStringLiteral("CMYK"), inks);
        const QString written = dir.filePath(QStringLiteral("written.jpg"));
        const QString script = dir.write(QStringLiteral("pil.py"), kPilCmykJpeg);
        RUN_TOOL(python, script, QStringLiteral("write"), inks, written, profile ? kCmykProfile : QString());
        QByteArray jpeg = contentOf(written);
        const qsizetype marker = segmentAt(jpeg, 0xEE);
        QVERIFY(marker > 0);
        QCOMPARE(jpeg.mid(marker + 4, 5), QByteArray("Adobe"));
        QCOMPARE(int(jpeg.at(marker + 4 + 11)), 0); // plain CMYK, not YCCK
        if (!adobe) {
            jpeg.remove(marker, 2 + qFromBigEndian<quint16>(jpeg.constData() + marker + 2));
            QCOMPARE(segmentAt(jpeg, 0xEE), qsizetype(-1));
        }
        const QString file = dir.write(QStringLiteral("pil.jpg"), jpeg);
        const QString reference = dir.filePath(QStringLiteral("reference.png"));
        RUN_TOOL(python, script, QStringLiteral("read"), file, reference, QString());
        const QImage expected(reference);
        QVERIFY(!expected.isNull());
        QUORVELLE_READS_AS(file, expected, false, 2.0);
    }

    // An icon family as png2icns makes it from four pictures (is32, il32, ih32 and it32, each
    // packed, with its 8-bit mask), the 32-pixel one's packed red beginning with a literal of one
    // byte (a zero count byte), against icns2png's reading of each member: exact, through the
    // importer (each member over white, in file order) and as the icon family (its members with
    // their masks, largest first).
    void icnsFamily_data()
    {
        QTest::addColumn<bool>("importer");
        QTest::newRow("through the importer") << true;
        QTest::newRow("as the icon family") << false;
    }
    void icnsFamily()
    {
        QFETCH(bool, importer);
        REQUIRE_REFERENCE_TOOL(png2icns, "png2icns");
        REQUIRE_REFERENCE_TOOL(icns2png, "icns2png");
        fixtures::ScratchDir dir;
        const QList<int> sides {16, 32, 48, 128};
        QStringList members;
        for (const int side : sides) {
            // Quarter clear, half half-clear: the colours under the mask are kept apart.
            QImage picture = photo(side, side, false).convertToFormat(QImage::Format_ARGB32);
            for (int y = 0; y < side; ++y)
                for (int x = 0; x < side; ++x) {
                    const QRgb c = picture.pixel(x, y);
                    picture.setPixel(x, y, qRgba(qRed(c), qGreen(c), qBlue(c), x < side / 4 ? 0 : y < side / 2 ? 255 : 128));
                }
            if (side == 32) {
                // Red 0 then a run of 9: the packed red starts 00 00 80 09.
                picture.setPixel(0, 0, qRgba(0, 40, 60, 255));
                for (int x = 1; x <= 3; ++x)
                    picture.setPixel(x, 0, qRgba(9, 40, 60, 255));
            }
            members << dir.filePath(QStringLiteral("m%1.png").arg(side));
            QVERIFY(picture.save(members.last()));
        }
        const QString icns = dir.filePath(QStringLiteral("family.icns"));
        RUN_TOOL(png2icns, QStringList {icns} + members);
        const QByteArray file = contentOf(icns);
        fixtures::keepAsSeed("icons", file);
        for (const char* type : {"is32", "il32", "ih32", "it32", "s8mk", "l8mk", "h8mk", "t8mk"})
            QVERIFY2(file.contains(type), type);
        const qsizetype large = file.indexOf("il32");
        QCOMPARE(file.mid(large + 8, 4), QByteArray("\x00\x00\x80\x09", 4));
        const QString extracted = dir.filePath(QStringLiteral("extracted"));
        QVERIFY(QDir().mkpath(extracted));
        RUN_TOOL(icns2png, QStringLiteral("-x"), QStringLiteral("-o"), extracted, icns);
        QList<QImage> expected;
        for (const int side : sides) {
            const QImage member(QDir(extracted).filePath(QStringLiteral("family_%1x%1x32.png").arg(side)));
            QVERIFY2(!member.isNull(), qPrintable(QStringLiteral("icns2png wrote no %1-pixel member").arg(side)));
            QCOMPARE(member.size(), QSize(side, side));
            if (importer) {
                QImage shown(member.size(), QImage::Format_RGB32);
                shown.fill(Qt::white);
                QPainter(&shown).drawImage(0, 0, member);
                expected.append(shown);
            } else {
                expected.prepend(member);
            }
        }
        PictureTypes::QuickTimePresent = importer;
        const auto restore = qScopeGuard([] { PictureTypes::QuickTimePresent = true; });
        for (const bool child : {false, true}) {
            QString reason;
            QList<QImage> pictures;
            if (child) {
                pictures = readInTheChild(icns, &reason);
            } else {
                platform::PictureBudget budget;
                const std::shared_ptr<PicList> list = LoadPicList(platform::FileItem(icns), budget);
                for (int i = 0; list && i < list->Count(); ++i)
                    pictures.append(list->Get(i));
                reason = budget.reason();
            }
            QVERIFY2(pictures.size() == expected.size(), qPrintable(QStringLiteral("%1 pictures, %2").arg(pictures.size()).arg(reason)));
            for (qsizetype i = 0; i < pictures.size(); ++i) {
                QCOMPARE(pictures.at(i).hasAlphaChannel(), !importer);
                const QString mismatch = fixtures::pixelMismatch(pictures.at(i), expected.at(i), true);
                QVERIFY2(mismatch.isEmpty(), qPrintable(QStringLiteral("%1member %2: %3")
                                                            .arg(child ? QStringLiteral("in the child, ") : QString())
                                                            .arg(pictures.at(i).width()).arg(mismatch)));
            }
        }
    }

    // Bit-fields of fewer than 8 bits scaled to the full range, against ImageMagick's reading,
    // alpha kept as the mask.
    void bmpBitFields_data()
    {
        QTest::addColumn<QString>("subtype");
        QTest::addColumn<bool>("alpha");
        QTest::newRow("RGB565") << "RGB565" << false;
        QTest::newRow("RGB555") << "RGB555" << false;
        QTest::newRow("ARGB1555") << "ARGB1555" << true;
        QTest::newRow("ARGB4444") << "ARGB4444" << true;
    }
    void bmpBitFields()
    {
        QFETCH(QString, subtype);
        QFETCH(bool, alpha);
        REQUIRE_REFERENCE_TOOL(convert, "convert");
        fixtures::ScratchDir dir;
        const QString source = dir.filePath(QStringLiteral("source.png"));
        // A white corner: it must come out white.
        QVERIFY(withPatch(photo(64, 48, alpha), QRect(0, 0, 4, 4), qRgb(255, 255, 255)).save(source));
        const QString bmp = dir.filePath(QStringLiteral("fields.bmp"));
        RUN_TOOL(convert, source, QStringLiteral("-type"), alpha ? QStringLiteral("TrueColorAlpha") : QStringLiteral("TrueColor"),
                 QStringLiteral("-define"), QStringLiteral("bmp:subtype=") + subtype, bmp);
        const QByteArray bytes = contentOf(bmp);
        QCOMPARE(qFromLittleEndian<quint16>(bytes.constData() + 28), quint16(16));
        const QString reference = dir.filePath(QStringLiteral("reference.png"));
        RUN_TOOL(convert, bmp, QStringLiteral("-strip"), QStringLiteral("PNG32:") + reference);
        QImage expected = QImage(reference).convertToFormat(alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
        QVERIFY(!expected.isNull());
        // ImageMagick fills the low bits of 5-bit fields but shifts 4-bit ones and a 1-bit alpha
        // up without filling them (15 becomes 240, 1 becomes 128): the file's largest value is
        // full intensity.
        for (int y = 0; y < expected.height(); ++y)
            for (int x = 0; x < expected.width(); ++x) {
                const QRgb c = expected.pixel(x, y);
                if (subtype == QLatin1String("ARGB4444"))
                    expected.setPixel(x, y, qRgba((qRed(c) >> 4) * 17, (qGreen(c) >> 4) * 17, (qBlue(c) >> 4) * 17,
                                                  (qAlpha(c) >> 4) * 17));
                else if (subtype == QLatin1String("ARGB1555"))
                    expected.setPixel(x, y, qRgba(qRed(c), qGreen(c), qBlue(c), (qAlpha(c) >> 7) * 255));
            }

        QString reason;
        const QList<QImage> pictures = readAsTheGame(bmp, &reason);
        QVERIFY2(pictures.size() == 1, qPrintable(reason));
        QCOMPARE(pictures.first().hasAlphaChannel(), alpha);
        QCOMPARE(pictures.first().pixel(1, 1), qRgb(255, 255, 255));
        QUORVELLE_COMPARE_MEANS(pictures.first(), expected, 2.0);
    }

    // A 32-bit BMP with alpha as ImageMagick writes it (V5 header with an alpha mask), and the
    // same pixels with a V4 header, or with the plain header and no masks (their fourth bytes
    // taken as alpha, as browsers read them), against ImageMagick's reading. Fourth bytes that
    // are all zero are no alpha: the picture is opaque (ImageMagick shows that of the plain
    // header so, and the V5 one clear, so its reference is made opaque).
    void bmpAlpha_data()
    {
        QTest::addColumn<int>("headerSize");
        QTest::addColumn<int>("compression");
        QTest::addColumn<bool>("zeroAlpha");
        QTest::newRow("V5 header, alpha mask") << 124 << 3 << false;
        QTest::newRow("V4 header, alpha mask") << 108 << 3 << false;
        QTest::newRow("32-bit, alpha in the fourth bytes") << 40 << 0 << false;
        QTest::newRow("32-bit, fourth bytes all zero") << 40 << 0 << true;
        QTest::newRow("V5 header, alpha all zero") << 124 << 3 << true;
    }
    void bmpAlpha()
    {
        QFETCH(int, headerSize);
        QFETCH(int, compression);
        QFETCH(bool, zeroAlpha);
        REQUIRE_REFERENCE_TOOL(convert, "convert");
        fixtures::ScratchDir dir;
        const QString source = dir.filePath(QStringLiteral("source.png"));
        // A clear corner, which must come out clear.
        QVERIFY(withPatch(photo(64, 48, true), QRect(60, 0, 4, 4), qRgba(255, 0, 0, 0)).save(source));
        const QString written = dir.filePath(QStringLiteral("written.bmp"));
        RUN_TOOL(convert, source, written);
        const QByteArray v5 = contentOf(written);
        QCOMPARE(qFromLittleEndian<quint32>(v5.constData() + 14), quint32(124));
        QCOMPARE(qFromLittleEndian<quint16>(v5.constData() + 28), quint16(32));
        QCOMPARE(qFromLittleEndian<quint32>(v5.constData() + 30), quint32(3));
        QCOMPARE(qFromLittleEndian<quint32>(v5.constData() + 66), quint32(0xFF000000));
        const QString bmp = dir.write(QStringLiteral("alpha.bmp"),
                                      rewrittenBmp(v5, quint32(headerSize), quint32(compression), zeroAlpha));
        QImage expected = imageMagickReading(convert, bmp, {}, dir.filePath(QStringLiteral("reference.png")));
        QVERIFY(!expected.isNull());
        if (zeroAlpha)
            expected = PictureMasks::opaqueCopy(expected);
        QUORVELLE_READS_AS(bmp, expected, !zeroAlpha, 2.0);
    }

    // A BMP with the V5 header that ImageMagick writes for a picture with a wide-gamut (Display
    // P3) profile, the profile embedded after the pixels: shown through the profile, against
    // ImageMagick's reading of the PNG it was made from, its profile applied. Opaque (framework's
    // reader) and with alpha (ours). A profile the header only links to, by its file's name, is
    // never opened: the colours are shown as they are.
    void bmpProfile_data()
    {
        QTest::addColumn<bool>("alpha");
        QTest::addColumn<bool>("linked");
        QTest::newRow("embedded Display P3") << false << false;
        QTest::newRow("embedded Display P3, alpha") << true << false;
        QTest::newRow("linked Display P3") << false << true;
    }
    void bmpProfile()
    {
        QFETCH(bool, alpha);
        QFETCH(bool, linked);
        REQUIRE_REFERENCE_TOOL(convert, "convert");
        fixtures::ScratchDir dir;
        const QString source = dir.filePath(QStringLiteral("source.png"));
        QImage picture = photo(64, 48, alpha);
        picture.setColorSpace(QColorSpace(QColorSpace::DisplayP3));
        QVERIFY(picture.save(source));
        const QString bmp = dir.filePath(QStringLiteral("wide.bmp"));
        RUN_TOOL(convert, source, bmp);
        QByteArray file = contentOf(bmp);
        QCOMPARE(qFromLittleEndian<quint32>(file.constData() + 14), quint32(124));
        QCOMPARE(file.mid(14 + 56, 4), QByteArray("DEBM")); // 'MBED', PROFILE_EMBEDDED
        const quint32 at = 14 + qFromLittleEndian<quint32>(file.constData() + 14 + 112);
        const quint32 size = qFromLittleEndian<quint32>(file.constData() + 14 + 116);
        QVERIFY(size > 128 && at + size <= quint32(file.size()));
        QCOMPARE(file.mid(at + 36, 4), QByteArray("acsp"));
        const QString srgb = dir.write(QStringLiteral("srgb.icc"), saved(cmsCreate_sRGBProfile()));
        QStringList options;
        if (linked) {
            // The header names the profile's file, which is there, in place of the profile.
            const QByteArray name = dir.write(QStringLiteral("p3.icc"), file.mid(at, size)).toLocal8Bit() + '\0';
            QVERIFY(quint32(name.size()) <= size);
            file.replace(14 + 56, 4, "KNIL"); // 'LINK', PROFILE_LINKED
            file.replace(at, size, name + QByteArray(size - name.size(), '\0'));
            qToLittleEndian(quint32(name.size()), file.data() + 14 + 116);
            picture.setColorSpace(QColorSpace());
            QVERIFY(picture.save(source));
        } else {
            options << QStringLiteral("-profile") << srgb;
        }
        const QString tagged = dir.write(QStringLiteral("tagged.bmp"), file);
        const QImage expected = imageMagickReading(convert, source, options, dir.filePath(QStringLiteral("reference.png")));
        QVERIFY(!expected.isNull());
        QUORVELLE_READS_AS(tagged, expected, alpha, 2.0);
    }

    // A profile that cannot be used leaves the picture as if it had none, in every reader that
    // takes profiles; exiftool embeds it in a file the encoder wrote without one.
    void brokenProfileIsIgnored_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("kind");
        for (const char* format : {"jpg", "png", "tif", "psd", "jp2", "icns"})
            for (const char* kind : {"cut short", "header only", "singular matrix", "folding curve", "grey profile",
                                     "CMYK profile"})
                QTest::addRow("%s, %s", format, kind) << QString::fromLatin1(format) << QString::fromLatin1(kind);
        // Inks with a profile that is not theirs, or one that is damaged.
        for (const char* format : {"jpg", "tif", "psd"})
            for (const char* kind : {"RGB profile", "cut short", "header only"})
                QTest::addRow("CMYK %s, %s", format, kind) << QStringLiteral("CMYK ") + QLatin1String(format)
                                                           << QString::fromLatin1(kind);
        // exiftool refuses a profile of one byte; the colour box is rewritten for it.
        QTest::newRow("jp2, one byte") << "jp2" << "one byte";
        QTest::newRow("icns, one byte") << "icns" << "one byte";
    }
    void brokenProfileIsIgnored()
    {
        QFETCH(QString, format);
        QFETCH(QString, kind);
        REQUIRE_REFERENCE_TOOL(convert, "convert");
        REQUIRE_REFERENCE_TOOL(exiftool, "exiftool");
        REQUIRE_REFERENCE_TOOL(encoder, "opj_compress");
        const bool inks = format.startsWith(QLatin1String("CMYK "));
        if (inks)
            format = format.mid(5);
        const bool oneByte = kind == QLatin1String("one byte");
        const QByteArray icc = oneByte ? QByteArray(1, '\7') : brokenProfile(kind);
        REQUIRE_INSTALLED(!icc.isEmpty(), "no CMYK profile");
        fixtures::ScratchDir dir;
        const QString profile = dir.write(QStringLiteral("broken.icc"), icc);
        const bool icon = format == QLatin1String("icns");
        const QString source = dir.filePath(QStringLiteral("source.png"));
        QVERIFY(photo(icon ? 128 : 64, icon ? 128 : 48, false).save(source));
        const QString ext = icon ? QStringLiteral("jp2") : format;
        const QString plain = dir.filePath(QStringLiteral("plain.") + ext);
        if (ext == QLatin1String("jp2"))
            RUN_TOOL(encoder, QStringLiteral("-i"), source, QStringLiteral("-o"), plain);
        else if (inks)
            RUN_TOOL(convert, source, QStringLiteral("-strip"), QStringLiteral("-colorspace"), QStringLiteral("CMYK"), plain);
        else
            RUN_TOOL(convert, source, QStringLiteral("-strip"), plain);
        QString tagged = dir.filePath(QStringLiteral("tagged.") + ext);
        if (oneByte) {
            const QByteArray bytes = withOneByteProfile(contentOf(plain));
            QVERIFY(!bytes.isEmpty());
            tagged = dir.write(QStringLiteral("tagged.") + ext, bytes);
        } else {
            QVERIFY(QFile::copy(plain, tagged));
            RUN_TOOL(exiftool, QStringLiteral("-q"), QStringLiteral("-m"), QStringLiteral("-overwrite_original"),
                     QStringLiteral("-icc_profile<=") + profile, tagged);
            // The file carries the profile as it was given.
            QByteArray carried;
            QVERIFY(fixtures::runTool(exiftool, {QStringLiteral("-b"), QStringLiteral("-icc_profile"), tagged}, &carried).isEmpty());
            QCOMPARE(carried, icc);
        }
        QString plainFile = plain, taggedFile = tagged;
        if (icon) {
            // An icon family whose 128-pixel member is the JPEG 2000 file.
            plainFile = dir.write(QStringLiteral("plain.icns"), fixtures::icnsOf({{"ic07", contentOf(plain)}}));
            taggedFile = dir.write(QStringLiteral("tagged.icns"), fixtures::icnsOf({{"ic07", contentOf(tagged)}}));
        }
        if (icon || ext == QLatin1String("jp2") || ext == QLatin1String("psd"))
            fixtures::keepAsSeed(icon ? "icons" : qPrintable(ext), contentOf(taggedFile));

        QString reason;
        const QList<QImage> untagged = readAsTheGame(plainFile, &reason);
        QVERIFY2(untagged.size() == 1, qPrintable(reason));
        const QList<QImage> read = readAsTheGame(taggedFile, &reason);
        QVERIFY2(read.size() == 1, qPrintable(reason));
        QUORVELLE_COMPARE_PIXELS(read.first(), untagged.first());
    }

    // A codestream box that claims more than the file holds is read as far as it goes, as
    // opj_decompress reads it.
    void jp2CodestreamPastTheEnd_data()
    {
        QTest::addColumn<int>("claimedMore");
        QTest::newRow("box claims 4096 bytes more") << 4096;
        QTest::newRow("box claims a byte more") << 1;
    }
    void jp2CodestreamPastTheEnd()
    {
        QFETCH(int, claimedMore);
        REQUIRE_REFERENCE_TOOL(encoder, "opj_compress");
        REQUIRE_REFERENCE_TOOL(decoder, "opj_decompress");
        fixtures::ScratchDir dir;
        const QString source = dir.filePath(QStringLiteral("source.png"));
        QVERIFY(photo(64, 48, false).save(source));
        const QString whole = dir.filePath(QStringLiteral("whole.jp2"));
        RUN_TOOL(encoder, QStringLiteral("-i"), source, QStringLiteral("-o"), whole);
        QByteArray bytes = contentOf(whole);
        const qsizetype box = boxAt(bytes, "jp2c");
        QVERIFY(box > 0);
        qToBigEndian(qFromBigEndian<quint32>(bytes.constData() + box) + quint32(claimedMore), bytes.data() + box);
        const QString file = dir.write(QStringLiteral("long.jp2"), bytes);
        fixtures::keepAsSeed("jp2", bytes);
        const QString reference = dir.filePath(QStringLiteral("reference.png"));
        RUN_TOOL(decoder, QStringLiteral("-i"), file, QStringLiteral("-o"), reference);
        const QImage expected(reference);
        QVERIFY(!expected.isNull());

        QString reason;
        const QList<QImage> pictures = readAsTheGame(file, &reason);
        QVERIFY2(pictures.size() == 1, qPrintable(reason));
        QUORVELLE_COMPARE_MEANS(pictures.first(), PictureMasks::overWhite(expected), 2.0);
    }

    // A JPEG beyond the limits is decoded at the least scale of M/8 that is not smaller than the
    // largest picture that fits, and that area-averaged to it: against djpeg's decoding at that
    // scale, reduced by ImageMagick's -scale (an area average) to the same size.
    void jpegBeyondTheLimits_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("eighths"); // the least scale at or above the fit
        QTest::newRow("over 64 MP, whole") << QSize(8400, 8200) << 8;
        QTest::newRow("over 16384 a side, seven eighths") << QSize(20000, 1000) << 7;
        QTest::newRow("65000 a side, three eighths") << QSize(65000, 200) << 3;
    }
    void jpegBeyondTheLimits()
    {
        QFETCH(QSize, size);
        QFETCH(int, eighths);
        REQUIRE_REFERENCE_TOOL(encoder, "cjpeg");
        REQUIRE_REFERENCE_TOOL(decoder, "djpeg");
        REQUIRE_REFERENCE_TOOL(convert, "convert");
        fixtures::ScratchDir dir;
        const LargeImageMagick large(dir);
        const QString file = dir.filePath(QStringLiteral("big.jpg"));
        const int w = size.width(), h = size.height();
        const QString failure = encodeStreamed(encoder, {QStringLiteral("-quality"), QStringLiteral("90"),
                                                         QStringLiteral("-outfile"), file},
                                               w, h, [w, h](int y, uchar* rgb) {
                                                   for (int x = 0; x < w; ++x, rgb += 3) {
                                                       rgb[0] = uchar(128 + 100 * std::sin(x / 300.0) * std::cos(y / 250.0));
                                                       rgb[1] = uchar(qint64(x) * 255 / w);
                                                       rgb[2] = uchar(qint64(y) * 255 / h ^ ((x / 64 + y / 64) & 1) * 24);
                                                   }
                                               });
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        QVERIFY(!PictureLimits::fits(w, h));
        const QSize fit = PictureLimits::fitSize(w, h);
        const auto scaled = [](int side, int m) { return (qint64(side) * m + 7) / 8; };
        QVERIFY(scaled(w, eighths) >= fit.width() && scaled(h, eighths) >= fit.height());
        QVERIFY(scaled(w, eighths - 1) < fit.width() || scaled(h, eighths - 1) < fit.height());
        const QString decoded = dir.filePath(QStringLiteral("decoded.ppm"));
        RUN_TOOL(decoder, QStringLiteral("-scale"), QStringLiteral("%1/8").arg(eighths), QStringLiteral("-outfile"),
                 decoded, file);
        QString why;
        const QImage expected = scaledByImageMagick(convert, decoded, w, h, dir.filePath(QStringLiteral("reference.png")), &why);
        QVERIFY2(!expected.isNull(), qPrintable(why));
        QUORVELLE_READS_AS(file, expected.convertToFormat(QImage::Format_RGB32), false, 3.0);
    }

    // A PNG beyond the limits is reduced as its rows come to the largest picture that fits, each
    // pixel the average of the area it covers: against ImageMagick's -scale (an area average) of
    // the whole picture to that size. The picture is a small one enlarged by ImageMagick.
    void pngBeyondTheLimits_data()
    {
        QTest::addColumn<QSize>("small"); // enlarged eight times
        QTest::addColumn<bool>("alpha");
        QTest::addColumn<QSize>("reduced");
        QTest::newRow("20000 x 1000") << QSize(2500, 125) << false << QSize(16384, 819);
        QTest::newRow("800 x 17600, with alpha") << QSize(100, 2200) << true << QSize(745, 16384);
    }
    void pngBeyondTheLimits()
    {
        QFETCH(QSize, small);
        QFETCH(bool, alpha);
        QFETCH(QSize, reduced);
        REQUIRE_REFERENCE_TOOL(convert, "convert");
        fixtures::ScratchDir dir;
        const LargeImageMagick large(dir);
        const QString source = dir.filePath(QStringLiteral("source.png"));
        QVERIFY(photo(small.width(), small.height(), alpha).save(source));
        const QString file = dir.filePath(QStringLiteral("big.png"));
        RUN_TOOL(convert, source, QStringLiteral("-filter"), QStringLiteral("point"), QStringLiteral("-resize"),
                 QStringLiteral("800%"), alpha ? QStringLiteral("PNG32:") + file : QStringLiteral("PNG24:") + file);
        const int w = small.width() * 8, h = small.height() * 8;
        QCOMPARE(PictureLimits::fitSize(w, h), reduced);
        QString why;
        const QImage expected = scaledByImageMagick(convert, file, w, h, dir.filePath(QStringLiteral("reference.png")), &why);
        QVERIFY2(!expected.isNull(), qPrintable(why));
        QUORVELLE_READS_AS(file, alpha ? expected : expected.convertToFormat(QImage::Format_RGB32), alpha, 3.0);
    }

    // A file larger than what the budget has left beside its picture reads at the size the fit
    // rule gives: only the picture counts, the file being read a piece at a time. PIL writes the
    // same 20000 x 10000 picture (a small one enlarged eight times) as an uncompressed TIFF
    // (600 MB), a 24-bit BMP (600 MB) and a 32-bit one (800 MB); the reference is its exact area
    // average, made from the small picture. The decoding child reads through the same loaders.
    void largeFilesCountOnlyTheirPicture_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("mask");
        QTest::newRow("TIFF, uncompressed") << "tiff" << false;
        QTest::newRow("BMP, 24-bit") << "bmp24" << false;
        QTest::newRow("BMP, 32-bit") << "bmp32" << true;
    }
    void largeFilesCountOnlyTheirPicture()
    {
        QFETCH(QString, kind);
        QFETCH(bool, mask);
        const QString python = pythonWithPil();
        REQUIRE_INSTALLED(!python.isEmpty(), "no Python with PIL (python3-pil)");
        fixtures::ScratchDir dir;
        const QString source = dir.filePath(QStringLiteral("source.png"));
        QVERIFY(photo(2500, 1250, false).save(source));
        const QString script = dir.write(QStringLiteral("large.py"), kPilLargeFile);
        const QString file = dir.filePath(kind == QLatin1String("tiff") ? QStringLiteral("big.tif") : QStringLiteral("big.bmp"));
        const int w = 20000, h = 10000;
        const QSize reduced = PictureLimits::fitSize(w, h);
        RUN_TOOL(python, script, kind, source, file, QString::number(w), QString::number(h));
        QVERIFY(QFileInfo(file).size() > PictureLimits::MaxTotalBytes - qint64(reduced.width()) * reduced.height() * 4);
        const QImage expected = boxReducedEnlarged(QImage(source).convertToFormat(QImage::Format_RGB32), 8, reduced);
        // Read as the game reads, with a deadline that what is measured here (the memory a file
        // may take) does not meet on a busy machine under the sanitizers: their speed is the
        // benchmark's.
        platform::PictureBudget budget(PictureLimits::MaxTotalBytes, PictureLimits::MaxPictures, 300000);
        const std::shared_ptr<PicList> list = LoadPicList(platform::FileItem(file), budget);
        QVERIFY2(list && list->Count() == 1, qPrintable(budget.reason()));
        QCOMPARE(list->Get(0).hasAlphaChannel(), mask);
        QUORVELLE_COMPARE_MEANS(list->Get(0), mask ? expected.convertToFormat(QImage::Format_ARGB32_Premultiplied) : expected, 3.0);
    }

    // BMPs and GIFs beyond the limits, which the framework's reader refuses, are reduced as their
    // rows are read, as the PNG rows above: against ImageMagick's -scale of the same file. The
    // BMPs as ImageMagick writes them (8-bit ones run-length encoded unless told not to), one
    // turned top-down by its height's sign; the GIFs whole or interlaced, one with a transparent
    // colour.
    void bmpAndGifBeyondTheLimits_data()
    {
        QTest::addColumn<QString>("format"); // ImageMagick's
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<bool>("alpha");
        QTest::addColumn<bool>("topDown");
        const QStringList palette = {QStringLiteral("-type"), QStringLiteral("Palette")};
        QTest::newRow("BMP, 24-bit, bottom-up") << "BMP3" << QStringList {QStringLiteral("-type"), QStringLiteral("TrueColor")}
                                                << false << false;
        QTest::newRow("BMP, 8-bit palette, top-down")
            << "BMP3" << palette + QStringList {QStringLiteral("-compress"), QStringLiteral("none")} << false << true;
        QTest::newRow("BMP, 8-bit run-length") << "BMP3" << palette << false << false;
        QTest::newRow("GIF") << "GIF" << QStringList() << false << false;
        QTest::newRow("GIF, interlaced") << "GIF" << QStringList {QStringLiteral("-interlace"), QStringLiteral("GIF")}
                                         << false << false;
        QTest::newRow("GIF, a transparent colour") << "GIF" << QStringList() << true << false;
    }
    void bmpAndGifBeyondTheLimits()
    {
        QFETCH(QString, format);
        QFETCH(QStringList, options);
        QFETCH(bool, alpha);
        QFETCH(bool, topDown);
        REQUIRE_REFERENCE_TOOL(convert, "convert");
        fixtures::ScratchDir dir;
        const LargeImageMagick large(dir);
        const QString source = dir.filePath(QStringLiteral("source.png"));
        // Transparent where the opacity falls below a half.
        QImage small = photo(2500, 50, alpha);
        QVERIFY(small.save(source));
        const QString file = dir.filePath(QStringLiteral("big.") + format.toLower());
        // Colours for a palette chosen from the small picture, which is quicker.
        const bool indexed = format == QLatin1String("GIF") || options.contains(QLatin1String("Palette"));
        RUN_TOOL(convert, QStringList {source}
                              + (indexed ? QStringList {QStringLiteral("-colors"), QStringLiteral("256")} : QStringList())
                              + QStringList {QStringLiteral("-filter"), QStringLiteral("point"), QStringLiteral("-resize"),
                                             QStringLiteral("800%")}
                              + options + QStringList {format + QLatin1Char(':') + file});
        if (topDown) {
            QByteArray bytes = contentOf(file);
            QCOMPARE(qFromLittleEndian<qint32>(bytes.constData() + 22), 400);
            qToLittleEndian<qint32>(-400, bytes.data() + 22);
            dir.write(QStringLiteral("big.bmp"), bytes);
        }
        QString why;
        const QImage expected
            = scaledByImageMagick(convert, file, 20000, 400, dir.filePath(QStringLiteral("reference.png")), &why);
        QVERIFY2(!expected.isNull(), qPrintable(why));
        // A GIF always has a mask; a BMP of these kinds never.
        const bool gif = format == QLatin1String("GIF");
        QUORVELLE_READS_AS(file, gif ? expected : expected.convertToFormat(QImage::Format_RGB32), gif, 3.0);
    }

    // Pictures beyond the limits from the encoders that write them, each read at the size the fit
    // rule gives: a JPEG decoded at the least scaling of eighths at least as large (a progressive
    // one among them, whose coefficients are held whole), a JPEG 2000 picture at the least
    // resolution level at least as large, an interlaced PNG whole; each then area-reduced, against
    // the exact area average of the picture encoded.
    void largePicturesAtTheFitSize_data()
    {
        QTest::addColumn<QString>("tool");
        QTest::addColumn<QStringList>("options"); // before the source and the file
        QTest::addColumn<QString>("name");
        QTest::addColumn<QSize>("size");
        // Read in the game and in its decoding child, or, for a picture whose reading takes longer
        // than the reading's deadline under the sanitizers, in the game alone with ten times that
        // deadline (bench_decode reads such pictures through the child, built for release).
        QTest::addColumn<bool>("inTheChild");
        QTest::newRow("JPEG 16385 x 1200, cjpeg") << "cjpeg" << QStringList {QStringLiteral("-quality"), QStringLiteral("95")}
                                                  << "big.jpg" << QSize(16385, 1200) << true;
        QTest::newRow("JPEG 200 megapixels, progressive, cjpeg")
            << "cjpeg" << QStringList {QStringLiteral("-quality"), QStringLiteral("95"), QStringLiteral("-progressive")}
            << "big.jpg" << QSize(16384, 12288) << false;
        QTest::newRow("JPEG 2000 40000 x 3000, opj_compress")
            << "opj_compress" << QStringList {QStringLiteral("-r"), QStringLiteral("10"), QStringLiteral("-threads"), QStringLiteral("ALL_CPUS")}
            << "big.jp2" << QSize(40000, 3000) << false;
        QTest::newRow("PNG 17000 x 3000, interlaced, ImageMagick")
            << "convert" << QStringList {QStringLiteral("-interlace"), QStringLiteral("PNG")} << "big.png" << QSize(17000, 3000)
            << false;
    }
    void largePicturesAtTheFitSize()
    {
        QFETCH(QString, tool);
        QFETCH(QStringList, options);
        QFETCH(QString, name);
        QFETCH(QSize, size);
        QFETCH(bool, inTheChild);
        const QString encoder = fixtures::referenceTool(tool);
        REQUIRE_INSTALLED(!encoder.isEmpty(), tool.toLatin1() + " is not installed");
        fixtures::ScratchDir dir;
        const LargeImageMagick large(dir);
        const BlockPicture picture = blockPicture(size.width(), size.height());
        const QString source = dir.filePath(QStringLiteral("source.ppm"));
        QVERIFY(picture.writePpm(source));
        const QString file = dir.filePath(name);
        if (tool == QLatin1String("cjpeg"))
            RUN_TOOL(encoder, options + QStringList {QStringLiteral("-outfile"), file, source});
        else if (tool == QLatin1String("opj_compress"))
            RUN_TOOL(encoder, options + QStringList {QStringLiteral("-i"), source, QStringLiteral("-o"), file});
        else
            RUN_TOOL(encoder, QStringList {source} + options + QStringList {QStringLiteral("PNG24:") + file});
        QVERIFY(QFile::remove(source));
        const QSize reduced = PictureLimits::fitSize(size.width(), size.height());
        QVERIFY(reduced != size);
        const QImage expected = picture.boxReduced(reduced);
        if (inTheChild) {
            QUORVELLE_READS_AS(file, expected, false, 3.0);
            return;
        }
        QString reason;
        const QList<QImage> read = readAsTheGame(file, &reason, 10 * PictureLimits::MaxReadMilliseconds);
        QVERIFY2(read.size() == 1, qPrintable(reason));
        QVERIFY(!read.first().hasAlphaChannel());
        QUORVELLE_COMPARE_MEANS(read.first(), expected, 3.0);
    }

    // A JPEG 2000 picture beyond the limits is read at the size the fit rule gives: as
    // opj_decompress decodes it whole, area-reduced (ImageMagick's -scale).
    void jp2BeyondTheLimits()
    {
        REQUIRE_REFERENCE_TOOL(encoder, "opj_compress");
        REQUIRE_REFERENCE_TOOL(decoder, "opj_decompress");
        fixtures::ScratchDir dir;
        const QString source = dir.filePath(QStringLiteral("source.png"));
        QVERIFY(photo(16400, 120, false).save(source));
        const QString file = dir.filePath(QStringLiteral("big.jp2"));
        RUN_TOOL(encoder, QStringLiteral("-i"), source, QStringLiteral("-o"), file);
        const QString reference = dir.filePath(QStringLiteral("reference.png"));
        RUN_TOOL(decoder, QStringLiteral("-i"), file, QStringLiteral("-o"), reference);
        QVERIFY(!PictureLimits::fits(16400, 120));
        REQUIRE_REFERENCE_TOOL(convert, "convert");
        const LargeImageMagick large(dir);
        QString why;
        const QImage expected
            = scaledByImageMagick(convert, reference, 16400, 120, dir.filePath(QStringLiteral("scaled.png")), &why);
        QVERIFY2(!expected.isNull(), qPrintable(why));
        QCOMPARE(expected.size(), QSize(16384, 120));
        QUORVELLE_READS_AS(file, expected.convertToFormat(QImage::Format_RGB32), false, 1.0);
    }

    // Directories that are reduced-resolution copies (NewSubfileType bit 0, as a pyramid's levels)
    // or transparency masks (bit 2) are no pages; a file of nothing else shows its first.
    void tiffReducedDirectories_data()
    {
        QTest::addColumn<QList<int>>("kinds"); // NewSubfileType of each directory
        QTest::addColumn<QList<int>>("pages"); // the directories read as pages
        QTest::newRow("second reduced") << QList<int> {0, 1} << QList<int> {0};
        QTest::newRow("a pyramid of four") << QList<int> {0, 1, 1, 1} << QList<int> {0};
        QTest::newRow("second a mask") << QList<int> {0, 4} << QList<int> {0};
        QTest::newRow("two pages, each with a level") << QList<int> {0, 1, 0, 1} << QList<int> {0, 2};
        QTest::newRow("only reduced") << QList<int> {1, 1} << QList<int> {0};
        QTest::newRow("two pages") << QList<int> {0, 0} << QList<int> {0, 1};
    }
    void tiffReducedDirectories()
    {
        QFETCH(QList<int>, kinds);
        QFETCH(QList<int>, pages);
        REQUIRE_REFERENCE_TOOL(convert, "convert");
        REQUIRE_REFERENCE_TOOL(tiffset, "tiffset");
        fixtures::ScratchDir dir;
        QStringList sources;
        for (int i = 0; i < kinds.size(); ++i) {
            // Each directory its own picture, halved below a page as a pyramid's level is.
            sources << dir.filePath(QStringLiteral("dir%1.png").arg(i));
            const QImage page = photo(64 + 8 * i, 48, false);
            QVERIFY((kinds[i] == 1 ? page.scaled(page.size() / 2) : page).save(sources.last()));
        }
        const QString tif = dir.filePath(QStringLiteral("levels.tif"));
        RUN_TOOL(convert, sources + QStringList {QStringLiteral("-compress"), QStringLiteral("lzw"), tif});
        for (int i = 0; i < kinds.size(); ++i)
            if (kinds[i] != 0)
                RUN_TOOL(tiffset, QStringLiteral("-d"), QString::number(i), QStringLiteral("-s"), QStringLiteral("254"),
                         QString::number(kinds[i]), tif);
        for (const bool child : {false, true}) {
            QString reason;
            const QList<QImage> read = child ? readInTheChild(tif, &reason) : readAsTheGame(tif, &reason);
            QVERIFY2(read.size() == pages.size(), qPrintable(QStringLiteral("%1 pictures: %2").arg(read.size()).arg(reason)));
            for (int i = 0; i < pages.size(); ++i) {
                const QImage expected = imageMagickReading(
                    convert, tif + QStringLiteral("[%1]").arg(pages[i]), {},
                    dir.filePath(QStringLiteral("reference%1.png").arg(i)));
                QVERIFY(!expected.isNull());
                QUORVELLE_COMPARE_MEANS(read[i], expected, 1.0);
            }
        }
        // Read by the page, the last page is the last directory that is one.
        if (pages.size() > 1) {
            platform::PictureBudget budget;
            const std::shared_ptr<PicList> list = LoadPicListPage(platform::FileItem(tif), budget, int(pages.size()) - 1);
            QVERIFY2(list, qPrintable(budget.reason()));
            QCOMPARE(list->Count(), int(pages.size()));
            QCOMPARE(list->Get(int(pages.size()) - 1).width(), 64 + 8 * pages.last());
        }
    }

    // Unsigned samples of other depths than 8 and 16, as ImageMagick writes them, against its
    // reading (which misreads its own 24-bit files, so that depth is not among them).
    void tiffOddDepths_data()
    {
        QTest::addColumn<int>("depth");
        QTest::addColumn<QString>("kind");
        for (const int depth : {12, 32})
            for (const char* kind : {"RGB", "grey", "RGB with alpha", "RGB in planes"})
                QTest::addRow("%d-bit %s", depth, kind) << depth << QString::fromLatin1(kind);
        QTest::newRow("10-bit RGB") << 10 << "RGB";
        QTest::newRow("12-bit grey, min-is-white") << 12 << "min-is-white";
    }
    void tiffOddDepths()
    {
        QFETCH(int, depth);
        QFETCH(QString, kind);
        REQUIRE_REFERENCE_TOOL(convert, "convert");
        REQUIRE_REFERENCE_TOOL(tiffinfo, "tiffinfo");
        fixtures::ScratchDir dir;
        const bool alpha = kind.endsWith(QLatin1String("alpha"));
        const QString source = dir.filePath(QStringLiteral("source.png"));
        QVERIFY(withPatch(photo(64, 48, alpha), QRect(0, 0, 4, 4), qRgb(255, 255, 255)).save(source));
        QStringList options {QStringLiteral("-depth"), QString::number(depth)};
        if (kind == QLatin1String("grey") || kind == QLatin1String("min-is-white"))
            options << QStringLiteral("-colorspace") << QStringLiteral("gray");
        if (kind == QLatin1String("min-is-white"))
            options << QStringLiteral("-define") << QStringLiteral("tiff:photometric=min-is-white");
        if (kind.endsWith(QLatin1String("planes")))
            options << QStringLiteral("-interlace") << QStringLiteral("plane");
        const QString tif = dir.filePath(QStringLiteral("deep.tif"));
        RUN_TOOL(convert, QStringList {source} + options + QStringList {tif});
        QByteArray info;
        QVERIFY(fixtures::runTool(tiffinfo, {tif}, &info).isEmpty());
        QVERIFY2(info.contains(QByteArray("Bits/Sample: ") + QByteArray::number(depth)), info.constData());
        const QImage expected = imageMagickReading(convert, tif, {}, dir.filePath(QStringLiteral("reference.png")));
        QVERIFY(!expected.isNull());
        QCOMPARE(expected.pixel(1, 1), qRgb(255, 255, 255));
        QUORVELLE_READS_AS(tif, alpha ? expected : expected.convertToFormat(QImage::Format_RGB32), alpha, 1.0);
    }

    // 16-bit grey in tiles that overhang the right edge, as ImageMagick and libtiff write them, and
    // signed samples (offset by half their range, the lowest black), against the samples written:
    // every pixel within 3/255 (compared premultiplied), in the game and in its decoding child.
    void tiffSixteenBitGrey_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("grey tiled by ImageMagick") << "grey";
        QTest::newRow("grey with alpha tiled by ImageMagick") << "grey with alpha";
        QTest::newRow("grey with alpha tiled by tiffcp") << "tiffcp";
        QTest::newRow("signed, tiled") << "signed tiled";
        QTest::newRow("signed, in strips") << "signed strips";
    }
    void tiffSixteenBitGrey()
    {
        QFETCH(QString, kind);
        fixtures::ScratchDir dir;
        const int w = 40, h = 24; // two and a half tiles of 16 across
        const bool alpha = kind.contains(QLatin1String("alpha")) || kind == QLatin1String("tiffcp");
        const bool isSigned = kind.startsWith(QLatin1String("signed"));
        const auto grey = [&](int x, int y) { return quint16((x * 1601 + y * 2711) % 65536); };
        const auto opacity = [&](int x, int y) { return quint16((x * 1499 + y * 577 + 9000) % 65536); };
        const QString tif = dir.filePath(QStringLiteral("grey16.tif"));
        QImage expected(w, h, QImage::Format_ARGB32);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const auto eight = [](quint16 v) { return (int(v) * 255 + 32767) / 65535; };
                // A signed sample's bits are written as they are: the sample is grey(x, y) - 32768.
                const int g = eight(grey(x, y));
                expected.setPixel(x, y, qRgba(g, g, g, alpha ? eight(opacity(x, y)) : 255));
            }
        if (isSigned) {
            TIFF* out = TIFFOpen(tif.toLocal8Bit().constData(), "w");
            QVERIFY(out);
            const bool tiled = kind.endsWith(QLatin1String("tiled"));
            TIFFSetField(out, TIFFTAG_IMAGEWIDTH, uint32_t(w));
            TIFFSetField(out, TIFFTAG_IMAGELENGTH, uint32_t(h));
            TIFFSetField(out, TIFFTAG_SAMPLESPERPIXEL, uint16_t(1));
            TIFFSetField(out, TIFFTAG_BITSPERSAMPLE, uint16_t(16));
            TIFFSetField(out, TIFFTAG_SAMPLEFORMAT, uint16_t(SAMPLEFORMAT_INT));
            TIFFSetField(out, TIFFTAG_PHOTOMETRIC, uint16_t(PHOTOMETRIC_MINISBLACK));
            TIFFSetField(out, TIFFTAG_PLANARCONFIG, uint16_t(PLANARCONFIG_CONTIG));
            TIFFSetField(out, TIFFTAG_COMPRESSION, uint16_t(COMPRESSION_ADOBE_DEFLATE));
            bool written = true;
            if (tiled) {
                TIFFSetField(out, TIFFTAG_TILEWIDTH, uint32_t(16));
                TIFFSetField(out, TIFFTAG_TILELENGTH, uint32_t(16));
                std::vector<qint16> tile(16 * 16);
                for (int ty = 0; ty < h; ty += 16)
                    for (int tx = 0; tx < w; tx += 16) {
                        for (int y = 0; y < 16; ++y)
                            for (int x = 0; x < 16; ++x)
                                tile[size_t(y * 16 + x)] =
                                    qint16(tx + x < w && ty + y < h ? grey(tx + x, ty + y) - 32768 : 0);
                        written = written && TIFFWriteTile(out, tile.data(), uint32_t(tx), uint32_t(ty), 0, 0) >= 0;
                    }
            } else {
                TIFFSetField(out, TIFFTAG_ROWSPERSTRIP, uint32_t(5));
                std::vector<qint16> line(size_t(w), 0);
                for (int y = 0; y < h; ++y) {
                    for (int x = 0; x < w; ++x)
                        line[size_t(x)] = qint16(grey(x, y) - 32768);
                    written = written && TIFFWriteScanline(out, line.data(), uint32_t(y), 0) >= 0;
                }
            }
            TIFFClose(out);
            QVERIFY(written);
        } else {
            REQUIRE_REFERENCE_TOOL(convert, "convert");
            QImage source(w, h, alpha ? QImage::Format_RGBA64 : QImage::Format_Grayscale16);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    if (alpha)
                        source.setPixelColor(x, y,
                                             QColor::fromRgba64(grey(x, y), grey(x, y), grey(x, y), opacity(x, y)));
                    else
                        reinterpret_cast<quint16*>(source.scanLine(y))[x] = grey(x, y);
                }
            const QString png = dir.filePath(QStringLiteral("source.png"));
            QVERIFY(source.save(png));
            QStringList options {png, QStringLiteral("-depth"), QStringLiteral("16")};
            if (alpha)
                options << QStringLiteral("-type") << QStringLiteral("GrayscaleAlpha");
            if (kind == QLatin1String("tiffcp")) {
                const QString strips = dir.filePath(QStringLiteral("strips.tif"));
                RUN_TOOL(convert, options + QStringList {strips});
                REQUIRE_REFERENCE_TOOL(tiffcp, "tiffcp");
                RUN_TOOL(tiffcp, QStringLiteral("-t"), QStringLiteral("-w"), QStringLiteral("16"), QStringLiteral("-l"),
                         QStringLiteral("16"), strips, tif);
            } else {
                options << QStringLiteral("-define") << QStringLiteral("tiff:tile-geometry=16x16") << tif;
                RUN_TOOL(convert, options);
            }
        }
        REQUIRE_REFERENCE_TOOL(tiffinfo, "tiffinfo");
        QByteArray info;
        QVERIFY(fixtures::runTool(tiffinfo, {tif}, &info).isEmpty());
        QVERIFY2(info.contains("Bits/Sample: 16") && info.contains(alpha ? "Samples/Pixel: 2" : "Samples/Pixel: 1")
                     && info.contains(isSigned ? "signed integer" : "Photometric Interpretation: min-is-black")
                     && info.contains("Tile Width: 16") != kind.endsWith(QLatin1String("strips")),
                 info.constData());
        const QImage reference = expected.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        for (const bool child : {false, true}) {
            QString reason;
            const QList<QImage> pictures = child ? readInTheChild(tif, &reason) : readAsTheGame(tif, &reason);
            QVERIFY2(pictures.size() == 1, qPrintable(reason));
            QCOMPARE(pictures.first().size(), reference.size());
            QCOMPARE(pictures.first().hasAlphaChannel(), alpha);
            const QImage read = pictures.first().convertToFormat(QImage::Format_ARGB32_Premultiplied);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    const QRgb a = read.pixel(x, y), b = reference.pixel(x, y);
                    const int most = std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                               std::abs(qBlue(a) - qBlue(b)), std::abs(qAlpha(a) - qAlpha(b))});
                    if (most > 3)
                        QFAIL(qPrintable(QStringLiteral("%1 at %2,%3: %4 for %5").arg(child ? "child" : "game")
                                             .arg(x).arg(y).arg(a, 8, 16).arg(b, 8, 16)));
                }
        }
    }

    // The channel-definition box decides which component is which colour and which is opacity,
    // against opj_decompress; the reader keeps the alpha (compared as it is), the game shows the
    // picture over white (compared so).
    void jp2ChannelDefinitions_data()
    {
        QTest::addColumn<QList<int>>("definitions"); // per component: type, association
        QTest::addColumn<bool>("premultiplied");
        QTest::newRow("as written: colours, then opacity") << QList<int> {0, 1, 0, 2, 0, 3, 1, 0} << false;
        QTest::newRow("blue, green, red, opacity") << QList<int> {0, 3, 0, 2, 0, 1, 1, 0} << false;
        QTest::newRow("opacity first") << QList<int> {1, 0, 0, 1, 0, 2, 0, 3} << false;
        QTest::newRow("opacity, then blue, green, red") << QList<int> {1, 0, 0, 3, 0, 2, 0, 1} << false;
        QTest::newRow("premultiplied opacity") << QList<int> {0, 1, 0, 2, 0, 3, 2, 0} << true;
    }
    void jp2ChannelDefinitions()
    {
        QFETCH(QList<int>, definitions);
        QFETCH(bool, premultiplied);
        REQUIRE_REFERENCE_TOOL(encoder, "opj_compress");
        REQUIRE_REFERENCE_TOOL(decoder, "opj_decompress");
        fixtures::ScratchDir dir;
        const QString source = dir.filePath(QStringLiteral("source.png"));
        QImage picture = photo(64, 48, true);
        if (premultiplied) {
            picture.convertTo(QImage::Format_ARGB32_Premultiplied);
            QVERIFY(picture.reinterpretAsFormat(QImage::Format_ARGB32));
        }
        QVERIFY(picture.save(source));
        const QString written = dir.filePath(QStringLiteral("written.jp2"));
        RUN_TOOL(encoder, QStringLiteral("-i"), source, QStringLiteral("-o"), written);
        QByteArray bytes = contentOf(written);
        // opj_compress writes a definition for each of the four components; they are rewritten
        // in place.
        const qsizetype cdef = boxAt(bytes, "cdef");
        QVERIFY(cdef > 0);
        QCOMPARE(qFromBigEndian<quint16>(bytes.constData() + cdef + 8), quint16(4));
        for (int c = 0; c < 4; ++c) {
            char* entry = bytes.data() + cdef + 10 + 6 * c;
            qToBigEndian(quint16(c), entry);
            qToBigEndian(quint16(definitions[2 * c]), entry + 2);
            qToBigEndian(quint16(definitions[2 * c + 1]), entry + 4);
        }
        const QString file = dir.write(QStringLiteral("defined.jp2"), bytes);
        fixtures::keepAsSeed("jp2", bytes);
        const QString reference = dir.filePath(QStringLiteral("reference.png"));
        RUN_TOOL(decoder, QStringLiteral("-i"), file, QStringLiteral("-o"), reference);
        QImage expected = QImage(reference).convertToFormat(QImage::Format_ARGB32);
        QVERIFY(!expected.isNull());
        // opj_decompress writes premultiplied colours as they are into a PNG, whose colours are
        // straight: read back as what they are.
        if (premultiplied)
            QVERIFY(expected.reinterpretAsFormat(QImage::Format_ARGB32_Premultiplied));

        platform::PictureBudget budget;
        const QImage read = readers::Jp2Reader::read(contentOf(file), budget);
        QVERIFY2(!read.isNull(), qPrintable(budget.reason()));
        QUORVELLE_COMPARE_MEANS(read, expected, 2.0);
        QString reason;
        const QList<QImage> pictures = readAsTheGame(file, &reason);
        QVERIFY2(pictures.size() == 1, qPrintable(reason));
        QUORVELLE_COMPARE_MEANS(pictures.first(), PictureMasks::overWhite(expected), 2.0);
    }
};

QTEST_MAIN(TestEncoderFiles)
#include "tst_encoderfiles.moc"
