/*
 * Drives the reading and writing of the added-character data file through its public functions,
 * with a QtTest class whose slots each start from a cleared temporary folder. Helpers build two
 * built-in characters plus added ones, write them with WriteNotBuildInData or as hand-made bytes
 * from the fixtures, then read them back into fresh built-ins with ReadNotBuildInData after
 * setting the preference count in GameGlobals::NbAddedPict. The tests pin the little-endian layout
 * and record order, thumbnail repainting for format 0, how damaged or oversized files load partly
 * with one message, when the old file is kept as .bak, and failures on disk. GameGlobals counts
 * are shared state that reads and writes change, so tests set them before each step.
 */
#include "board/GameGlobals.h"
#include "board/NotBuildInData.h"
#include "board/TPersonnage.h"
#include "platform/ByteCursor.h"
#include "platform/ByteWriter.h"
#include "shell/App.h"

#include "CharacterFixtures.h"
#include "HeapInUse.h"
#include "PixelCheck.h"
#include "TestServices.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using Characters = QList<std::shared_ptr<TPersonnage>>;

namespace {

// Returns an empty array when the file cannot be opened, so a missing file and an empty one
// compare alike.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// True only when the file opened and every byte went out in one write.
bool writeAll(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Two built-in characters, as the board holds them before the added ones.
Characters builtIns()
{
    // Every call also resets GameGlobals::NbBuildInPict to 2, matching the list it returns.
    Characters list;
    for (int i = 0; i < 2; ++i)
        list.append(std::make_shared<TPersonnage>(fixtures::pattern(30, 20, 50 + i), 300 + i, 300, true, false));
    GameGlobals::NbBuildInPict = 2;
    return list;
}

Characters withAdded(const QList<bool>& masks)
{
    // Added characters are numbered from 1, one per mask flag, so masks {false, true} gives a list
    // of four with characters 1 and 2 at positions 2 and 3.
    Characters list = builtIns();
    for (int i = 0; i < masks.size(); ++i)
        list.append(fixtures::added(i + 1, masks.at(i)));
    return list;
}

// A record as small as a valid one can be: one-pixel pictures, the thumbnail too, which the
// reader then makes anew at its size.
QByteArray tinyRecord()
{
    QImage dot(1, 1, QImage::Format_RGB32);
    dot.fill(QColor(200, 30, 60));
    TPersonnage p(dot, 500, 400, QColor(255, 255, 255), false, false);
    p.SmallPict = dot;
    return fixtures::recordBytes(p);
}

void compareCharacters(const TPersonnage& a, const TPersonnage& b)
{
    // A failing check returns from this helper only, not from the calling test; Pict and SmallPict
    // go through different pixel checks, and the thumbnail's format must match too.
    QCOMPARE(a.ImageIndex, b.ImageIndex);
    QCOMPARE(a.BgkColor, b.BgkColor);
    QCOMPARE(a.HasAMask, b.HasAMask);
    QCOMPARE(a.Pict.size(), b.Pict.size());
    QUORVELLE_COMPARE_PREMULTIPLIED(a.Pict, b.Pict);
    QCOMPARE(a.SmallPict.format(), b.SmallPict.format());
    QUORVELLE_COMPARE_PIXELS(a.SmallPict, b.SmallPict);
    QCOMPARE(QPoint(a.Xmid, a.Ymid), QPoint(b.Xmid, b.Ymid));
    QCOMPARE(QPoint(a.OldSmallPictX, a.OldSmallPictY), QPoint(b.OldSmallPictX, b.OldSmallPictY));
}

} // namespace

class TestNotBuildInData : public QObject {
    Q_OBJECT

private:
    // One temporary folder serves the whole test object; init clears the data file and its .bak
    // inside it before every test.
    QTemporaryDir m_dir;
    QString m_path;

    // Reads the data file into two built-ins the way start-up does (the preferences count `count`).
    Characters readBack(int count = 1)
    {
        Characters list = builtIns();
        // The reader loads added characters only when this preference count is above zero (see
        // noAddedPicturesInThePreferencesMeansTheFileIsNotRead); afterwards it holds the number
        // actually loaded.
        GameGlobals::NbAddedPict = count;
        ReadNotBuildInData(list, m_path);
        return list;
    }

private Q_SLOTS:
    void init()
    {
        fixtures::setUpBoard();
        QVERIFY(m_dir.isValid());
        m_path = m_dir.filePath(QStringLiteral("NotBuildInData"));
        // Removing both lets each test start with no data file and no kept copy.
        QFile::remove(m_path);
        QFile::remove(m_path + QStringLiteral(".bak"));
    }

    void anEmptyFileIsEightBytes()
    {
        TestServices services;
        App a;
        // With only built-ins the file is just the header: a 32-bit format of 1 and a count of 0,
        // both little-endian.
        QVERIFY(WriteNotBuildInData(builtIns(), m_path));
        QCOMPARE(readAll(m_path), QByteArray::fromHex("0100000000000000"));
        QCOMPARE(GameGlobals::NbAddedPict, 0);
        QVERIFY(services.messages.shown.isEmpty());
    }

    void addedCharactersRoundTripInOrder_data()
    {
        QTest::addColumn<QList<bool>>("masks");
        QTest::newRow("one opaque") << QList<bool>{false};
        QTest::newRow("one masked") << QList<bool>{true};
        QTest::newRow("three mixed") << QList<bool>{false, true, false};
        QTest::newRow("four masked") << QList<bool>{true, true, true, true};
    }
    void addedCharactersRoundTripInOrder()
    {
        QFETCH(QList<bool>, masks);
        TestServices services;
        App a;
        const Characters written = withAdded(masks);
        QVERIFY(WriteNotBuildInData(written, m_path));
        QCOMPARE(GameGlobals::NbAddedPict, masks.size());

        // Clears what the module keeps between calls, so the read below starts as a fresh start-up
        // would.
        ResetNotBuildInDataState();
        const Characters read = readBack();
        QCOMPARE(read.size(), written.size());
        QCOMPARE(GameGlobals::NbAddedPict, masks.size());
        QCOMPARE(GameGlobals::PictDataVersion, 1);
        // Positions 0 and 1 are the built-ins made by readBack, so only the added ones are
        // compared.
        for (qsizetype i = 2; i < read.size(); ++i)
            compareCharacters(*read.at(i), *written.at(i));
        QVERIFY(services.messages.shown.isEmpty());
    }

    // Only format 0 is told apart: a file of any other format number loads as format 1, every
    // character with what it stores, its thumbnail as stored, and nothing is said.
    void aFileOfAnotherFormatLoadsItsCharactersSilently_data()
    {
        QTest::addColumn<int>("format");
        QTest::newRow("2") << 2;
        QTest::newRow("7") << 7;
        QTest::newRow("-1") << -1;
        QTest::newRow("largest") << 0x7FFFFFFF;
    }
    void aFileOfAnotherFormatLoadsItsCharactersSilently()
    {
        QFETCH(int, format);
        TestServices services;
        App a;
        // Pointing the preferences at a file that is then removed lets the test see afterwards
        // whether the reader wrote them.
        a.PrefFile = m_dir.filePath(QStringLiteral("MacPrefsQuorvelle.txt"));
        QFile::remove(a.PrefFile);
        const Characters written = withAdded({false, true});
        // Thumbnails without the red surround: a format-0 read would paint it over them.
        for (qsizetype i = 2; i < written.size(); ++i)
            written.at(i)->SmallPict.fill(QColor(10, 200, 30));
        // fileBytes joins the records under a header carrying the given format; with no count
        // given, the header counts the records listed.
        QVERIFY(writeAll(m_path, fixtures::fileBytes({fixtures::recordBytes(*written.at(2)),
                                                      fixtures::recordBytes(*written.at(3))},
                                                     format)));
        const Characters read = readBack(2);
        QCOMPARE(read.size(), 4);
        QCOMPARE(GameGlobals::NbAddedPict, 2);
        // The stored format number is kept as read, even -1 or the largest int, though the records
        // load as format 1.
        QCOMPARE(GameGlobals::PictDataVersion, format);
        for (qsizetype i = 2; i < read.size(); ++i)
            compareCharacters(*read.at(i), *written.at(i));
        QVERIFY(services.messages.shown.isEmpty());
        // Nothing failed, so the preferences were not rewritten.
        QVERIFY(!QFile::exists(a.PrefFile));
        // The header still says 2, so the read did not rewrite the file.
        QCOMPARE(NotBuildInDataCount(m_path), 2);
    }

    void eachByteCountIsFollowedByExactlyThatManyBytes()
    {
        TestServices services;
        App a;
        QVERIFY(WriteNotBuildInData(withAdded({true, false, true}), m_path));
        const QByteArray file = readAll(m_path);
        // Walks the file by hand: header, then per record a fixed 31-byte head, length-prefixed
        // PNGs, a mask flag, an eight-byte floating value and 24 trailing bytes.
        platform::ByteCursor in(file, QSysInfo::LittleEndian);
        QCOMPARE(in.u32(), 1u);
        QCOMPARE(in.i32(), 3);
        const auto picture = [&](const char* what) {
            const int32_t n = in.i32();
            // More than 8 because a PNG signature alone is 8 bytes; no more than remain, so the
            // count cannot run past the file. A failure here returns from the lambda only.
            QVERIFY2(n > 8 && n <= in.remaining(), what);
            const QByteArray bytes = in.bytes(n);
            QVERIFY2(bytes.startsWith("\x89PNG\r\n\x1a\n"), what);
            // A PNG ends with its IEND chunk: the count covers the whole picture and no more.
            QVERIFY2(bytes.endsWith(QByteArray::fromHex("0000000049454e44ae426082")), what);
        };
        for (int record = 0; record < 3; ++record) {
            const qsizetype start = in.pos();
            // 20 bytes skipped, two flags checked, 9 more skipped: 20 + 2 + 9 = 31 bytes of fixed
            // head, which the offsets 8 + 31 and 8 + 35 in the hostile-file rows depend on.
            in.skip(12 + 4 + 4);
            QCOMPARE(in.u8(), uint8_t(0)); // IsBuildIn
            QCOMPARE(in.u8(), uint8_t(1)); // IsNotDeleted
            in.skip(1 + 4 + 4);
            QCOMPARE(in.pos() - start, qsizetype(31));
            picture("Pict");
            const bool hasMask = in.u8() != 0;
            // With masks {true, false, true} only record 1 has no mask, and so no mask picture.
            QCOMPARE(hasMask, record != 1);
            if (hasMask)
                picture("mask");
            in.f64();
            picture("SmallPict");
            in.skip(6 * 4);
            // ok() stays true only if no read ran past the end.
            QVERIFY(in.ok());
        }
        QVERIFY2(in.atEnd(), "nothing may follow the last record");
    }

    void hostileFilesLoadWhatIsThereAndSayItOnce_data()
    {
        // Data functions run without init before them, so the board fixtures are set up here.
        fixtures::setUpBoard();
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<int>("loaded");
        QTest::addColumn<int>("messages");

        const QByteArray r1 = fixtures::recordBytes(*fixtures::added(1, false));
        const QByteArray r2 = fixtures::recordBytes(*fixtures::added(2, true));
        const QByteArray good = fixtures::fileBytes({r1, r2});
        // Overwrites four bytes at `at` with a little-endian int, leaving the rest of the copy as
        // it was.
        const auto withInt = [](QByteArray bytes, qsizetype at, int32_t v) {
            qToLittleEndian<int32_t>(v, bytes.data() + at);
            return bytes;
        };

        QTest::newRow("intact") << good << 2 << 0;
        QTest::newRow("format 0") << fixtures::fileBytes({r1, r2}, 0) << 2 << 0;
        QTest::newRow("trailing bytes are ignored") << good + QByteArray(5, 'x') << 2 << 0;
        // Cutting 10 bytes off ends inside the second record's trailing data, so the first record
        // loads and the damage is reported.
        QTest::newRow("truncated in the second record") << good.left(good.size() - 10) << 1 << 1;
        // 60 bytes is 8 of header, 35 of the first record's head and picture count, and 17 bytes
        // into the first PNG.
        QTest::newRow("truncated in the first picture") << good.left(60) << 0 << 1;
        QTest::newRow("header only") << good.left(8) << 0 << 1;
        QTest::newRow("half a header") << good.left(4) << 0 << 1;
        QTest::newRow("empty file") << QByteArray() << 0 << 1;
        // A count above the records present loads what is there and reports the shortfall; a
        // negative count loads nothing.
        QTest::newRow("count 5 with 2 records") << fixtures::fileBytes({r1, r2}, 1, 5) << 2 << 1;
        QTest::newRow("huge count") << fixtures::fileBytes({r1, r2}, 1, 0x7FFFFFFF) << 2 << 1;
        QTest::newRow("negative count") << fixtures::fileBytes({r1, r2}, 1, -1) << 0 << 1;
        // A count of 0 is read as no added characters: no record loads and nothing is said.
        QTest::newRow("count 0 with records") << fixtures::fileBytes({r1, r2}, 1, 0) << 0 << 0;
        // Offset 8 + 31 is the first record's picture byte count, right after the header and the
        // 31-byte head.
        QTest::newRow("negative byte count") << withInt(good, 8 + 31, -1) << 0 << 1;
        QTest::newRow("zero byte count") << withInt(good, 8 + 31, 0) << 0 << 1;
        QTest::newRow("huge byte count") << withInt(good, 8 + 31, 0x7FFFFFFF) << 0 << 1;
        QTest::newRow("byte count one past the end")
            << withInt(good, 8 + 31, int32_t(good.size() - (8 + 35) + 1)) << 0 << 1;
        QByteArray corrupt = good;
        // Only the picture's content breaks; its length still lets the reader step over the record
        // to the second one, which loads.
        corrupt[8 + 35 + 1] = 'Q'; // inside the PNG signature of the first picture
        QTest::newRow("first picture corrupt, length intact") << corrupt << 1 << 1;
        QByteArray corruptData = good;
        // Overwrites bytes 40 to 79 of the first PNG with fixed values, past its signature, its
        // length unchanged.
        for (int i = 8 + 35 + 40; i < 8 + 35 + 80; ++i)
            corruptData[i] = char(i * 37);
        QTest::newRow("first picture's data scrambled") << corruptData << 1 << 1;
        QByteArray badSmall = good;
        {
            // The first record's thumbnail: after the picture, the mask flag and R.
            const int32_t n1 = qFromLittleEndian<int32_t>(good.constData() + 8 + 31);
            // Picture start 8 + 35, plus its n1 bytes, plus the mask flag (r1 has no mask, so no
            // mask picture), the 8-byte value and the thumbnail's 4-byte count, lands on the
            // thumbnail's first PNG byte.
            const qsizetype small = 8 + 35 + n1 + 1 + 8 + 4;
            badSmall[small] = 'x';
        }
        QTest::newRow("first thumbnail corrupt") << badSmall << 1 << 1;
        QTest::newRow("format 2 is read as format 1") << fixtures::fileBytes({r1, r2}, 2) << 2 << 0;
        QTest::newRow("format -1 is read as format 1") << fixtures::fileBytes({r1, r2}, -1) << 2 << 0;
        // Read as a header, 0xFF bytes give format 0xFFFFFFFF and count -1, so this falls under
        // the negative-count case: nothing loads, one message.
        QTest::newRow("not a data file at all") << QByteArray(300, '\xFF') << 0 << 1;
    }
    void hostileFilesLoadWhatIsThereAndSayItOnce()
    {
        QFETCH(QByteArray, file);
        QFETCH(int, loaded);
        QFETCH(int, messages);
        TestServices services;
        App a;
        // The reader rewrites the preferences after a damaged file: give them a home.
        a.PrefFile = m_dir.filePath(QStringLiteral("MacPrefsQuorvelle.txt"));
        QVERIFY(writeAll(m_path, file));
        const Characters list = readBack(2);
        // The two built-ins from readBack are not counted.
        QCOMPARE(list.size() - 2, loaded);
        QCOMPARE(GameGlobals::NbAddedPict, loaded);
        // One message at most, however many things went wrong.
        QCOMPARE(services.messages.shown.size(), messages);
        if (messages)
            QCOMPARE(services.messages.shown.first().text, QStringLiteral("Read error of the binary image."));
        for (qsizetype i = 2; i < list.size(); ++i) {
            QVERIFY(!list.at(i)->Pict.isNull());
            // Every loaded thumbnail ends up 50 x 50, whatever size it was stored at.
            QCOMPARE(list.at(i)->SmallPict.size(), QSize(50, 50));
            QVERIFY(!list.at(i)->IsBuildIn);
        }
    }

    // The pictures are encoded and decoded on all cores; the file and what is read back are what
    // one thread makes of them.
    void aSaveOnAllCoresWritesTheOneThreadFile()
    {
        TestServices services;
        App a;
        const auto characters = [] {
            Characters list = builtIns();
            for (int i = 0; i < 12; ++i)
                list.append(fixtures::added(i + 1, i % 3 == 1, 160 + 8 * i, 120));
            return list;
        };
        const QString oneThreadPath = m_dir.filePath(QStringLiteral("OneThread"));
        QFile::remove(oneThreadPath);
        // The switch is global; it is set back on after each serial step so later tests run on all
        // cores.
        SetNotBuildInDataOnAllCores(false);
        QVERIFY(WriteNotBuildInData(characters(), oneThreadPath));
        SetNotBuildInDataOnAllCores(true);
        QVERIFY(WriteNotBuildInData(characters(), m_path));
        const QByteArray oneThread = readAll(oneThreadPath);
        // Guards against both writes being trivially small.
        QVERIFY(oneThread.size() > 12 * 1000);
        // Byte-for-byte equal: the parallel writer keeps record order and encodes the same bytes.
        QCOMPARE(readAll(m_path), oneThread);

        ResetNotBuildInDataState();
        const Characters parallel = readBack(12);
        SetNotBuildInDataOnAllCores(false);
        const Characters serial = readBack(12);
        SetNotBuildInDataOnAllCores(true);
        QCOMPARE(parallel.size(), 14);
        QCOMPARE(serial.size(), 14);
        for (qsizetype i = 2; i < parallel.size(); ++i) {
            // ImageIndex i - 1 shows the parallel read kept file order: position 2 holds character
            // 1.
            QCOMPARE(parallel.at(i)->ImageIndex, int(i - 1));
            compareCharacters(*parallel.at(i), *serial.at(i));
        }
        QVERIFY(services.messages.shown.isEmpty());
    }

    // Records whose pictures do not decode, decoded side by side with good ones: the good ones
    // load in file order and the read is reported once.
    void badPicturesAmongManyAreSkippedInOrderAndSaidOnce()
    {
        TestServices services;
        App a;
        a.PrefFile = m_dir.filePath(QStringLiteral("MacPrefsQuorvelle.txt"));
        QList<QByteArray> records;
        // Even-numbered characters carry masks, so broken and good records of both kinds sit side
        // by side; record offset 35 is the first PNG byte, after the 31-byte head and 4-byte
        // count.
        for (int i = 1; i <= 9; ++i) {
            QByteArray r = fixtures::recordBytes(*fixtures::added(i, i % 2 == 0));
            if (i == 3 || i == 7)
                r[35 + 1] = 'Q'; // inside the PNG signature of the record's picture
            records.append(r);
        }
        QVERIFY(writeAll(m_path, fixtures::fileBytes(records)));
        const Characters list = readBack(9);
        QList<int> indexes;
        for (qsizetype i = 2; i < list.size(); ++i)
            indexes.append(list.at(i)->ImageIndex);
        // 3 and 7 are missing; the rest keep file order.
        QCOMPARE(indexes, (QList<int>{1, 2, 4, 5, 6, 8, 9}));
        QCOMPARE(services.messages.shown.size(), 1);
        QCOMPARE(services.messages.shown.first().text, QStringLiteral("Read error of the binary image."));
    }

    // A few hundred thousand tiny valid records: the first ones up to the limit load, the rest
    // are left out with the one read message, and the file is kept aside at the next save.
    void aFileOfVeryManyTinyRecordsLoadsTheFirstOnes()
    {
        TestServices services;
        App a;
        a.PrefFile = m_dir.filePath(QStringLiteral("MacPrefsQuorvelle.txt"));
        constexpr int count = 300000;
        // The repeated bytes form one block of many records, so the count is given for the header
        // to say 300000.
        const QByteArray file = fixtures::fileBytes({tinyRecord().repeated(count)}, 1, count);
        QVERIFY(writeAll(m_path, file));
        // The count comes from the header alone, before any record is read.
        QCOMPARE(NotBuildInDataCount(m_path), count);

        const qint64 before = heapInUse();
        Characters list = readBack(count);
        // Heap growth while the list is still held, so it measures what the loaded characters
        // keep.
        const qint64 held = heapInUse() - before;
        QCOMPARE(list.size() - 2, DataFileLimits::MaxCharacters);
        QCOMPARE(GameGlobals::NbAddedPict, DataFileLimits::MaxCharacters);
        QCOMPARE(services.messages.shown.size(), 1);
        QCOMPARE(services.messages.shown.first().text, QStringLiteral("Read error of the binary image."));
        // Each keeps its pixel and a 50 x 50 thumbnail.
        QVERIFY2(held < qint64(DataFileLimits::MaxCharacters) * 32 * 1024, qPrintable(QString::number(held)));
        QCOMPARE(list.last()->SmallPict.size(), QSize(50, 50));

        // One more character is added and saved; the file was not loaded whole, so it goes to .bak
        // unchanged before the new one is written.
        list.append(fixtures::added(9, false));
        QVERIFY(WriteNotBuildInData(list, m_path));
        QCOMPARE(QFileInfo(m_path + QStringLiteral(".bak")).size(), file.size());
        QCOMPARE(NotBuildInDataCount(m_path), DataFileLimits::MaxCharacters + 1);
    }

    // Records whose pictures, by their headers, would take more to decode than a data file may
    // are left out before anything is decoded; those before them load.
    void picturesBeyondTheDecodeLimitAreLeftOut()
    {
        TestServices services;
        App a;
        a.PrefFile = m_dir.filePath(QStringLiteral("MacPrefsQuorvelle.txt"));
        constexpr int side = 2048;
        QImage plain(side, side, QImage::Format_RGB32);
        plain.fill(QColor(30, 60, 90));
        const QByteArray record = fixtures::recordBytes(TPersonnage(plain, 500, 400, QColor(255, 255, 255), false, false));
        // 8 bytes a pixel: the decoded picture and its 32-bit form; then the 50 x 50 thumbnail
        // as stored and as made anew.
        const qint64 need = qint64(side) * side * 8 + 50 * 50 * 8 + 50 * 50 * 4;
        // For 2048: 4,194,304 pixels × 8 = 33,554,432, plus 20,000 and 10,000 for the thumbnail,
        // gives 33,584,432 bytes a record; fit is how many of those the limit allows.
        const int fit = int(DataFileLimits::MaxDecodeBytes / need);
        // At least 2 so some records load, under 100 so the file stays small enough to build.
        QVERIFY(fit >= 2 && fit < 100);
        // Five more than fit so the limit is crossed before the file ends.
        const int count = fit + 5;
        QVERIFY(writeAll(m_path, fixtures::fileBytes({record.repeated(count)}, 1, count)));

        const qint64 before = heapInUse();
        const Characters list = readBack(count);
        const qint64 held = heapInUse() - before;
        QCOMPARE(list.size() - 2, fit);
        QCOMPARE(services.messages.shown.size(), 1);
        QCOMPARE(list.last()->Pict.size(), QSize(side, side));
        // Held memory under the limit shows the extra records never took decode space.
        QVERIFY2(held < DataFileLimits::MaxDecodeBytes, qPrintable(QString::number(held)));
    }

    void aFileOfFormatZeroGetsItsThumbnailsRepainted()
    {
        TestServices services;
        App a;
        auto p = fixtures::added(1, false);
        // A blue thumbnail lets the red surround painted by the format-0 reader show at the corner
        // while the middle stays blue.
        p->SmallPict.fill(QColor(0, 0, 255));
        QVERIFY(writeAll(m_path, fixtures::fileBytes({fixtures::recordBytes(*p)}, 0)));
        const Characters list = readBack();
        QCOMPARE(list.size(), 3);
        QCOMPARE(QColor(list.at(2)->SmallPict.pixel(0, 0)), QColor(255, 0, 0));
        QCOMPARE(QColor(list.at(2)->SmallPict.pixel(25, 25)), QColor(0, 0, 255));
    }

    void aMissingFileIsSilent()
    {
        TestServices services;
        App a;
        // No file exists after init, so the read loads nothing and says nothing, even with a
        // preference count of 3.
        const Characters list = readBack(3);
        QCOMPARE(list.size(), 2);
        QCOMPARE(GameGlobals::NbAddedPict, 0);
        QVERIFY(services.messages.shown.isEmpty());
    }

    void noAddedPicturesInThePreferencesMeansTheFileIsNotRead()
    {
        TestServices services;
        App a;
        QVERIFY(WriteNotBuildInData(withAdded({false, false}), m_path));
        const Characters list = readBack(0);
        QCOMPARE(list.size(), 2);
        QCOMPARE(GameGlobals::NbAddedPict, 0);
        // The file is left as written.
        QCOMPARE(NotBuildInDataCount(m_path), 2);
    }

    void aFileNotLoadedIsKeptAsideBeforeItIsReplaced_data()
    {
        QTest::addColumn<QByteArray>("oldFile");
        QTest::addColumn<int>("preferencesCount");
        QTest::addColumn<bool>("kept");
        fixtures::setUpBoard();
        const QByteArray r1 = fixtures::recordBytes(*fixtures::added(1, false));
        // Rows: a file loaded whole, or read as format 1, is simply replaced; a file not read
        // (preference count 0) or only partly loaded (header count 2, one record) is kept as .bak
        // first.
        QTest::newRow("loaded whole: replaced") << fixtures::fileBytes({r1}) << 1 << false;
        QTest::newRow("preferences count none") << fixtures::fileBytes({r1}) << 0 << true;
        QTest::newRow("another format, read as format 1: replaced") << fixtures::fileBytes({r1}, 7) << 1 << false;
        QTest::newRow("a bad record") << fixtures::fileBytes({r1}, 1, 2) << 1 << true;
    }
    void aFileNotLoadedIsKeptAsideBeforeItIsReplaced()
    {
        QFETCH(QByteArray, oldFile);
        QFETCH(int, preferencesCount);
        QFETCH(bool, kept);
        TestServices services;
        App a;
        QVERIFY(writeAll(m_path, oldFile));
        Characters list = readBack(preferencesCount);
        list.append(fixtures::added(9, true));
        QVERIFY(WriteNotBuildInData(list, m_path));
        const QString bak = m_path + QStringLiteral(".bak");
        QCOMPARE(QFile::exists(bak), kept);
        if (kept)
            QCOMPARE(readAll(bak), oldFile);
        // The header count matches the added characters in the list being saved.
        QCOMPARE(NotBuildInDataCount(m_path), int(list.size() - 2));

        // What this run wrote is its own: the next save keeps no further copy.
        QFile::remove(bak);
        QVERIFY(WriteNotBuildInData(list, m_path));
        QVERIFY(!QFile::exists(bak));
    }

    void aPictureThatCannotBeEncodedLeavesItsRecordOut()
    {
        TestServices services;
        App a;
        Characters list = withAdded({false, true, false});
        list[3]->Pict = QImage(); // the middle added character
        // A null picture cannot be encoded: the save still succeeds, says so once, and leaves that
        // record out.
        QVERIFY(WriteNotBuildInData(list, m_path));
        QCOMPARE(services.messages.shown.size(), 1);
        QCOMPARE(services.messages.shown.first().text, QStringLiteral("Failed to make binary data of the picture."));
        QCOMPARE(NotBuildInDataCount(m_path), 2);
        // Cleared so the read below must add no message of its own.
        services.messages.shown.clear();
        const Characters read = readBack();
        QCOMPARE(read.size(), 4);
        QVERIFY(services.messages.shown.isEmpty());
        compareCharacters(*read.at(2), *list.at(2));
        // The second record read came from list position 4, since position 3 was left out.
        compareCharacters(*read.at(3), *list.at(4));
    }

    void deletedCharactersAreNotWritten()
    {
        TestServices services;
        App a;
        Characters list = withAdded({false, false, false});
        // The first added character is marked deleted.
        list[2]->IsNotDeleted = false;
        QVERIFY(WriteNotBuildInData(list, m_path));
        // NbAddedPict still counts 3 after the write, though only two records are in the file.
        QCOMPARE(GameGlobals::NbAddedPict, 3);
        QCOMPARE(NotBuildInDataCount(m_path), 2);
        const Characters read = readBack();
        QCOMPARE(read.size(), 4);
        // The first record read back is character 2, as 1 was left out.
        QCOMPARE(read.at(2)->ImageIndex, 2);
    }

    void aLoadedFileIsSavedAgainUnchanged()
    {
        TestServices services;
        App a;
        QVERIFY(WriteNotBuildInData(withAdded({true, false}), m_path));
        const QByteArray first = readAll(m_path);
        ResetNotBuildInDataState();
        const Characters read = readBack();
        QVERIFY(WriteNotBuildInData(read, m_path));
        // Byte-identical, so reading then writing loses or changes nothing.
        QCOMPARE(readAll(m_path), first);
    }

    void aFolderThatIsNotAFolderIsReportedAndNothingWritten()
    {
        TestServices services;
        App a;
        const QString blocker = m_dir.filePath(QStringLiteral("plainfile"));
        QVERIFY(writeAll(blocker, "x"));
        // The path runs through a regular file, so its folder cannot exist.
        const QString path = blocker + QStringLiteral("/NotBuildInData");
        // Reported as "destination does not exist".
        QTest::ignoreMessage(QtWarningMsg, qPrintable(QStringLiteral("file error 100 on ") + path));
        // The write fails and the blocking file keeps its one byte.
        QVERIFY(!WriteNotBuildInData(withAdded({false}), path));
        QCOMPARE(readAll(blocker), QByteArray("x"));
    }

    void aDataFileThatIsAFolderIsReportedOnReadAndWrite()
    {
        TestServices services;
        App a;
        QVERIFY(QDir().mkpath(m_path));
        // ignoreMessage also fails the test if no such warning comes, so the read must report the
        // error with a nonzero code.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^file error [1-9][0-9]* on ")));
        const Characters list = readBack(2);
        QCOMPARE(list.size(), 2);
        QCOMPARE(GameGlobals::NbAddedPict, 0);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^file error [1-9][0-9]* on ")));
        QVERIFY(!WriteNotBuildInData(withAdded({false}), m_path));
        // The folder is removed here so later tests' init can clear the path as a file.
        QVERIFY(QFileInfo(m_path).isDir());
        QDir(m_path).removeRecursively();
    }

    // Opening a pipe would wait for a writer that never comes.
    void aDataFileThatIsAPipeIsNotOpened()
    {
        TestServices services;
        App a;
        a.PrefFile = m_dir.filePath(QStringLiteral("MacPrefsQuorvelle.txt"));
        // Creates a named pipe at the data path; 0600 gives read and write to the owner only.
        QCOMPARE(::mkfifo(QFile::encodeName(m_path).constData(), 0600), 0);
        const Characters list = readBack(2);
        QCOMPARE(list.size(), 2);
        QCOMPARE(GameGlobals::NbAddedPict, 0);
        // The reader refuses it with one message instead of blocking.
        QCOMPARE(services.messages.shown.size(), 1);
        QFile::remove(m_path);
    }

    void aFailedWriteKeepsTheOldFile()
    {
        TestServices services;
        App a;
        const Characters old = withAdded({false});
        QVERIFY(WriteNotBuildInData(old, m_path));
        const QByteArray before = readAll(m_path);

        // A file-size limit makes the write fail as a full disk would, even for root.
        struct sigaction ignore {};
        struct sigaction previous {};
        ignore.sa_handler = SIG_IGN;
        // Going past RLIMIT_FSIZE sends SIGXFSZ, whose default action ends the process; ignoring
        // it makes the write return an error instead.
        sigaction(SIGXFSZ, &ignore, &previous);
        rlimit saved{};
        getrlimit(RLIMIT_FSIZE, &saved);
        rlimit small = saved;
        // 64 bytes is too small for three records with pictures, so the write fails partway.
        small.rlim_cur = 64;
        QVERIFY(setrlimit(RLIMIT_FSIZE, &small) == 0);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^file error [1-9][0-9]* on ")));
        const bool written = WriteNotBuildInData(withAdded({false, true, false}), m_path);
        // Limit and signal are restored before any check, because a failing QVERIFY returns at
        // once and would leave them in place for the next tests.
        setrlimit(RLIMIT_FSIZE, &saved);
        sigaction(SIGXFSZ, &previous, nullptr);

        QVERIFY2(!written, "a write that did not reach the disk must fail");
        QCOMPARE(readAll(m_path), before);
        // Only the data file remains: no temporary or .bak copy beside it.
        QCOMPARE(QDir(m_dir.path()).entryList({QStringLiteral("NotBuildInData*")}, QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("NotBuildInData")});
    }

    void aReadOnlyFolderIsReportedAndTheOldFileKept()
    {
        if (geteuid() == 0)
            QSKIP("running as root: folder permissions do not stop writes (the two tests above cover it)");
        TestServices services;
        App a;
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("NotBuildInData"));
        QVERIFY(WriteNotBuildInData(withAdded({false}), path));
        const QByteArray before = readAll(path);
        // The owner may read and enter the folder but not create or replace files in it.
        QVERIFY(QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner));
        const bool written = WriteNotBuildInData(withAdded({false, false}), path);
        // Write permission comes back before the checks, so a failure still lets the temporary
        // folder be removed.
        QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QVERIFY(!written);
        QCOMPARE(readAll(path), before);
    }

    void theFileTypeIsSnap()
    {
        // The type has no extension, and its Mac type and creator are the same string.
        QCOMPARE(SnapFileType().Name, QStringLiteral("Snap"));
        QVERIFY(SnapFileType().Extensions.isEmpty());
        QCOMPARE(SnapFileType().MacType, QStringLiteral("KWLM"));
        QCOMPARE(SnapFileType().MacCreator, QStringLiteral("KWLM"));
    }

    void colourFieldsAreThreeIntegers()
    {
        platform::ByteWriter w(QSysInfo::LittleEndian);
        WriteBinColor(w, QColor(0x12, 0x34, 0x56));
        // Each channel is a 32-bit little-endian int: 0x12, 0x34, 0x56 in turn.
        QCOMPARE(w.data(), QByteArray::fromHex("120000003400000056000000"));
        platform::ByteWriter hostile(QSysInfo::LittleEndian);
        hostile.i32(-5);
        hostile.i32(300);
        hostile.i32(7);
        const QByteArray bytes = hostile.take();
        platform::ByteCursor r(bytes, QSysInfo::LittleEndian);
        // Out-of-range values are clamped: -5 gives 0, 300 gives 255, and 7 is kept.
        QCOMPARE(ReadBinColor(r), QColor(0, 255, 7));
    }
};

// QTEST_MAIN supplies main; the .moc include is needed because the Q_OBJECT class is defined in
// this .cpp.
QTEST_MAIN(TestNotBuildInData)
#include "tst_notbuildindata.moc"
