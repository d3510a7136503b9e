#include "pictures/readers/FileImporter.h"
#include "pictures/readers/IcnsReader.h"
#include "pictures/readers/IconFamily.h"
#include "pictures/readers/IcoReader.h"

#include "Jp2Encoder.h"
#include "PixelCheck.h"
#include "ReaderFixtures.h"

#include <QBuffer>
#include <QDir>
#include <QLoggingCategory>
#include <QTest>

using fixtures::BEWriter;

namespace {

QRgb colourAt(int x, int y)
{
    return qRgb((x * 16) & 0xFF, (y * 16) & 0xFF, ((x + y) * 8) & 0xFF);
}

int alphaAt(int x, int y)
{
    return (x < 4) ? 0 : (y < 8 ? 255 : 128);
}

QByteArray pngOf(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

QImage argbPicture(int size)
{
    QImage image(size, size, QImage::Format_ARGB32);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const QRgb c = colourAt(x, y);
            image.setPixel(x, y, qRgba(qRed(c), qGreen(c), qBlue(c), alphaAt(x, y)));
        }
    return image;
}

int jp2Sample(int x, int y, int c)
{
    const QRgb col = colourAt(x, y);
    switch (c) {
    case 0: return qRed(col);
    case 1: return qGreen(col);
    case 2: return qBlue(col);
    default: return alphaAt(x, y);
    }
}

// is32 (RLE) + s8mk (mask), ic07 (PNG, 128) and ic08 (JPEG 2000, 256).
QByteArray icnsFile(bool withJp2 = true)
{
    QList<QPair<QByteArray, QByteArray>> blocks;
    QByteArray rle, mask;
    for (int c = 0; c < 3; ++c) {
        QByteArray channel;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                channel.append(char(c == 0 ? 200 : c == 1 ? qGreen(colourAt(x, y)) : qBlue(colourAt(x, y))));
        rle.append(fixtures::icnsRle(channel));
    }
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            mask.append(char(alphaAt(x, y)));
    blocks.append({ "is32", rle });
    blocks.append({ "s8mk", mask });
    blocks.append({ "ic07", pngOf(argbPicture(128)) });
    if (withJp2)
        blocks.append({ "ic08", fixtures::encodeJpeg2000(fixtures::componentsOf(256, 256, 4, jp2Sample), false) });
    return fixtures::icnsOf(blocks);
}

// A 24-bit entry with its AND mask (16 x 16), a 32-bit one with alpha (32 x 32) and a PNG one.
QByteArray icoFile()
{
    QList<QPair<int, QByteArray>> entries; // size, data
    BEWriter bmp24;
    bmp24.u32le(40).u32le(16).u32le(32).u16le(1).u16le(24).u32le(0).u32le(0).u32le(0).u32le(0).u32le(0).u32le(0);
    for (int y = 15; y >= 0; --y)
        for (int x = 0; x < 16; ++x)
            bmp24.u8(qBlue(colourAt(x, y))).u8(qGreen(colourAt(x, y))).u8(qRed(colourAt(x, y)));
    for (int y = 15; y >= 0; --y) {
        int bits = 0;
        for (int x = 0; x < 16; ++x)
            if (alphaAt(x, y) == 0)
                bits |= 0x8000 >> x;
        bmp24.u16(bits).u16(0);
    }
    entries.append({ 16, bmp24.data() });
    BEWriter bmp32;
    bmp32.u32le(40).u32le(32).u32le(64).u16le(1).u16le(32).u32le(0).u32le(0).u32le(0).u32le(0).u32le(0).u32le(0);
    for (int y = 31; y >= 0; --y)
        for (int x = 0; x < 32; ++x)
            bmp32.u8(qBlue(colourAt(x, y))).u8(qGreen(colourAt(x, y))).u8(qRed(colourAt(x, y))).u8(alphaAt(x, y));
    bmp32.zeros(32 * 4);
    entries.append({ 32, bmp32.data() });
    entries.append({ 48, pngOf(argbPicture(48)) });

    BEWriter w;
    w.u16le(0).u16le(1).u16le(int(entries.size()));
    uint32_t offset = uint32_t(6 + 16 * entries.size());
    for (const auto& [size, data] : entries) {
        const int bits = size == 16 ? 24 : 32;
        w.u8(size).u8(size).u8(0).u8(0).u16le(1).u16le(bits).u32le(uint32_t(data.size())).u32le(offset);
        offset += uint32_t(data.size());
    }
    for (const auto& entry : entries)
        w.bytes(entry.second);
    return w.data();
}

QImage solid(int side, QRgb colour)
{
    QImage image(side, side, QImage::Format_ARGB32);
    image.fill(colour);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side / 4; ++x)
            image.setPixel(x, y, qRgba(0, 0, 0, 0));
    return image;
}

// The blocks of the family tests, by name.
QPair<QByteArray, QByteArray> block(const QByteArray& name)
{
    const QRgb small = qRgb(200, 0, 0), large = qRgb(0, 200, 0), huge = qRgb(0, 0, 200), thumb = qRgb(200, 200, 0);
    if (name == "is32") return {name, fixtures::classic32("is32", 16, small)};
    if (name == "s8mk") return {name, fixtures::mask8(16)};
    if (name == "ics#") return {name, fixtures::oneBit(16)};
    if (name == "il32") return {name, fixtures::classic32("il32", 32, large)};
    if (name == "l8mk") return {name, fixtures::mask8(32)};
    if (name == "ICN#") return {name, fixtures::oneBit(32)};
    if (name == "icl8") return {name, QByteArray(32 * 32, char(5))};
    if (name == "ih32") return {name, fixtures::classic32("ih32", 48, huge)};
    if (name == "h8mk") return {name, fixtures::mask8(48)};
    if (name == "ich#") return {name, fixtures::oneBit(48)};
    if (name == "it32") return {name, fixtures::classic32("it32", 128, thumb)};
    if (name == "t8mk") return {name, fixtures::mask8(128)};
    if (name == "ic08") return {name, pngOf(solid(256, qRgb(0, 200, 200)))};
    return {name, {}};
}

QtMessageHandler previousHandler = nullptr;

// Qt's icon-family handler warns on every damaged member it meets: too loud for the corpus.
void quietIconWarnings(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (message.startsWith(QLatin1String("QICNSHandler")) || message.startsWith(QLatin1String("Scan of the icon")))
        return;
    previousHandler(type, context, message);
}

// `got` from a premultiplied picture (QImage::pixel gives it as stored), `want` straight.
bool sameColour(QRgb a, QRgb b, int tolerance)
{
    b = qPremultiply(b);
    return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance
        && std::abs(qBlue(a) - qBlue(b)) <= tolerance && std::abs(qAlpha(a) - qAlpha(b)) <= tolerance;
}

} // namespace

class TestIcons : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QLoggingCategory::setFilterRules(QStringLiteral("qt.gui.imageio*=false"));
        previousHandler = qInstallMessageHandler(quietIconWarnings);
    }

    void readsEveryIconFamilyMember()
    {
        const QByteArray file = icnsFile();
        fixtures::keepAsSeed("icons", file);
        const QList<QImage> images = readers::ImportAllImages(file, fixtures::FreshBudget());
        QCOMPARE(images.size(), qsizetype(3));
        QCOMPARE(images[0].size(), QSize(16, 16));
        QCOMPARE(images[1].size(), QSize(128, 128));
        QCOMPARE(images[2].size(), QSize(256, 256));
        for (const QImage& image : images)
            QCOMPARE(image.format(), QImage::Format_ARGB32_Premultiplied);
        // RLE member with its 8-bit mask.
        QCOMPARE(images[0].pixel(2, 2), qRgba(0, 0, 0, 0));
        QCOMPARE(images[0].pixel(9, 3), qRgb(200, qGreen(colourAt(9, 3)), qBlue(colourAt(9, 3))));
        QCOMPARE(qAlpha(images[0].pixel(9, 12)), 128);
        // PNG and JPEG 2000 members, alpha kept.
        for (int i : { 1, 2 })
            for (const QPoint p : { QPoint(1, 1), QPoint(10, 5), QPoint(60, 100), QPoint(100, 7) })
                QVERIFY2(sameColour(images[i].pixel(p), argbPicture(1 + p.x() + p.y()).pixel(p), 2),
                         qPrintable(QStringLiteral("member %1 at %2,%3: %4").arg(i).arg(p.x()).arg(p.y()).arg(images[i].pixel(p), 8, 16)));
    }

    // Each channel of a 24-bit member packed by the family's runs, the red one beginning with a
    // literal of one byte (a zero count byte), which only it32's four header bytes may not be
    // mistaken for; or unpacked, four bytes a pixel. Every pixel exact, with its 8-bit mask.
    void readsTheColoursOfEveryClassicMember_data()
    {
        QTest::addColumn<QByteArray>("type");
        QTest::addColumn<int>("side");
        QTest::addColumn<bool>("packed");
        QTest::newRow("is32") << QByteArray("is32") << 16 << true;
        QTest::newRow("il32") << QByteArray("il32") << 32 << true;
        QTest::newRow("ih32") << QByteArray("ih32") << 48 << true;
        QTest::newRow("it32, after its four bytes") << QByteArray("it32") << 128 << true;
        QTest::newRow("il32 unpacked") << QByteArray("il32") << 32 << false;
    }
    void readsTheColoursOfEveryClassicMember()
    {
        QFETCH(QByteArray, type);
        QFETCH(int, side);
        QFETCH(bool, packed);
        // Red 0, then a run of 9: the packed red begins 00 00 80 09.
        const auto colour = [](int x, int y) {
            const int red = x == 0 && y == 0 ? 0 : y == 0 && x < 4 ? 9 : (x * 7 + y * 3) & 0xFF;
            return qRgb(red, qGreen(colourAt(x, y)), qBlue(colourAt(x, y)));
        };
        QByteArray data = type == "it32" ? QByteArray(4, '\0') : QByteArray();
        QByteArray channels[3];
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x) {
                const QRgb c = colour(x, y);
                if (!packed)
                    data.append(char(0)).append(char(qRed(c))).append(char(qGreen(c))).append(char(qBlue(c)));
                channels[0].append(char(qRed(c)));
                channels[1].append(char(qGreen(c)));
                channels[2].append(char(qBlue(c)));
            }
        if (packed) {
            for (const QByteArray& channel : channels)
                data.append(fixtures::icnsRle(channel));
            QCOMPARE(data.mid(type == "it32" ? 4 : 0, 4), QByteArray("\x00\x00\x80\x09", 4));
        }
        QByteArray mask;
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x)
                mask.append(char(alphaAt(x, y)));
        const QByteArray maskType = QByteArray(1, type.at(1)) + "8mk";
        const QByteArray file = fixtures::icnsOf({{type, data}, {maskType, mask}});
        fixtures::keepAsSeed("icons", file);
        const QList<QImage> family = readers::IconFamily::read(file, fixtures::FreshBudget());
        const QList<QImage> all = readers::ImportAllImages(file, fixtures::FreshBudget());
        QCOMPARE(family.size(), qsizetype(1));
        QCOMPARE(all.size(), qsizetype(1));
        for (const QImage& image : {family.first(), all.first()}) {
            QCOMPARE(image.size(), QSize(side, side));
            QCOMPARE(image.format(), QImage::Format_ARGB32_Premultiplied);
            for (int y = 0; y < side; ++y)
                for (int x = 0; x < side; ++x) {
                    const QRgb c = colour(x, y);
                    const QRgb want = qPremultiply(qRgba(qRed(c), qGreen(c), qBlue(c), alphaAt(x, y)));
                    if (image.pixel(x, y) != want)
                        QFAIL(qPrintable(QStringLiteral("at %1,%2: %3 for %4").arg(x).arg(y)
                                             .arg(image.pixel(x, y), 8, 16).arg(want, 8, 16)));
                }
        }
    }

    // A member whose packed channels end before the picture is full is left out; the file's
    // other members still read.
    void aShortPackedMemberIsLeftOut()
    {
        const QByteArray large = fixtures::classic32("il32", 32, qRgb(0, 200, 0));
        const QByteArray file = fixtures::icnsOf({block("is32"), block("s8mk"), {"il32", large.left(large.size() - 2)},
                                                  block("l8mk")});
        fixtures::keepAsSeed("icons", file);
        QList<int> sides;
        for (const QImage& image : readers::IconFamily::read(file, fixtures::FreshBudget()))
            sides.append(image.width());
        QCOMPARE(sides, QList<int>{16});
    }

    void readsEveryIconEntryWithItsMask()
    {
        const QByteArray file = icoFile();
        fixtures::keepAsSeed("icons", file);
        const QList<QImage> images = readers::ImportAllImages(file, fixtures::FreshBudget());
        QCOMPARE(images.size(), qsizetype(3));
        QCOMPARE(images[0].size(), QSize(16, 16));
        QCOMPARE(images[1].size(), QSize(32, 32));
        QCOMPARE(images[2].size(), QSize(48, 48));
        // The 24-bit entry: the AND mask makes the first four columns transparent.
        QCOMPARE(images[0].format(), QImage::Format_ARGB32_Premultiplied);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                QCOMPARE(images[0].pixel(x, y), x < 4 ? qRgba(0, 0, 0, 0) : colourAt(x, y));
        for (int i : { 1, 2 })
            for (const QPoint p : { QPoint(1, 1), QPoint(10, 5), QPoint(20, 20), QPoint(30, 7) })
                QVERIFY2(sameColour(images[i].pixel(p), argbPicture(48).pixel(p), 2),
                         qPrintable(QStringLiteral("entry %1 at %2,%3: %4 for %5").arg(i).arg(p.x()).arg(p.y())
                                        .arg(images[i].pixel(p), 8, 16).arg(argbPicture(48).pixel(p), 8, 16)));
    }

    void opaqueEntryComesBackOpaque()
    {
        QByteArray file = icoFile();
        // The 24-bit entry's mask all clear: an opaque picture.
        const int maskStart = 6 + 3 * 16 + 40 + 16 * 16 * 3;
        file.replace(maskStart, 16 * 4, QByteArray(16 * 4, '\0'));
        const QImage image = readers::ImportAllImages(file, fixtures::FreshBudget()).first();
        QCOMPARE(image.format(), QImage::Format_RGB32);
        QCOMPARE(image.pixel(0, 0), colourAt(0, 0));
    }

    void refusesDamagedContainers_data()
    {
        QTest::addColumn<QByteArray>("file");
        const QByteArray icns = icnsFile(false);
        QTest::newRow("icns cut short") << icns.left(icns.size() - 10);
        QByteArray badBlock = icns;
        badBlock.replace(12, 4, QByteArray("\x7F\x00\x00\x00", 4));
        QTest::newRow("icns block longer than the file") << badBlock;
        QByteArray tiny = icns;
        tiny.replace(12, 4, QByteArray("\x00\x00\x00\x04", 4));
        QTest::newRow("icns block shorter than its header") << tiny;
        const QByteArray ico = icoFile();
        QTest::newRow("ico cut short") << ico.left(ico.size() - 100);
        QTest::newRow("ico without entries") << QByteArray("\x00\x00\x01\x00\x00\x00", 6);
        QByteArray offset = ico;
        offset.replace(6 + 12, 4, QByteArray("\xFF\xFF\x00\x00", 4));
        QTest::newRow("ico entry beyond the file") << offset;
    }
    void refusesDamagedContainers()
    {
        QFETCH(QByteArray, file);
        QVERIFY(readers::ImportAllImages(file, fixtures::FreshBudget()).isEmpty());
    }

    void damagedVariantsGiveNothingOrWholePictures()
    {
        const QByteArray family = fixtures::icnsOf({block("is32"), block("s8mk"), block("ICN#"), block("icl8"), block("ih32"),
                                          block("ich#"), block("it32"), block("t8mk")});
        for (const QByteArray& good : { icnsFile(false), icoFile(), family })
            for (const QByteArray& bad : fixtures::damagedVariants(good, 150)) {
                for (const QImage& image : readers::ImportAllImages(bad, fixtures::FreshBudget()))
                    QVERIFY(!image.isNull() && image.width() > 0);
                for (const QImage& image : readers::IconFamily::read(bad, fixtures::FreshBudget()))
                    QVERIFY(!image.isNull() && image.width() > 0);
            }
        // A 24-bit entry on its own: header fields checked before the pixels are read.
        const QByteArray entry = icoFile().mid(6 + 3 * 16, 40 + 16 * 16 * 3 + 16 * 4);
        for (const QByteArray& bad : fixtures::damagedVariants(entry, 150)) {
            const QImage image = readers::IcoReader::readBmp24(bad);
            QVERIFY(image.isNull() || image.width() > 0);
        }
    }

    void theIconFamilyIsItsCompleteMembersLargestFirst_data()
    {
        QTest::addColumn<QByteArrayList>("blocks");
        QTest::addColumn<QList<int>>("sides");
        QTest::addColumn<QList<QRgb>>("colours");
        const QRgb small = qRgb(200, 0, 0), large = qRgb(0, 200, 0), huge = qRgb(0, 0, 200),
                   thumb = qRgb(200, 200, 0), png = qRgb(0, 200, 200), black = qRgb(0, 0, 0);
        QTest::newRow("every size, smallest first in the file")
            << QByteArrayList{"is32", "s8mk", "il32", "l8mk", "ih32", "h8mk", "it32", "t8mk"}
            << QList<int>{128, 48, 32, 16} << QList<QRgb>{thumb, huge, large, small};
        QTest::newRow("a member without its mask is left out")
            << QByteArrayList{"is32", "s8mk", "ih32", "il32", "l8mk", "it32"} << QList<int>{32, 16}
            << QList<QRgb>{large, small};
        QTest::newRow("the 1-bit mask stands in for the 8-bit one")
            << QByteArrayList{"ich#", "ih32"} << QList<int>{48} << QList<QRgb>{huge};
        QTest::newRow("the deepest member of a size")
            << QByteArrayList{"ICN#", "il32", "l8mk"} << QList<int>{32} << QList<QRgb>{large};
        // An 8-bit member's colours come from the system palette: only its mask is looked at.
        QTest::newRow("an 8-bit member with the 8-bit mask")
            << QByteArrayList{"icl8", "l8mk"} << QList<int>{32} << QList<QRgb>{0};
        QTest::newRow("an 8-bit member with the 1-bit mask")
            << QByteArrayList{"ICN#", "icl8"} << QList<int>{32} << QList<QRgb>{0};
        QTest::newRow("a 1-bit member is complete by itself")
            << QByteArrayList{"ics#"} << QList<int>{16} << QList<QRgb>{black};
        QTest::newRow("a larger PNG member is the thumbnail")
            << QByteArrayList{"it32", "t8mk", "ic08", "is32", "s8mk"} << QList<int>{256, 16}
            << QList<QRgb>{png, small};
        QTest::newRow("no complete member") << QByteArrayList{"it32", "is32", "il32"} << QList<int>{}
                                            << QList<QRgb>{};
    }
    void theIconFamilyIsItsCompleteMembersLargestFirst()
    {
        QFETCH(QByteArrayList, blocks);
        QFETCH(QList<int>, sides);
        QFETCH(QList<QRgb>, colours);
        QList<QPair<QByteArray, QByteArray>> file;
        for (const QByteArray& name : blocks)
            file.append(block(name));
        const QByteArray bytes = fixtures::icnsOf(file);
        fixtures::keepAsSeed("icons", bytes);
        const QList<QImage> family = readers::IconFamily::read(bytes, fixtures::FreshBudget());
        QList<int> got;
        for (const QImage& image : family)
            got.append(image.width());
        QCOMPARE(got, sides);
        for (qsizetype i = 0; i < family.size(); ++i) {
            const QImage& image = family.at(i);
            QCOMPARE(image.format(), QImage::Format_ARGB32_Premultiplied);
            // Each with its own mask: the left quarter clear, the rest its colour.
            QCOMPARE(qAlpha(image.pixel(0, image.height() / 2)), 0);
            if (colours.at(i) != 0)
                QCOMPARE(image.pixel(image.width() - 1, image.height() / 2), colours.at(i));
            else
                QCOMPARE(qAlpha(image.pixel(image.width() - 1, image.height() / 2)), 255);
        }
    }

    void theIconFamilyOfAWindowsIconTakesOneEntryPerSize()
    {
        // Entries of 16 (24 bits with its AND mask), 32 and 48 pixels: the family is 48, 32, 16.
        const QList<QImage> family = readers::IconFamily::read(icoFile(), fixtures::FreshBudget());
        QList<int> got;
        for (const QImage& image : family)
            got.append(image.width());
        QCOMPARE(got, (QList<int>{48, 32, 16}));
        QCOMPARE(qAlpha(family.last().pixel(0, 0)), 0);
        QCOMPARE(family.last().pixel(8, 3), colourAt(8, 3));
    }

    void realWorldIconFamilies_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QList<int>>("sides");
        const QString dir = fixtures::sharedPictures();
        if (!QDir(dir).exists())
            QSKIP("shared picture fixtures absent");
        QTest::newRow("GenericJavaApp.icns") << dir + QStringLiteral("/icns/GenericJavaApp.icns")
                                             << QList<int>{128, 32, 16};
        QTest::newRow("7zIcon.icns (JPEG 2000 members)") << dir + QStringLiteral("/icns/7zIcon.icns")
                                                         << QList<int>{512, 32, 16};
        QTest::newRow("XMLExport.icns (no masks)") << dir + QStringLiteral("/icns/XMLExport.icns") << QList<int>{};
        QTest::newRow("down.ico") << dir + QStringLiteral("/ico/down.ico") << QList<int>{256, 48, 32, 16};
    }
    void realWorldIconFamilies()
    {
        QFETCH(QString, path);
        QFETCH(QList<int>, sides);
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QList<int> got;
        for (const QImage& image : readers::IconFamily::read(f.readAll(), fixtures::FreshBudget()))
            got.append(image.width());
        QCOMPARE(got, sides);
    }

    void realWorldIconFamiliesMatchTheirReferences_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("members");
        const QString dir = fixtures::sharedPictures();
        if (!QDir(dir).exists())
            QSKIP("shared picture fixtures absent");
        QTest::newRow("7zIcon.icns (JPEG 2000 members)") << dir + QStringLiteral("/icns/7zIcon.icns") << 5;
        QTest::newRow("GenericJavaApp.icns") << dir + QStringLiteral("/icns/GenericJavaApp.icns") << 7;
        QTest::newRow("XMLExport.icns") << dir + QStringLiteral("/icns/XMLExport.icns") << 4;
        QTest::newRow("down.ico") << dir + QStringLiteral("/ico/down.ico") << 12;
        QTest::newRow("JavaCup.ico") << dir + QStringLiteral("/ico/JavaCup.ico") << 9;
        QTest::newRow("joypad.ico") << dir + QStringLiteral("/ico/joypad.ico") << 8;
    }
    void realWorldIconFamiliesMatchTheirReferences()
    {
        QFETCH(QString, path);
        QFETCH(int, members);
        const QList<QImage> images = readers::ImportAllImages(path, fixtures::FreshBudget());
        QCOMPARE(images.size(), qsizetype(members));
        for (int i = 0; i < members; ++i) {
            const QImage reference(path + QStringLiteral(".ref-%1.png").arg(i + 1));
            if (reference.isNull())
                continue;
            const double diff = fixtures::meanDifferenceOnWhite(images[i], reference);
            QUORVELLE_VERIFY_PICTURE(diff >= 0 && diff <= 12, images[i], reference,
                                     QStringLiteral("member %1: %2x%3, difference %4")
                                         .arg(i + 1).arg(images[i].width()).arg(images[i].height()).arg(diff));
        }
    }
};

QTEST_GUILESS_MAIN(TestIcons)
#include "tst_icons.moc"
