#include "pictures/readers/TiffDecoder.h"
#include "platform/PictureLimits.h"

#include "PictureFixtures.h"
#include "ProfileFixtures.h"
#include "ReaderFixtures.h"
#include "ReferenceTools.h"

#include <QColorSpace>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <functional>
#include <vector>

#include <tiffio.h>

namespace {

struct Page {
    int width = 0;
    int height = 0;
    int samples = 1;
    int bits = 8;
    int photometric = PHOTOMETRIC_MINISBLACK;
    int compression = COMPRESSION_NONE;
    int faxOptions = -1; // Group 3 options, when set
    int rowsPerStrip = 0; // 0: the whole page in one strip
    int extra = -1;      // the kind of the extra sample, when there is one
    QByteArray icc;
    std::function<int(int x, int y, int s)> sample; // 0 or 1 for one bit
};

// Writes the pages with libtiff, as a scanner or fax program would.
QByteArray writeTiff(const QList<Page>& pages)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("t.tif"));
    TIFF* tif = TIFFOpen(path.toLocal8Bit().constData(), "w");
    if (!tif)
        return {};
    for (const Page& p : pages) {
        TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(p.width));
        TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(p.height));
        TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, uint16_t(p.samples));
        TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, uint16_t(p.bits));
        TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, uint16_t(p.photometric));
        TIFFSetField(tif, TIFFTAG_PLANARCONFIG, uint16_t(PLANARCONFIG_CONTIG));
        TIFFSetField(tif, TIFFTAG_COMPRESSION, uint16_t(p.compression));
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, uint32_t(p.rowsPerStrip > 0 ? p.rowsPerStrip : p.height));
        if (p.faxOptions >= 0)
            TIFFSetField(tif, TIFFTAG_GROUP3OPTIONS, uint32_t(p.faxOptions));
        if (p.extra >= 0) {
            const uint16_t kind = uint16_t(p.extra);
            TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, uint16_t(1), &kind);
        }
        if (!p.icc.isEmpty())
            TIFFSetField(tif, TIFFTAG_ICCPROFILE, uint32_t(p.icc.size()), p.icc.constData());
        const qsizetype rowBytes = (qsizetype(p.width) * p.samples * p.bits + 7) / 8;
        for (int y = 0; y < p.height; ++y) {
            std::vector<uint8_t> row(size_t(rowBytes), 0);
            for (int x = 0; x < p.width; ++x)
                for (int s = 0; s < p.samples; ++s) {
                    if (p.bits == 1)
                        row[size_t(x / 8)] = uint8_t(row[size_t(x / 8)] | (p.sample(x, y, s) << (7 - x % 8)));
                    else
                        row[size_t(x * p.samples + s)] = uint8_t(p.sample(x, y, s));
                }
            if (TIFFWriteScanline(tif, row.data(), uint32_t(y), 0) < 0) {
                TIFFClose(tif);
                return {};
            }
        }
        TIFFWriteDirectory(tif);
    }
    TIFFClose(tif);
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A fax page: black (ink, 1 with white as 0) inside the box 8..23 x 3..8, white around it.
bool inked(int x, int y)
{
    return x >= 8 && x < 24 && y >= 3 && y < 9;
}

Page faxPage(int compression, int options)
{
    Page p;
    p.width = 40, p.height = 12, p.bits = 1, p.photometric = PHOTOMETRIC_MINISWHITE;
    p.compression = compression;
    p.faxOptions = options;
    p.sample = [](int x, int y, int) { return inked(x, y) ? 1 : 0; };
    return p;
}

// A fax page of 203 x 150 in strips of 50 lines: a ring and rows of dashes.
Page longFax(int compression, int options)
{
    Page p = faxPage(compression, options);
    p.width = 203, p.height = 150, p.rowsPerStrip = 50;
    p.sample = [](int x, int y, int) {
        const int dx = x - 100, dy = y - 60;
        const int d = dx * dx / 4 + dy * dy;
        return (d > 900 && d < 1600) || ((x / 7 + y / 5) % 9 == 0 && y > 100) ? 1 : 0;
    };
    return p;
}

// The file (little-endian, as libtiff writes here) with the byte count of each strip of its
// first page cut to `keep` of it: strips that end early, as a fax cut off in sending.
QByteArray withStripsCut(QByteArray tiff, double keep)
{
    auto u16 = [&tiff](qsizetype at) { return qFromLittleEndian<quint16>(tiff.constData() + at); };
    auto u32 = [&tiff](qsizetype at) { return qFromLittleEndian<quint32>(tiff.constData() + at); };
    const qsizetype directory = u32(4);
    for (int i = 0; i < u16(directory); ++i) {
        const qsizetype entry = directory + 2 + 12 * i;
        if (u16(entry) != TIFFTAG_STRIPBYTECOUNTS)
            continue;
        const bool shorts = u16(entry + 2) == TIFF_SHORT;
        const quint32 count = u32(entry + 4);
        const qsizetype values = count * (shorts ? 2 : 4) <= 4 ? entry + 8 : u32(entry + 8);
        for (quint32 n = 0; n < count; ++n) {
            const qsizetype at = values + n * (shorts ? 2 : 4);
            if (shorts)
                qToLittleEndian(quint16(u16(at) * keep), tiff.data() + at);
            else
                qToLittleEndian(quint32(u32(at) * keep), tiff.data() + at);
        }
    }
    return tiff;
}

// The file (little-endian) with its first page's compression tag changed: modified Huffman
// lines, which have no end-of-line codes, declared as group 3.
QByteArray retagged(QByteArray tiff, quint16 compression)
{
    const qsizetype directory = qFromLittleEndian<quint32>(tiff.constData() + 4);
    const int entries = qFromLittleEndian<quint16>(tiff.constData() + directory);
    for (int i = 0; i < entries; ++i) {
        const qsizetype entry = directory + 2 + 12 * i;
        if (qFromLittleEndian<quint16>(tiff.constData() + entry) == TIFFTAG_COMPRESSION)
            qToLittleEndian(compression, tiff.data() + entry + 8);
    }
    return tiff;
}

int greyAt(int x, int)
{
    return x * 20;
}

int alphaAt(int, int y)
{
    return std::min(255, y * 60);
}

Page greyAlphaPage(int extra)
{
    Page p;
    p.width = 12, p.height = 6, p.samples = 2, p.extra = extra;
    p.sample = [extra](int x, int y, int s) {
        if (s == 1)
            return alphaAt(x, y);
        return extra == EXTRASAMPLE_ASSOCALPHA ? (greyAt(x, y) * alphaAt(x, y) + 127) / 255 : greyAt(x, y);
    };
    return p;
}

} // namespace

class TestTiffDecoder : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void faxPages_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::newRow("group 3, one-dimensional") << writeTiff({faxPage(COMPRESSION_CCITTFAX3, 0)});
        QTest::newRow("group 3, two-dimensional") << writeTiff({faxPage(COMPRESSION_CCITTFAX3, GROUP3OPT_2DENCODING)});
        QTest::newRow("group 3, filled to bytes")
            << writeTiff({faxPage(COMPRESSION_CCITTFAX3, GROUP3OPT_2DENCODING | GROUP3OPT_FILLBITS)});
        QTest::newRow("group 4") << writeTiff({faxPage(COMPRESSION_CCITTFAX4, -1)});
    }
    void faxPages()
    {
        QFETCH(QByteArray, file);
        QVERIFY(!file.isEmpty());
        fixtures::keepAsSeed("tiff", file);
        const QList<QImage> pages = readers::TiffDecoder::read(file);
        QCOMPARE(pages.size(), 1);
        const QImage& page = pages.first();
        QCOMPARE(page.size(), QSize(40, 12));
        QCOMPARE(page.format(), QImage::Format_RGB32);
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < 40; ++x)
                QCOMPARE(page.pixel(x, y), inked(x, y) ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
    }

    // Faxes that libtiff's own tools read are read as tiff2rgba reads them: what a strip that
    // ends early holds is shown, and the pages go on.
    void faxAsLibtiffToolsReadIt_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::newRow("1D without end-of-line codes") << writeTiff({longFax(COMPRESSION_CCITTRLE, -1)});
        QTest::newRow("1D without end-of-line codes, strips ending early")
            << withStripsCut(writeTiff({longFax(COMPRESSION_CCITTRLE, -1)}), 0.6);
        QTest::newRow("group 3 1D without end-of-line codes")
            << retagged(writeTiff({longFax(COMPRESSION_CCITTRLE, -1)}), COMPRESSION_CCITTFAX3);
        QTest::newRow("group 3 1D, strips ending early") << withStripsCut(writeTiff({longFax(COMPRESSION_CCITTFAX3, 0)}), 0.6);
        QTest::newRow("group 3 2D, strips ending early")
            << withStripsCut(writeTiff({longFax(COMPRESSION_CCITTFAX3, GROUP3OPT_2DENCODING)}), 0.6);
        QTest::newRow("group 4, strips ending early") << withStripsCut(writeTiff({longFax(COMPRESSION_CCITTFAX4, -1)}), 0.6);
    }
    void faxAsLibtiffToolsReadIt()
    {
        QFETCH(QByteArray, file);
        QVERIFY(!file.isEmpty());
        REQUIRE_REFERENCE_TOOL(tiff2rgba, "tiff2rgba");
        fixtures::keepAsSeed("tiff", file);
        QTemporaryDir dir;
        const QString in = dir.filePath(QStringLiteral("fax.tif")), out = dir.filePath(QStringLiteral("reference.tif"));
        QVERIFY(fixtures::writeFile(in, file));
        const QString failure = fixtures::runTool(tiff2rgba, {QStringLiteral("-n"), in, out});
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        const QImage expected(out);
        QVERIFY(!expected.isNull());

        QString reason;
        const QList<QImage> pages = readers::TiffDecoder::read(file, PictureLimits::MaxTotalBytes, 8, &reason);
        QVERIFY2(pages.size() == 1, qPrintable(reason));
        QCOMPARE(pages.first().size(), expected.size());
        const double difference = fixtures::meanDifferenceOnWhite(pages.first(), expected);
        QVERIFY2(difference == 0, qPrintable(QStringLiteral("%1 apart on average").arg(difference)));
    }

    void greyWithAlphaKeepsItsAlpha_data()
    {
        QTest::addColumn<int>("extra");
        QTest::newRow("unassociated") << int(EXTRASAMPLE_UNASSALPHA);
        QTest::newRow("associated") << int(EXTRASAMPLE_ASSOCALPHA);
    }
    void greyWithAlphaKeepsItsAlpha()
    {
        QFETCH(int, extra);
        const QByteArray file = writeTiff({greyAlphaPage(extra)});
        fixtures::keepAsSeed("tiff", file);
        const QList<QImage> pages = readers::TiffDecoder::read(file);
        QCOMPARE(pages.size(), 1);
        const QImage& page = pages.first();
        QCOMPARE(page.format(), QImage::Format_ARGB32_Premultiplied);
        for (int y = 0; y < page.height(); ++y)
            for (int x = 0; x < page.width(); ++x) {
                const QRgb got = qUnpremultiply(reinterpret_cast<const QRgb*>(page.constScanLine(y))[x]);
                QCOMPARE(qAlpha(got), alphaAt(x, y));
                if (alphaAt(x, y) >= 60)
                    QVERIFY2(qAbs(qGray(got) - greyAt(x, y)) <= 4, qPrintable(QStringLiteral("%1,%2").arg(x).arg(y)));
            }
    }

    void everyPageWithinTheBudget()
    {
        QList<Page> three;
        for (int i = 0; i < 3; ++i) {
            Page p;
            p.width = 10, p.height = 10, p.samples = 3, p.photometric = PHOTOMETRIC_RGB;
            p.sample = [i](int, int, int s) { return s == i ? 255 : 0; };
            three.append(p);
        }
        const QByteArray file = writeTiff(three);
        fixtures::keepAsSeed("tiff", file);
        const QList<QImage> all = readers::TiffDecoder::read(file);
        QCOMPARE(all.size(), 3);
        QCOMPARE(all[2].pixel(5, 5), qRgb(0, 0, 255));
        QCOMPARE(readers::TiffDecoder::read(file, 2 * 400).size(), 2);
        QCOMPARE(readers::TiffDecoder::read(file, PictureLimits::MaxTotalBytes, 1).size(), 1);
        QVERIFY(readers::TiffDecoder::read(file, 399).isEmpty());
    }

    // A page of a document read alone, as the page chooser asks for it, is the page libtiff's own
    // tool reads; the count comes without reading any page.
    void aPageAloneAsLibtiffToolsReadIt()
    {
        Page rgb;
        rgb.width = 30, rgb.height = 20, rgb.samples = 3, rgb.photometric = PHOTOMETRIC_RGB;
        rgb.compression = COMPRESSION_LZW;
        rgb.sample = [](int x, int y, int s) { return (x * 8 + y * 5 + s * 70) & 0xFF; };
        Page grey;
        grey.width = 17, grey.height = 33, grey.compression = COMPRESSION_ADOBE_DEFLATE, grey.rowsPerStrip = 5;
        grey.sample = [](int x, int y, int) { return (x * 15 + y * 7) & 0xFF; };
        const QByteArray file = writeTiff({faxPage(COMPRESSION_CCITTFAX4, -1), rgb, grey});
        QVERIFY(!file.isEmpty());
        fixtures::keepAsSeed("tiff", file);
        REQUIRE_REFERENCE_TOOL(tiff2rgba, "tiff2rgba");
        QTemporaryDir dir;
        const QString in = dir.filePath(QStringLiteral("scan.tif")), out = dir.filePath(QStringLiteral("reference.tif"));
        QVERIFY(fixtures::writeFile(in, file));
        const QString failure = fixtures::runTool(tiff2rgba, {QStringLiteral("-n"), in, out});
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        QFile reference(out);
        QVERIFY(reference.open(QIODevice::ReadOnly));
        const QList<QImage> expected = readers::TiffDecoder::read(reference.readAll());
        QCOMPARE(expected.size(), 3);

        QCOMPARE(readers::TiffDecoder::pageCount(file, 1024), 3);
        QCOMPARE(readers::TiffDecoder::pageCount(file, 2), 2);
        for (int i = 2; i >= 0; --i) {
            QString reason;
            const QImage page = readers::TiffDecoder::readPage(file, i, PictureLimits::MaxBytes, &reason);
            QVERIFY2(!page.isNull(), qPrintable(reason));
            QCOMPARE(page.size(), expected.at(i).size());
            const double difference = fixtures::meanDifferenceOnWhite(page, expected.at(i));
            QVERIFY2(difference == 0, qPrintable(QStringLiteral("page %1: %2 apart on average").arg(i).arg(difference)));
        }
        QString reason;
        QVERIFY(readers::TiffDecoder::readPage(file, 3, PictureLimits::MaxBytes, &reason).isNull());
        QCOMPARE(reason, QStringLiteral("no page 3"));
        QVERIFY(readers::TiffDecoder::readPage(file, 1, 30 * 20 * 4 - 1, &reason).isNull());
        QCOMPARE(readers::TiffDecoder::pageCount("not a tiff", 1024), 0);
    }

    void wideGamutProfileIsConvertedToSrgb()
    {
        const QRgb stored = fixtures::WideGreen;
        Page p;
        p.width = 4, p.height = 4, p.samples = 3, p.photometric = PHOTOMETRIC_RGB;
        p.icc = QColorSpace(QColorSpace::AdobeRgb).iccProfile();
        p.sample = [stored](int, int, int s) { return s == 0 ? qRed(stored) : s == 1 ? qGreen(stored) : qBlue(stored); };
        const QByteArray file = writeTiff({p});
        fixtures::keepAsSeed("tiff", file);
        const QList<QImage> pages = readers::TiffDecoder::read(file);
        QCOMPARE(pages.size(), 1);
        const QString mismatch = fixtures::wideGreenMismatch(pages.first().pixel(1, 1), 1);
        QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
    }

    void refusesDamagedAndOversized()
    {
        Page big = faxPage(COMPRESSION_CCITTFAX4, -1);
        big.width = PictureLimits::MaxSide + 8; // a fax line this long compresses to almost nothing
        big.height = 2;
        const QByteArray wide = writeTiff({big});
        QVERIFY(!wide.isEmpty());
        // Beyond one picture's limits it is read reduced to fit; beyond what may be reduced, not.
        const QList<QImage> reduced = readers::TiffDecoder::read(wide);
        QCOMPARE(reduced.size(), 1);
        QCOMPARE(reduced.first().size(), QSize(PictureLimits::MaxSide, 2));
        big.width = int(PictureLimits::MaxReducedSide) + 8;
        const QByteArray wider = writeTiff({big});
        QVERIFY(!wider.isEmpty());
        QVERIFY(readers::TiffDecoder::read(wider).isEmpty());
        QVERIFY(readers::TiffDecoder::read(QByteArray()).isEmpty());
        QVERIFY(readers::TiffDecoder::read(QByteArray("II*\0\x08\0\0\0", 8)).isEmpty());
        const QByteArray good = writeTiff({greyAlphaPage(EXTRASAMPLE_UNASSALPHA)});
        QVERIFY(readers::TiffDecoder::read(good.left(good.size() / 2)).isEmpty());
    }

    void damagedVariantsGiveNothingOrWholePages()
    {
        const QByteArray good = writeTiff({faxPage(COMPRESSION_CCITTFAX3, GROUP3OPT_2DENCODING), greyAlphaPage(EXTRASAMPLE_UNASSALPHA)});
        for (const QByteArray& bad : fixtures::damagedVariants(good)) {
            for (const QImage& page : readers::TiffDecoder::read(bad))
                QVERIFY(!page.isNull() && PictureLimits::fits(page.width(), page.height()));
        }
    }
};

QTEST_GUILESS_MAIN(TestTiffDecoder)
#include "tst_tiffdecoder.moc"
