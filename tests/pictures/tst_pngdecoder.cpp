/*
 * Checks the PNG decoder against hand-built and libpng-written files. png16 lays out 16-bit files
 * chunk by chunk with chunk(), so the tests control transparency and the samples exactly. PngOut
 * wraps libpng's writer for interlaced and 1-bit pictures, including a small file that declares a
 * huge area. The slots read these through readers::PngDecoder::read with a byte budget and a
 * deadline. They expect refusals to give a null image and a reason, and oversized non-interlaced
 * pictures to be scaled down by averaging.
 */
#include "pictures/readers/PngDecoder.h"
#include "platform/PictureLimits.h"

#include "PictureFixtures.h"
#include "ProfileFixtures.h"
#include "ReaderFixtures.h"

#include <QTest>

#include <array>
#include <vector>

#include <png.h>

namespace {

// Appends one PNG chunk: the big-endian payload length, then the type and payload, then a CRC
// taken over the type and payload together but not over the length.
void chunk(fixtures::BEWriter& w, const char* type, const QByteArray& payload)
{
    w.u32(uint32_t(payload.size()));
    // QByteArray(type, 4) takes exactly four bytes of the type, with no terminator.
    const QByteArray typed = QByteArray(type, 4) + payload;
    w.bytes(typed).u32(fixtures::crc32(typed));
}

// A PNG written by hand: 16-bit samples (1 for grey, 3 for RGB per pixel, row by row) and an
// optional transparent colour.
QByteArray png16(int width, int height, int colourType, const QList<int>& samples, const QList<int>& transparent)
{
    // The file starts with the eight-byte PNG signature.
    fixtures::BEWriter w;
    w.bytes(QByteArray("\x89PNG\r\n\x1a\n", 8));
    fixtures::BEWriter ihdr;
    // IHDR holds the width, height, bit depth 16, the colour type, then zero for compression,
    // filter and interlace. This places the width at bytes 16 to 19 and the IHDR CRC at 29,
    // offsets the refusal rows patch.
    ihdr.u32(uint32_t(width)).u32(uint32_t(height)).u8(16).u8(colourType).u8(0).u8(0).u8(0);
    chunk(w, "IHDR", ihdr.data());
    // tRNS carries one 16-bit value per colour channel: one for grey, three for RGB.
    if (!transparent.isEmpty()) {
        fixtures::BEWriter trns;
        for (int v : transparent)
            trns.u16(v);
        chunk(w, "tRNS", trns.data());
    }
    // Colour type 2 is RGB with three samples per pixel; any other type here is taken as one grey
    // sample.
    const int perPixel = colourType == 2 ? 3 : 1;
    fixtures::BEWriter raw;
    for (int y = 0; y < height; ++y) {
        raw.u8(0); // no filter
        for (int i = 0; i < width * perPixel; ++i)
            raw.u16(samples[y * width * perPixel + i]);
    }
    chunk(w, "IDAT", qCompress(raw.data()).mid(4)); // without Qt's length prefix: a zlib stream
    chunk(w, "IEND", {});
    return w.data();
}

// libpng's writer, writing into `out`; its structures go with it.
struct PngOut {
    // Declared first, so it exists before png registers its address as the write target.
    QByteArray out;
    // Initialised in declaration order: png is created before info, which needs it.
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);

    PngOut()
    {
        // The callback appends each block libpng writes to this object's out, found through the
        // I/O pointer.
        png_set_write_fn(
            png, &out,
            [](png_structp p, png_bytep data, size_t length) {
                static_cast<QByteArray*>(png_get_io_ptr(p))->append(reinterpret_cast<const char*>(data), qsizetype(length));
            },
            nullptr);
    }
    ~PngOut() { png_destroy_write_struct(&png, &info); }
    // Copying is deleted because the writer keeps the address of this object's own out.
    PngOut(const PngOut&) = delete;
    PngOut& operator=(const PngOut&) = delete;
};

// An 8-bit RGB picture written by libpng with Adam7 interlacing.
QByteArray interlaced(int width, int height)
{
    PngOut w;
    png_structp png = w.png;
    png_infop info = w.info;
    // libpng reports errors by jumping back here, and the function then returns an empty array,
    // which callers check with isEmpty.
    if (setjmp(png_jmpbuf(png)))
        return {};
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_ADAM7,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // Three bytes per pixel, filled row by row in a single buffer that rows points into.
    std::vector<png_byte> pixels(size_t(width * height * 3));
    std::vector<png_bytep> rows(static_cast<size_t>(height));
    for (int y = 0; y < height; ++y) {
        rows[size_t(y)] = pixels.data() + y * width * 3;
        for (int x = 0; x < width; ++x) {
            // The channels follow x and y, so a misplaced Adam7 pass shows up as a wrong pixel. At
            // 9 by 7, red reaches 8*28 = 224 and green 6*36 = 216, both within a byte.
            rows[size_t(y)][x * 3] = png_byte(x * 28);
            rows[size_t(y)][x * 3 + 1] = png_byte(y * 36);
            rows[size_t(y)][x * 3 + 2] = 99;
        }
    }
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    return w.out;
}

// A picture of side x side black pixels (1-bit grey, written by libpng): a few hundred kilobytes
// that declare four gigapixels.
QByteArray blackSquare(int side)
{
    PngOut w;
    png_structp png = w.png;
    png_infop info = w.info;
    if (setjmp(png_jmpbuf(png)))
        return {};
    png_set_IHDR(png, info, png_uint_32(side), png_uint_32(side), 1, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // Unfiltered rows of zero bits compress to very little, which keeps a large declared area
    // small on disk.
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_write_info(png, info);
    // At one bit per pixel a row takes (side + 7) / 8 bytes, all zero for black.
    std::vector<png_byte> row(size_t(side + 7) / 8, 0);
    for (int y = 0; y < side; ++y)
        png_write_row(png, row.data());
    png_write_end(png, nullptr);
    return w.out;
}

} // namespace

class TestPngDecoder : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // A few hundred kilobytes declaring 65536 x 65536 pixels take longer to reduce than a reading
    // may: the decoder looks at the deadline as it goes, and stops there with the reason.
    void reducingStopsAtTheDeadline()
    {
        // MaxReducedSide is used as the side, so the declared size passes the side check and the
        // time limit stops the reading.
        const QByteArray bomb = blackSquare(int(PictureLimits::MaxReducedSide));
        QVERIFY(!bomb.isEmpty());
        QString reason;
        // With a deadline already passed, the read is refused before any rows and still reports
        // the time limit.
        QVERIFY(readers::PngDecoder::read(bomb, PictureLimits::MaxBytes, &reason, platform::ReadDeadline::passed()).isNull());
        QCOMPARE(reason, QStringLiteral("time limit exceeded"));
        // With time to start: it stops on its way through the rows.
        reason.clear();
        // 300 lets the read start, so the time limit must be caught while the rows are being read.
        QVERIFY(readers::PngDecoder::read(bomb, PictureLimits::MaxBytes, &reason, platform::ReadDeadline(300)).isNull());
        QCOMPARE(reason, QStringLiteral("time limit exceeded"));
        // A picture within the limits read with its whole deadline before it.
        const QByteArray small = blackSquare(64);
        reason.clear();
        // A 64-pixel square read with a generous deadline must come back whole, with its last
        // pixel black.
        const QImage read = readers::PngDecoder::read(small, PictureLimits::MaxBytes, &reason, platform::ReadDeadline(10000));
        QVERIFY2(!read.isNull(), qPrintable(reason));
        QCOMPARE(read.pixel(63, 63), qRgb(0, 0, 0));
    }

    // Only the exact 16-bit colour is transparent, not the ones that share its high bytes.
    void sixteenBitTransparentColour_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QList<QRgb>>("expected");
        // Pixel 0 equals the transparent colour exactly and gets alpha 0. Pixel 1 differs only in
        // the low byte of red (0x1235) and stays opaque.
        QTest::newRow("rgb") << png16(4, 1, 2,
                                      {0x1234, 0x5678, 0x9ABC, 0x1235, 0x5678, 0x9ABC, 0xFFFF, 0x0000, 0x0000,
                                       0x0000, 0x8080, 0xFFFF},
                                      {0x1234, 0x5678, 0x9ABC})
                             << QList<QRgb>{qRgba(0x12, 0x56, 0x9A, 0), qRgb(0x12, 0x56, 0x9A), qRgb(255, 0, 0),
                                            qRgb(0, 0x80, 0xFF)};
        // 0x40FF reads as 0x41, not 0x40, so 16-bit samples are scaled with rounding (16639 * 255
        // / 65535 is about 64.7) and not cut to their high byte.
        QTest::newRow("grey") << png16(3, 1, 0, {0x4000, 0x40FF, 0xFFFF}, {0x4000})
                              << QList<QRgb>{qRgba(0x40, 0x40, 0x40, 0), qRgb(0x41, 0x41, 0x41), qRgb(255, 255, 255)};
        // Without tRNS no pixel is transparent, so the image must report no alpha channel.
        QTest::newRow("rgb without a transparent colour")
            << png16(2, 1, 2, {0x1234, 0x5678, 0x9ABC, 0, 0, 0}, {})
            << QList<QRgb>{qRgb(0x12, 0x56, 0x9A), qRgb(0, 0, 0)};
    }
    void sixteenBitTransparentColour()
    {
        QFETCH(QByteArray, file);
        QFETCH(QList<QRgb>, expected);
        // keepAsSeed is given each file written here.
        fixtures::keepAsSeed("png", file);
        const QImage image = readers::PngDecoder::read(file);
        QCOMPARE(image.size(), QSize(int(expected.size()), 1));
        // An alpha channel is expected exactly when some expected pixel is less than opaque.
        const bool anyClear = std::any_of(expected.begin(), expected.end(), [](QRgb c) { return qAlpha(c) < 255; });
        QCOMPARE(image.hasAlphaChannel(), anyClear);
        for (int x = 0; x < expected.size(); ++x) {
            const QRgb got = image.pixel(x, 0);
            // A transparent pixel's colour is not compared, since only its alpha is defined.
            if (qAlpha(expected[x]) == 0)
                QCOMPARE(qAlpha(got), 0);
            else
                QVERIFY2(got == expected[x], qPrintable(QStringLiteral("pixel %1: %2").arg(x).arg(got, 8, 16)));
        }
    }

    // Palette, grey, grey with alpha and RGBA at 8 bits, as the framework's reader gives them.
    void eightBitTypesAsTheFrameworkReader_data()
    {
        QTest::addColumn<QImage::Format>("format");
        QTest::newRow("rgb") << QImage::Format_RGB32;
        QTest::newRow("rgba") << QImage::Format_ARGB32;
        QTest::newRow("grey") << QImage::Format_Grayscale8;
        QTest::newRow("palette with alpha") << QImage::Format_Indexed8;
        // Format_Mono stands for one-bit files; ThresholdDither below keeps the conversion to two
        // levels deterministic.
        QTest::newRow("one bit") << QImage::Format_Mono;
    }
    void eightBitTypesAsTheFrameworkReader()
    {
        QFETCH(QImage::Format, format);
        // Alpha is 0 in the first three columns and falls by 20 per row elsewhere, so each
        // format's handling of transparency is exercised.
        QImage source(11, 7, QImage::Format_ARGB32);
        for (int y = 0; y < 7; ++y)
            for (int x = 0; x < 11; ++x)
                source.setPixel(x, y, qRgba(x * 23, y * 30, (x + y) * 10, x < 3 ? 0 : 255 - y * 20));
        if (format == QImage::Format_Mono)
            source = source.convertToFormat(QImage::Format_Mono, Qt::ThresholdDither);
        else
            source = source.convertToFormat(format);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        // Qt's own writer produces the file, and Qt's own reader gives the reference the decoder
        // must equal.
        QVERIFY(source.save(&buffer, "png"));
        fixtures::keepAsSeed("png", bytes);
        const QImage ours = readers::PngDecoder::read(bytes);
        const QImage theirs = QImage::fromData(bytes, "png");
        QCOMPARE(ours.size(), theirs.size());
        QCOMPARE(ours.hasAlphaChannel(), theirs.hasAlphaChannel());
        // Both images are converted to ARGB32 so the pixels compare whatever format each reader
        // chose.
        const QImage a = ours.convertToFormat(QImage::Format_ARGB32);
        const QImage b = theirs.convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < 7; ++y)
            for (int x = 0; x < 11; ++x)
                QCOMPARE(a.pixel(x, y), b.pixel(x, y));
    }

    void interlacedAsPlain()
    {
        // An odd size gives partly filled Adam7 passes.
        const QByteArray file = interlaced(9, 7);
        QVERIFY(!file.isEmpty());
        fixtures::keepAsSeed("png", file);
        const QImage image = readers::PngDecoder::read(file);
        QCOMPARE(image.size(), QSize(9, 7));
        for (int y = 0; y < 7; ++y)
            for (int x = 0; x < 9; ++x)
                QCOMPARE(image.pixel(x, y), qRgb(x * 28, y * 36, 99));
    }

    void wideGamutProfileIsConvertedToSrgb()
    {
        const QByteArray file = fixtures::savedWithProfile("png");
        // The fixture must carry an iCCP chunk, or the conversion to sRGB would not be exercised.
        QVERIFY(file.contains("iCCP"));
        fixtures::keepAsSeed("png", file);
        const QImage image = readers::PngDecoder::read(file);
        QVERIFY(!image.isNull());
        // wideGreenMismatch returns an empty string when the pixel is as expected, and otherwise
        // the text reported on failure.
        const QString mismatch = fixtures::wideGreenMismatch(image.pixel(3, 3), 1);
        QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
    }

    void refusesTruncatedDamagedAndOversized_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<qint64>("maxBytes");
        // 8 by 8 RGB pixels, all samples 0x7777.
        QList<int> samples(64 * 3, 0x7777);
        const QByteArray good = png16(8, 8, 2, samples, {});
        // Patching the width to 65536 leaves the IHDR CRC stale, but the side limit rejects it
        // either way.
        QByteArray huge = good;
        huge[16] = char(0x00), huge[17] = char(0x01), huge[18] = char(0x00), huge[19] = char(0x00); // width 65536
        QByteArray badCrc = good;
        badCrc[29] = char(badCrc[29] ^ 1); // IHDR's CRC
        // The rows differ in where the file breaks off or what is wrong with it; each must give a
        // null image.
        QTest::newRow("empty") << QByteArray() << PictureLimits::MaxBytes;
        QTest::newRow("signature only") << good.left(8) << PictureLimits::MaxBytes;
        QTest::newRow("truncated in the data") << good.left(good.size() - 20) << PictureLimits::MaxBytes;
        QTest::newRow("damaged header") << badCrc << PictureLimits::MaxBytes;
        QTest::newRow("side beyond the limit") << huge << PictureLimits::MaxBytes;
        // Its rows come pass by pass: only a whole picture could be reduced.
        QTest::newRow("interlaced, beyond the caller's budget") << interlaced(8, 8) << qint64(8 * 8 * 4 - 1);
    }
    void refusesTruncatedDamagedAndOversized()
    {
        QFETCH(QByteArray, file);
        QFETCH(qint64, maxBytes);
        // Only a null result is checked here; the reason is not.
        QVERIFY(readers::PngDecoder::read(file, maxBytes).isNull());
    }

    // Beyond the caller's bytes the picture is reduced, each pixel the average of what it covers.
    void reducesBeyondTheCallersBudget()
    {
        // 8 * 8 * 4 = 256 bytes at four per pixel is one more than the budget of 255, so the
        // picture is reduced to 7 by 7, 196 bytes. Every source pixel is 0x7777, which scales to
        // 0x77, so the averages stay 0x77. The interlaced file given the same budget is refused
        // instead.
        const QImage read = readers::PngDecoder::read(png16(8, 8, 2, QList<int>(64 * 3, 0x7777), {}), 8 * 8 * 4 - 1);
        QCOMPARE(read.size(), QSize(7, 7));
        for (int y = 0; y < read.height(); ++y)
            for (int x = 0; x < read.width(); ++x)
                QCOMPARE(read.pixel(x, y), qRgb(0x77, 0x77, 0x77));
    }

    void damagedVariantsGiveNothingOrAWholePicture()
    {
        // 90 samples fill 6 by 5 RGB pixels, and the transparent colour equals every pixel, so the
        // picture is wholly transparent.
        const QByteArray good = png16(6, 5, 2, QList<int>(90, 0x3456), {0x3456, 0x3456, 0x3456});
        for (const QByteArray& bad : fixtures::damagedVariants(good)) {
            const QImage image = readers::PngDecoder::read(bad);
            // A damaged file may read, but only within the picture limits.
            QVERIFY(image.isNull() || PictureLimits::fits(image.width(), image.height()));
        }
    }
};

QTEST_GUILESS_MAIN(TestPngDecoder)
#include "tst_pngdecoder.moc"
