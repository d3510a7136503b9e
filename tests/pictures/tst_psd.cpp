/*
 * Checks the PSD reader, its PackBits unpacker and the importer entry points against documents
 * built byte by byte. makePsd writes the header, colour-mode data, one resource, an optional layer
 * section holding only a count, then planar channel data raw or run-length packed. sample gives
 * each stored value, and expected derives the pixel the reader must produce, including CMYK and
 * the removal of the white matte from merged transparency. A header is 26 bytes, so the refusal
 * rows patch fields at fixed offsets. Real documents from the shared fixture folder are compared
 * with reference PNGs after applying each document's own ICC profile.
 */
#include "pictures/readers/FileImporter.h"
#include "pictures/readers/PackBits.h"
#include "pictures/readers/PsdReader.h"

#include "PixelCheck.h"
#include "ProfileFixtures.h"
#include "ReaderFixtures.h"

#include <QColorSpace>
#include <QDir>
#include <QFile>
#include <QTest>
#include <QtEndian>

#include <vector>

using fixtures::BEWriter;

namespace {

enum Mode { Bitmap = 0, Grey = 1, Indexed = 2, Rgb = 3, Cmyk = 4 };

struct PsdLayout {
    int mode = Rgb;
    int depth = 8;
    int channels = 3;
    int width = 7;
    int height = 5;
    bool rle = false;
    int layerCount = 0; // negative: the first extra channel is the merged transparency
};

// Stored sample of channel c at (x, y), full depth.
int sample(const PsdLayout& s, int c, int x, int y)
{
    // One-bit samples set every third diagonal, so both set and clear bits appear.
    if (s.depth == 1)
        return ((x + y) % 3 == 0) ? 1 : 0;
    // Channels differ through the c term, so a swapped channel gives wrong pixels.
    const int v8 = (x * 37 + y * 59 + c * 83 + 20) & 0xFF;
    if (s.depth == 8)
        return v8;
    // The high byte equals the 8-bit value and the low byte varies, so a reader that only took the
    // high byte would disagree with to8.
    return (v8 << 8) | ((x * 13 + c) & 0xFF);
}

int to8(const PsdLayout& s, int v)
{
    // Scales 16 bits to 8 with rounding: 0x8000 gives (32768 * 255 + 32767) / 65535 = 128.
    return s.depth == 16 ? (v * 255 + 32767) / 65535 : v;
}

// Each index maps to a distinct colour, so a wrong index shows.
QRgb paletteEntry(int i)
{
    return qRgb(i, 255 - i, (i * 7) & 0xFF);
}

// What the reader must make of pixel (x, y).
QRgb expected(const PsdLayout& s, int x, int y)
{
    // Channel c of this pixel, scaled to 8 bits.
    auto ch = [&](int c) { return to8(s, sample(s, c, x, y)); };
    int r = 0, g = 0, b = 0;
    switch (s.mode) {
    case Bitmap:
        // A set bit is black and a clear bit white.
        r = g = b = sample(s, 0, x, y) ? 0 : 255;
        break;
    case Grey:
        r = g = b = ch(0);
        break;
    case Indexed:
        // Indexed pixels take the palette entry directly and carry no transparency.
        return paletteEntry(ch(0));
    case Rgb:
        r = ch(0), g = ch(1), b = ch(2);
        break;
    case Cmyk:
        // Each colour channel is multiplied by the fourth channel and divided by 255.
        r = ch(0) * ch(3) / 255, g = ch(1) * ch(3) / 255, b = ch(2) * ch(3) / 255;
        break;
    }
    // Transparency sits in the channel right after the colour channels: index 3 for RGB, 4 for
    // CMYK and 1 otherwise.
    const int colours = s.mode == Rgb ? 3 : s.mode == Cmyk ? 4 : 1;
    // Only a negative layer count marks the first extra channel as transparency; with a positive
    // count it is ignored.
    if (s.layerCount < 0 && s.channels > colours) {
        const int a = ch(colours);
        // Removes the white matte and leaves a premultiplied value: with alpha 128, stored 255
        // gives 128 and stored 128 gives 1, clamped to 0..a.
        auto un = [a](int v) { return qBound(0, v + a - 255, a); };
        return qRgba(un(r), un(g), un(b), a);
    }
    return qRgb(r, g, b);
}

QByteArray row(const PsdLayout& s, int c, int y)
{
    QByteArray out;
    // One-bit rows pack eight pixels a byte, most significant bit first, and pad to whole bytes.
    if (s.depth == 1) {
        out.fill('\0', (s.width + 7) / 8);
        for (int x = 0; x < s.width; ++x)
            if (sample(s, c, x, y))
                out[x / 8] = char(out[x / 8] | (0x80 >> (x % 8)));
        return out;
    }
    BEWriter w;
    for (int x = 0; x < s.width; ++x)
        s.depth == 8 ? w.u8(sample(s, c, x, y)) : w.u16(sample(s, c, x, y));
    return w.data();
}

QByteArray makePsd(const PsdLayout& s)
{
    BEWriter w;
    // Signature, version 1, six reserved bytes, then channels, height, width, depth and mode. That
    // puts channels at offset 12, height at 14, width at 18, depth at 22, mode at 24 and the
    // colour-data length at 26.
    w.tag("8BPS").u16(1).zeros(6).u16(s.channels).u32(uint32_t(s.height)).u32(uint32_t(s.width)).u16(s.depth).u16(s.mode);
    if (s.mode == Indexed) {
        // The palette is 768 bytes: all 256 reds, then all greens, then all blues.
        w.u32(768);
        for (int part = 0; part < 3; ++part)
            for (int i = 0; i < 256; ++i) {
                const QRgb p = paletteEntry(i);
                w.u8(part == 0 ? qRed(p) : part == 1 ? qGreen(p) : qBlue(p));
            }
    } else {
        w.u32(0);
    }
    // One image resource (skipped by length), signed with an unusual signature.
    w.u32(14).tag("MeSa").u16(1005).u16(0).u32(2).u16(0);
    // The layer section is eight bytes: the length of the layer info (4), a signed layer count,
    // and two bytes of padding.
    if (s.layerCount != 0)
        w.u32(8).u32(4).u16(s.layerCount).u16(0);
    else
        w.u32(0);
    // Compression 1 is run-length packing and 0 raw; both store channel after channel, each as a
    // run of rows.
    w.u16(s.rle ? 1 : 0);
    if (!s.rle) {
        for (int c = 0; c < s.channels; ++c)
            for (int y = 0; y < s.height; ++y)
                w.bytes(row(s, c, y));
        return w.data();
    }
    // Every row is packed separately, because the file lists each packed row's byte count before
    // any of the data.
    QList<QByteArray> packed;
    for (int c = 0; c < s.channels; ++c)
        for (int y = 0; y < s.height; ++y)
            packed.append(fixtures::packBits(row(s, c, y)));
    for (const QByteArray& p : packed)
        w.u16(int(p.size()));
    for (const QByteArray& p : packed)
        w.bytes(p);
    return w.data();
}

// The ICC profile resource (1039) of a document, found by its block header.
QByteArray embeddedProfile(const QByteArray& psd)
{
    // The block header is the "8BIM" signature followed by the two-byte resource id.
    const qsizetype at = psd.indexOf(QByteArray("8BIM\x04\x0F", 6));
    if (at < 0 || at + 7 > psd.size())
        return {};
    // Then comes a Pascal name: one length byte and the name, padded so the two together fill an
    // even number of bytes.
    const int nameLength = uchar(psd[at + 6]);
    // For "icc" (length 3), 1 + 3 is even and no pad is added; an empty name gets one pad byte,
    // putting the size at at + 8.
    const qsizetype sizeAt = at + 7 + nameLength + (nameLength % 2 == 0 ? 1 : 0);
    if (sizeAt + 4 > psd.size())
        return {};
    const uint32_t size = qFromBigEndian<uint32_t>(psd.constData() + sizeAt);
    // mid() stops at the end of the array if the declared size runs past it.
    return psd.mid(sizeAt + 4, qsizetype(size));
}

} // namespace

// Registers PsdLayout with the meta-type system so the data rows can carry it in a column.
Q_DECLARE_METATYPE(PsdLayout)

class TestPsd : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void packBitsExpandsRunsAndLiterals()
    {
        // 0xFE repeats the next byte three times, 0x02 copies three literals, 0x80 is skipped and
        // 0x00 copies one byte, which makes seven bytes of output from nine of input.
        const QByteArray in("\xFE\xAA\x02\x01\x02\x03\x80\x00\x09", 9);
        std::vector<uint8_t> out(7);
        // The return value is the number of input bytes consumed.
        QCOMPARE(readers::unpackBits(in, out), qsizetype(9));
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(out.data()), 7), QByteArray("\xAA\xAA\xAA\x01\x02\x03\x09", 7));
        // A literal claiming more bytes than remain, and a run cut at the end of the output.
        std::vector<uint8_t> small(2);
        // A literal longer than the remaining input is refused with -1.
        QCOMPARE(readers::unpackBits(QByteArray("\x05\x01", 2), small), qsizetype(-1));
        // A run of 128 bytes is cut to the two output bytes that exist, and both input bytes still
        // count as consumed.
        QCOMPARE(readers::unpackBits(QByteArray("\x81\x07", 2), small), qsizetype(2));
        QCOMPARE(int(small[1]), 7);
        // Word runs, as 16-bit pixels use.
        std::vector<uint8_t> words(6);
        // With a unit of 2, the run repeats the two-byte word 0x1234 three times, filling six
        // bytes.
        QCOMPARE(readers::unpackBits(QByteArray("\xFE\x12\x34", 3), words, 2), qsizetype(3));
        QCOMPARE(int(words[4]), 0x12);
        QCOMPARE(int(words[5]), 0x34);
    }

    void readsEveryModeAndDepth_data()
    {
        QTest::addColumn<PsdLayout>("layout");
        // layers defaults to 0, no layer section; negative values make the first extra channel
        // transparency.
        auto add = [](const char* name, int mode, int depth, int channels, bool rle, int layers = 0) {
            PsdLayout s;
            s.mode = mode, s.depth = depth, s.channels = channels, s.rle = rle, s.layerCount = layers;
            QTest::newRow(name) << s;
        };
        add("rgb 8 raw", Rgb, 8, 3, false);
        add("rgb 8 rle", Rgb, 8, 3, true);
        add("rgb 16 raw", Rgb, 16, 3, false);
        add("rgb 16 rle", Rgb, 16, 3, true);
        add("grey 8 raw", Grey, 8, 1, false);
        add("grey 8 rle", Grey, 8, 1, true);
        add("grey 16 raw", Grey, 16, 1, false);
        add("grey 16 rle", Grey, 16, 1, true);
        add("cmyk 8 raw", Cmyk, 8, 4, false);
        add("cmyk 8 rle", Cmyk, 8, 4, true);
        add("cmyk 16 rle", Cmyk, 16, 4, true);
        add("indexed rle", Indexed, 8, 1, true);
        add("bitmap raw", Bitmap, 1, 1, false);
        add("bitmap rle", Bitmap, 1, 1, true);
        // Four channels with a layer count of -1: the fourth channel is the merged transparency.
        add("rgb 8 with transparency", Rgb, 8, 4, true, -1);
        add("rgb 16 with transparency", Rgb, 16, 4, false, -1);
        add("grey with transparency", Grey, 8, 2, true, -1);
        add("cmyk with transparency", Cmyk, 8, 5, true, -2);
        // A positive layer count leaves the fourth channel as an ignored spare.
        add("rgb spare channel is no transparency", Rgb, 8, 4, true, 1);
    }
    void readsEveryModeAndDepth()
    {
        QFETCH(PsdLayout, layout);
        const QByteArray file = makePsd(layout);
        fixtures::keepAsSeed("psd", file);
        // The byte-array overload of ImportAllImages, given a fresh budget, must return exactly
        // one picture.
        const QList<QImage> images = readers::ImportAllImages(file, fixtures::FreshBudget());
        QCOMPARE(images.size(), qsizetype(1));
        const QImage& image = images.first();
        QCOMPARE(image.size(), QSize(layout.width, layout.height));
        bool anyTransparent = false;
        for (int y = 0; y < layout.height; ++y)
            for (int x = 0; x < layout.width; ++x) {
                const QRgb want = expected(layout, x, y);
                anyTransparent |= qAlpha(want) != 255;
                // Raw (premultiplied) values: un-premultiplying would blur the comparison.
                const QRgb got = reinterpret_cast<const QRgb*>(image.constScanLine(y))[x];
                // The expected pixel is already premultiplied by expected(), so it compares
                // directly with the raw scan line.
                const QRgb wantRaw = qAlpha(want) == 255 ? (0xFF000000 | want) : want;
                QVERIFY2(got == wantRaw, qPrintable(QStringLiteral("pixel %1,%2: got %3, want %4")
                                                        .arg(x).arg(y).arg(got, 8, 16).arg(wantRaw, 8, 16)));
            }
        // Any transparency must give ARGB32_Premultiplied, and fully opaque documents give RGB32.
        QCOMPARE(image.format(), anyTransparent ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    }

    void premultipliedColourTakesTheWhiteMatteOut()
    {
        PsdLayout s;
        s.channels = 4, s.layerCount = -1, s.width = 1, s.height = 1;
        // A half-transparent pure red stored over white reads (255, 128, 128) with alpha 128.
        BEWriter w;
        // A 1 by 1, 8-bit RGB header with four channels, followed by empty colour data and an
        // empty resource section.
        w.tag("8BPS").u16(1).zeros(6).u16(4).u32(1).u32(1).u16(8).u16(Rgb).u32(0).u32(0);
        // Layer section with count -1, raw compression, then the four channel bytes R 255, G 128,
        // B 128, A 128.
        w.u32(8).u32(4).u16(-1).u16(0).u16(0).u8(255).u8(128).u8(128).u8(128);
        const QImage image = readers::PsdReader::read(w.data(), fixtures::FreshBudget());
        QVERIFY(!image.isNull());
        const QRgb p = reinterpret_cast<const QRgb*>(image.constScanLine(0))[0];
        QCOMPARE(qAlpha(p), 128);
        QCOMPARE(qRed(p), 128);
        // Green and blue come out at 128 + 128 - 255 = 1 once the white matte is taken out.
        QCOMPARE(qGreen(p), 1);
        QCOMPARE(qBlue(p), 1);
    }

    void wideGamutProfileIsConvertedToSrgb()
    {
        const QRgb stored = fixtures::WideGreen;
        // The AdobeRgb profile is embedded with the stored value WideGreen, which the reader must
        // map to sRGB.
        const QByteArray icc = QColorSpace(QColorSpace::AdobeRgb).iccProfile();
        BEWriter w;
        w.tag("8BPS").u16(1).zeros(6).u16(3).u32(2).u32(2).u16(8).u16(Rgb).u32(0);
        BEWriter resources;
        // A 1005 block comes first, so the reader must walk past it by its length to find the
        // profile block.
        resources.tag("8BIM").u16(1005).u16(0).u32(2).u16(0); // another block first
        // Resource 1039 is named "icc"; one length byte plus three characters is already even, so
        // no pad follows.
        resources.tag("8BIM").u16(1039).u8(3).bytes("icc").u32(uint32_t(icc.size())).bytes(icc);
        // Pads the resource section to an even length.
        resources.alignTo2();
        // Empty layer section, then compression 0 and raw channel planes of four bytes each for
        // the 2 by 2 picture.
        w.u32(uint32_t(resources.size())).bytes(resources.data()).u32(0).u16(0);
        for (int c : {qRed(stored), qGreen(stored), qBlue(stored)})
            w.u8(c).u8(c).u8(c).u8(c);
        fixtures::keepAsSeed("psd", w.data());
        const QImage image = readers::PsdReader::read(w.data(), fixtures::FreshBudget());
        QVERIFY(!image.isNull());
        const QString mismatch = fixtures::wideGreenMismatch(image.pixel(1, 1), 1);
        QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
    }

    void refusesDamagedOrUnsupportedHeaders_data()
    {
        QTest::addColumn<QByteArray>("file");
        PsdLayout s;
        // The default layout: 7 by 5, 8-bit RGB, raw, no layer section.
        const QByteArray good = makePsd(s);
        auto patched = [&](int offset, QByteArray bytes) {
            QByteArray b = good;
            b.replace(offset, bytes.size(), bytes);
            return b;
        };
        // Offset 4 holds the version.
        QTest::newRow("version 2 (large document)") << patched(4, QByteArray("\x00\x02", 2));
        QTest::newRow("no channel") << patched(12, QByteArray("\x00\x00", 2));
        QTest::newRow("57 channels") << patched(12, QByteArray("\x00\x39", 2));
        // Offset 18 is the width; 0x4001 is 16385, one past the limit.
        QTest::newRow("width beyond 16384") << patched(18, QByteArray("\x00\x00\x40\x01", 4));
        QTest::newRow("zero height") << patched(14, QByteArray("\x00\x00\x00\x00", 4));
        // Offset 22 is the depth; 32 bits are not read.
        QTest::newRow("32-bit samples") << patched(22, QByteArray("\x00\x20", 2));
        QTest::newRow("Lab mode") << patched(24, QByteArray("\x00\x09", 2));
        QTest::newRow("bitmap at 8 bits") << patched(24, QByteArray("\x00\x00", 2));
        // Offset 26 is the colour-data length; this value far exceeds the file.
        QTest::newRow("colour data longer than the file") << patched(26, QByteArray("\x7F\x00\x00\x00", 4));
        QTest::newRow("raw data cut short") << good.left(good.size() - 1);
        PsdLayout rle;
        rle.rle = true;
        const QByteArray packed = makePsd(rle);
        QTest::newRow("rle rows cut short") << packed.left(packed.size() - 3);
        QByteArray zip = good;
        // 26 header bytes, 4 for the empty colour-data length, 18 for the resource section (its
        // length plus the 14-byte block) and 4 for the empty layer section put the compression
        // field at offset 52.
        zip.replace(26 + 4 + 18 + 4, 2, QByteArray("\x00\x02", 2));
        QTest::newRow("zip compression") << zip;
        // 16384 x 16384 RGB claims 1 GiB: refused before any allocation.
        QTest::newRow("picture beyond the allocation limit")
            << patched(14, QByteArray("\x00\x00\x40\x00\x00\x00\x40\x00", 8));
    }
    void refusesDamagedOrUnsupportedHeaders()
    {
        QFETCH(QByteArray, file);
        QVERIFY(readers::PsdReader::read(file, fixtures::FreshBudget()).isNull());
        // The byte-array importer must refuse the same files and return an empty list.
        QVERIFY(readers::ImportAllImages(file, fixtures::FreshBudget()).isEmpty());
    }

    void damagedVariantsGiveNothingOrAWholePicture()
    {
        for (bool rle : { false, true }) {
            PsdLayout s;
            s.rle = rle, s.channels = 4, s.layerCount = -1, s.width = 23, s.height = 9;
            for (const QByteArray& bad : fixtures::damagedVariants(makePsd(s))) {
                const QImage image = readers::PsdReader::read(bad, fixtures::FreshBudget());
                // A damaged document may still read, but never as an image with a zero side.
                QVERIFY(image.isNull() || (image.width() > 0 && image.height() > 0));
            }
        }
    }

    // A .jpg name on PSD content: the path overload of ImportAllImages must go by the content.
    void readsMisnamedFileByContent()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("not-a-psd.jpg"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(makePsd(PsdLayout {}));
        f.close();
        QCOMPARE(readers::ImportAllImages(path, fixtures::FreshBudget()).size(), qsizetype(1));
        // A missing file gives an empty list.
        QVERIFY(readers::ImportAllImages(dir.filePath(QStringLiteral("missing.psd")), fixtures::FreshBudget()).isEmpty());
    }

    void realWorldDocumentsMatchTheirReferences_data()
    {
        QTest::addColumn<QString>("name");
        const QDir dir(fixtures::sharedPictures() + QStringLiteral("/psd"));
        // Without the shared fixture folder, the whole data set is skipped.
        if (!dir.exists())
            QSKIP("shared picture fixtures absent");
        for (const QString& name : dir.entryList({ QStringLiteral("*.psd") }))
            QTest::newRow(qPrintable(name)) << dir.filePath(name);
    }
    void realWorldDocumentsMatchTheirReferences()
    {
        QFETCH(QString, name);
        const QString base = QFileInfo(name).fileName();
        const QList<QImage> images = readers::ImportAllImages(name, fixtures::FreshBudget());
        // The 32-bit float document must be refused; there is no reference to compare.
        if (base == QLatin1String("32bit5x5.psd")) {
            QVERIFY2(images.isEmpty(), "32-bit float documents are refused");
            return;
        }
        QCOMPARE(images.size(), qsizetype(1));
        // Each document's reference sits beside it with ".ref.png" appended to the full name.
        QImage reference(name + QStringLiteral(".ref.png"));
        // Without a reference, only a non-null result is required.
        if (reference.isNull()) {
            QVERIFY(!images.first().isNull());
            return;
        }
        // These files keep only a placeholder picture as their composite; the reference is a
        // flattening of the layers, which we do not do.
        const bool placeholder = base == QLatin1String("adobehq_layers.v5.psd") || base == QLatin1String("jugware-icon.psd");
        // The references are not colour-managed; a document's own profile is applied to them here
        // (the grey ones carry a printer's dot-gain curve).
        QFile file(name);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // embeddedProfile returns an empty array when the document has no 1039 block, and the
        // resulting colour space is then invalid.
        const QColorSpace profile = QColorSpace::fromIccProfile(embeddedProfile(file.readAll()));
        // Only a valid profile other than sRGB changes the reference, by tagging it and converting
        // it to sRGB.
        if (profile.isValid() && profile != QColorSpace(QColorSpace::SRgb)) {
            reference = reference.convertToFormat(QImage::Format_ARGB32);
            reference.setColorSpace(profile);
            reference.convertToColorSpace(QColorSpace(QColorSpace::SRgb));
        }
        // meanDifferenceOnWhite gives the difference between the two images that is logged and
        // limited below.
        const double diff = fixtures::meanDifferenceOnWhite(images.first(), reference);
        qInfo("%s: %dx%d, difference %.2f", qPrintable(base), images.first().width(), images.first().height(), diff);
        QCOMPARE(images.first().size(), reference.size());
        // Placeholder documents are checked only for size, since their stored composite does not
        // show the layers.
        if (!placeholder)
            QUORVELLE_VERIFY_PICTURE(diff <= 12, images.first(), reference, QStringLiteral("mean difference %1").arg(diff));
    }
};

QTEST_GUILESS_MAIN(TestPsd)
#include "tst_psd.moc"
