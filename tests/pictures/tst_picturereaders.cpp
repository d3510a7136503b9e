/*
 * Exercises the picture-loading entry point LoadPicList, the PDF page loaders and the BMP, GIF and
 * TIFF readers against fixture files built in memory. Most slots write bytes to a scratch folder
 * through file(), load them with a fresh budget or a hand-made PictureReaderSet, and check the
 * PicList's type tag, count, sizes, formats and sample pixels. Helpers in the anonymous namespace
 * build raw BMP, TIFF and icon bytes and a 4 x 4 averaging reference. Each _data function feeds
 * rows to the slot of the same name, and some slots set PictureTypes::QuickTimePresent to choose
 * the importer path. The last group runs the pictinfo tool from beside the test binary as a
 * separate process and compares its output.
 */
#include "pictures/PicList.h"
#include "pictures/PictureReaders.h"
#include "pictures/PictureTypes.h"
#include "pictures/readers/BmpReader.h"
#include "pictures/readers/GifReader.h"
#include "pictures/readers/TiffDecoder.h"
#include "platform/PictureBudget.h"
#include "platform/ModuleState.h"
#include "platform/PictureLimits.h"

#include "Jp2Encoder.h"
#include "PictureFixtures.h"
#include "PixelCheck.h"
#include "ProfileFixtures.h"
#include "ReaderFixtures.h"
#include "ScratchDir.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <stdexcept>

#include <sys/stat.h>

using platform::FileItem;

namespace {

// A colour close enough to the expected one (lossy formats, antialiased edges).
bool near(QRgb actual, QRgb expected, int tolerance = 24)
{
    // Only red, green and blue are compared, each on its own; alpha is ignored, so a transparent
    // pixel can still match. With the default 24, (240,10,0) is near red but (230,0,0) is not.
    return qAbs(qRed(actual) - qRed(expected)) <= tolerance && qAbs(qGreen(actual) - qGreen(expected)) <= tolerance
        && qAbs(qBlue(actual) - qBlue(expected)) <= tolerance;
}

QString describe(QRgb c)
{
    // Used as the failure message of pixel checks; opaque red prints as "(255,0,0,a255)".
    return QStringLiteral("(%1,%2,%3,a%4)").arg(qRed(c)).arg(qGreen(c)).arg(qBlue(c)).arg(qAlpha(c));
}

// Opaque reference colours shared by the fixtures and the pixel checks below.
const QRgb red = qRgb(255, 0, 0);
const QRgb green = qRgb(0, 255, 0);
const QRgb blue = qRgb(0, 0, 255);
const QRgb white = qRgb(255, 255, 255);

// Three pages: a plain one, one whose crop box starts at 100,50 inside a larger media box, and
// one turned by 90 degrees.
QByteArray threePagePdf()
{
    // Each entry pairs page dictionary text with its content stream. PDF space grows upwards, so
    // on the first page the red rectangle 0 0 50 100 is the left quarter of a 200 x 100 page. On
    // the second, the crop box keeps x 100 to 250 and y 50 to 250, a 150 x 200 picture whose left
    // half is blue and right half green, with the red strip outside it.
    return fixtures::pdf({
        {"/MediaBox [0 0 200 100]", "1 0 0 rg 0 0 50 100 re f"},
        {"/MediaBox [0 0 300 300] /CropBox [100 50 250 250]",
         "1 0 0 rg 0 0 100 300 re f 0 0 1 rg 100 50 75 200 re f 0 1 0 rg 175 50 75 200 re f"},
        {"/MediaBox [0 0 120 80] /Rotate 90", "1 0 0 rg 0 40 60 40 re f"},
    });
}

// Index order matters: index 0 is black and, in the tests below, is the GIF background and the
// colour BMP run-length moves leave behind.
QList<QRgb> grayPalette()
{
    return {qRgb(0, 0, 0), red, green, blue};
}

// 6 x 4: index 1 (red) everywhere except a transparent-candidate index 0 in the left column.
fixtures::GifFrame gifFrame(int transparentIndex, quint8 fill = 1)
{
    fixtures::GifFrame f;
    f.width = 6;
    f.height = 4;
    // Row-major indexes, 24 in all: column 0 is index 0, every other column is fill. A
    // transparentIndex of -1 is how the data rows ask for no transparent colour.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x)
            f.indexes << (x == 0 ? 0 : fill);
    f.transparentIndex = transparentIndex;
    return f;
}

// An icon file whose one 32-bit member has its header and nothing more.
QByteArray iconWithoutPixels()
{
    // ICO layout, little-endian: reserved 0, type 1, one entry; the entry is 16 x 16 at 32 bits
    // per pixel, 40 bytes long at offset 22, which is the 6-byte header plus one 16-byte entry.
    fixtures::BEWriter w;
    w.u16le(0).u16le(1).u16le(1).u8(16).u8(16).u8(0).u8(0).u16le(1).u16le(32).u32le(40).u32le(22);
    // The member's 40 bytes are exactly a BITMAPINFOHEADER, height 32 being the icon and its mask
    // stacked; nothing follows it, so a reader finds no pixels to decode.
    w.u32le(40).u32le(16).u32le(32).u16le(1).u16le(32).zeros(24);
    return w.data();
}

// A BMP of an info header, a table of colours and the pixels as given.
QByteArray bmpOf(int w, int h, int bits, int compression, const QList<QRgb>& colours, const QByteArray& pixels)
{
    // File header 14 bytes, info header 40, then 4 bytes per colour: with four colours the pixels
    // start at byte 70.
    const int offset = 14 + 40 + int(colours.size()) * 4;
    fixtures::BEWriter b;
    // Whole file size, two reserved words, then the offset of the pixels.
    b.u8('B').u8('M').u32le(quint32(offset + pixels.size())).u32le(0).u32le(quint32(offset));
    // Width and height as given (a positive height means bottom-up rows), one plane, bits per
    // pixel and the compression code; the run-length tests pass 1 with 8 bits and 2 with 4 bits.
    b.u32le(40).u32le(quint32(w)).u32le(quint32(h)).u16le(1).u16le(quint16(bits)).u32le(quint32(compression));
    // Size of the pixel data, 2835 pixels per metre both ways, and the number of colours used.
    b.u32le(quint32(pixels.size())).u32le(2835).u32le(2835).u32le(quint32(colours.size())).u32le(0);
    for (const QRgb c : colours)
        b.u8(quint8(qBlue(c))).u8(quint8(qGreen(c))).u8(quint8(qRed(c))).u8(0);
    return b.data() + pixels;
}

// A TIFF of 65535 x 65535 grey pixels in tiles of 256 x 256, every tile the same 64 KB of
// data: half a megabyte (the tiles' offsets and sizes) that declares four gigapixels.
QByteArray tiffOfOneTileEverywhere()
{
    // across rounds up: (65535 + 255) / 256 = 256, so there are 65536 tiles, the last row and
    // column of them only partly inside the picture.
    constexpr quint32 side = 65535, tile = 256, across = (side + tile - 1) / tile, tiles = across * across;
    // The IFD sits right after the 8-byte header: a 2-byte count, ten 12-byte entries and a 4-byte
    // link to the next IFD, so the offsets array starts at 134 and the sizes array at 134 + 65536
    // * 4 = 262278.
    constexpr quint32 entries = 10, ifd = 8, offsets = ifd + 2 + entries * 12 + 4, counts = offsets + tiles * 4;
    // The one shared tile starts at 262278 + 262144 = 524422 bytes.
    constexpr quint32 data = counts + tiles * 4;
    fixtures::BEWriter w;
    w.u8('I').u8('I').u16le(42).u32le(ifd).u16le(entries);
    // An entry is tag, type (3 short, 4 long), count and a value; when the count is above one the
    // value is the offset of the array instead.
    const auto entry = [&w](quint16 tag, quint16 type, quint32 count, quint32 value) {
        w.u16le(tag).u16le(type).u32le(count).u32le(value);
    };
    entry(256, 4, 1, side);             // width
    entry(257, 4, 1, side);             // height
    entry(258, 3, 1, 8);                // bits
    entry(259, 3, 1, 1);                // no compression
    entry(262, 3, 1, 1);                // black is zero
    entry(277, 3, 1, 1);                // one sample
    entry(322, 4, 1, tile);             // tile width
    entry(323, 4, 1, tile);             // tile length
    entry(324, 4, tiles, offsets);      // tile offsets
    entry(325, 4, tiles, counts);       // tile sizes
    // A next-IFD offset of 0: one page only.
    w.u32le(0);
    for (quint32 i = 0; i < tiles; ++i)
        w.u32le(data);
    for (quint32 i = 0; i < tiles; ++i)
        w.u32le(tile * tile);
    QByteArray bytes = w.data();
    QByteArray pixels(tile * tile, Qt::Uninitialized);
    for (qsizetype i = 0; i < pixels.size(); ++i)
        pixels[i] = char(i % 251);
    return bytes + pixels;
}

// The picture a quarter the size, each pixel the average of its 4 x 4 block, colours
// premultiplied.
QImage averagedByFour(const QImage& picture)
{
    // Converting first weights every colour channel by alpha before summing, so averaged
    // transparent areas do not bleed colour.
    const QImage source = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // Sizes are truncated, so the caller must pass width and height that are multiples of 4;
    // reducedReadersDrawAsTheFramework checks this.
    QImage out(source.width() / 4, source.height() / 4,
               picture.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    for (int y = 0; y < out.height(); ++y)
        for (int x = 0; x < out.width(); ++x) {
            int sum[4] = {};
            for (int dy = 0; dy < 4; ++dy)
                for (int dx = 0; dx < 4; ++dx) {
                    const QRgb p = source.pixel(x * 4 + dx, y * 4 + dy);
                    sum[0] += qRed(p);
                    sum[1] += qGreen(p);
                    sum[2] += qBlue(p);
                    sum[3] += qAlpha(p);
                }
            // 16 samples per block, and +8 rounds to nearest: a red sum of 2040 gives (2040 + 8) /
            // 16 = 128.
            out.setPixel(x, y, qRgba((sum[0] + 8) / 16, (sum[1] + 8) / 16, (sum[2] + 8) / 16, (sum[3] + 8) / 16));
        }
    return out;
}

} // namespace

// Qt Test runs each private slot as a test and, where a slot has a _data twin, once per row. Each
// slot builds its own fixtures and passes the loader either fixtures::FreshBudget(), a budget it
// constructs, or a reader set.
class TestPictureReaders : public QObject {
    Q_OBJECT

private:
    // Scratch folder owned by the test object; file() writes each fixture into it.
    fixtures::ScratchDir m_dir;

    // Each fixture in its own file, so no test sees another's leftovers.
    FileItem file(const QString& name, const QByteArray& bytes) { return FileItem(m_dir.writeApart(name, bytes)); }

    static QString pictinfoPath()
    {
        // pictinfo is expected next to the test executable; the pictinfo slots report this path
        // when it is absent.
        return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("pictinfo"));
    }

private Q_SLOTS:
    // Qt Test calls init before each test function, so each starts from reset module states.
    void init() { platform::ResetModuleStates(); }

    // --- JPEG, PNG, TIFF, BMP, GIF ------------------------------------------------------------

    void singlePictureReaders_data()
    {
        // Columns: file name (which may type the file by extension), bytes, expected PicList type
        // tag, whether the picture carries a mask, and per-channel tolerance, where -1 marks the
        // grey case checked differently.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("tag");
        QTest::addColumn<bool>("mask");
        QTest::addColumn<int>("tolerance");

        // As the checks below show, quarters() is red top-left, green top-right and blue
        // bottom-left; with alpha, the bottom-right quarter is fully transparent.
        const QImage opaque = fixtures::quarters(64, 48, false);
        const QImage alpha = fixtures::quarters(64, 48, true);
        // Quality 95 keeps the JPEG's colours within the tolerance of 24.
        const QByteArray jpeg = fixtures::encode(opaque, "jpeg", 95);
        QTest::newRow("JFIF JPEG") << "photo.jpg" << jpeg << "JPEG" << false << 24;
        QTest::newRow("Exif JPEG named .jpeg") << "photo.jpeg" << fixtures::exifJpeg(jpeg) << "JPEG" << false << 24;
        // Upper-case extension: the name must still type the file.
        QTest::newRow("progressive JPEG") << "photo.JPG" << fixtures::encode(opaque, "jpeg", 95, true) << "JPEG"
                                          << false << 24;
        QTest::newRow("grey JPEG") << "grey.jpg"
                                   << fixtures::encode(opaque.convertToFormat(QImage::Format_Grayscale8), "jpeg", 95)
                                   << "JPEG" << false << -1;
        QTest::newRow("PNG without alpha") << "plain.png" << fixtures::encode(opaque, "png") << "PNG" << false << 0;
        QTest::newRow("PNG with alpha") << "alpha.png" << fixtures::encode(alpha, "png") << "PNG" << true << 0;
        QTest::newRow("TIFF MM") << "scan.tif" << fixtures::tiff(opaque, true, false) << "TIFF" << false << 0;
        QTest::newRow("TIFF MM with alpha") << "scan.TIFF" << fixtures::tiff(alpha, true, true) << "TIFF" << true << 0;
        QTest::newRow("TIFF II") << "scan.tif" << fixtures::tiff(opaque, false, false) << "TIFF" << false << 0;
        // A name without extension, so the type has to come from the content.
        QTest::newRow("TIFF II with alpha, no name")
            << "scan" << fixtures::tiff(alpha, false, true) << "TIFF" << true << 0;
        QTest::newRow("BMP") << "paint.bmp" << fixtures::encode(opaque, "bmp") << "BMP" << false << 0;
        QTest::newRow("BMP without name") << "paint" << fixtures::encode(opaque, "bmp") << "BMP" << false << 0;
    }

    void singlePictureReaders()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, tag);
        QFETCH(bool, mask);
        QFETCH(int, tolerance);
        // Catches a fixture encoder that produced nothing, which would otherwise look like a
        // reader failure.
        QVERIFY2(!bytes.isEmpty(), "fixture not encoded");
        const auto list = LoadPicList(file(name, bytes), fixtures::FreshBudget());
        QVERIFY2(list, "no list");
        QCOMPARE(list->type, tag);
        QCOMPARE(list->Count(), 1);
        const QImage p = list->Get(0);
        QCOMPARE(p.size(), QSize(64, 48));
        // Masked pictures come back as premultiplied ARGB and opaque ones as RGB32, so the format
        // alone tells callers whether there is a mask.
        QCOMPARE(p.format(), mask ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
        // Grey has no hue to compare, so only red equals green is checked at the former red
        // quarter.
        if (tolerance < 0) // grey: the red quarter is a mid grey
            QVERIFY2(qRed(p.pixel(5, 5)) == qGreen(p.pixel(5, 5)), qPrintable(describe(p.pixel(5, 5))));
        else {
            QVERIFY2(near(p.pixel(5, 5), red, tolerance), qPrintable(describe(p.pixel(5, 5))));
            QVERIFY2(near(p.pixel(50, 5), green, tolerance), qPrintable(describe(p.pixel(50, 5))));
            QVERIFY2(near(p.pixel(5, 40), blue, tolerance), qPrintable(describe(p.pixel(5, 40))));
        }
        // The bottom-right pixel shows whether alpha survived: 0 with a mask, 255 without.
        QCOMPARE(qAlpha(p.pixel(50, 40)), mask ? 0 : 255);
        QCOMPARE(qAlpha(p.pixel(5, 5)), 255);
    }

    // A picture with a wide-gamut profile shows in sRGB through the type's reader.
    void profilesAreShownInSrgb_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("format");
        QTest::newRow("JPEG") << "wide.jpg" << "jpeg";
        QTest::newRow("PNG") << "wide.png" << "png";
    }
    void profilesAreShownInSrgb()
    {
        QFETCH(QString, name);
        QFETCH(QString, format);
        // The picture is saved with a wide-gamut profile embedded; wideGreenMismatch returns an
        // empty string when the pixel matches the sRGB expectation within 3 and a description
        // otherwise.
        const auto list = LoadPicList(file(name, fixtures::savedWithProfile(qPrintable(format))), fixtures::FreshBudget());
        QVERIFY(list && list->Count() == 1);
        const QString mismatch = fixtures::wideGreenMismatch(list->Get(0).pixel(8, 8), 3);
        QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
    }

    void tiffGivesEveryPage_data()
    {
        QTest::addColumn<bool>("bigEndian");
        QTest::newRow("II") << false;
        QTest::newRow("MM") << true;
    }
    void tiffGivesEveryPage()
    {
        // Each row is one byte order of the same three-page file.
        QFETCH(bool, bigEndian);
        QImage first(30, 20, QImage::Format_RGB32);
        first.fill(Qt::red);
        QImage second(10, 40, QImage::Format_RGB32);
        second.fill(Qt::green);
        QImage third(25, 25, QImage::Format_RGB32);
        third.fill(Qt::blue);
        // Three pages of different sizes and colours, so a reordered or resized page fails.
        const auto list = LoadPicList(file(QStringLiteral("fax.tif"), fixtures::tiffPages({first, second, third}, bigEndian)), fixtures::FreshBudget());
        QVERIFY2(list, "no list");
        QCOMPARE(list->type, QStringLiteral("TIFF"));
        QCOMPARE(list->Count(), 3);
        const QList<QImage> expected{first, second, third};
        for (int i = 0; i < 3; ++i) {
            const QImage page = list->Get(i);
            QCOMPARE(page.size(), expected.at(i).size());
            QCOMPARE(page.format(), QImage::Format_RGB32);
            // Each page's (3,3) must equal its source's fill.
            QCOMPARE(page.pixel(3, 3), expected.at(i).pixel(0, 0));
        }
    }

    void tiffKeepsThePagesBeforeABrokenOne()
    {
        QImage page(8, 8, QImage::Format_RGB32);
        page.fill(Qt::red);
        QByteArray bytes = fixtures::tiffPages({page, page}, false);
        // The second page's pixels are cut off.
        bytes.chop(8 * 8 * 3 - 5);
        const auto list = LoadPicList(file(QStringLiteral("cut.tif"), bytes), fixtures::FreshBudget());
        QVERIFY2(list, "the first page was lost with the second");
        QCOMPARE(list->Count(), 1);
        QCOMPARE(list->Get(0).pixel(0, 0), page.pixel(0, 0));
    }

    void gifFirstImageAlwaysCarriesAMask_data()
    {
        QTest::addColumn<int>("transparentIndex");
        QTest::addColumn<bool>("secondFrame");
        QTest::addColumn<int>("leftAlpha");
        // Index 0 transparent clears the left column; -1 leaves it opaque but the format still
        // masked; with a second frame (fill 2, green) the list must still hold only the first.
        QTest::newRow("transparent colour") << 0 << false << 0;
        QTest::newRow("no transparent colour: all opaque") << -1 << false << 255;
        QTest::newRow("two frames: the first only") << 0 << true << 0;
    }

    void gifFirstImageAlwaysCarriesAMask()
    {
        QFETCH(int, transparentIndex);
        QFETCH(bool, secondFrame);
        QFETCH(int, leftAlpha);
        QList<fixtures::GifFrame> frames{gifFrame(transparentIndex)};
        if (secondFrame)
            frames << gifFrame(-1, 2);
        const auto list = LoadPicList(file(QStringLiteral("anim.gif"), fixtures::gif(6, 4, grayPalette(), frames)), fixtures::FreshBudget());
        QVERIFY2(list, "no list");
        QCOMPARE(list->type, QStringLiteral("GIF"));
        QCOMPARE(list->Count(), 1);
        const QImage p = list->Get(0);
        QCOMPARE(p.size(), QSize(6, 4));
        // Premultiplied ARGB even when nothing is transparent, which is the "always carries a
        // mask" of the slot's name.
        QCOMPARE(p.format(), QImage::Format_ARGB32_Premultiplied);
        QCOMPARE(qAlpha(p.pixel(0, 2)), leftAlpha);
        // Column 3 is index 1, opaque red, unaffected by the transparent index.
        QCOMPARE(p.pixel(3, 2), red);
    }

    // A long first image crosses several clear codes and data sub-blocks.
    void gifLargerThanOneBlock()
    {
        fixtures::GifFrame f;
        f.width = 300;
        f.height = 20;
        for (int i = 0; i < 300 * 20; ++i)
            f.indexes << quint8(i % 300 < 150 ? 2 : 3);
        const auto list = LoadPicList(file(QStringLiteral("wide.gif"), fixtures::gif(300, 20, grayPalette(), {f})), fixtures::FreshBudget());
        QVERIFY2(list && list->Count() == 1, "no picture");
        // (10,19) is on the last row, so the whole stream had to be decoded.
        QCOMPARE(list->Get(0).pixel(10, 19), green);
        QCOMPARE(list->Get(0).pixel(299, 0), blue);
    }

    // --- PDF ----------------------------------------------------------------------------------

    void pdfGivesEveryPageAtItsCropBox()
    {
        const auto list = LoadPicList(file(QStringLiteral("three.pdf"), threePagePdf()), fixtures::FreshBudget());
        QVERIFY2(list, "no list");
        QCOMPARE(list->type, QStringLiteral("PDF"));
        QCOMPARE(list->Count(), 3);

        const QImage first = list->Get(0);
        // The 200 x 100 point media box gives a 200 x 100 picture.
        QCOMPARE(first.size(), QSize(200, 100));
        QCOMPARE(first.format(), QImage::Format_RGB32);
        QVERIFY2(near(first.pixel(10, 50), red), qPrintable(describe(first.pixel(10, 50))));
        QVERIFY2(near(first.pixel(150, 50), white), qPrintable(describe(first.pixel(150, 50))));

        // The crop box starts at 100,50: its left half is blue, and the red strip left of it
        // must not show.
        const QImage second = list->Get(1);
        // Size of the crop box, not of the 300 x 300 media box.
        QCOMPARE(second.size(), QSize(150, 200));
        QVERIFY2(near(second.pixel(2, 100), blue), qPrintable(describe(second.pixel(2, 100))));
        QVERIFY2(near(second.pixel(40, 100), blue), qPrintable(describe(second.pixel(40, 100))));
        QVERIFY2(near(second.pixel(140, 100), green), qPrintable(describe(second.pixel(140, 100))));
        // Near the crop box's bottom-right corner, still inside it.
        QVERIFY2(near(second.pixel(147, 197), green), qPrintable(describe(second.pixel(147, 197))));

        // Turned clockwise: the top-left quarter of the page becomes the top-right one.
        const QImage third = list->Get(2);
        // Rotate 90 swaps the sides: 120 x 80 becomes 80 x 120.
        QCOMPARE(third.size(), QSize(80, 120));
        // The red rectangle covers x 0..60 and y 40..80 in PDF space, the top-left quarter; turned
        // clockwise it covers x 40..80 and y 0..60, where (60,20) lies.
        QVERIFY2(near(third.pixel(60, 20), red), qPrintable(describe(third.pixel(60, 20))));
        QVERIFY2(near(third.pixel(20, 20), white), qPrintable(describe(third.pixel(20, 20))));
        QVERIFY2(near(third.pixel(60, 100), white), qPrintable(describe(third.pixel(60, 100))));
    }

    void pdfWithoutPagesGivesAnEmptyListAndNoFallback()
    {
        // Counts calls to the icon fallback, which must stay at zero when the PDF reader returns a
        // list, even an empty one.
        int fallbacks = 0;
        platform::PictureBudget budget;
        // Readers tied to this budget; only the icon fallback is replaced with a counting stub.
        PictureReaderSet readers = PictureReaderSet::within(budget);
        readers.iconFamily = [&](const FileItem&) {
            ++fallbacks;
            return std::shared_ptr<PicList>();
        };
        const auto list = LoadPicList(file(QStringLiteral("empty.pdf"), fixtures::pdf({})), readers);
        QVERIFY2(list, "an empty document is still a list");
        QCOMPARE(list->type, QStringLiteral("PDF"));
        QCOMPARE(list->Count(), 0);
        QCOMPARE(fallbacks, 0);
    }

    // Boxes may name any two opposite corners; one without area is skipped.
    void pdfSkipsPagesWithoutArea()
    {
        // Expected outcome per page: zero-width crop skipped, 50 x 40 kept, zero-area crop
        // skipped, half-point page skipped, corners given as 80 90 20 30 read as a 60 x 60 box,
        // and media box corners 0 0 -50 -40 read as 50 x 40.
        const auto list = LoadPicList(file(QStringLiteral("boxes.pdf"),
                                           fixtures::pdf({
                                               {"/MediaBox [0 0 100 100] /CropBox [10 10 10 60]", ""},
                                               {"/MediaBox [0 0 50 40]", ""},
                                               {"/MediaBox [0 0 100 100] /CropBox [30 30 30 30]", ""},
                                               {"/MediaBox [0 0 0.5 0.5]", ""},
                                               {"/MediaBox [0 0 100 100] /CropBox [80 90 20 30]", ""},
                                               {"/MediaBox [0 0 -50 -40]", ""},
                                           })), fixtures::FreshBudget());
        QVERIFY2(list, "no list");
        QList<QSize> sizes;
        for (int i = 0; i < list->Count(); ++i)
            sizes << list->Get(i).size();
        // Three of six pages remain, in document order.
        QCOMPARE(sizes, (QList<QSize>{{50, 40}, {60, 60}, {50, 40}}));
    }

    void hugePdfPageIsScaledDownToTheLimits()
    {
        // A 40000 x 100 point page whose left half is red.
        const auto list = LoadPicList(file(QStringLiteral("banner.pdf"),
                                           fixtures::pdf({{"/MediaBox [0 0 40000 100]", "1 0 0 rg 0 0 20000 100 re f"}})), fixtures::FreshBudget());
        QVERIFY2(list && list->Count() == 1, "no picture");
        const QImage p = list->Get(0);
        // Within 2 pixels below MaxSide: scaled to the side limit, not further.
        QVERIFY2(p.width() <= PictureLimits::MaxSide && p.width() > PictureLimits::MaxSide - 2,
                 qPrintable(QString::number(p.width())));
        // Both sides share one factor; the test expects 100 points to become 40 pixels, a factor
        // of 0.4.
        QCOMPARE(p.height(), 40);
        // x = 100 lies well inside the red half and width - 100 well inside the white half.
        QVERIFY(near(p.pixel(100, 20), red));
        QVERIFY(near(p.pixel(p.width() - 100, 20), white));
    }

    // All pages are made at once, so together they stay within one budget: pages that fit keep
    // their size, larger documents get smaller pages, and beyond the least share pages are left out.
    void pdfPagesShareOneBudget_data()
    {
        // Columns: the document, a byte budget, each page's unscaled size, the expected page
        // count, and whether pages are expected to shrink.
        QTest::addColumn<QByteArray>("pdf");
        QTest::addColumn<qint64>("budget");
        QTest::addColumn<QList<QSize>>("fullSizes");
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("scaled");

        const fixtures::PdfPage square{"/MediaBox [0 0 200 200]", "1 0 0 rg 0 0 100 200 re f"};
        const fixtures::PdfPage small{"/MediaBox [0 0 50 40]", "1 0 0 rg 0 0 25 40 re f"};
        const QByteArray four = fixtures::pdf({square, square, square, square});
        const QList<QSize> fourSizes(4, QSize(200, 200));
        // Four 200 x 200 pages at 4 bytes a pixel need 640000 bytes, exactly this budget.
        QTest::newRow("room for all") << four << qint64(4 * 200 * 200 * 4) << fourSizes << 4 << false;
        // 320000 bytes for 640000 bytes of pages: all four stay, each scaled down.
        QTest::newRow("half the room") << four << qint64(2 * 200 * 200 * 4) << fourSizes << 4 << true;
        // Room for three least shares plus 1000 bytes: the fourth page is left out rather than
        // going below MinShareBytes.
        QTest::newRow("room for three shares") << four << qint64(3 * PictureLimits::MinShareBytes + 1000) << fourSizes
                                               << 3 << true;
        // 280000 bytes: the 50 x 40 page keeps its 8000 bytes, leaving about 90666 for each square
        // page, below the 160000 each would need.
        QTest::newRow("a small page leaves more to the others")
            << fixtures::pdf({small, square, square, square}) << qint64(4 * 70000)
            << QList<QSize>{{50, 40}, {200, 200}, {200, 200}, {200, 200}} << 4 << true;
    }

    void pdfPagesShareOneBudget()
    {
        QFETCH(QByteArray, pdf);
        QFETCH(qint64, budget);
        QFETCH(QList<QSize>, fullSizes);
        QFETCH(int, count);
        QFETCH(bool, scaled);
        // Takes a raw byte budget instead of a PictureBudget, so each row sets its own limit.
        const auto list = LoadPDFPagesWithin(file(QStringLiteral("pages.pdf"), pdf), budget);
        QVERIFY2(list, "no list");
        QCOMPARE(list->Count(), count);
        qint64 total = 0;
        for (int i = 0; i < count; ++i) {
            const QImage p = list->Get(i);
            const QSize full = fullSizes.at(i);
            total += p.sizeInBytes();
            const QString what = QStringLiteral("page %1: %2 x %3").arg(i).arg(p.width()).arg(p.height());
            QVERIFY2(p.width() <= full.width() && p.height() <= full.height(), qPrintable(what));
            // In the last row, the small first page must keep its full size although the others
            // shrink.
            if (!scaled || (i == 0 && full == QSize(50, 40))) {
                QVERIFY2(p.size() == full, qPrintable(what));
            } else {
                QVERIFY2(p.width() < full.width(), qPrintable(what));
                // Scaled as a whole, not cut: the left half is still red, the right half paper.
                QVERIFY2(qAbs(p.width() * full.height() - p.height() * full.width()) <= full.width(), qPrintable(what));
                QVERIFY2(near(p.pixel(p.width() / 4, p.height() / 2), red), qPrintable(what));
                QVERIFY2(near(p.pixel(p.width() * 3 / 4, p.height() / 2), white), qPrintable(what));
                // A scaled page keeps at least 80% of the least share.
                QVERIFY2(p.sizeInBytes() >= PictureLimits::MinShareBytes * 8 / 10, qPrintable(what));
            }
        }
        // The pages kept must together fit within the budget.
        QVERIFY2(total <= budget, qPrintable(QStringLiteral("%1 bytes of %2").arg(total).arg(budget)));
    }

    void limitsScaleKeepsPicturesWithin_data()
    {
        QTest::addColumn<double>("w");
        QTest::addColumn<double>("h");
        QTest::newRow("small stays") << 640.0 << 480.0;
        QTest::newRow("too wide") << 40000.0 << 100.0;
        QTest::newRow("too tall") << 10.0 << 100000.0;
        QTest::newRow("too many bytes") << 16000.0 << 16000.0;
        QTest::newRow("both") << 1e6 << 7e5;
        QTest::newRow("at the side limit") << 16384.0 << 1.0;
    }

    void limitsScaleKeepsPicturesWithin()
    {
        QFETCH(double, w);
        QFETCH(double, h);
        // One factor for both sides, so the aspect ratio is kept.
        const double s = PictureLimits::fitScale(w, h);
        QVERIFY(s > 0 && s <= 1.0);
        // Scaled sides, truncated to whole pixels, must fit the limits.
        QVERIFY2(PictureLimits::fits(qint64(w * s), qint64(h * s)), qPrintable(QString::number(s)));
        if (PictureLimits::fits(qint64(w), qint64(h)))
            QCOMPARE(s, 1.0);
        else // not needlessly small
            QVERIFY2(!PictureLimits::fits(qint64(w * s * 1.01) + 1, qint64(h * s * 1.01) + 1), "scaled too far");
    }

    void notAPdfGivesNothing()
    {
        // A PDF header with no objects, and plain text under a .pdf name, both give null.
        QVERIFY(!LoadPDFPages(file(QStringLiteral("fake.pdf"), "%PDF-1.4\nnothing else\n"), fixtures::FreshBudget()));
        QVERIFY(!LoadPDFPages(file(QStringLiteral("text.pdf"), "hello"), fixtures::FreshBudget()));
    }

    // --- Hostile and broken files -------------------------------------------------------------

    void truncatedFilesGiveNothing_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");

        const QImage picture = fixtures::quarters(64, 48, false);
        const QImage alpha = fixtures::quarters(64, 48, true);
        const QByteArray jpeg = fixtures::encode(picture, "jpeg", 90);
        const QByteArray png = fixtures::encode(alpha, "png");
        const QByteArray bmp = fixtures::encode(picture, "bmp");
        const QByteArray gif = fixtures::gif(64, 48, grayPalette(), {gifFrame(0)});
        const QByteArray tiffII = fixtures::tiff(alpha, false, true);
        const QByteArray tiffMM = fixtures::tiff(picture, true, false);
        const QByteArray pdf = threePagePdf();
        // Each format cut to 20%, 60% and 95% of its length; int(part * 100) names the row.
        for (double part : {0.2, 0.6, 0.95}) {
            const QString p = QString::number(int(part * 100)) + QStringLiteral("%");
            // Keeps the leading fraction of the bytes, rounded down.
            auto cut = [part](const QByteArray& b) { return b.left(int(double(b.size()) * part)); };
            QTest::addRow("JPEG %s", qPrintable(p)) << "a.jpg" << cut(jpeg);
            QTest::addRow("PNG %s", qPrintable(p)) << "a.png" << cut(png);
            QTest::addRow("BMP %s", qPrintable(p)) << "a.bmp" << cut(bmp);
            QTest::addRow("GIF %s", qPrintable(p)) << "a.gif" << cut(gif);
            QTest::addRow("TIFF II %s", qPrintable(p)) << "a.tif" << cut(tiffII);
            QTest::addRow("TIFF MM %s", qPrintable(p)) << "a.tif" << cut(tiffMM);
        }
        // Drops the last two bytes, the JPEG end-of-image marker.
        QTest::newRow("JPEG without its end marker") << "a.jpg" << jpeg.left(jpeg.size() - 2);
        const QByteArray progressive = fixtures::encode(picture, "jpeg", 90, true);
        QTest::newRow("progressive JPEG, last scan cut") << "a.jpg" << progressive.left(progressive.size() - 40);
        // The Exif form cut at half the plain JPEG's length.
        QTest::newRow("Exif JPEG cut") << "a.jpeg" << fixtures::exifJpeg(jpeg).left(jpeg.size() / 2);
        QTest::newRow("GIF without image data end") << "a.gif" << gif.left(gif.size() - 2);
        QTest::newRow("PDF header only") << "a.pdf" << pdf.left(16);
        QTest::newRow("PDF header and first object") << "a.pdf" << pdf.left(60);
        // Everything before the first "xref": the objects are there, the cross-reference table and
        // trailer are not.
        QTest::newRow("PDF without cross-references and trailer") << "a.pdf" << pdf.left(pdf.indexOf("xref"));
        QTest::newRow("JFIF header only") << "a.jpg" << jpeg.left(10);
        QTest::newRow("PNG signature only") << "a.png" << png.left(8);
        // 14 bytes: the BMP file header alone, without its info header.
        QTest::newRow("BMP file header only") << "a.bmp" << bmp.left(14);
        // 8 bytes: byte order, magic number and first IFD offset, with no IFD behind them.
        QTest::newRow("TIFF header only") << "a.tif" << tiffMM.left(8);
    }

    void truncatedFilesGiveNothing()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        const auto list = LoadPicList(file(name, bytes), fixtures::FreshBudget());
        // On failure, names the type and count of the list that should not have been returned.
        QVERIFY2(!list, list ? qPrintable(QStringLiteral("%1 with %2 pictures").arg(list->type).arg(list->Count()))
                             : "");
    }

    void oversizedHeadersAreRefusedBeforeDecoding_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        const QByteArray png = fixtures::encode(fixtures::quarters(4, 4, false), "png");
        // pngClaimingSize rewrites the size the PNG declares; each row must be refused without a
        // picture.
        QTest::newRow("PNG 20000 x 20000") << "big.png" << fixtures::pngClaimingSize(png, 20000, 20000);
        QTest::newRow("PNG 9000 x 9000: beyond the allocation limit")
            << "big.png" << fixtures::pngClaimingSize(png, 9000, 9000);
        QTest::newRow("PNG 1 x 100000") << "big.png" << fixtures::pngClaimingSize(png, 1, 100000);
        // Rows times height beyond 64 bits: the pixel check must not overflow.
        QByteArray bmp = fixtures::encode(fixtures::quarters(4, 4, false), "bmp");
        // In the info header the width sits at byte 18, the height at 22 and bits per pixel at 28.
        qToLittleEndian<qint32>(0x7FFFFFFF, bmp.data() + 18);
        qToLittleEndian<qint32>(0x7FFFFFFF, bmp.data() + 22);
        qToLittleEndian<quint16>(32, bmp.data() + 28);
        QTest::newRow("BMP 2^31 x 2^31 at 32 bits") << "big.bmp" << bmp;
        // The same file with height -2^31, the top-down form at the most negative int32, whose
        // negation does not fit in an int32.
        qToLittleEndian<qint32>(-0x7FFFFFFF - 1, bmp.data() + 22);
        QTest::newRow("BMP 2^31 x -2^31 at 32 bits") << "big.bmp" << bmp;
    }

    void oversizedHeadersAreRefusedBeforeDecoding()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        // Guards against a fixture that produced no bytes.
        QVERIFY2(!bytes.isEmpty(), "fixture not made");
        QVERIFY(!LoadPicList(file(name, bytes), fixtures::FreshBudget()));
    }

    // A GIF's screen is up to 65535 pixels a side, all of it the picture: beyond the limits it is
    // read reduced, not refused (the framework's reader refuses it).
    void aGifScreenBeyondTheLimitsIsReadReduced()
    {
        fixtures::GifFrame tiny;
        tiny.width = 1;
        tiny.height = 1;
        // A 1 x 1 frame of index 1 on a 60000 x 20 screen.
        tiny.indexes << 1;
        const auto list = LoadPicList(file(QStringLiteral("big.gif"), fixtures::gif(60000, 20, grayPalette(), {tiny})),
                                      fixtures::FreshBudget());
        QVERIFY(list);
        QCOMPARE(list->Count(), 1);
        // fitSize gives the reduced size the whole screen must come out at.
        QCOMPARE(list->Get(0).size(), PictureLimits::fitSize(60000, 20));
        // The screen is the background colour but for its first pixel.
        QCOMPARE(list->Get(0).pixel(100, 2), qRgb(0, 0, 0));
    }

    // A few bytes may declare a picture of gigapixels, which takes longer to reduce than a reading
    // may: our readers stop at the reading's deadline, with the reason.
    void reducingStopsAtTheDeadline_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        fixtures::GifFrame dot;
        dot.width = 1;
        dot.height = 1;
        dot.indexes << 1;
        // Each row declares about four gigapixels in a few hundred bytes.
        QTest::newRow("GIF screen 65535 x 65535") << fixtures::gif(65535, 65535, grayPalette(), {dot});
        QByteArray interlaced = fixtures::gif(20000, 65535, grayPalette(), {dot});
        // The 13-byte header, the 256-colour table and the 8-byte control block put the image
        // descriptor at 13 + 768 + 8; its byte 9 is the flags, where 0x40 is the GIF interlace
        // bit.
        interlaced[13 + 256 * 3 + 8 + 9] = char(0x40);
        QTest::newRow("GIF interlaced") << interlaced;
        fixtures::BEWriter end;
        // The BMP run-length escape 0,1: end of bitmap straight away.
        end.u8(0).u8(1);
        // Compression 1 with 8 bits: 8-bit run-length rows.
        QTest::newRow("BMP run-length 65535 x 65535") << bmpOf(65535, 65535, 8, 1, grayPalette(), end.data());
        QTest::newRow("TIFF 65535 x 65535 of one tile") << tiffOfOneTileEverywhere();
    }
    void reducingStopsAtTheDeadline()
    {
        QFETCH(QByteArray, bytes);
        QString reason;
        // A deadline already past, so a reader that checks it must stop at its first check.
        const platform::ReadDeadline passed = platform::ReadDeadline::passed();
        QImage image;
        if (bytes.startsWith("GIF"))
            image = readers::GifReader::read(bytes, PictureLimits::MaxBytes, &reason, passed);
        else if (bytes.startsWith("BM"))
            image = readers::BmpReader::read(bytes, PictureLimits::MaxBytes, &reason, passed);
        else
            image = readers::TiffDecoder::read(bytes, PictureLimits::MaxTotalBytes, 1, &reason, passed).value(0);
        QVERIFY(image.isNull());
        // The exact reason string is part of what is checked.
        QCOMPARE(reason, QStringLiteral("time limit exceeded"));
    }

    // Rows of the background or skipped cost the reduced picture's width, not the declared one's:
    // a few bytes that declare four gigapixels read well within a second.
    void uniformRowsReadWithinASecond_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QSize>("size");
        fixtures::GifFrame dot;
        dot.width = 1;
        dot.height = 1;
        dot.indexes << 1;
        QTest::newRow("GIF screen 65535 x 65535 around one pixel")
            << fixtures::gif(65535, 65535, grayPalette(), {dot}) << QSize(65535, 65535);
        fixtures::BEWriter end;
        end.u8(0).u8(1);
        QTest::newRow("BMP run-length, every row skipped by the end")
            << bmpOf(65535, 65535, 8, 1, grayPalette(), end.data()) << QSize(65535, 65535);
        // Moves of 255 rows down, a run of one pixel, and the end.
        fixtures::BEWriter moves;
        for (int i = 0; i < 256; ++i)
            moves.u8(0).u8(2).u8(0).u8(255);
        // Then a run of one pixel of index 3, and 0,1 ends the bitmap.
        moves.u8(1).u8(3).u8(0).u8(1);
        QTest::newRow("BMP run-length, rows skipped by moves")
            << bmpOf(65535, 65535, 8, 1, grayPalette(), moves.data()) << QSize(65535, 65535);
    }
    void uniformRowsReadWithinASecond()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QSize, size);
        QString reason;
        // A second of the reading's own time: a busy machine does not shorten it.
        const platform::ReadDeadline second(1000);
        const QImage image = bytes.startsWith("GIF") ? readers::GifReader::read(bytes, PictureLimits::MaxBytes, &reason, second)
                                                     : readers::BmpReader::read(bytes, PictureLimits::MaxBytes, &reason, second);
        QVERIFY2(!image.isNull(), qPrintable(reason));
        // Reduced to the size the limits allow for the declared picture.
        QCOMPARE(image.size(), PictureLimits::fitSize(size.width(), size.height()));
        // The background, the table's first colour.
        QCOMPARE(image.pixel(image.width() / 2, image.height() / 2), grayPalette().value(0) | 0xFF000000u);
    }

    // A TIFF of a few bytes that declares gigapixels is refused by the reading's own deadline.
    void aTiffBombEndsAtTheReadingsDeadline()
    {
        // A scratch folder of its own, separate from m_dir.
        fixtures::ScratchDir dir;
        const QString path = dir.write(QStringLiteral("bomb.tif"), tiffOfOneTileEverywhere());
        // A budget from the total-bytes and picture limits plus a time allowance; the loader
        // reports why it stopped through budget.reason().
        platform::PictureBudget budget(PictureLimits::MaxTotalBytes, PictureLimits::MaxPictures, 300);
        QVERIFY(!LoadPicList(platform::FileItem(path), budget));
        // The same reason string the readers give when called directly.
        QCOMPARE(budget.reason(), QStringLiteral("time limit exceeded"));
    }

    // A move in run-length rows skips pixels, which keep the table's first colour; so do the rows
    // after the picture's end.
    void runLengthMovesLeaveTheFirstColour()
    {
        // Index 0 is a distinct near-black, so pixels left unpainted are recognisable.
        const QList<QRgb> colours = {qRgb(1, 2, 3), red, green, blue};
        // From the bottom: a run of 2; a move 1 right and 1 up; a run of 2; the end.
        fixtures::BEWriter rows;
        // Bottom-up from row 3: 2,1 paints (0,3) and (1,3) red; 0,2,1,1 moves from x 2 to x 3 and
        // up to row 2; 2,2 paints green from (3,2), of which one pixel fits the 4-wide row; 0,1
        // ends, leaving rows 1 and 0 in colour 0.
        rows.u8(2).u8(1).u8(0).u8(2).u8(1).u8(1).u8(2).u8(2).u8(0).u8(1);
        QString reason;
        const QImage read = readers::BmpReader::read(bmpOf(4, 4, 8, 1, colours, rows.data()), PictureLimits::MaxBytes, &reason);
        QVERIFY2(!read.isNull(), qPrintable(reason));
        QImage expected(4, 4, QImage::Format_RGB32);
        expected.fill(colours[0]);
        expected.setPixel(0, 3, red);
        expected.setPixel(1, 3, red);
        expected.setPixel(3, 2, green);
        // Pixel-exact comparison of the whole picture.
        QUORVELLE_COMPARE_PIXELS(read, expected);
    }

    // Our BMP and GIF readers, which read the pictures beyond the limits, draw what the
    // framework's reader draws: each file here, read by them within a sixteenth of its pixels, is
    // the framework's reading of it averaged over blocks of 4 x 4.
    void reducedReadersDrawAsTheFramework_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QList<QRgb> sixteen;
        for (int i = 0; i < 16; ++i)
            sixteen << qRgb(i * 16, 255 - i * 13, (i * 97) % 256);

        // Bottom-up rows of 16 pixels: runs, and indexes as they are (an odd count of them
        // padded to an even count of bytes). Every pixel is given: those a move skips the
        // framework's reader leaves as they were in memory.
        fixtures::BEWriter rle8;
        for (int row = 0; row < 8; ++row) {
            // Each row: 5 pixels of index row + 1, an absolute run of indexes 2, 3, 4 padded with
            // a 0 byte, then 8 pixels of index 15 - row, 16 pixels in all.
            rle8.u8(5).u8(row + 1).u8(0).u8(3).u8(2).u8(3).u8(4).u8(0).u8(8).u8(15 - row);
            // 0,0 ends a row; on the eighth row 0,1 ends the bitmap.
            rle8.u8(0).u8(row == 7 ? 1 : 0);
        }
        QTest::newRow("BMP, 8-bit run-length") << bmpOf(16, 8, 8, 1, sixteen, rle8.data());
        // The same with two indexes a byte.
        fixtures::BEWriter rle4;
        for (int row = 0; row < 8; ++row) {
            // A 4-bit run alternates the byte's two nibbles: 5 pixels from 0x12 + row; absolute
            // indexes 3, 4, 5 in the bytes 0x34 0x50; then 8 pixels from 0xF0 - row * 0x11.
            rle4.u8(5).u8(0x12 + row).u8(0).u8(3).u8(0x34).u8(0x50).u8(8).u8(0xF0 - row * 0x11);
            rle4.u8(0).u8(row == 7 ? 1 : 0);
        }
        // Compression 2 with 4 bits: 4-bit run-length rows.
        QTest::newRow("BMP, 4-bit run-length") << bmpOf(16, 8, 4, 2, sixteen, rle4.data());

        QImage indexed(16, 12, QImage::Format_Indexed8);
        indexed.setColorTable(sixteen);
        for (int y = 0; y < indexed.height(); ++y)
            for (int x = 0; x < indexed.width(); ++x)
                indexed.setPixel(x, y, uint((x / 2 + y * 3) % 16));
        const QByteArray eight = fixtures::encode(indexed, "bmp");
        QTest::newRow("BMP, 8-bit palette") << eight;
        QByteArray topDown = eight;
        // A negative height marks top-down rows: the same file with its rows read in the opposite
        // order.
        qToLittleEndian<qint32>(-12, topDown.data() + 22);
        QTest::newRow("BMP, 8-bit palette, top-down") << topDown;
        // Threshold dithering to two colours gives a 1-bit table.
        QImage mono = indexed.convertToFormat(QImage::Format_Mono, {qRgb(20, 40, 60), qRgb(250, 200, 150)},
                                              Qt::ThresholdDither);
        QTest::newRow("BMP, 1-bit palette") << fixtures::encode(mono, "bmp");
        QTest::newRow("BMP, 24-bit") << fixtures::encode(fixtures::quarters(16, 12, false), "bmp");

        fixtures::GifFrame frame;
        // A 16 x 8 image at (4,4) on a 32 x 16 screen, indexes cycling 1..7.
        frame.left = 4;
        frame.top = 4;
        frame.width = 16;
        frame.height = 8;
        for (int i = 0; i < frame.width * frame.height; ++i)
            frame.indexes << quint8(i % 7 + 1);
        QList<QRgb> palette = sixteen;
        palette[0] = qRgb(10, 200, 30); // the background
        QTest::newRow("GIF, an image on the background") << fixtures::gif(32, 16, palette, {frame});
        fixtures::GifFrame clear = frame;
        clear.transparentIndex = 3;
        // Index 3 transparent, so the reduced picture must carry alpha like the framework's.
        QTest::newRow("GIF, a transparent colour") << fixtures::gif(32, 16, palette, {clear});
        fixtures::GifFrame past = frame;
        // Left 20 plus width 16 ends at 36, past the 32-wide screen.
        past.left = 20;
        QTest::newRow("GIF, an image past the screen") << fixtures::gif(32, 16, palette, {past});
        // The descriptor follows the header, the table of 256 colours and the control block.
        QByteArray interlaced = fixtures::gif(32, 16, palette, {frame});
        const qsizetype descriptor = 13 + 256 * 3 + 8;
        // Confirms the image separator byte before setting the interlace bit.
        QCOMPARE(interlaced.at(descriptor), char(0x2C));
        interlaced[descriptor + 9] = char(0x40);
        QTest::newRow("GIF, interlaced") << interlaced;
    }
    void reducedReadersDrawAsTheFramework()
    {
        QFETCH(QByteArray, bytes);
        QVERIFY(!bytes.isEmpty());
        // The framework's own decoding, the reference for the reduced readers.
        QImage whole = QImage::fromData(bytes);
        QVERIFY(!whole.isNull());
        // averagedByFour needs sides that are multiples of 4.
        QVERIFY(whole.width() % 4 == 0 && whole.height() % 4 == 0);
        const bool gif = bytes.startsWith("GIF");
        // Enough for a quarter-size picture at 4 bytes a pixel: a 32 x 16 screen gives 8 * 4 * 4 =
        // 128 bytes, a sixteenth of the pixels.
        const qint64 budget = qint64(whole.width() / 4) * (whole.height() / 4) * 4;
        QString reason;
        const QImage reduced = gif ? readers::GifReader::read(bytes, budget, &reason)
                                   : readers::BmpReader::read(bytes, budget, &reason);
        QVERIFY2(!reduced.isNull(), qPrintable(reason));
        QCOMPARE(reduced.hasAlphaChannel(), whole.hasAlphaChannel());
        // Compared premultiplied, so fully transparent pixels match whatever their colour.
        QUORVELLE_COMPARE_PREMULTIPLIED(reduced, averagedByFour(whole));
    }

    void garbageUnderEveryTagGivesNothing_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QByteArray noise;
        for (int i = 0; i < 4096; ++i)
            noise += char((i * 7919 + 13) % 251);
        // Each row starts with a real signature so the type is found and the matching reader
        // reaches the noise.
        QTest::newRow("JFIF header then noise") << "a.jpg" << QByteArray("\xFF\xD8\xFF\xE0\x00\x10JFIF", 10) + noise;
        QTest::newRow("PNG signature then noise") << "a.png" << QByteArray("\x89PNG\r\n\x1A\n", 8) + noise;
        QTest::newRow("BM then noise") << "a.bmp" << QByteArray("BM") + noise;
        QTest::newRow("GIF89a then noise") << "a.gif" << QByteArray("GIF89a") + noise;
        QTest::newRow("MM then noise") << "a.tif" << QByteArray("MM\0*", 4) + noise;
        QTest::newRow("II then noise") << "a.tif" << QByteArray("II*\0", 4) + noise;
        QTest::newRow("%PDF then noise") << "a.pdf" << QByteArray("%PDF-1.7\n") + noise;
        // No signature, only an extension.
        QTest::newRow("noise named .psd") << "a.psd" << noise;
        QTest::newRow("empty .jpg") << "a.jpg" << QByteArray();
    }

    void garbageUnderEveryTagGivesNothing()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QVERIFY(!LoadPicList(file(name, bytes), fixtures::FreshBudget()));
    }

    // A named pipe blocks whoever opens it until a writer comes: it must not even be opened.
    void pipeIsNoPicture()
    {
        QTemporaryDir dir;
        // Once with a picture extension and once without, covering both name- and content-based
        // typing.
        for (const char* name : {"pipe.gif", "pipe"}) {
            const QString path = dir.filePath(QString::fromLatin1(name));
            // 0600 gives the owner read and write only; the loop fails with the name if the pipe
            // cannot be made.
            QVERIFY2(::mkfifo(QFile::encodeName(path).constData(), 0600) == 0, name);
            // Typing must give an empty type without blocking on the pipe.
            QCOMPARE(GetPictureFileType(FileItem(path)), QString());
            QVERIFY2(!LoadPicList(FileItem(path), fixtures::FreshBudget()), name);
        }
    }

    void folderGivesNothing()
    {
        QTemporaryDir dir;
        // A folder and a path that does not exist both give null.
        QVERIFY(!LoadPicList(FileItem(dir.path()), fixtures::FreshBudget()));
        QVERIFY(!LoadPicList(FileItem(dir.filePath(QStringLiteral("missing.png"))), fixtures::FreshBudget()));
    }

    // --- The importer's pictures and the icon family ----------------------------------------------

    void theImportersPicturesShowOverWhiteWithoutAMask_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("count");
        // Left half clear, right half a colour; the clear half must show white.
        const auto jp2 = fixtures::encodeJpeg2000(
            fixtures::componentsOf(24, 16, 4, [](int x, int, int c) { return c == 3 ? (x < 12 ? 0 : 255) : c == 2 ? 200 : 0; }),
            false);
        QTest::newRow("JPEG 2000 with alpha") << "clear.jp2" << jp2 << 1;
        // Two members, 16 and 32 pixels, each with its 8-bit mask, so the importer gives two
        // pictures.
        QTest::newRow("icon family") << "clear.icns"
                                     << fixtures::icnsOf({{"is32", fixtures::classic32("is32", 16, qRgb(0, 0, 200))},
                                                          {"s8mk", fixtures::mask8(16)},
                                                          {"il32", fixtures::classic32("il32", 32, qRgb(0, 0, 200))},
                                                          {"l8mk", fixtures::mask8(32)}})
                                     << 2;
    }
    void theImportersPicturesShowOverWhiteWithoutAMask()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(int, count);
        const auto list = LoadPicList(file(name, bytes), fixtures::FreshBudget());
        QVERIFY(list);
        // Both files go through the importer and carry its tag.
        QCOMPARE(list->type, QStringLiteral("QuickTime"));
        QCOMPARE(list->Count(), count);
        for (int i = 0; i < count; ++i) {
            const QImage picture = list->Get(i);
            // Importer pictures are flattened: RGB32, no alpha channel, clear areas composited
            // over white.
            QCOMPARE(picture.format(), QImage::Format_RGB32);
            QVERIFY(!picture.hasAlphaChannel());
            const int y = picture.height() / 2;
            // White within 2 at the left edge, the colour within 4 at the right edge.
            QVERIFY2(near(picture.pixel(0, y), white, 2), qPrintable(describe(picture.pixel(0, y))));
            QVERIFY2(near(picture.pixel(picture.width() - 1, y), qRgb(0, 0, 200), 4),
                     qPrintable(describe(picture.pixel(picture.width() - 1, y))));
        }
    }

    void theIconFallbackGivesTheFamilyLargestFirstWithMasks()
    {
        // Typed by neither name nor content without the importer: only the fallback reads it.
        PictureTypes::QuickTimePresent = false;
        // Four members of 16, 32, 48 and 128 pixels, each with its mask, written smallest first.
        const QByteArray icns = fixtures::icnsOf({
            {"is32", fixtures::classic32("is32", 16, red)}, {"s8mk", fixtures::mask8(16)},
            {"il32", fixtures::classic32("il32", 32, green)}, {"l8mk", fixtures::mask8(32)},
            {"ih32", fixtures::classic32("ih32", 48, blue)}, {"h8mk", fixtures::mask8(48)},
            {"it32", fixtures::classic32("it32", 128, white)}, {"t8mk", fixtures::mask8(128)},
        });
        const auto list = LoadPicList(file(QStringLiteral("family.icns"), icns), fixtures::FreshBudget());
        QVERIFY(list);
        QCOMPARE(list->type, QStringLiteral("Icon"));
        QCOMPARE(list->Count(), 4);
        // Expected largest first, each with its own colour.
        const QList<QPair<int, QRgb>> expected{{128, white}, {48, blue}, {32, green}, {16, red}};
        for (int i = 0; i < 4; ++i) {
            const QImage picture = list->Get(i);
            QCOMPARE(picture.width(), expected.at(i).first);
            QCOMPARE(picture.format(), QImage::Format_ARGB32_Premultiplied);
            // Column 0 of row 5 is clear in each picture, as its mask leaves it.
            QCOMPARE(qAlpha(picture.pixel(0, 5)), 0);
            // The last column is opaque in the member's colour.
            QCOMPARE(picture.pixel(picture.width() - 1, 5), expected.at(i).second);
        }
    }

    void anIconFamilyWithoutACompleteMemberHoldsNoImage()
    {
        PictureTypes::QuickTimePresent = false;
        // Pictures without their masks, as some writers leave them.
        const QByteArray icns = fixtures::icnsOf({{"it32", fixtures::classic32("it32", 128, red)},
                                                  {"is32", fixtures::classic32("is32", 16, red)}});
        // LoadIconFamily still returns a list, with no pictures, when no member has its mask.
        const auto family = LoadIconFamily(file(QStringLiteral("bare.icns"), icns), fixtures::FreshBudget());
        QVERIFY(family);
        QCOMPARE(family->Count(), 0);
        // The entry point returns that empty list rather than null; file() writes this second copy
        // apart from the first.
        const auto read = LoadPicList(file(QStringLiteral("bare.icns"), icns), fixtures::FreshBudget());
        QVERIFY(read);
        QCOMPARE(read->Count(), 0);
        // With the importer, the same file reads, each picture opaque.
        PictureTypes::QuickTimePresent = true;
        const auto list = LoadPicList(file(QStringLiteral("bare.icns"), icns), fixtures::FreshBudget());
        QVERIFY(list);
        QCOMPARE(list->Count(), 2);
    }

    // --- The entry point's order and its fallback ------------------------------------------------

    void failingOrThrowingReaderFallsBackToIcons_data()
    {
        // how picks the TIFF stub's failure; iconsFound picks whether the fallback returns a list.
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("iconsFound");
        QTest::newRow("nothing, no icons") << "nothing" << false;
        QTest::newRow("runtime error, no icons") << "throw" << false;
        QTest::newRow("out of memory, no icons") << "badalloc" << false;
        QTest::newRow("foreign exception, icons found") << "int" << true;
        QTest::newRow("nothing, icons found") << "nothing" << true;
    }

    void failingOrThrowingReaderFallsBackToIcons()
    {
        QFETCH(QString, how);
        QFETCH(bool, iconsFound);
        int fallbacks = 0;
        PictureReaderSet readers;
        // Captures how by value; each branch but the last throws a different kind of exception.
        readers.tiff = [how](const FileItem&) -> std::shared_ptr<PicList> {
            if (how == QLatin1String("throw"))
                throw std::runtime_error("decoder broke");
            if (how == QLatin1String("badalloc"))
                throw std::bad_alloc();
            if (how == QLatin1String("int"))
                throw 42;
            return nullptr;
        };
        readers.iconFamily = [&](const FileItem&) {
            ++fallbacks;
            // Either a list tagged Icon or null, per row.
            return iconsFound ? std::make_shared<PicList>(QStringLiteral("Icon")) : nullptr;
        };
        // "MM\0*" is the big-endian TIFF signature, so the TIFF stub is the reader chosen.
        const auto list = LoadPicList(file(QStringLiteral("a.tif"), QByteArray("MM\0*", 4)), readers);
        // Exactly one fallback call in every row, whether the reader returned null or threw.
        QCOMPARE(fallbacks, 1);
        // The loader's result is whatever the fallback returned.
        QCOMPARE(bool(list), iconsFound);
        if (list)
            QCOMPARE(list->type, QStringLiteral("Icon"));
    }

    void eachTagRunsItsOwnReader_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("quickTime");
        QTest::addColumn<QString>("expected");
        // Each row pairs a name and content with the one reader expected; typing works from
        // either, as a.bin with a PNG signature and a.jpg holding "x" show.
        QTest::newRow("PDF") << "a.pdf" << QByteArray("%PDF-1.4") << true << "pdf";
        QTest::newRow("JPEG") << "a.jpg" << QByteArray("x") << true << "jpeg";
        QTest::newRow("TIFF") << "a.tif" << QByteArray("MM") << true << "tiff";
        QTest::newRow("PNG") << "a.bin" << QByteArray("\x89PNG") << true << "png";
        QTest::newRow("BMP") << "a.bmp" << QByteArray("x") << true << "bmp";
        QTest::newRow("GIF") << "a.gif" << QByteArray("x") << true << "gif";
        // "8BPS" under .psd goes to the importer when present and to the icon fallback otherwise.
        QTest::newRow("FileQT") << "a.psd" << QByteArray("8BPS") << true << "quickTime";
        QTest::newRow("FileQT without importer") << "a.psd" << QByteArray("8BPS") << false << "iconFamily";
        QTest::newRow("no tag") << "a.txt" << QByteArray("hello") << true << "iconFamily";
    }

    void eachTagRunsItsOwnReader()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(bool, quickTime);
        QFETCH(QString, expected);
        QStringList calls;
        // Builds a stub that records its name and returns a list tagged with it.
        auto reader = [&calls](const char* which) {
            return [&calls, which](const FileItem&) {
                calls << QString::fromLatin1(which);
                return std::make_shared<PicList>(QString::fromLatin1(which));
            };
        };
        // Brace order must follow PictureReaderSet's members: pdf, jpeg, tiff, png, bmp, gif,
        // quickTime, iconFamily, as the expected names confirm.
        const PictureReaderSet readers{reader("pdf"), reader("jpeg"), reader("tiff"), reader("png"),
                                       reader("bmp"), reader("gif"),  reader("quickTime"), reader("iconFamily")};
        PictureTypes::QuickTimePresent = quickTime;
        const auto list = LoadPicList(file(name, bytes), readers);
        // Exactly one reader runs: a success is not followed by the fallback.
        QCOMPARE(calls, QStringList{expected});
        QVERIFY(list);
        QCOMPARE(list->type, expected);
    }

    void importerGivesNothingThenFallbackRuns()
    {
        // The importer's readers come with their own branch; without a picture from them, a
        // .psd that is not an icon container is a read error.
        QVERIFY(!LoadPicList(file(QStringLiteral("layers.psd"), QByteArray("8BPS\0\1", 6) + QByteArray(40, '\0')), fixtures::FreshBudget()));
        // Plain text is not an icon family, so LoadIconFamily gives null.
        QVERIFY(!LoadIconFamily(file(QStringLiteral("not-an-icon.png"), QByteArray("hello world")), fixtures::FreshBudget()));
    }

    void firstNonNil()
    {
        QImage a(1, 1, QImage::Format_RGB32);
        a.fill(red);
        QImage b(2, 2, QImage::Format_RGB32);
        b.fill(blue);
        // The first argument wins when it is not null.
        QCOMPARE(FirstNonNil(a, b).size(), QSize(1, 1));
        QCOMPARE(FirstNonNil(QImage(), b).size(), QSize(2, 2));
        // Both null gives null.
        QVERIFY(FirstNonNil(QImage(), QImage()).isNull());
    }

    // --- pictinfo ---------------------------------------------------------------------------------

    void pictinfoListsThePictures_data()
    {
        // Columns: file name, bytes, the exact standard output, and the exit code.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<int>("exitCode");
        // Sizes agree with pdfGivesEveryPageAtItsCropBox.
        QTest::newRow("three-page PDF") << "three.pdf" << threePagePdf()
                                        << "detected: PDF\ntag: PDF\ncount: 3\n"
                                           "picture 1: 200 x 100 no mask\n"
                                           "picture 2: 150 x 200 no mask\n"
                                           "picture 3: 80 x 120 no mask\n"
                                        << 0;
        QTest::newRow("PNG with alpha") << "alpha.png" << fixtures::encode(fixtures::quarters(64, 48, true), "png")
                                        << "detected: PNG\ntag: PNG\ncount: 1\npicture 1: 64 x 48 mask\n" << 0;
        QTest::newRow("little-endian TIFF")
            << "scan.tif" << fixtures::tiff(fixtures::quarters(10, 6, false), false, false)
            << "detected: TIFF\ntag: TIFF\ncount: 1\npicture 1: 10 x 6 no mask\n" << 0;
        // The GIF reports a mask without a transparent colour, as gifFirstImageAlwaysCarriesAMask
        // requires.
        QTest::newRow("GIF") << "anim.gif" << fixtures::gif(6, 4, grayPalette(), {gifFrame(-1)})
                             << "detected: GIF\ntag: GIF\ncount: 1\npicture 1: 6 x 4 mask\n" << 0;
        QTest::newRow("empty PDF") << "empty.pdf" << fixtures::pdf({})
                                   << "detected: PDF\ntag: PDF\ncount: 0\n" << 0;
        // An unknown type: an empty detected line, "Read error.", the refusal reason, and exit
        // code 1.
        QTest::newRow("unreadable") << "notes.txt" << QByteArray("hello") << "detected: \nRead error.\nrefused: unknown file type\n" << 1;
        // Tagged as an icon but empty: exit code 0, with the refusal naming member 1.
        QTest::newRow("icon without its pixels")
            << "bare.ico" << iconWithoutPixels() << "detected: \ntag: Icon\ncount: 0\nrefused: cannot decode member 1\n" << 0;
        // Cut at 300 bytes; the refusal names that byte.
        QTest::newRow("truncated JPEG") << "cut.jpg" << fixtures::encode(fixtures::quarters(64, 48, false), "jpeg").left(300)
                                        << "detected: JPEG\nRead error.\nrefused: truncated at byte 300\n" << 1;
    }

    void pictinfoListsThePictures()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, expected);
        QFETCH(int, exitCode);
        // Fails with the expected path when the tool is not there.
        QVERIFY2(QFileInfo::exists(pictinfoPath()), qPrintable(pictinfoPath()));
        QProcess process;
        // Every page of a document, as the reader of the whole file makes them.
        process.start(pictinfoPath(), {QStringLiteral("--all-pages"), file(name, bytes).path()});
        // Up to 60 seconds for the tool to finish.
        QVERIFY(process.waitForFinished(60000));
        // The whole output must match exactly, line breaks included.
        QCOMPARE(QString::fromUtf8(process.readAllStandardOutput()), expected);
        QCOMPARE(process.exitCode(), exitCode);
    }

    void pictinfoWritesEachPictureAsPng()
    {
        QTemporaryDir out;
        QProcess process;
        // --out names a folder; the tool writes each picture there as the file's base name, a dash
        // and a number.
        process.start(pictinfoPath(),
                      {QStringLiteral("--all-pages"), QStringLiteral("--out"), out.filePath(QStringLiteral("pages")),
                       file(QStringLiteral("three.pdf"), threePagePdf()).path()});
        QVERIFY(process.waitForFinished(60000));
        QCOMPARE(process.exitCode(), 0);
        const QList<QSize> sizes{{200, 100}, {150, 200}, {80, 120}};
        for (int i = 0; i < 3; ++i) {
            // Numbers start at 1.
            const QString path = out.filePath(QStringLiteral("pages/three-%1.png").arg(i + 1));
            const QImage page(path);
            QVERIFY2(!page.isNull(), qPrintable(path));
            QCOMPARE(page.size(), sizes[i]);
        }
        // (2,100) on the second page lies in the crop box's blue half.
        QVERIFY(near(QImage(out.filePath(QStringLiteral("pages/three-2.png"))).pixel(2, 100), blue));
    }
};

// A main without GUI, built on QCoreApplication, whose applicationDirPath pictinfoPath relies on.
QTEST_GUILESS_MAIN(TestPictureReaders)
#include "tst_picturereaders.moc"
