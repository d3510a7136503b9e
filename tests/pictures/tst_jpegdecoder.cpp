/*
 * Tests the picture decoder against the framework's own JPEG reader and against size, budget and
 * deadline limits, and tests the orientation helper against the framework's transforms. The
 * helpers in the unnamed namespace make the inputs. They draw a patterned picture, save it through
 * the framework's writer, build Adobe CMYK or YCCK files, and patch a saved file's frame header so
 * that it declares a size other than its scan. Each data-driven slot's `_data` function fills rows
 * that the matching slot then fetches. Each check calls `readers::JpegDecoder::read` with an
 * optional byte budget, reason string and deadline, and inspects the picture it returns or its
 * null result.
 */
#include "pictures/readers/JpegDecoder.h"
#include "pictures/readers/Orientation.h"
#include "platform/PictureLimits.h"

#include "CmykJpeg.h"
#include "PixelCheck.h"
#include "ProfileFixtures.h"
#include "ReaderFixtures.h"

#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>
#include <QTest>
#include <QTransform>

#include <cstdio>

namespace {

int sampleAt(int x, int y, int c)
{
    // Masked to 0..255, so every channel is a valid sample, and each channel is offset by 80 so
    // the three differ. For example, at x=10, y=3 channel 1 gives 90+15+80=185, and channel 2
    // gives 265 & 0xFF = 9.
    return (x * 9 + y * 5 + c * 80) & 0xFF;
}

QImage photo(int width, int height, bool grey = false)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const int r = sampleAt(x, y, 0);
            // A grey picture repeats channel 0 in all three channels, so converting it to
            // Grayscale8 loses nothing.
            image.setPixel(x, y, grey ? qRgb(r, r, r) : qRgb(r, sampleAt(x, y, 1), sampleAt(x, y, 2)));
        }
    return grey ? image.convertToFormat(QImage::Format_Grayscale8) : image;
}

QByteArray savedByQt(const QImage& image, bool progressive)
{
    // If the writer fails, the bytes stay empty, which is why the first test checks that the file
    // isn't empty.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(92);
    writer.setProgressiveScanWrite(progressive);
    writer.write(image);
    return bytes;
}

// A row of flat blocks of the given inks, blockSide pixels square.
QByteArray adobeCmyk(const QList<std::array<int, 4>>& inks, int blockSide, bool ycck)
{
    // The picture is one block high and as wide as all the blocks. The lambda ignores y and picks
    // the ink from x / blockSide, so with blockSide 16, x=40 falls in block 2.
    return fixtures::adobeCmykJpeg(int(inks.size()) * blockSide, blockSide,
                                   [&](int x, int) { return inks[x / blockSide]; }, 98, ycck);
}

// A baseline JPEG whose frame header declares the given size (the scan is one of 8 x 8).
QByteArray declaringSize(int width, int height)
{
    QByteArray bytes = savedByQt(photo(8, 8), false);
    // The baseline frame header marker from the JPEG standard. Without one, an empty array is
    // returned, and that reads as an empty file.
    const qsizetype sof = bytes.indexOf("\xFF\xC0");
    if (sof < 0)
        return {};
    // The frame header's fields after its marker are a two-byte length, one byte of precision,
    // then height and width, both big-endian. char(height) keeps only the low byte, so 40000 is
    // written as 0x9C 0x40.
    bytes[sof + 5] = char(height >> 8), bytes[sof + 6] = char(height);
    bytes[sof + 7] = char(width >> 8), bytes[sof + 8] = char(width);
    return bytes;
}

int maxDifference(const QImage& a, const QImage& b)
{
    // Walks a's size only, so b must be at least as large. The caller compares the sizes before
    // calling this.
    int worst = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            worst = std::max(worst, fixtures::colourDistance(a.pixel(x, y), b.pixel(x, y)));
    return worst;
}

} // namespace

// Each slot is a test function that the framework runs. A slot with a `_data` partner runs once
// per row.
class TestJpegDecoder : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Same library, same method (islow, smooth upsampling): the pixels agree with the
    // framework's reader.
    void decodesAsTheFrameworkReader_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::newRow("baseline colour") << savedByQt(photo(37, 29), false);
        QTest::newRow("progressive colour") << savedByQt(photo(37, 29), true);
        QTest::newRow("grey") << savedByQt(photo(20, 18, true), false);
        QTest::newRow("one pixel") << savedByQt(photo(1, 1), false);
        // Above 4 MB the picture lies in a mapping of its own, faulted in by a second thread.
        QTest::newRow("large") << savedByQt(photo(1500, 1000), false);
    }
    void decodesAsTheFrameworkReader()
    {
        QFETCH(QByteArray, file);
        QVERIFY(!file.isEmpty());
        // Only files under 100000 bytes are passed to keepAsSeed, which leaves out the 1500 x 1000
        // row.
        if (file.size() < 100000)
            fixtures::keepAsSeed("jpeg", file);
        const QImage ours = readers::JpegDecoder::read(file);
        const QImage theirs = QImage::fromData(file, "jpeg").convertToFormat(QImage::Format_RGB32);
        QCOMPARE(ours.format(), QImage::Format_RGB32);
        QCOMPARE(ours.size(), theirs.size());
        // A difference of one level is allowed between the two decodings. The message gives the
        // worst difference found.
        QVERIFY2(maxDifference(ours, theirs) <= 1, qPrintable(QString::number(maxDifference(ours, theirs))));
    }

    void adobeCmykAndYcckAreShownInRgb_data()
    {
        QTest::addColumn<bool>("ycck");
        QTest::newRow("cmyk") << false;
        QTest::newRow("ycck") << true;
    }
    void adobeCmykAndYcckAreShownInRgb()
    {
        QFETCH(bool, ycck);
        // cyan, magenta, yellow, black, no ink, half black
        const QList<std::array<int, 4>> inks = {{255, 0, 0, 0}, {0, 255, 0, 0}, {0, 0, 255, 0},
                                                {0, 0, 0, 255}, {0, 0, 0, 0},   {0, 0, 0, 128}};
        // The expected colours follow the usual subtractive rule. Half black, 128 of 255 ink,
        // leaves 255 - 128 = 127 in each channel.
        const QList<QRgb> shown = {qRgb(0, 255, 255), qRgb(255, 0, 255), qRgb(255, 255, 0),
                                   qRgb(0, 0, 0),     qRgb(255, 255, 255), qRgb(127, 127, 127)};
        const QByteArray file = adobeCmyk(inks, 16, ycck);
        fixtures::keepAsSeed("jpeg", file);
        const QImage image = readers::JpegDecoder::read(file);
        QCOMPARE(image.size(), QSize(16 * 6, 16));
        for (int i = 0; i < inks.size(); ++i) {
            // Sampled at each block's centre, eight pixels from its edges, where compression
            // smears neighbouring inks least.
            const QRgb c = image.pixel(i * 16 + 8, 8);
            QVERIFY2(fixtures::colourDistance(c, shown[i]) <= 6,
                     qPrintable(QStringLiteral("block %1: %2").arg(i).arg(c, 8, 16)));
        }
    }

    void wideGamutProfileIsConvertedToSrgb()
    {
        const QByteArray file = fixtures::savedWithProfile("jpeg");
        // Checked first, so that a fixture written without its profile can't pass by accident.
        QVERIFY(file.contains("ICC_PROFILE"));
        fixtures::keepAsSeed("jpeg", file);
        const QImage image = readers::JpegDecoder::read(file);
        QVERIFY(!image.isNull());
        const QString mismatch = fixtures::wideGreenMismatch(image.pixel(8, 8), 3);
        QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
    }

    void refusesTruncatedDamagedAndOversized_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<qint64>("maxBytes");
        const QByteArray good = savedByQt(photo(64, 48), false);
        QTest::newRow("empty") << QByteArray() << PictureLimits::MaxBytes;
        QTest::newRow("not a jpeg") << QByteArray("\x89PNG\r\n\x1a\n0000") << PictureLimits::MaxBytes;
        // Cut at two-thirds of the file, inside the entropy-coded scan.
        QTest::newRow("truncated in the scan") << good.left(good.size() * 2 / 3) << PictureLimits::MaxBytes;
        // Drops the last two bytes, the end-of-image marker.
        QTest::newRow("without its end marker") << good.chopped(2) << PictureLimits::MaxBytes;
        // Three bytes are less than one four-byte RGB32 pixel, so no size fits the budget and the
        // picture is refused rather than reduced.
        QTest::newRow("not a pixel within the caller's budget") << good << qint64(3);
        QTest::newRow("zero width") << declaringSize(0, 8) << PictureLimits::MaxBytes;
    }
    void refusesTruncatedDamagedAndOversized()
    {
        QFETCH(QByteArray, file);
        QFETCH(qint64, maxBytes);
        QVERIFY(readers::JpegDecoder::read(file, maxBytes).isNull());
    }

    // Beyond the limits or the caller's bytes, the size the fit rule gives: decoded at the least
    // scaling of eighths at least as large, area-reduced to it.
    void reducesBeyondTheLimits_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<qint64>("maxBytes");
        QTest::addColumn<QSize>("size");
        QTest::newRow("side beyond the limit")
            << declaringSize(PictureLimits::MaxSide + 1, 8) << PictureLimits::MaxBytes << QSize(16384, 8);
        QTest::newRow("area beyond the limit") << declaringSize(8200, 8200) << PictureLimits::MaxBytes << QSize(8192, 8192);
        // The width must drop by 16384 / 40000 = 0.4096. Height 8 times 0.4096 is 3.28, which
        // rounds down to 3.
        QTest::newRow("side beyond the limit at a half") << declaringSize(40000, 8) << PictureLimits::MaxBytes << QSize(16384, 3);
        const QByteArray good = savedByQt(photo(64, 48), false);
        // The budget is one byte short of the whole 64 x 48 RGB32 picture (12288 bytes), so
        // fitSize must give something smaller.
        QTest::newRow("beyond the caller's budget") << good << qint64(64 * 48 * 4 - 1) << PictureLimits::fitSize(64, 48, 64 * 48 * 4 - 1);
        // One byte short of a half-size 32 x 24 picture, which forces a smaller scaling still.
        QTest::newRow("a quarter of it") << good << qint64(32 * 24 * 4 - 1) << PictureLimits::fitSize(64, 48, 32 * 24 * 4 - 1);
    }
    void reducesBeyondTheLimits()
    {
        QFETCH(QByteArray, file);
        QFETCH(qint64, maxBytes);
        QFETCH(QSize, size);
        const QImage read = readers::JpegDecoder::read(file, maxBytes);
        // Only the size is checked. For the patched files, the scan under the declared size is
        // just 8 x 8.
        QCOMPARE(read.size(), size);
    }

    // Reduced by a scaling of eighths and then by area, a photograph is its area average.
    void reducedIsTheAreaAverage_data()
    {
        QTest::addColumn<bool>("progressive");
        QTest::addColumn<qint64>("maxBytes");
        // With 300 * 200 * 4 = 240000 as the base, these budgets are 180000, 48000 and 3428 bytes
        // against a whole 304 x 200 picture of 243200 bytes.
        QTest::newRow("by 7/8 and area") << false << qint64(300 * 200 * 4 * 3 / 4);
        QTest::newRow("by 4/8 and area, progressive") << true << qint64(300 * 200 * 4 / 5);
        QTest::newRow("by 1/8 and area") << false << qint64(300 * 200 * 4 / 70);
    }
    void reducedIsTheAreaAverage()
    {
        QFETCH(bool, progressive);
        QFETCH(qint64, maxBytes);
        // Smooth, so that the scaled decoding and the area average agree.
        QImage smooth(304, 200, QImage::Format_RGB32);
        for (int y = 0; y < smooth.height(); ++y)
            for (int x = 0; x < smooth.width(); ++x)
                smooth.setPixel(x, y, qRgb(x * 255 / 303, y * 255 / 199, (x + y) * 255 / 503));
        const QByteArray file = savedByQt(smooth, progressive);
        const QImage whole = readers::JpegDecoder::read(file);
        QCOMPARE(whole.size(), smooth.size());
        const QSize size = PictureLimits::fitSize(304, 200, maxBytes);
        QString reason;
        const QImage read = readers::JpegDecoder::read(file, maxBytes, &reason);
        QVERIFY2(!read.isNull(), qPrintable(reason));
        QCOMPARE(read.size(), size);
        // The reduced decoding is compared with the whole decoding smoothly scaled to the same
        // size, with a mean tolerance of 2.0.
        QUORVELLE_COMPARE_MEANS(read, whole.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation), 2.0);
    }

    // A progressive file is decoded through the coefficients of its whole picture, whatever the
    // scaling: where they would take more than the decoding child has room for, it is refused
    // before anything is allocated, and the reason says why.
    void progressiveBeyondItsCoefficientsIsRefused()
    {
        QByteArray bytes = savedByQt(photo(16, 16), true);
        // The progressive frame header marker. It is searched for past offset 0 because the file
        // opens with its start-of-image marker.
        const qsizetype sof = bytes.indexOf("\xFF\xC2");
        QVERIFY(sof > 0);
        // Declares a height of 60000 (bytes 234 and 96) and a width of 50000. The expected reason
        // gives width first.
        bytes[sof + 5] = char(60000 >> 8), bytes[sof + 6] = char(60000 & 0xFF);
        bytes[sof + 7] = char(50000 >> 8), bytes[sof + 8] = char(50000 & 0xFF);
        QString reason;
        QVERIFY(readers::JpegDecoder::read(bytes, PictureLimits::MaxBytes, &reason).isNull());
        QCOMPARE(reason, QStringLiteral("limit exceeded: 50000 x 60000 pixels, progressive"));
    }

    // The decoder looks at the deadline between rows: past it, it stops with the reason.
    void decodingStopsAtTheDeadline_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::newRow("baseline") << savedByQt(photo(64, 48), false);
        QTest::newRow("progressive") << savedByQt(photo(64, 48), true);
        QTest::newRow("reduced") << declaringSize(PictureLimits::MaxSide + 1, 8);
    }
    void decodingStopsAtTheDeadline()
    {
        QFETCH(QByteArray, file);
        QString reason;
        // A deadline that has already passed must give no picture, and must give exactly this
        // reason.
        QVERIFY(readers::JpegDecoder::read(file, PictureLimits::MaxBytes, &reason, platform::ReadDeadline::passed()).isNull());
        QCOMPARE(reason, QStringLiteral("time limit exceeded"));
        // Cleared so that a reason left over from the first call can't hide in the second call's
        // message.
        reason.clear();
        // The same file with a distant deadline decodes. This shows that the refusal came from the
        // deadline alone.
        const QImage read = readers::JpegDecoder::read(file, PictureLimits::MaxBytes, &reason, platform::ReadDeadline(10000));
        QVERIFY2(!read.isNull(), qPrintable(reason));
    }

    // Every Orientation turns or flips the stored picture as the framework's transforms do, on a
    // picture larger than the blocks the turns are copied in, of odd sides.
    void orientationAsTheFrameworkTurns_data()
    {
        QTest::addColumn<int>("orientation");
        QTest::addColumn<QTransform>("turn");   // after which
        QTest::addColumn<bool>("mirrored");      // left and right change places
        QTest::newRow("1, as stored") << 1 << QTransform() << false;
        QTest::newRow("2, flipped left to right") << 2 << QTransform() << true;
        QTest::newRow("3, turned 180") << 3 << QTransform().rotate(180) << false;
        QTest::newRow("4, flipped upside down") << 4 << QTransform().rotate(180) << true;
        QTest::newRow("5, transposed") << 5 << QTransform().rotate(90) << true;
        QTest::newRow("6, turned right") << 6 << QTransform().rotate(90) << false;
        QTest::newRow("7, transversed") << 7 << QTransform().rotate(270) << true;
        QTest::newRow("8, turned left") << 8 << QTransform().rotate(270) << false;
    }
    void orientationAsTheFrameworkTurns()
    {
        QFETCH(int, orientation);
        QFETCH(QTransform, turn);
        QFETCH(bool, mirrored);
        // Sides of 203 and 131 are odd. With x and y both below 256, red and green make each
        // position's colour unique, so any misplaced pixel changes the comparison.
        QImage stored(203, 131, QImage::Format_RGB32);
        for (int y = 0; y < stored.height(); ++y)
            for (int x = 0; x < stored.width(); ++x)
                stored.setPixel(x, y, qRgb(x, y, (x * y) & 0xFF));
        // The expected picture is turned first, then mirrored left to right when the row asks for
        // it.
        QImage expected = stored.transformed(turn);
        if (mirrored)
            expected = expected.mirrored(true, false);
        QString reason;
        const QImage shown = readers::Orientation::applied(stored, orientation, reason);
        QVERIFY2(!shown.isNull(), qPrintable(reason));
        QCOMPARE(shown.size(), expected.size());
        QCOMPARE(shown.convertToFormat(QImage::Format_RGB32), expected.convertToFormat(QImage::Format_RGB32));
    }

    void damagedVariantsGiveNothingOrAWholePicture()
    {
        const QByteArray good = savedByQt(photo(24, 16), true);
        // Every damaged variant must give either no picture or a complete RGB32 one within the
        // size limits. Nothing partial or oversized is allowed.
        for (const QByteArray& bad : fixtures::damagedVariants(good)) {
            const QImage image = readers::JpegDecoder::read(bad);
            QVERIFY(image.isNull() || (image.format() == QImage::Format_RGB32 && PictureLimits::fits(image.width(), image.height())));
        }
    }
};

// Runs the tests with a core application and no GUI, since only images are handled.
QTEST_GUILESS_MAIN(TestJpegDecoder)
#include "tst_jpegdecoder.moc"
