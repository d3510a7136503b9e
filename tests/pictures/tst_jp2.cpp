/*
 * Checks the JPEG 2000 reader on files built in memory: .jp2 files and bare codestreams with one
 * to four components, precisions from 1 to 16 bits, subsampled chroma, and YCbCr, CIELab and ICC
 * colour boxes, plus damaged and oversized input. Samples come from formulas (sampleAt, yccOf,
 * sceneAt) and are encoded either by the fixtures' encoder or by opj_compress. Decoded pixels are
 * then compared with the same formulas or with what opj_decompress writes. box and withColourBox
 * wrap one codestream into a .jp2 with a chosen colour box, so the same data can be read under
 * different colour declarations.
 */
#include "pictures/readers/FileImporter.h"
#include "pictures/readers/Jp2Reader.h"
#include "platform/PictureBudget.h"
#include "platform/PictureLimits.h"

#include "Jp2Encoder.h"
#include "PictureFixtures.h"
#include "ProfileFixtures.h"
#include "ReaderFixtures.h"
#include "ReferenceTools.h"

#include <QColorSpace>
#include <QtEndian>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>

#include <QTest>

namespace {

// Deterministic sample for pixel (x, y) of component c. Components 3 and 9 are the alpha ramp: 0
// up to x 4, 40 at x 5, and 255 from x 11 on, since (11 - 4) * 40 = 280 is clamped. Other
// components wrap at 256; for example x 2, y 1, c 1 gives 46 + 41 + 70 = 157.
int sampleAt(int x, int y, int c)
{
    if (c == 3 || c == 9) // alpha: a ramp with fully clear and fully opaque parts
        return qBound(0, (x - 4) * 40, 255);
    return (x * 23 + y * 41 + c * 70) & 0xFF;
}

// Layout for grey with alpha: component 1 is the alpha ramp and component 0 is grey, so expected()
// can read both from sampleAt(x, y, 0) and sampleAt(x, y, 3).
int greyAlphaAt(int x, int y, int c)
{
    return c == 1 ? sampleAt(x, y, 3) : sampleAt(x, y, 0);
}

// Encodes a width by height picture, 13 by 7 by default, either as a bare codestream or as a .jp2.
QByteArray encode(int channels, bool codestream, int width = 13, int height = 7)
{
    return fixtures::encodeJpeg2000(
        fixtures::componentsOf(width, height, channels, channels == 2 ? greyAlphaAt : sampleAt), codestream);
}

// The pixel the reader must give: one or two components are grey copied into red, green and blue;
// two or four components carry alpha and are premultiplied, matching the premultiplied format
// asserted below.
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
    // Reads the stored 32-bit word straight from the scan line, so the comparison sees the value
    // exactly as stored, without going through pixel().
    return reinterpret_cast<const QRgb*>(image.constScanLine(y))[x];
}

int distance(QRgb a, QRgb b)
{
    return fixtures::colourDistance(a, b);
}

QByteArray box(const char* type, const QByteArray& payload)
{
    fixtures::BEWriter w;
    // A box is a big-endian length that counts its own 8-byte header, then the four-character
    // type, then the payload; a 14-byte payload gives length 22.
    w.u32(uint32_t(8 + payload.size())).tag(type).bytes(payload);
    return w.data();
}

// A .jp2 file around a codestream, with the given colour box ("colr") after its header box.
QByteArray withColourBox(const QByteArray& codestream, int width, int height, int components, const QByteArray& colr)
{
    // An empty codestream means the encoder failed, and an empty result lets the caller's
    // emptiness check catch that.
    if (codestream.isEmpty())
        return {};
    fixtures::BEWriter ihdr;
    // The image header box stores the height before the width, then the component count and four
    // one-byte fields.
    ihdr.u32(uint32_t(height)).u32(uint32_t(width)).u16(components).u8(7).u8(7).u8(0).u8(0);
    fixtures::BEWriter ftyp;
    // File type box: brand jp2, minor version 0, compatibility list jp2.
    ftyp.tag("jp2 ").u32(0).tag("jp2 ");
    // Box order: the signature box, then ftyp, then the header box nesting ihdr and colr, then the
    // codestream box.
    return QByteArray("\x00\x00\x00\x0CjP  \r\n\x87\n", 12) + box("ftyp", ftyp.data())
        + box("jp2h", box("ihdr", ihdr.data()) + box("colr", colr)) + box("jp2c", codestream);
}

// Colour bars at three quarters, white to black.
constexpr QRgb kBars[] = {qRgb(191, 191, 191), qRgb(191, 191, 0), qRgb(0, 191, 191), qRgb(0, 191, 0),
                          qRgb(191, 0, 191),   qRgb(191, 0, 0),   qRgb(0, 0, 191),   qRgb(0, 0, 0)};
// Eight bars 4 columns wide make a 32 by 6 picture.
constexpr int kBarWidth = 4;
constexpr int kBarHeight = 6;

// BT.601 full range, as JPEG and sYCC store colour.
int yccOf(QRgb c, int component)
{
    // Worked for qRgb(191, 191, 0): Y is 0.299 * 191 + 0.587 * 191 = 169.2, giving 169; Cb is 128
    // - 0.5 * 191 = 32.5, which lround takes to 33; Cr is 128 + 95.5 - 79.97 = 143.5, giving 144.
    const double r = qRed(c), g = qGreen(c), b = qBlue(c);
    const double v = component == 0 ? 0.299 * r + 0.587 * g + 0.114 * b
        : component == 1            ? 128 - 0.168736 * r - 0.331264 * g + 0.5 * b
                                    : 128 + 0.5 * r - 0.418688 * g - 0.081312 * b;
    return std::clamp(int(std::lround(v)), 0, 255);
}

// The bars as Y, Cb, Cr with chroma subsampled by dx, dy: a raw codestream when enumcs is 0,
// else a .jp2 with that enumerated colour space.
QByteArray yccBars(int dx, int dy, int enumcs)
{
    const int width = kBarWidth * int(std::size(kBars));
    QList<fixtures::Jp2Component> comps(3);
    // The luma plane is 32 by 6, and chroma planes are 32 / dx by 6 / dy, so 16 by 3 for 4:2:0.
    // Chroma sample x stands at full-resolution column x * dx and takes that column's bar. Because
    // bars are 4 wide and dx is at most 2, each sample lies inside a single bar, so subsampling
    // loses no colour.
    for (int c = 0; c < 3; ++c) {
        fixtures::Jp2Component& comp = comps[c];
        comp.dx = c == 0 ? 1 : dx, comp.dy = c == 0 ? 1 : dy;
        comp.width = width / comp.dx, comp.height = kBarHeight / comp.dy;
        for (int y = 0; y < comp.height; ++y)
            for (int x = 0; x < comp.width; ++x)
                comp.samples.push_back(yccOf(kBars[x * comp.dx / kBarWidth], c));
    }
    const QByteArray codestream = fixtures::encodeJpeg2000(comps, true);
    if (enumcs == 0)
        return codestream;
    fixtures::BEWriter colr;
    // colr with method 1, an enumerated colour space, then precedence and approximation 0, then
    // the given enumcs value.
    colr.u8(1).u8(0).u8(0).u32(uint32_t(enumcs));
    return withColourBox(codestream, width, kBarHeight, 3, colr.data());
}


// A photograph's kind of content: smooth shading with fine texture, in sRGB from 0 to 1.
std::array<double, 3> sceneAt(int x, int y)
{
    // Sines and cosines of different periods mix broad shading with fine ripple; each channel is
    // clamped to 0..255 and then scaled to 0..1.
    const double r = 128 + 100 * std::sin(x / 13.0) * std::cos(y / 17.0) + 20 * std::sin(x * y / 50.0);
    const double g = 120 + 90 * std::cos((x + y) / 19.0) + 15 * std::sin(x / 3.0);
    const double b = 110 + 80 * std::sin((x - 2 * y) / 23.0) + 25 * std::cos(y / 4.0);
    return {std::clamp(r, 0.0, 255.0) / 255, std::clamp(g, 0.0, 255.0) / 255, std::clamp(b, 0.0, 255.0) / 255};
}

// What an encoder is given: the scene as grey, RGB (with an alpha ramp as fourth component) or
// YCbCr, one plane per component at its own subsampling, as opj_compress reads raw input: big-endian
// above 8 bits, and only (width x height) / (dx x dy) samples of a subsampled plane.
QByteArray rawPlanes(int width, int height, int precision, const QList<QPoint>& subsampling, bool ycc)
{
    // One plane per entry of subsampling, written one after another.
    const int count = int(subsampling.size());
    // Largest sample at this precision: 255 for 8 bits, 65535 for 16.
    const double top = (1 << precision) - 1;
    QByteArray out;
    for (int c = 0; c < count; ++c) {
        const int dx = subsampling[c].x(), dy = subsampling[c].y();
        // Samples per row, rounded up: a width of 97 with dx 2 gives 49.
        const int w = (width + dx - 1) / dx;
        // Plane length is the picture area over the two factors, rounded down: 96 by 64 at 2 by 2
        // gives 1536, that is 48 by 32, while 97 by 63 gives 6111 / 4 = 1527.
        const qsizetype samples = qsizetype(width) * height / (dx * dy);
        for (qsizetype i = 0; i < samples; ++i) {
            // Each sample takes the scene at its grid point's full-resolution position, without
            // averaging its neighbours.
            const int x = int(i % w) * dx, y = int(i / w) * dy;
            const auto [r, g, b] = sceneAt(x, y);
            double v = 0;
            // A lone component is luma. With ycc, the components are Y, Cb and Cr by the BT.601
            // formulas of yccOf, with chroma centred on 0.5. Otherwise they are R, G, B and a
            // fourth ramp starting at 30/255.
            if (count == 1 || (ycc && c == 0))
                v = 0.299 * r + 0.587 * g + 0.114 * b;
            else if (ycc && c == 1)
                v = 0.5 - 0.168736 * r - 0.331264 * g + 0.5 * b;
            else if (ycc && c == 2)
                v = 0.5 + 0.5 * r - 0.418688 * g - 0.081312 * b;
            else
                v = c == 0 ? r : c == 1 ? g : c == 2 ? b : (30 + (x * 7 + y * 3) % 200) / 255.0;
            const auto sample = quint16(std::lround(std::clamp(v, 0.0, 1.0) * top));
            // Above 8 bits each sample takes two bytes, high byte first.
            if (precision > 8)
                out.append(char(sample >> 8));
            out.append(char(sample & 0xFF));
        }
    }
    return out;
}
} // namespace

class TestJp2 : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void readsComponentsAndAlpha_data()
    {
        QTest::addColumn<int>("channels");
        QTest::addColumn<bool>("codestream");
        // Grey, RGB and both with alpha in .jp2 form, plus codestream rows for RGB with alpha and
        // for grey.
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
        // sniff must classify the bytes as the wrapping they were written with.
        QCOMPARE(readers::Jp2Reader::sniff(file), codestream ? readers::Jp2Reader::Kind::Codestream : readers::Jp2Reader::Kind::Jp2);
        // The general importer must yield exactly one image for either wrapping.
        const QList<QImage> images = readers::ImportAllImages(file, fixtures::FreshBudget());
        QCOMPARE(images.size(), qsizetype(1));
        const QImage& image = images.first();
        QCOMPARE(image.size(), QSize(13, 7));
        const bool alpha = channels == 2 || channels == 4;
        QCOMPARE(image.format(), alpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
        for (int y = 0; y < 7; ++y)
            for (int x = 0; x < 13; ++x) {
                // Each of the 91 pixels must match exactly, premultiplied where there is alpha.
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
        const QImage image = readers::Jp2Reader::read(file, fixtures::FreshBudget());
        QCOMPARE(image.size(), QSize(9, 3));
        for (int i = 0; i < 27; ++i) {
            const int v = grey.samples[size_t(i)];
            // Above 8 bits the reader keeps the top 8 bits, so 2047 >> 4 = 127. At 8 bits or fewer
            // it scales to 255: for 4 bits sample 13 is 7, shown as 7 * 255 / 15 = 119; for 1 bit
            // every sample but the last is 0.
            const int want = precision > 8 ? v >> (precision - 8) : v * 255 / maxValue;
            QCOMPARE(qGray(image.pixel(i % 9, i / 9)), want);
        }
        // At every precision the ramp's ends become pure white and pure black.
        QCOMPARE(qGray(image.pixel(8, 2)), 255);
        QCOMPARE(qGray(image.pixel(0, 0)), 0);
    }

    // Colour bars stored as YCbCr: a raw codestream with subsampled chroma is YCbCr to the
    // reference decoder, as are the sYCC and e-sYCC colour boxes.
    void yccIsShownInRgb_data()
    {
        // Each row must read back as the eight bars in RGB within a distance of 3, including the
        // sRGB box whose chroma is 4:2:0.
        QTest::addColumn<QByteArray>("file");
        QTest::newRow("raw codestream, chroma 4:2:0") << yccBars(2, 2, 0);
        QTest::newRow("raw codestream, chroma 4:2:2") << yccBars(2, 1, 0);
        QTest::newRow("jp2, sYCC box") << yccBars(1, 1, 18);
        QTest::newRow("jp2, e-sYCC box") << yccBars(1, 1, 24);
        QTest::newRow("jp2, sRGB box, chroma 4:2:0") << yccBars(2, 2, 16);
    }
    void yccIsShownInRgb()
    {
        QFETCH(QByteArray, file);
        QVERIFY(!file.isEmpty());
        fixtures::keepAsSeed("jp2", file);
        const QImage image = readers::Jp2Reader::read(file, fixtures::FreshBudget());
        QCOMPARE(image.size(), QSize(kBarWidth * int(std::size(kBars)), kBarHeight));
        for (int y = 0; y < kBarHeight; ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QRgb want = kBars[x / kBarWidth];
                const QRgb got = image.pixel(x, y);
                QVERIFY2(distance(got, want) <= 3, qPrintable(QStringLiteral("pixel %1,%2: %3 instead of %4")
                                                                  .arg(x).arg(y).arg(got, 8, 16).arg(want, 8, 16)));
            }
    }

    // A subsampled component without the YCbCr reading (four components) is stretched over
    // the picture.
    void upsamplesSubsampledComponents()
    {
        // Four components stop the first three being read as YCbCr; components 1 and 2 are
        // replaced by 4 by 3 planes with dx and dy of 2.
        QList<fixtures::Jp2Component> comps = fixtures::componentsOf(8, 6, 4, sampleAt);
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
        const QImage image = readers::Jp2Reader::read(file, fixtures::FreshBudget());
        QCOMPARE(image.size(), QSize(8, 6));
        // Each chroma sample covers a 2 by 2 block, so pixel (x, y) takes sample (x / 2, y / 2),
        // while luma and alpha stay at full resolution.
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 8; ++x)
                QCOMPARE(image.pixel(x, y), qPremultiply(qRgba(sampleAt(x, y, 0), sampleAt(x / 2, y / 2, 1),
                                                               sampleAt(x / 2, y / 2, 2), sampleAt(x, y, 3))));
    }

    // CIELab (D50) in the colour box, with the default ranges or the box's own; the colours are
    // sRGB's red, green, a mid grey and white.
    void cieLabIsShownInSrgb_data()
    {
        QTest::addColumn<bool>("defaultRanges");
        QTest::newRow("default ranges") << true;
        QTest::newRow("ranges in the box") << false;
    }
    void cieLabIsShownInSrgb()
    {
        QFETCH(bool, defaultRanges);
        struct Lab {
            double l, a, b;
            QRgb shown;
        };
        const Lab colours[] = {{54.29, 80.80, 69.89, qRgb(255, 0, 0)}, {87.82, -79.29, 80.99, qRgb(0, 255, 0)},
                               {50, 0, 0, qRgb(119, 119, 119)},        {100, 0, 0, qRgb(255, 255, 255)}};
        // Default: L over 100 from 0, a over 170 from 128, b over 200 from 96 (8 bits). Own: a and
        // b over 255 from 128.
        const double aRange = defaultRanges ? 170 : 255, bRange = defaultRanges ? 200 : 255;
        const double bOffset = defaultRanges ? 96 : 128;
        QList<fixtures::Jp2Component> comps(3);
        for (fixtures::Jp2Component& c : comps)
            c.width = 4 * int(std::size(colours)), c.height = 4;
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < comps[0].width; ++x) {
                const Lab& lab = colours[x / 4];
                // Worked for red: L gives 54.29 * 255 / 100 = 138.4, so 138. With the default
                // ranges, a gives 80.80 * 255 / 170 + 128 = 249.2, so 249, and b gives 69.89 * 255
                // / 200 + 96 = 185.1, so 185. With the box's own ranges, a becomes 80.80 + 128 =
                // 208.8, so 209.
                comps[0].samples.push_back(int(std::lround(lab.l * 255 / 100)));
                comps[1].samples.push_back(int(std::lround(lab.a * 255 / aRange + 128)));
                comps[2].samples.push_back(int(std::lround(lab.b * 255 / bRange + bOffset)));
            }
        fixtures::BEWriter colr;
        // Method 1 with enumcs 14, the CIELab value, per the test's own comment.
        colr.u8(1).u8(0).u8(0).u32(14);
        // Own ranges follow as seven 32-bit fields: a range and offset pair for each of L, a and
        // b, then one closing field.
        if (!defaultRanges)
            colr.u32(100).u32(0).u32(255).u32(128).u32(255).u32(128).u32(0x00443530);
        const QByteArray file = withColourBox(fixtures::encodeJpeg2000(comps, true), comps[0].width, 4, 3, colr.data());
        fixtures::keepAsSeed("jp2", file);
        const QImage image = readers::Jp2Reader::read(file, fixtures::FreshBudget());
        QCOMPARE(image.size(), QSize(comps[0].width, 4));
        for (int i = 0; i < int(std::size(colours)); ++i) {
            // Samples column i * 4 + 1 at row 2, inside each colour's 4 by 4 block.
            const QRgb got = image.pixel(i * 4 + 1, 2);
            // Red and green lie on sRGB's gamut edge, where one step of the 8-bit encoding moves a
            // channel near 0 by up to 10 through the steep start of sRGB's curve.
            QVERIFY2(distance(got, colours[i].shown) <= 12,
                     qPrintable(QStringLiteral("colour %1: %2").arg(i).arg(got, 8, 16)));
        }
    }

    void wideGamutProfileIsConvertedToSrgb()
    {
        // Every pixel of a 6 by 4 picture holds WideGreen's components, tagged with Adobe RGB's
        // profile in a method 2 colour box; wideGreenMismatch then judges the converted pixel.
        const QList<fixtures::Jp2Component> comps = fixtures::componentsOf(6, 4, 3, [](int, int, int c) {
            return c == 0 ? qRed(fixtures::WideGreen) : c == 1 ? qGreen(fixtures::WideGreen) : qBlue(fixtures::WideGreen);
        });
        fixtures::BEWriter colr;
        colr.u8(2).u8(0).u8(0).bytes(QColorSpace(QColorSpace::AdobeRgb).iccProfile());
        const QByteArray file = withColourBox(fixtures::encodeJpeg2000(comps, true), 6, 4, 3, colr.data());
        fixtures::keepAsSeed("jp2", file);
        const QImage image = readers::Jp2Reader::read(file, fixtures::FreshBudget());
        QVERIFY(!image.isNull());
        const QString mismatch = fixtures::wideGreenMismatch(image.pixel(2, 2), 1);
        QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
    }

    // Files written by openjpeg's encoder from raw components, each read as its decoder reads
    // it: chroma at half resolution stretched and turned into RGB whatever the colour box
    // declares, a profile applied, raw codestreams shown as their components are.
    void matchesTheReferenceDecoder_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("precision");
        QTest::addColumn<QList<QPoint>>("subsampling");
        QTest::addColumn<bool>("ycc");
        QTest::addColumn<QString>("colourBox"); // empty: a raw codestream
        QTest::addColumn<QStringList>("options");
        // Grids per component: full resolution, chroma halved both ways (4:2:0) or only
        // horizontally (4:2:2).
        const QList<QPoint> full {{1, 1}, {1, 1}, {1, 1}};
        const QList<QPoint> chroma420 {{1, 1}, {2, 2}, {2, 2}};
        const QList<QPoint> chroma422 {{1, 1}, {2, 1}, {2, 1}};
        const QSize size(96, 64);
        // For each of 8 and 16 bits there are eleven rows: YCbCr at 4:2:0 and 4:2:2, each declared
        // sRGB, declared sYCC or bare; 4:4:4 sYCC; RGB with and without a profile; and bare
        // codestreams of 1, 3 and 4 components. The three extra rows below make 25 in all.
        for (int precision : {8, 16}) {
            const QString bits = QStringLiteral(", %1 bits").arg(precision);
            for (const auto& [name, layout] : {std::pair("4:2:0", chroma420), std::pair("4:2:2", chroma422)}) {
                for (const char* box : {"sRGB", "sYCC"})
                    QTest::addRow("jp2 %s declared, %s%s", box, name, qPrintable(bits))
                        << size << precision << layout << true << QString::fromLatin1(box) << QStringList();
                QTest::addRow("raw codestream %s%s", name, qPrintable(bits))
                    << size << precision << layout << true << QString() << QStringList();
            }
            QTest::addRow("jp2 sYCC declared, 4:4:4%s", qPrintable(bits))
                << size << precision << full << true << QStringLiteral("sYCC") << QStringList();
            QTest::addRow("jp2 with an ICC profile%s", qPrintable(bits))
                << size << precision << full << false << QStringLiteral("ICC") << QStringList();
            QTest::addRow("jp2 without a profile%s", qPrintable(bits))
                << size << precision << full << false << QStringLiteral("sRGB") << QStringList();
            QTest::addRow("raw codestream, 1 component%s", qPrintable(bits))
                << size << precision << QList<QPoint> {{1, 1}} << false << QString() << QStringList();
            QTest::addRow("raw codestream, 3 components%s", qPrintable(bits))
                << size << precision << full << false << QString() << QStringList();
            QTest::addRow("raw codestream, 4 components%s", qPrintable(bits))
                << size << precision << QList<QPoint> {{1, 1}, {1, 1}, {1, 1}, {1, 1}} << false << QString() << QStringList();
        }
        // 97 by 63 leaves the half-resolution planes with a ragged last row and column.
        QTest::newRow("jp2 sRGB declared, 4:2:0, odd size") << QSize(97, 63) << 8 << chroma420 << true
                                                            << QStringLiteral("sRGB") << QStringList();
        // -r 20 asks opj_compress for a compression ratio of 20, making the file lossy.
        QTest::newRow("jp2 sYCC declared, 4:2:0, lossy") << size << 8 << chroma420 << true << QStringLiteral("sYCC")
                                                         << QStringList {QStringLiteral("-r"), QStringLiteral("20")};
        // -s 2,2 has the encoder subsample every component itself from full-resolution input.
        QTest::newRow("raw codestream, 3 components all subsampled")
            << size << 8 << full << false << QString() << QStringList {QStringLiteral("-s"), QStringLiteral("2,2")};
    }
    void matchesTheReferenceDecoder()
    {
        QFETCH(QSize, size);
        QFETCH(int, precision);
        QFETCH(QList<QPoint>, subsampling);
        QFETCH(bool, ycc);
        QFETCH(QString, colourBox);
        QFETCH(QStringList, options);
        REQUIRE_REFERENCE_TOOL(encoder, "opj_compress");
        REQUIRE_REFERENCE_TOOL(decoder, "opj_decompress");
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString raw = dir.filePath(QStringLiteral("in.raw"));
        const QString codestream = dir.filePath(QStringLiteral("out.j2k"));
        // The encoder reads raw planes laid out as -F describes: width, height, component count,
        // precision, u for unsigned, then each component's grid, for example
        // 96,64,3,8,u@1x1:2x2:2x2.
        QVERIFY(fixtures::writeFile(raw, rawPlanes(size.width(), size.height(), precision, subsampling, ycc)));
        QStringList grids;
        for (const QPoint& p : subsampling)
            grids << QStringLiteral("%1x%2").arg(p.x()).arg(p.y());
        const QString format = QStringLiteral("%1,%2,%3,%4,u@%5")
                                   .arg(size.width()).arg(size.height()).arg(subsampling.size()).arg(precision)
                                   .arg(grids.join(QLatin1Char(':')));
        QString failure = fixtures::runTool(encoder, QStringList {QStringLiteral("-i"), raw, QStringLiteral("-o"),
                                                                  codestream, QStringLiteral("-F"), format} + options);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        QFile written(codestream);
        QVERIFY(written.open(QIODevice::ReadOnly));
        QByteArray file = written.readAll();
        QString input = codestream;
        // When a colour box is named, the codestream is wrapped into a .jp2, and both decoders
        // read that same wrapped file.
        if (!colourBox.isEmpty()) {
            fixtures::BEWriter colr;
            if (colourBox == QLatin1String("ICC"))
                colr.u8(2).u8(0).u8(0).bytes(QColorSpace(QColorSpace::AdobeRgb).iccProfile());
            else
                colr.u8(1).u8(0).u8(0).u32(colourBox == QLatin1String("sYCC") ? 18 : 16);
            file = withColourBox(file, size.width(), size.height(), int(subsampling.size()), colr.data());
            input = dir.filePath(QStringLiteral("out.jp2"));
            QVERIFY(fixtures::writeFile(input, file));
        }
        const QString reference = dir.filePath(QStringLiteral("reference.png"));
        // opj_decompress writes its result as a PNG, which becomes the expected picture.
        failure = fixtures::runTool(decoder, {QStringLiteral("-i"), input, QStringLiteral("-o"), reference});
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        const QImage expected(reference);
        QVERIFY(!expected.isNull());

        platform::PictureBudget budget;
        // A fresh budget, whose reason() explains a null result in the failure message.
        const QImage image = readers::Jp2Reader::read(file, budget);
        QVERIFY2(!image.isNull(), qPrintable(budget.reason()));
        QCOMPARE(image.size(), expected.size());
        const double difference = fixtures::meanDifferenceOnWhite(image, expected);
        // A mean difference of at most 2 allows for rounding differences between the two decoders.
        QVERIFY2(difference <= 2.0, qPrintable(QStringLiteral("%1 apart on average").arg(difference)));
    }

    void refusesDamagedOrOversizedFiles_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("signature only") << QByteArray("\x00\x00\x00\x0C\x6A\x50\x20\x20\x0D\x0A\x87\x0A", 12);
        QTest::newRow("codestream markers only") << QByteArray("\xFF\x4F\xFF\x51", 4);
        // A 13 by 7 RGB codestream to cut and patch.
        const QByteArray j2k = encode(3, true);
        QTest::newRow("codestream cut in half") << j2k.left(j2k.size() / 2);
        // SIZ: marker, length, capabilities, then the width at offset 8.
        QByteArray huge = j2k;
        huge.replace(8, 8, QByteArray("\x00\x00\x40\x00\x00\x00\x40\x00", 8)); // 16384 x 16384
        QTest::newRow("beyond the allocation limit") << huge;
        const QByteArray jp2 = encode(4, false);
        // Drops the .jp2's last 20 bytes, which end its codestream box.
        QTest::newRow("jp2 cut short") << jp2.left(jp2.size() - 20);
    }
    void refusesDamagedOrOversizedFiles()
    {
        QFETCH(QByteArray, file);
        // The reader must give a null image and the importer an empty list.
        QVERIFY(readers::Jp2Reader::read(file, fixtures::FreshBudget()).isNull());
        QVERIFY(readers::ImportAllImages(file, fixtures::FreshBudget()).isEmpty());
    }

    // Beyond the limits, the size the fit rule gives: the least resolution level at least as
    // large is decoded (each halves both sides, rounded up), and area-reduced to it.
    void readsAtTheFitSizeBeyondTheLimits_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("20000 wide: the whole picture, reduced") << 20000;
        QTest::newRow("40000 wide: its half, reduced") << 40000;
    }
    void readsAtTheFitSizeBeyondTheLimits()
    {
        QFETCH(int, width);
        // A 13 by 7 codestream whose SIZ width is overwritten while the height stays 7.
        QByteArray wide = encode(3, true);
        // SIZ: marker, length, capabilities, then the width at offset 8.
        qToBigEndian(quint32(width), wide.data() + 8);
        const QImage image = readers::Jp2Reader::read(wide, fixtures::FreshBudget());
        // Whatever the declared width, the result has the size PictureLimits::fitSize gives for
        // it.
        QCOMPARE(image.size(), PictureLimits::fitSize(width, 7));
    }

    void damagedVariantsGiveNothingOrAWholePicture()
    {
        // Damaged copies of a 40 by 30 picture with alpha, in both wrappings, from damagedVariants
        // with 120 as its second argument.
        for (bool codestream : { false, true })
            for (const QByteArray& bad : fixtures::damagedVariants(encode(4, codestream, 40, 30), 120)) {
                const QImage image = readers::Jp2Reader::read(bad, fixtures::FreshBudget());
                // A damaged file may decode or not, but never into an image with zero width or
                // height; getting through the loop also shows that none of them crashes the
                // reader.
                QVERIFY(image.isNull() || (image.width() > 0 && image.height() > 0));
            }
    }
};

// No widgets are needed, so the test runs on a QCoreApplication.
QTEST_GUILESS_MAIN(TestJp2)
#include "tst_jp2.moc"
