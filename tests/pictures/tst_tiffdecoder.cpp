#include "pictures/readers/TiffDecoder.h"
#include "platform/PictureLimits.h"

#include "ProfileFixtures.h"
#include "ReaderFixtures.h"

#include <QColorSpace>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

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
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, uint32_t(p.height));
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
        QVERIFY(readers::TiffDecoder::read(wide).isEmpty());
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
