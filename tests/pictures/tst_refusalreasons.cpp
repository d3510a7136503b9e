// Why the readers refuse a broken file: one table of damaged files of every type, each read the
// way the game reads it, with the short reason the file's budget keeps for the log.

#include "pictures/PicList.h"
#include "pictures/PictureDecoderProcess.h"
#include "pictures/PictureReaders.h"
#include "pictures/PictureTypes.h"
#include "platform/ModuleState.h"
#include "platform/PictureBudget.h"

#include "Jp2Encoder.h"
#include "PictureFixtures.h"
#include "ReaderFixtures.h"
#include "ScratchDir.h"

#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

using fixtures::BEWriter;

namespace {

int jp2Grey(int x, int y, int)
{
    return (x * 16 + y * 8) & 0xFF;
}

QByteArray jp2(bool codestream)
{
    return fixtures::encodeJpeg2000(fixtures::componentsOf(32, 32, 1, jp2Grey), codestream);
}

// A codestream whose SIZ marker declares `width` x `height` (and one tile as large).
QByteArray codestreamClaiming(quint32 width, quint32 height)
{
    BEWriter w;
    w.u16(0xFF4F).u16(0xFF51).u16(41).u16(0).u32(width).u32(height).u32(0).u32(0);
    w.u32(width).u32(height).u32(0).u32(0).u16(1).u8(7).u8(1).u8(1);
    w.u16(0xFFD9);
    return w.data();
}

// A PSD of 4 x 2 grey pixels, raw, with the given mode, depth and compression.
QByteArray psd(int mode, int depth, int compression)
{
    BEWriter w;
    w.tag("8BPS").u16(1).zeros(6).u16(1).u32(2).u32(4).u16(depth).u16(mode);
    w.u32(0).u32(0).u32(0).u16(compression);
    w.zeros(8);
    return w.data();
}

// The opening of a version 2 picture of 8 x 8, up to its first opcode.
BEWriter pictOpening()
{
    BEWriter w;
    w.u16(0).rect(0, 0, 8, 8).u16(0x0011).u16(0x02FF).u16(0x0C00);
    w.u16(0xFFFF).u16(0xFFFF).u32(0).u32(0).u32(8u << 16).u32(8u << 16).u32(0);
    return w;
}

// A picture whose one operation copies an 8 x 8 pixmap of `pixelSize` bits.
QByteArray pict(int pixelSize)
{
    BEWriter w = pictOpening();
    w.u16(0x009A).u32(0xFF);                 // DirectBitsRect, base address
    w.u16(0x8000 | 32).rect(0, 0, 8, 8);      // rowBytes, bounds
    w.u16(0).u16(1).u32(0).u32(72u << 16).u32(72u << 16);
    w.u16(16).u16(pixelSize).u16(3).u16(8).u32(0).u32(0).u32(0);
    w.rect(0, 0, 8, 8).rect(0, 0, 8, 8).u16(0); // source, destination, mode
    for (int y = 0; y < 8; ++y)
        w.zeros(32);
    w.u16(0x00FF);
    return w.data();
}

// A picture whose clip region says it has `size` bytes.
QByteArray pictClippedBy(int size)
{
    BEWriter w = pictOpening();
    w.u16(0x0001).u16(size).rect(0, 0, 8, 8).u16(0x00FF);
    return w.data();
}

// An icon file of one 16 x 16 entry holding `entry`.
QByteArray ico(const QByteArray& entry)
{
    BEWriter w;
    w.u16le(0).u16le(1).u16le(1);
    w.u8(16).u8(16).u8(0).u8(0).u16le(1).u16le(32).u32le(uint32_t(entry.size())).u32le(22);
    w.bytes(entry);
    return w.data();
}

// A bitmap entry header of the given size (width, doubled height) and bit count.
QByteArray bitmapEntry(int width, int doubledHeight, int bits)
{
    BEWriter w;
    w.u32le(40).u32le(uint32_t(width)).u32le(uint32_t(doubledHeight)).u16le(1).u16le(bits);
    w.u32le(0).u32le(0).u32le(0).u32le(0).u32le(0).u32le(0);
    return w.data();
}

// The PNG with one byte of its header changed (and the header's checksum made right again).
QByteArray withIhdrByte(const QByteArray& png, int offset, char value)
{
    QByteArray out = png;
    out[offset] = value;
    qToBigEndian(fixtures::crc32(out.mid(12, 17)), out.data() + 29);
    return out;
}

QByteArray cut(const QByteArray& bytes, qsizetype keep)
{
    return bytes.left(keep);
}

QByteArray good(const char* format)
{
    return fixtures::encode(fixtures::quarters(64, 48, false), format);
}

} // namespace

class TestRefusalReasons : public QObject {
    Q_OBJECT

    fixtures::ScratchDir m_dir;

    platform::FileItem file(const QString& name, const QByteArray& bytes)
    {
        return platform::FileItem(m_dir.writeApart(name, bytes));
    }

private Q_SLOTS:
    void init() { platform::ResetModuleStates(); }

    void aBrokenFileSaysWhy_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("reason");
        // Our own reasons are pinned exactly; a library's by a part that its next version keeps.
        QTest::addColumn<bool>("library");

        const QByteArray jpeg = good("jpeg");
        QTest::newRow("JPEG cut short") << "cut.jpg" << cut(jpeg, 300) << "truncated at byte 300" << false;
        QTest::newRow("JPEG without its scan") << "noscan.jpg" << cut(jpeg, 20) << "truncated at byte 20" << false;
        // Every line there, only the end marker missing.
        QTest::newRow("JPEG without its end") << "noend.jpg" << cut(jpeg, jpeg.size() - 2)
                                              << QStringLiteral("truncated at byte %1").arg(jpeg.size() - 2) << false;
        QByteArray twelveBits = jpeg;
        twelveBits[twelveBits.indexOf("\xFF\xC0") + 4] = 12; // the frame's sample precision
        QTest::newRow("JPEG of 12-bit samples") << "deep.jpg" << twelveBits << "precision 12" << true;

        const QByteArray png = good("png");
        QTest::newRow("PNG cut in its pixels") << "cut.png" << cut(png, png.size() - 20)
                                               << QStringLiteral("truncated at byte %1").arg(png.size() - 20) << false;
        QTest::newRow("PNG claiming a giant")
            << "giant.png" << fixtures::pngClaimingSize(png, 200000, 200000) << "IHDR" << true;
        QTest::newRow("PNG of an unknown colour type")
            << "odd.png" << withIhdrByte(png, 25, 5) << "color type" << true;

        const QByteArray tiff = fixtures::tiff(fixtures::quarters(10, 6, false), false, false);
        QTest::newRow("TIFF cut in its directory") << "cut.tif" << cut(tiff, 12) << "directory" << true;
        QByteArray squeezed = tiff;
        qToLittleEndian(quint16(60000), squeezed.data() + 54); // the compression entry's value
        QTest::newRow("TIFF of an unknown compression") << "odd.tif" << squeezed
                                                        << "unsupported compression 60000" << false;

        const QByteArray gif = fixtures::gif(6, 4, {qRgb(0, 0, 0), qRgb(255, 0, 0)}, {fixtures::GifFrame{}});
        QTest::newRow("GIF cut in its image") << "cut.gif" << cut(gif, gif.size() - 4)
                                              << QStringLiteral("truncated at byte %1").arg(gif.size() - 4) << false;

        const QByteArray bmp = good("bmp");
        QTest::newRow("BMP cut in its pixels") << "cut.bmp" << cut(bmp, 100) << "truncated at byte 100" << false;

        QTest::newRow("PDF without a body") << "broken.pdf" << QByteArray("%PDF-1.4\nnothing here\n")
                                            << "trailer" << true;

        QTest::newRow("PSD cut in its pixels") << "cut.psd" << cut(psd(1, 8, 0), 30) << "truncated at byte 30" << false;
        QTest::newRow("PSD of mode 9") << "lab.psd" << psd(9, 8, 0) << "unsupported mode 9" << false;
        QTest::newRow("PSD of 32 bits") << "float.psd" << psd(1, 32, 0) << "unsupported depth 32" << false;
        QTest::newRow("PSD compressed with ZIP") << "zip.psd" << psd(1, 8, 2) << "unsupported compression 2" << false;

        const QByteArray pict32 = pict(32);
        QTest::newRow("PICT cut in its pixels") << "cut.pct" << cut(pict32, pict32.size() - 40)
                                                << QStringLiteral("truncated at byte %1").arg(pict32.size() - 40) << false;
        QTest::newRow("PICT of 24-bit pixels") << "odd.pct" << pict(24) << "unsupported pixmap" << false;
        QTest::newRow("PICT with a region too short") << "clip.pct" << pictClippedBy(4) << "bad region" << false;

        const QByteArray j2k = jp2(true);
        QTest::newRow("JPEG 2000 cut in its tiles") << "cut.j2k" << cut(j2k, j2k.size() / 2) << "tile part" << true;
        QTest::newRow("JPEG 2000 without a codestream") << "empty.jp2" << cut(jp2(false), 40) << "bad codestream header" << false;
        QTest::newRow("JPEG 2000 of a giant") << "giant.j2k" << codestreamClaiming(100000, 100000)
                                          << "limit exceeded: 100000 x 100000 pixels" << false;

        QTest::newRow("ICO member without its pixels") << "cut.ico" << ico(bitmapEntry(16, 32, 32))
                                                        << "cannot decode member 1" << false;
        QTest::newRow("ICO cut in a member") << "half.ico" << cut(ico(bitmapEntry(16, 32, 32)), 30)
                                             << "truncated at byte 30" << false;
        QTest::newRow("ICO member of no size") << "flat.ico" << ico(bitmapEntry(16, 0, 32)) << "bad size of member 1" << false;

        const QByteArray icns = fixtures::icnsOf({{"is32", fixtures::classic32("is32", 16, qRgb(255, 0, 0))},
                                                  {"s8mk", fixtures::mask8(16)}});
        QTest::newRow("ICNS cut in a block") << "cut.icns" << cut(icns, icns.size() - 10)
                                             << QStringLiteral("truncated at byte %1").arg(icns.size() - 10) << false;
        QByteArray badBlock = icns;
        badBlock[12] = char(0x7F); // the first block's length runs past the file
        QTest::newRow("ICNS block longer than the file") << "block.icns" << badBlock << "bad block length" << false;

        QTest::newRow("empty file") << "empty.png" << QByteArray() << "empty file" << false;
        QTest::newRow("no picture at all") << "notes.txt" << QByteArray("hello") << "unknown file type" << false;
    }

    void aBrokenFileSaysWhy()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, reason);
        QFETCH(bool, library);
        platform::PictureBudget budget;
        const std::shared_ptr<PicList> list = LoadPicList(file(name, bytes), budget);
        // A broken icon family still gives its (empty) list: the file was read and holds nothing.
        QVERIFY2(!list || list->Count() == 0, qPrintable(QString::number(list ? list->Count() : -1)));
        if (library)
            QVERIFY2(budget.reason().contains(reason, Qt::CaseInsensitive), qPrintable(budget.reason()));
        else
            QCOMPARE(budget.reason(), reason);
    }

    // The reason is for the log: the read that stands behind the game's "Read error." logs it.
    void theReadLogsTheReason()
    {
        const platform::FileItem cutJpeg = file(QStringLiteral("cut.jpg"), cut(good("jpeg"), 300));
        const QString helper = PictureDecoderProcess::helperPath();
        QVERIFY2(!helper.isEmpty(), "quorvelle-decode is built beside the tests");
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^refused .*/cut\\.jpg - truncated at byte 300$")));
        QVERIFY(!PictureDecoderProcess::Load(cutJpeg, helper, PictureDecoderProcess::limits()));
    }

    void aGoodFileHasNoReason_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("JPEG") << "good.jpg" << good("jpeg");
        QTest::newRow("PSD") << "good.psd" << psd(1, 8, 0);
        QTest::newRow("PICT") << "good.pct" << pict(32);
        QTest::newRow("JPEG 2000") << "good.jp2" << jp2(false);
    }

    void aGoodFileHasNoReason()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        platform::PictureBudget budget;
        const std::shared_ptr<PicList> list = LoadPicList(file(name, bytes), budget);
        QVERIFY(list);
        QCOMPARE(list->Count(), 1);
        QCOMPARE(budget.reason(), QString());
    }
};

QTEST_MAIN(TestRefusalReasons)
#include "tst_refusalreasons.moc"
