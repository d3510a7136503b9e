/*
 * Tests of the platform layer's pieces, each slot standing alone: WAV parsing, number conversions,
 * the byte reader and writer, file error codes, the system environment, the mouse cursor service
 * and system information. The helpers wav() and fmt() build RIFF bytes in memory that
 * WavFile::parse reads back, and ByteWriter output is read back through ByteCursor with the same
 * byte order. Tests that change process-wide state (the default locale, PATH, the standard output
 * handles, the cursor surface, the installed system information) put it back before they end, so
 * the slots can run in any order.
 */
#include "platform/ByteCursor.h"
#include "platform/ByteWriter.h"
#include "platform/Conversions.h"
#include "platform/Environment.h"
#include "platform/FileItem.h"
#include "platform/MouseCursor.h"
#include "platform/SystemInformation.h"
#include "platform/WavFile.h"

#include "TestServices.h"

#include <QApplication>
#include <QDir>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTest>
#include <QWidget>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <limits>
#include <unistd.h>

namespace {

// A WAV file: "RIFF", "WAVE", then the given chunks, each an id, a length and its bytes.
QByteArray wav(const QList<std::pair<QByteArray, QByteArray>>& chunks)
{
    // The RIFF size below counts this four-byte form type as well as every chunk. Each chunk is
    // written as its id, a little-endian u32 length and its bytes.
    QByteArray body("WAVE");
    for (const auto& [id, bytes] : chunks) {
        platform::ByteWriter w(QSysInfo::LittleEndian);
        w.u32(quint32(bytes.size()));
        body += id + w.data() + bytes;
        // Odd-length chunks are padded to an even size, but the pad byte is not counted in the
        // chunk's own length: a 7-byte "LIST" chunk says 7 and takes 8 bytes after its header.
        if (bytes.size() % 2 != 0)
            body += '\0';
    }
    // For a 16-byte format chunk and 400 samples the size is 4 + (8 + 16) + (8 + 400) = 436,
    // everything after the size field itself.
    platform::ByteWriter size(QSysInfo::LittleEndian);
    size.u32(quint32(body.size()));
    return "RIFF" + size.data() + body;
}

// The 16-byte body of a "fmt " chunk: encoding, channels, rate, byte rate, block size and bits per
// sample, in that order.
QByteArray fmt(quint16 encoding, quint16 channels, quint32 rate, quint16 bits)
{
    platform::ByteWriter w(QSysInfo::LittleEndian);
    w.u16(encoding);
    w.u16(channels);
    w.u32(rate);
    // Bytes per second, derived: 44100 Hz mono 16-bit gives 44100 * 1 * 16 / 8 = 88200.
    w.u32(rate * channels * bits / 8);
    // Bytes per frame: stereo 16-bit gives 2 * 16 / 8 = 4.
    w.u16(quint16(channels * bits / 8));
    w.u16(bits);
    return w.data();
}

} // namespace

class TestPlatform : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Rows that must fail give rate 0, which the test takes as "parse returns nothing"; the other
    // columns are then not read.
    void aWavFileGivesItsSamplesOrNothing_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<int>("rate");
        QTest::addColumn<int>("channels");
        QTest::addColumn<int>("pcmBytes");
        QTest::addColumn<int>("bits");
        const QByteArray mono16 = fmt(1, 1, 44100, 16);
        const QByteArray samples(400, 'x');
        QTest::newRow("mono 16-bit") << wav({{"fmt ", mono16}, {"data", samples}}) << 44100 << 1 << 400 << 16;
        QTest::newRow("stereo 8-bit, other chunks between")
            << wav({{"fmt ", fmt(1, 2, 22050, 8)}, {"LIST", QByteArray(7, 'a')}, {"data", samples}}) << 22050 << 2 << 400 << 8;
        // Stereo 16-bit frames are 4 bytes, so 402 bytes hold 100 whole frames (400 bytes) and 2
        // bytes of a torn one.
        QTest::newRow("a torn last frame is left out")
            << wav({{"fmt ", fmt(1, 2, 22050, 16)}, {"data", QByteArray(402, 'x')}}) << 22050 << 2 << 400 << 16;
        // The header before the samples is 12 + 24 + 8 = 44 bytes, so 300 bytes keep only 256 of
        // the 400 sample bytes the data chunk's length promises.
        QTest::newRow("truncated data") << wav({{"fmt ", mono16}, {"data", samples}}).left(300) << 0 << 0 << 0 << 0;
        // The format must come before the data; the same two chunks in the other order are
        // refused.
        QTest::newRow("data before its format") << wav({{"data", samples}, {"fmt ", mono16}}) << 0 << 0 << 0 << 0;
        QTest::newRow("no data") << wav({{"fmt ", mono16}}) << 0 << 0 << 0 << 0;
        QTest::newRow("empty data") << wav({{"fmt ", mono16}, {"data", {}}}) << 0 << 0 << 0 << 0;
        // Encoding 3 is floating-point samples; only encoding 1 with 8 or 16 bits is accepted in
        // these rows.
        QTest::newRow("floating point") << wav({{"fmt ", fmt(3, 1, 44100, 32)}, {"data", samples}}) << 0 << 0 << 0 << 0;
        QTest::newRow("24-bit") << wav({{"fmt ", fmt(1, 1, 44100, 24)}, {"data", samples}}) << 0 << 0 << 0 << 0;
        QTest::newRow("six channels") << wav({{"fmt ", fmt(1, 6, 44100, 16)}, {"data", samples}}) << 0 << 0 << 0 << 0;
        QTest::newRow("no rate") << wav({{"fmt ", fmt(1, 1, 0, 16)}, {"data", samples}}) << 0 << 0 << 0 << 0;
        // Fourteen bytes stop before the bits-per-sample field, so the format cannot be known.
        QTest::newRow("short format") << wav({{"fmt ", mono16.left(14)}, {"data", samples}}) << 0 << 0 << 0 << 0;
        QTest::newRow("not a WAV") << QByteArray("RIFX\0\0\0\0WAVEfmt ") << 0 << 0 << 0 << 0;
        QByteArray huge = wav({{"fmt ", mono16}, {"data", samples}});
        // The data chunk is last, so its u32 length starts 404 bytes from the end; setting its low
        // byte turns 400 (0x190) into 0x1FF = 511, 111 bytes past the file's end.
        huge[huge.size() - 404] = '\xff'; // the data chunk's length, past the file's end
        QTest::newRow("a length past the end") << huge << 0 << 0 << 0 << 0;
    }
    void aWavFileGivesItsSamplesOrNothing()
    {
        QFETCH(QByteArray, file);
        QFETCH(int, rate);
        QFETCH(int, channels);
        QFETCH(int, pcmBytes);
        QFETCH(int, bits);
        const std::optional<platform::WavFile> sound = platform::WavFile::parse(file);
        // A sound must come back exactly when the row expects one; only then are its fields
        // compared.
        QCOMPARE(sound.has_value(), rate > 0);
        if (!sound)
            return;
        QCOMPARE(sound->format.sampleRate, rate);
        QCOMPARE(sound->format.channelCount, channels);
        // Eight bits mean unsigned bytes, any other accepted width is 16-bit signed.
        QCOMPARE(sound->format.sample, bits == 8 ? platform::WavFile::Format::Sample::UInt8
                                                 : platform::WavFile::Format::Sample::Int16);
        // The kept samples are whole frames only, 400 bytes in the torn-frame row.
        QCOMPARE(sound->pcm.size(), pcmBytes);
    }

    void theGamesSoundsAreWavFilesItCanPlay()
    {
        for (const char* name : {"tictacshutup__light.wav", "applause_smallcrowd.wav"}) {
            // The source folder is a compile-time string joined to the literal, so the test reads
            // the game's own resource files, not an installed copy.
            const QString path = QStringLiteral(QUORVELLE_SOURCE_DIR "/resources/") + QLatin1String(name);
            const std::optional<platform::WavFile> sound = platform::WavFile::read(path);
            QVERIFY2(sound, name);
            QVERIFY(sound->format.sampleRate > 0 && sound->format.channelCount > 0);
        }
    }

    void toIntTruncatesAndSaturates_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("expected");
        QTest::newRow("positive fraction") << 2.9 << 2;
        QTest::newRow("negative fraction") << -2.9 << -2;
        QTest::newRow("zero") << 0.0 << 0;
        // NaN has no integer value, so it maps to zero rather than to a saturated bound.
        QTest::newRow("nan") << std::nan("") << 0;
        QTest::newRow("too big") << 1e300 << std::numeric_limits<int>::max();
        QTest::newRow("too small") << -1e300 << std::numeric_limits<int>::min();
        // Infinity saturates like any value past the range: to INT_MAX, and to INT_MIN for the
        // negative bound above.
        QTest::newRow("infinity") << std::numeric_limits<double>::infinity() << std::numeric_limits<int>::max();
    }
    void toIntTruncatesAndSaturates()
    {
        QFETCH(double, value);
        QFETCH(int, expected);
        QCOMPARE(platform::toInt(value), expected);
    }

    void roundToIntHalfAwayFromZero()
    {
        // Halves go away from zero on both sides, unlike round-half-to-even, which would give 2
        // for 2.5.
        QCOMPARE(platform::roundToInt(2.5), 3);
        QCOMPARE(platform::roundToInt(-2.5), -3);
        QCOMPARE(platform::roundToInt(2.49), 2);
    }

    void leCodecRoundTrips()
    {
        platform::ByteWriter w(QSysInfo::LittleEndian);
        w.u8(0xAB);
        w.u16(0x1234);
        w.i32(-2);
        w.f64(3.25);
        w.bytes("xyz");
        // Little-endian: after 0xAB the u16 0x1234 is stored low byte first, 0x34 then 0x12.
        QCOMPARE(w.data().left(3), QByteArray("\xAB\x34\x12", 3));
        platform::ByteCursor r(w.data(), QSysInfo::LittleEndian);
        QCOMPARE(r.u8(), 0xAB);
        QCOMPARE(r.u16(), 0x1234);
        QCOMPARE(r.i32(), -2);
        QCOMPARE(r.f64(), 3.25);
        QCOMPARE(r.bytes(3), QByteArray("xyz"));
        QVERIFY(r.ok());
        QVERIFY(r.atEnd());
    }

    void leReaderRefusesReadsPastTheEnd()
    {
        const QByteArray data("\x01\x02\x03", 3);
        platform::ByteCursor r(data, QSysInfo::LittleEndian);
        // Four bytes are asked of three, so the read fails and yields zero instead of a partial
        // value.
        QCOMPARE(r.u32(), 0u);
        QVERIFY(!r.ok());
        // Once failed it stays failed, even for reads that would fit.
        QCOMPARE(r.u8(), 0);
        QVERIFY(!r.ok());

        platform::ByteCursor neg(data, QSysInfo::LittleEndian);
        // A negative length is a failure, not an empty read.
        QVERIFY(neg.bytes(-1).isEmpty());
        QVERIFY(!neg.ok());

        platform::ByteCursor huge(data, QSysInfo::LittleEndian);
        // A length this large must not wrap the end position; the cursor fails and stays at 0.
        QVERIFY(huge.bytes(std::numeric_limits<qint64>::max()).isEmpty());
        QVERIFY(!huge.ok());
        QCOMPARE(huge.pos(), 0);
    }

    // One read from the start of the bytes: its value, whether the cursor is still good and
    // where it stands after.
    void byteCursorReadsInItsOrder_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<bool>("bigEndian");
        QTest::addColumn<QString>("read");
        QTest::addColumn<qint64>("value");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<qsizetype>("pos");
        const QByteArray four("\x01\x02\x03\x84", 4);
        const QByteArray minusTwo("\xFF\xFF\xFF\xFE", 4);
        // Each row runs one read on fresh bytes; short reads must fail without moving the cursor
        // (pos stays 0).
        QTest::newRow("u8") << four << true << "u8" << qint64(0x01) << true << qsizetype(1);
        QTest::newRow("u16 big") << four << true << "u16" << qint64(0x0102) << true << qsizetype(2);
        QTest::newRow("u16 little") << four << false << "u16" << qint64(0x0201) << true << qsizetype(2);
        QTest::newRow("u32 big") << four << true << "u32" << qint64(0x01020384) << true << qsizetype(4);
        QTest::newRow("u32 little") << four << false << "u32" << qint64(0x84030201) << true << qsizetype(4);
        QTest::newRow("i16 big") << minusTwo.right(2) << true << "i16" << qint64(-2) << true << qsizetype(2);
        // Little-endian 0xFF 0xFF is 0xFFFF, which is -1 as a signed 16-bit value.
        QTest::newRow("i16 little") << minusTwo.left(2) << false << "i16" << qint64(-1) << true << qsizetype(2);
        QTest::newRow("i32 big") << minusTwo << true << "i32" << qint64(-2) << true << qsizetype(4);
        // Little-endian FF FF FF FE reads as 0xFEFFFFFF, which as a signed 32-bit value is
        // -16777217.
        QTest::newRow("i32 little") << minusTwo << false << "i32" << qint64(-16777217) << true << qsizetype(4);
        QTest::newRow("u8 of nothing") << QByteArray() << false << "u8" << qint64(0) << false << qsizetype(0);
        QTest::newRow("u16 one byte short") << four.left(1) << true << "u16" << qint64(0) << false << qsizetype(0);
        QTest::newRow("u32 one byte short") << four.left(3) << false << "u32" << qint64(0) << false << qsizetype(0);
        QTest::newRow("i32 one byte short") << minusTwo.left(3) << true << "i32" << qint64(0) << false << qsizetype(0);
    }
    void byteCursorReadsInItsOrder()
    {
        QFETCH(QByteArray, data);
        QFETCH(bool, bigEndian);
        QFETCH(QString, read);
        QFETCH(qint64, value);
        QFETCH(bool, ok);
        QFETCH(qsizetype, pos);
        platform::ByteCursor in(data, bigEndian ? QSysInfo::BigEndian : QSysInfo::LittleEndian);
        // Starts at -1 so an unknown read name fails the comparison rather than passing as zero.
        qint64 got = -1;
        if (read == QLatin1String("u8"))
            got = in.u8();
        else if (read == QLatin1String("u16"))
            got = in.u16();
        else if (read == QLatin1String("u32"))
            got = in.u32();
        else if (read == QLatin1String("i16"))
            got = in.i16();
        else if (read == QLatin1String("i32"))
            got = in.i32();
        QCOMPARE(got, value);
        QCOMPARE(in.ok(), ok);
        QCOMPARE(in.pos(), pos);
    }

    void byteCursorKeepsWithinItsBytes()
    {
        const QByteArray data("abcdef", 6);
        platform::ByteCursor in(data, QSysInfo::BigEndian);
        // peek looks without moving; sub returns the same bytes but advances, so after sub(2) and
        // skip(1) the cursor is at 3 with 3 bytes left.
        QCOMPARE(in.peek(2), QByteArrayView("ab"));
        QCOMPARE(in.pos(), 0);
        QCOMPARE(in.sub(2), QByteArrayView("ab"));
        QVERIFY(in.skip(1));
        QCOMPARE(in.remaining(), 3);
        // A peek past the end sees nothing and leaves the cursor good.
        QVERIFY(in.peek(4).isEmpty());
        QVERIFY(in.ok());
        // Seeking to exactly the size is allowed and means at end; one byte past (7) fails the
        // cursor.
        QVERIFY(in.seek(6));
        QVERIFY(in.atEnd());
        QVERIFY(in.sub(0).isEmpty());
        QVERIFY(in.ok());
        QVERIFY(!in.seek(7));
        QVERIFY(!in.ok());
        // A failed cursor stays failed, even for a move back to the start.
        QVERIFY(!in.seek(0));
        QCOMPARE(in.u8(), 0);

        platform::ByteCursor back(data, QSysInfo::BigEndian);
        // A negative skip fails and leaves the position where it was.
        QVERIFY(!back.skip(-1));
        QVERIFY(!back.ok());
        QCOMPARE(back.pos(), 0);

        platform::ByteCursor tooFar(data, QSysInfo::LittleEndian);
        // Same overflow case as bytes(): an enormous sub length fails and does not move the
        // cursor.
        QVERIFY(tooFar.sub(std::numeric_limits<qint64>::max()).isEmpty());
        QVERIFY(!tooFar.ok());
        QCOMPARE(tooFar.pos(), 0);

        platform::ByteCursor failed(data, QSysInfo::LittleEndian);
        // A cursor failed by hand behaves like one failed by a bad read: reads give 0 and pos does
        // not move.
        failed.fail();
        QCOMPARE(failed.u16(), 0);
        QCOMPARE(failed.pos(), 0);
    }

    void bigEndianCodecRoundTrips()
    {
        platform::ByteWriter w(QSysInfo::BigEndian);
        w.u16(0x1234);
        w.i32(0);
        w.u32(0xA1B2C3D4);
        w.f64(-0.375);
        // Overwrites the i32 written at offset 2, just after the two-byte u16, with -2, big-endian
        // FF FF FF FE.
        w.i32At(2, -2);
        // Ten bytes: 12 34 for the u16, the patched i32, then A1 B2 C3 D4.
        QCOMPARE(w.data().left(10), QByteArray("\x12\x34\xFF\xFF\xFF\xFE\xA1\xB2\xC3\xD4", 10));
        platform::ByteCursor r(w.data(), QSysInfo::BigEndian);
        QCOMPARE(r.u16(), 0x1234);
        QCOMPARE(r.i32(), -2);
        QCOMPARE(r.u32(), 0xA1B2C3D4u);
        QCOMPARE(r.f64(), -0.375);
        QVERIFY(r.ok());
        QVERIFY(r.atEnd());
    }

    void fileErrorCodesFromErrno_data()
    {
        QTest::addColumn<int>("err");
        QTest::addColumn<int>("code");
        // Zero is no error; known errno values share six codes, 100 to 105, and every other errno
        // becomes 1000 plus its value.
        QTest::newRow("no error") << 0 << 0;
        QTest::newRow("ENOTDIR") << ENOTDIR << 100;
        QTest::newRow("ENOENT") << ENOENT << 101;
        QTest::newRow("EACCES") << EACCES << 102;
        QTest::newRow("EPERM") << EPERM << 102;
        QTest::newRow("EROFS") << EROFS << 102;
        QTest::newRow("ENOMEM") << ENOMEM << 103;
        QTest::newRow("EBUSY") << EBUSY << 104;
        QTest::newRow("ETXTBSY") << ETXTBSY << 104;
        QTest::newRow("EEXIST") << EEXIST << 105;
        QTest::newRow("ENAMETOOLONG") << ENAMETOOLONG << 105;
        QTest::newRow("EIO is none of them") << EIO << 1000 + EIO;
        QTest::newRow("ENOSPC is none of them") << ENOSPC << 1000 + ENOSPC;
    }
    void fileErrorCodesFromErrno()
    {
        QFETCH(int, err);
        QFETCH(int, code);
        QCOMPARE(platform::FileItem::codeForErrno(err), code);
    }

    void otherErrnoValuesNeverCollide()
    {
        // Zero is left out since it maps to 0; every errno from 1 to 199 must land in 100..105 or
        // above 1000, never on 0 or another small code.
        for (int e = 1; e < 200; ++e) {
            const int code = platform::FileItem::codeForErrno(e);
            QVERIFY2((code >= 100 && code <= 105) || code > 1000, qPrintable(QString::number(e)));
        }
    }

    void missingParentIsDestinationMissing()
    {
        QTemporaryDir dir;
        platform::FileItem item(dir.filePath(QStringLiteral("nowhere/file.txt")));
        // The same ENOENT gives 100 when the item's parent folder is missing, and 101 when the
        // folder exists and only the item is missing.
        errno = ENOENT;
        item.captureErrno();
        QCOMPARE(item.lastErrorCode(), 100);
        platform::FileItem present(dir.filePath(QStringLiteral("file.txt")));
        errno = ENOENT;
        present.captureErrno();
        QCOMPARE(present.lastErrorCode(), 101);
    }

    void createFolderMakesAndReports()
    {
        QTemporaryDir dir;
        platform::FileItem folder(dir.filePath(QStringLiteral("Brandolfen")));
        QVERIFY(folder.createFolder());
        QVERIFY(folder.isFolder());
        // Creating a folder that already exists succeeds and leaves no error code.
        QVERIFY(folder.createFolder());
        QCOMPARE(folder.lastErrorCode(), 0);
        QFile blocker(dir.filePath(QStringLiteral("plainfile")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        platform::FileItem clash(blocker.fileName());
        // A plain file at the path blocks the folder and reports 105, the code EEXIST maps to.
        QVERIFY(!clash.createFolder());
        QCOMPARE(clash.lastErrorCode(), 105);
    }

    void languageDigits_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("digit");
        QTest::newRow("en_US") << "en_US" << "0";
        QTest::newRow("fr_CA") << "fr_CA" << "1";
        QTest::newRow("de_CH") << "de_CH" << "2";
        // Locales with no digit of their own give an empty string.
        QTest::newRow("es_ES") << "es_ES" << "";
        QTest::newRow("C") << "C" << "";
    }
    void languageDigits()
    {
        QFETCH(QString, locale);
        QFETCH(QString, digit);
        QCOMPARE(platform::SystemEnvironment::languageDigit(locale), digit);
    }

    // The system's locale, not Qt's default one, which follows the game's language.
    void theSystemLocaleIsNotTheDefaultOne()
    {
        const QLocale system = QLocale::system();
        // Of another language than the system's: an answer from the default one cannot pass.
        const QLocale other(system.language() == QLocale::French ? QLocale::German : QLocale::French);
        QLocale::setDefault(other);
        const QLocale answer = platform::SystemEnvironment().systemLocale();
        // Restored before the comparison, so a failing compare does not leave the default changed
        // for later tests.
        QLocale::setDefault(system);
        QCOMPARE(answer.name(), system.name());
    }

    // The opener runs beside the game: its output and that of the viewer it starts stay out of
    // the game's, and the call returns while it still runs.
    void theOpenerIsDetachedAndSilent()
    {
        QTemporaryDir bin;
        const QString marker = bin.filePath(QStringLiteral("mark"));
        QFile script(bin.filePath(QStringLiteral("xdg-open")));
        QVERIFY(script.open(QIODevice::WriteOnly));
        // The fake opener prints to both outputs, starts a viewer that also prints and leaves
        // "$MARK.viewer" ($0 inside sh -c is the marker path), waits for it, writes its own pid
        // and first argument, then execs sleep so that pid stays alive for 600 seconds.
        script.write("#!/bin/sh\n"
                     "echo \"opener out $1\"\n"
                     "echo \"opener err $1\" >&2\n"
                     "sh -c 'echo viewer out; echo viewer err >&2; : > \"$0.viewer\"' \"$MARK\" &\n"
                     "wait\n"
                     "echo $$ > \"$MARK.pid\"\n"
                     "printf '%s' \"$1\" > \"$MARK.args\"\n"
                     "exec sleep 600\n");
        script.close();
        QVERIFY(script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));

        const QByteArray path = qgetenv("PATH");
        // Put first on PATH so this script is the xdg-open found.
        qputenv("PATH", QFile::encodeName(bin.path()) + ':' + path);
        qputenv("MARK", QFile::encodeName(marker));
        // Our own output, caught in a file while the opener starts.
        QTemporaryFile caught;
        QVERIFY(caught.open());
        // Flushed before the handles are moved, so output already buffered is not written into the
        // caught file.
        fflush(stdout);
        fflush(stderr);
        // Copies of the real handles 1 and 2 are kept so they can be put back after the call.
        const int out = dup(1);
        const int err = dup(2);
        QVERIFY(out >= 0 && err >= 0);
        // Both outputs now go to the temporary file; any process started during the call that
        // keeps them writes there too.
        dup2(caught.handle(), 1);
        dup2(caught.handle(), 2);
        const QUrl document = QUrl::fromLocalFile(bin.filePath(QStringLiteral("a help file.pdf")));
        const bool opened = platform::SystemEnvironment().openUrl(document);
        dup2(out, 1);
        dup2(err, 2);
        close(out);
        close(err);
        qputenv("PATH", path);
        qunsetenv("MARK");
        QVERIFY(opened);

        // The arguments file is written last, after the viewer has finished and the pid file
        // exists, so once it appears both others can be read.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(marker + QStringLiteral(".args")), 30000);
        QFile pidFile(marker + QStringLiteral(".pid"));
        QVERIFY(pidFile.open(QIODevice::ReadOnly));
        const pid_t opener = pid_t(pidFile.readAll().trimmed().toInt());
        QVERIFY(opener > 0);
        // Still running: nothing waited for it.
        QCOMPARE(::kill(opener, 0), 0);
        ::kill(opener, SIGTERM);
        // The viewer's marker shows the viewer ran even though its output never reached the caught
        // file.
        QVERIFY(QFile::exists(marker + QStringLiteral(".viewer")));
        QFile args(marker + QStringLiteral(".args"));
        QVERIFY(args.open(QIODevice::ReadOnly));
        // printf writes the argument with no newline, so the whole file is the encoded URL and
        // must decode to the document asked for.
        QCOMPARE(QUrl::fromEncoded(args.readAll()), document);
        QFile log(caught.fileName());
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QByteArray written = log.readAll();
        // Neither the opener's nor the viewer's lines, on stdout or stderr, may be in the game's
        // caught output.
        QVERIFY2(!written.contains("opener") && !written.contains("viewer"), written.constData());
    }

    void resourcesFolderIsFoundFromTheExecutablesFolder_data()
    {
        QTest::addColumn<QStringList>("folders");
        QTest::addColumn<QString>("expected");
        // "Resources" beside the executable's folder is the build tree; the installed path is
        // given relative to the executable's folder.
        QTest::newRow("build tree") << QStringList{"bin", "Resources"} << "Resources";
        QTest::newRow("installed tree") << QStringList{"bin", "share/quorvelle"} << "share/quorvelle";
        QTest::newRow("both: the build tree's wins") << QStringList{"bin", "Resources", "share/quorvelle"}
                                                     << "Resources";
        // The missing-files message then names where an installed program looks.
        QTest::newRow("neither") << QStringList{"bin"} << "share/quorvelle";
    }
    void resourcesFolderIsFoundFromTheExecutablesFolder()
    {
        QFETCH(QStringList, folders);
        QFETCH(QString, expected);
        QTemporaryDir root;
        for (const QString& folder : folders)
            QVERIFY(QDir(root.path()).mkpath(folder));
        QCOMPARE(platform::SystemEnvironment::resourcesFolderFor(root.filePath(QStringLiteral("bin")),
                                                                 QStringLiteral("../share/quorvelle")),
                 root.filePath(expected));
    }

    void theInstalledDataFolderIsRelativeToTheProgram()
    {
        // Relative, so an installed tree still works after a move or a `--prefix` at install time.
        const QString fromBin = platform::SystemEnvironment::installedDataFromBin();
        // The path must be relative to the program's folder and end in the game's data folder
        // name.
        QVERIFY2(QDir::isRelativePath(fromBin), qPrintable(fromBin));
        QVERIFY2(fromBin.endsWith(QLatin1String("/quorvelle")), qPrintable(fromBin));
    }

    void cursorShowsOnItsSurfaceOnly()
    {
        TestServices services;
        // With null installed the real cursor service is used, as the later test notes, so the
        // shapes below are read from the widgets themselves.
        platform::CursorService::install(nullptr);
        QWidget window;
        auto* board = new QWidget(&window);
        auto* other = new QWidget(&window);
        platform::MouseCursor::setSurface(board);
        platform::MouseCursor::set(QCursor(Qt::CrossCursor));
        // Only the surface widget takes the cursor; its sibling and parent keep the arrow and no
        // application-wide override is set.
        QCOMPARE(board->cursor().shape(), Qt::CrossCursor);
        QCOMPARE(other->cursor().shape(), Qt::ArrowCursor);
        QCOMPARE(window.cursor().shape(), Qt::ArrowCursor);
        QVERIFY(!QApplication::overrideCursor());
        // A surface that goes away is let go.
        delete board;
        // Deleting the surface widget clears the stored surface, so the next set changes no
        // widget.
        QVERIFY(!platform::MouseCursor::surface());
        platform::MouseCursor::set(QCursor(Qt::ClosedHandCursor));
        QCOMPARE(window.cursor().shape(), Qt::ArrowCursor);
        // The surface is kept across calls, so it is cleared for the tests that follow.
        platform::MouseCursor::setSurface(nullptr);
    }

    void cursorIsAppliedOnlyOnChange()
    {
        TestServices services;
        platform::MouseCursor::set(QCursor(Qt::ArrowCursor));
        platform::MouseCursor::set(QCursor(Qt::ArrowCursor));
        platform::MouseCursor::set(QCursor(Qt::ClosedHandCursor));
        QPixmap ring(8, 8);
        ring.fill(Qt::red);
        const QCursor ringCursor(ring, 4, 4);
        platform::MouseCursor::set(ringCursor);
        platform::MouseCursor::set(ringCursor);
        // Five calls, three applied: the first arrow, the closed hand and the first ring; each
        // repeat of the cursor just set is skipped.
        QCOMPARE(services.cursors.applied.size(), 3);
        QCOMPARE(services.cursors.applied.last().shape(), Qt::BitmapCursor);
    }

    void noCursorOverridesTheWindowsOwn()
    {
        // The real service: whatever the board's cursor, no window loses its own cursors (a
        // link's finger), since nothing is set over the whole application.
        TestServices services;
        platform::CursorService::install(nullptr);
        QWidget board;
        QWidget link;
        link.setCursor(Qt::PointingHandCursor);
        platform::MouseCursor::setSurface(&board);
        for (const Qt::CursorShape shape : {Qt::CrossCursor, Qt::ClosedHandCursor, Qt::ArrowCursor}) {
            platform::MouseCursor::set(QCursor(shape));
            QVERIFY(!QApplication::overrideCursor());
            QCOMPARE(board.cursor().shape(), shape);
            QCOMPARE(link.cursor().shape(), Qt::PointingHandCursor);
        }
        platform::MouseCursor::setSurface(nullptr);
    }

    void theSystemsVersionAndName()
    {
        // Null selects the real system information, whose version string must contain the running
        // kernel's version.
        platform::SystemInformation::install(nullptr);
        platform::SystemInformation& info = platform::SystemInformation::instance();
        QVERIFY(!info.OSName().isEmpty());
        QVERIFY(info.OSVersionString().contains(QSysInfo::kernelVersion()));
        FakeSystemInformation fake;
        // An installed object becomes the instance itself; null is installed again at the end to
        // put the real one back.
        platform::SystemInformation::install(&fake);
        QCOMPARE(&platform::SystemInformation::instance(), &fake);
        platform::SystemInformation::install(nullptr);
    }
};

// The widget tests need an application object, so the main function sets one up before the slots
// run.
QTEST_MAIN(TestPlatform)
#include "tst_platform.moc"
