#include "pictures/readers/FileImporter.h"
#include "pictures/readers/Jp2Reader.h"

#include "Jp2Encoder.h"
#include "ReaderFixtures.h"

#include <QTest>

namespace {

int sampleAt(int x, int y, int c)
{
    if (c == 3 || c == 9) // alpha: a ramp with fully clear and fully opaque parts
        return qBound(0, (x - 4) * 40, 255);
    return (x * 23 + y * 41 + c * 70) & 0xFF;
}

int greyAlphaAt(int x, int y, int c)
{
    return c == 1 ? sampleAt(x, y, 3) : sampleAt(x, y, 0);
}

QByteArray encode(int channels, bool codestream, int width = 13, int height = 7)
{
    return fixtures::encodeJpeg2000(
        fixtures::componentsOf(width, height, channels, channels == 2 ? greyAlphaAt : sampleAt), codestream);
}

QRgb expected(int channels, int x, int y)
{
    if (channels <= 2) {
        const int g = sampleAt(x, y, 0);
        return channels == 2 ? qPremultiply(qRgba(g, g, g, sampleAt(x, y, 3))) : qRgb(g, g, g);
    }
    const QRgb rgb = qRgb(sampleAt(x, y, 0), sampleAt(x, y, 1), sampleAt(x, y, 2));
    return channels == 4 ? qPremultiply(qRgba(qRed(rgb), qGreen(rgb), qBlue(rgb), sampleAt(x, y, 3))) : rgb;
}

QRgb raw(const QImage& image, int x, int y)
{
    return reinterpret_cast<const QRgb*>(image.constScanLine(y))[x];
}

} // namespace

class TestJp2 : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void readsComponentsAndAlpha_data()
    {
        QTest::addColumn<int>("channels");
        QTest::addColumn<bool>("codestream");
        QTest::newRow("jp2 rgb") << 3 << false;
        QTest::newRow("jp2 rgb with alpha") << 4 << false;
        QTest::newRow("j2k rgb with alpha") << 4 << true;
        QTest::newRow("jp2 grey") << 1 << false;
        QTest::newRow("j2k grey") << 1 << true;
        QTest::newRow("jp2 grey with alpha") << 2 << false;
    }
    void readsComponentsAndAlpha()
    {
        QFETCH(int, channels);
        QFETCH(bool, codestream);
        const QByteArray file = encode(channels, codestream);
        QVERIFY2(!file.isEmpty(), "encoder failed");
        fixtures::keepAsSeed("jp2", file);
        QCOMPARE(readers::Jp2Reader::sniff(file), codestream ? readers::Jp2Reader::Kind::Codestream : readers::Jp2Reader::Kind::Jp2);
        const QList<QImage> images = readers::ImportAllImages(file);
        QCOMPARE(images.size(), qsizetype(1));
        const QImage& image = images.first();
        QCOMPARE(image.size(), QSize(13, 7));
        const bool alpha = channels == 2 || channels == 4;
        QCOMPARE(image.format(), alpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
        for (int y = 0; y < 7; ++y)
            for (int x = 0; x < 13; ++x) {
                const QRgb want = alpha ? expected(channels, x, y) : (0xFF000000 | expected(channels, x, y));
                QVERIFY2(raw(image, x, y) == want, qPrintable(QStringLiteral("pixel %1,%2: %3 instead of %4")
                                                                  .arg(x).arg(y).arg(raw(image, x, y), 8, 16).arg(want, 8, 16)));
            }
    }

    void scalesPrecisionOtherThan8_data()
    {
        QTest::addColumn<int>("precision");
        QTest::newRow("12 bits") << 12;
        QTest::newRow("16 bits") << 16;
        QTest::newRow("4 bits") << 4;
        QTest::newRow("1 bit") << 1;
    }
    void scalesPrecisionOtherThan8()
    {
        QFETCH(int, precision);
        fixtures::Jp2Component grey;
        grey.width = 9, grey.height = 3, grey.precision = precision;
        const int maxValue = (1 << precision) - 1;
        for (int i = 0; i < 27; ++i)
            grey.samples.push_back(i * maxValue / 26);
        const QByteArray file = fixtures::encodeJpeg2000({ grey }, false);
        fixtures::keepAsSeed("jp2", file);
        const QImage image = readers::Jp2Reader::read(file);
        QCOMPARE(image.size(), QSize(9, 3));
        for (int i = 0; i < 27; ++i) {
            const int v = grey.samples[size_t(i)];
            const int want = precision > 8 ? v >> (precision - 8) : v * 255 / maxValue;
            QCOMPARE(qGray(image.pixel(i % 9, i / 9)), want);
        }
        QCOMPARE(qGray(image.pixel(8, 2)), 255);
        QCOMPARE(qGray(image.pixel(0, 0)), 0);
    }

    void upsamplesSubsampledComponents()
    {
        QList<fixtures::Jp2Component> comps = fixtures::componentsOf(8, 6, 3, sampleAt);
        for (int c = 1; c < 3; ++c) {
            fixtures::Jp2Component half;
            half.width = 4, half.height = 3, half.dx = 2, half.dy = 2;
            for (int y = 0; y < 3; ++y)
                for (int x = 0; x < 4; ++x)
                    half.samples.push_back(sampleAt(x, y, c));
            comps[c] = half;
        }
        const QByteArray file = fixtures::encodeJpeg2000(comps, true);
        QVERIFY(!file.isEmpty());
        const QImage image = readers::Jp2Reader::read(file);
        QCOMPARE(image.size(), QSize(8, 6));
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 8; ++x)
                QCOMPARE(image.pixel(x, y), qRgb(sampleAt(x, y, 0), sampleAt(x / 2, y / 2, 1), sampleAt(x / 2, y / 2, 2)));
    }

    void refusesDamagedOrOversizedFiles_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("signature only") << QByteArray("\x00\x00\x00\x0C\x6A\x50\x20\x20\x0D\x0A\x87\x0A", 12);
        QTest::newRow("codestream markers only") << QByteArray("\xFF\x4F\xFF\x51", 4);
        const QByteArray j2k = encode(3, true);
        QTest::newRow("codestream cut in half") << j2k.left(j2k.size() / 2);
        // SIZ: marker, length, capabilities, then the width at offset 8.
        QByteArray wide = j2k;
        wide.replace(8, 4, QByteArray("\x00\x00\x4E\x20", 4)); // 20000 pixels wide
        QTest::newRow("wider than 16384") << wide;
        QByteArray huge = j2k;
        huge.replace(8, 8, QByteArray("\x00\x00\x40\x00\x00\x00\x40\x00", 8)); // 16384 x 16384
        QTest::newRow("beyond the allocation limit") << huge;
        const QByteArray jp2 = encode(4, false);
        QTest::newRow("jp2 cut short") << jp2.left(jp2.size() - 20);
    }
    void refusesDamagedOrOversizedFiles()
    {
        QFETCH(QByteArray, file);
        QVERIFY(readers::Jp2Reader::read(file).isNull());
        QVERIFY(readers::ImportAllImages(file).isEmpty());
    }

    void damagedVariantsGiveNothingOrAWholePicture()
    {
        for (bool codestream : { false, true })
            for (const QByteArray& bad : fixtures::damagedVariants(encode(4, codestream, 40, 30), 120)) {
                const QImage image = readers::Jp2Reader::read(bad);
                QVERIFY(image.isNull() || (image.width() > 0 && image.height() > 0));
            }
    }
};

QTEST_GUILESS_MAIN(TestJp2)
#include "tst_jp2.moc"
