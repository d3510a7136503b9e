#include "pictures/PicList.h"
#include "pictures/PictureDecoderProcess.h"
#include "pictures/PictureReaders.h"

#include "Jp2Encoder.h"
#include "PictureFixtures.h"
#include "PixelCheck.h"
#include "ReaderFixtures.h"
#include "ScratchDir.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QtEndian>
#include <QTemporaryDir>
#include <QTest>

#include <cstring>

#include <sys/resource.h>

// tools/pictinfo on files of the program's own readers: a maintainer's check of a file from the
// wild must list what the game itself would read.
class TestPictinfo : public QObject {
    Q_OBJECT

    static QString pictinfoPath()
    {
        return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("pictinfo"));
    }

    static QString run(const QString& file, int& exitCode, const QStringList& options = {})
    {
        QProcess process;
        process.start(pictinfoPath(), options + QStringList{file});
        // A reading may last until the game ends its child, and pictinfo must start and end.
        if (!process.waitForFinished(2 * PictureDecoderProcess::DeadlineMilliseconds))
            return QStringLiteral("<timed out>");
        exitCode = process.exitCode();
        return QString::fromUtf8(process.readAllStandardOutput());
    }

    // What the listing says of each picture the readers give.
    static QString listing(const QList<QImage>& pictures)
    {
        QString out = QStringLiteral("count: %1\n").arg(pictures.size());
        for (int i = 0; i < pictures.size(); ++i)
            out += QStringLiteral("picture %1: %2 x %3 %4\n")
                       .arg(i + 1)
                       .arg(pictures[i].width())
                       .arg(pictures[i].height())
                       .arg(pictures[i].hasAlphaChannel() ? QStringLiteral("mask") : QStringLiteral("no mask"));
        return out;
    }

    // The dark pixels of a picture.
    static qint64 ink(const QImage& image)
    {
        qint64 n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                n += qGray(image.pixel(x, y)) < 128 ? 1 : 0;
        return n;
    }

private Q_SLOTS:
    void readsEachOfTheProgramsOwnFormats_data()
    {
        QTest::addColumn<QString>("file");
        const QString shared = fixtures::sharedPictures();
        for (const char* name : {"psd/adobehq-3.0.psd", "pict/2.pict", "icns/GenericJavaApp.icns", "ico/joypad.ico"})
            QTest::newRow(name) << QDir(shared).filePath(QString::fromLatin1(name));
    }
    void readsEachOfTheProgramsOwnFormats()
    {
        QFETCH(QString, file);
        if (!QFile::exists(file))
            QSKIP("the shared real-world pictures are not beside this checkout");
        QVERIFY2(QFileInfo::exists(pictinfoPath()), qPrintable(pictinfoPath()));
        int exitCode = -1;
        const QString out = run(file, exitCode);
        QCOMPARE(exitCode, 0);
        const std::shared_ptr<PicList> list = LoadPicList(platform::FileItem(file), fixtures::FreshBudget());
        QVERIFY(list && list->Count() > 0);
        QList<QImage> pictures;
        for (int i = 0; i < list->Count(); ++i)
            pictures.append(list->Get(i));
        QVERIFY2(out.endsWith(listing(pictures)), qPrintable(out));
    }

    void readsAGeneratedJpeg2000WithAlphaAsOpaque()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("sample.jp2"));
        const auto comps = fixtures::componentsOf(
            24, 16, 4, [](int x, int y, int c) { return c == 3 ? (x < 12 ? 255 : 0) : (x * 10 + y * 3 + c * 40) % 256; });
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(fixtures::encodeJpeg2000(comps, false));
        f.close();
        int exitCode = -1;
        const QString out = run(path, exitCode);
        QCOMPARE(exitCode, 0);
        QVERIFY2(out.contains(QStringLiteral("detected: FileQT\n")), qPrintable(out));
        // The importer's pictures carry no mask; their transparency shows over white.
        QVERIFY2(out.endsWith(QStringLiteral("count: 1\npicture 1: 24 x 16 no mask\n")), qPrintable(out));
    }

    // Text in a picture is drawn as the game draws it, with the fonts the decoding child has
    // (and pictinfo itself, read there): the title band of demo.pict is its reference's, not blank.
    void drawsTheTextOfAPicture_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::newRow("in the decoding child") << QStringList();
        QTest::newRow("in process") << QStringList{QStringLiteral("--in-process")};
    }
    void drawsTheTextOfAPicture()
    {
        QFETCH(QStringList, options);
        const QString file = QDir(fixtures::sharedPictures()).filePath(QStringLiteral("pict/demo.pict"));
        const QImage reference(file + QStringLiteral(".ref.png"));
        if (reference.isNull())
            QSKIP("the shared real-world pictures are not beside this checkout");
        const QTemporaryDir out;
        int exitCode = -1;
        const QString listing = run(file, exitCode, options + QStringList{QStringLiteral("--out"), out.path()});
        QCOMPARE(exitCode, 0);
        QVERIFY2(listing.endsWith(QStringLiteral("count: 1\npicture 1: 435 x 264 no mask\n")), qPrintable(listing));
        const QImage drawn(QDir(out.path()).filePath(QStringLiteral("demo-1.png")));
        QCOMPARE(drawn.size(), reference.size());
        // The picture as a whole, within the bound the readers' own check of this file holds.
        const double whole = fixtures::shiftedDifferenceOnWhite(drawn, reference, 2);
        QUORVELLE_VERIFY_PICTURE(whole <= 12, drawn, reference, QStringLiteral("mean difference %1").arg(whole));
        // "Java QuickDraw Features", alone in its band inside the frame: about as much ink as in
        // the reference (the faces differ a little), where no text would leave none.
        const QRect title(2, 2, reference.width() - 4, 28);
        const qint64 drawnInk = ink(drawn.copy(title));
        const qint64 referenceInk = ink(reference.copy(title));
        QUORVELLE_VERIFY_PICTURE(referenceInk > 500 && qAbs(drawnInk - referenceInk) < referenceInk / 4, drawn.copy(title),
                                 reference.copy(title),
                                 QStringLiteral("%1 dark pixels in the title, the reference %2").arg(drawnInk).arg(referenceInk));
    }

    // A page that draws one image of 100,000 x 100,000 pixels: the child ends at the game's
    // deadline, within the game's memory limit, and pictinfo with it.
    void aDecompressionBombEndsAtTheGamesDeadline()
    {
        fixtures::ScratchDir dir;
        const QString file = dir.write(QStringLiteral("bomb.pdf"), fixtures::jbig2BombPdf(100000, 100000));
        QElapsedTimer clock;
        clock.start();
        int exitCode = -1;
        const QString out = run(file, exitCode);
        const qint64 ms = clock.elapsed();
        rusage usage{};
        QCOMPARE(::getrusage(RUSAGE_CHILDREN, &usage), 0);
        const qint64 peak = qint64(usage.ru_maxrss) * 1024;
        qInfo() << "refused in" << ms << "ms; the largest resident size of pictinfo and its child" << (peak >> 20) << "MB";
        QCOMPARE(exitCode, 1);
        // Stopped by its deadline or by a limit, whichever comes first.
        QVERIFY2(out.contains(QStringLiteral("Read error.\nrefused: ")), qPrintable(out));
        // The deadline, and time to start pictinfo and to kill and reap the child on a busy machine.
        QVERIFY(ms < PictureDecoderProcess::DeadlineMilliseconds + 3000);
        const platform::ChildLimits limits = PictureDecoderProcess::limits();
#if defined(__SANITIZE_ADDRESS__)
        const qint64 memoryLimit = qint64(limits.sanitizerRssLimitMB) << 20;
#else
        const qint64 memoryLimit = limits.addressSpaceBytes;
#endif
        QVERIFY(peak > 0);
        QVERIFY(peak < memoryLimit);
    }

    // An icon family of 190 members of 1024 x 1024 pixels (760 MiB of pictures, within the
    // budget of a file): each member goes into the answer as it is decoded, so that pictinfo and
    // its decoder together hold under 1000 MiB, the answer and 240 MiB. The sanitizer build reads
    // members of 512 x 512 (within the game's deadline there), with the same 240 MiB beside them.
    void manyLargeMembersAreHeldOnceOnly_data()
    {
        QTest::addColumn<bool>("transparent");
        QTest::newRow("opaque") << false;
        QTest::newRow("with transparency") << true;
    }
    void manyLargeMembersAreHeldOnceOnly()
    {
        QFETCH(bool, transparent);
        constexpr int Members = 190;
#if defined(__SANITIZE_ADDRESS__)
        constexpr int Side = 512;
#else
        constexpr int Side = 1024;
#endif
        // Quick to decode: what is measured is where the pictures lie, not the decoder.
        QImage member(Side, Side, transparent ? QImage::Format_ARGB32 : QImage::Format_RGB32);
        member.fill(qRgb(10, 200, 30));
        if (transparent)
            member.fill(QColor(10, 200, 30, 128));
        const QByteArray png = fixtures::encode(member, "png");
        QByteArray icns("icns\0\0\0\0", 8);
        for (int i = 0; i < Members; ++i) {
            icns += "ic10";
            const quint32 length = qToBigEndian(quint32(8 + png.size()));
            icns.append(reinterpret_cast<const char*>(&length), 4);
            icns += png;
        }
        const quint32 total = qToBigEndian(quint32(icns.size()));
        std::memcpy(icns.data() + 4, &total, 4);
        fixtures::ScratchDir dir;
        const QString file = dir.write(QStringLiteral("many.icns"), icns);
        int exitCode = -1;
        const QString out = run(file, exitCode, {QStringLiteral("--peak")});
        QVERIFY2(exitCode == 0, qPrintable(out));
        QVERIFY2(out.contains(QStringLiteral("count: %1\n").arg(Members)), qPrintable(out));
        // Over white, as every picture the importer reads.
        QVERIFY2(out.contains(QStringLiteral("picture %1: %2 x %2 no mask\n").arg(Members).arg(Side)), qPrintable(out));
        const QRegularExpressionMatch peak
            = QRegularExpression(QStringLiteral("peak: (\\d+) KiB here, (\\d+) KiB in the decoder\n$")).match(out);
        QVERIFY2(peak.hasMatch(), qPrintable(out));
        const qint64 here = peak.captured(1).toLongLong() << 10;
        const qint64 decoder = peak.captured(2).toLongLong() << 10;
        qInfo() << "largest resident size: pictinfo" << (here >> 20) << "MiB, its decoder" << (decoder >> 20) << "MiB";
        const qint64 answer = qint64(Members) * Side * Side * 4;
        QVERIFY(decoder > answer);
        QVERIFY2(here + decoder < answer + (qint64(240) << 20),
                 qPrintable(QStringLiteral("%1 MiB together for %2 MiB of pictures")
                                .arg((here + decoder) >> 20)
                                .arg(answer >> 20)));
    }

    // A document is read as the game adds it: its first page and its page count, and every page
    // only when asked; the same in the decoding child and in pictinfo itself.
    void readsADocumentAsTheGameAddsIt_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QString>("listing");
        const QString firstPage = QStringLiteral("tag: PDF\ncount: 3\npicture 1: 200 x 100 no mask\n"
                                                 "pages 2 to 3: read as they are chosen (--all-pages reads them)\n");
        const QString everyPage = QStringLiteral("tag: PDF\ncount: 3\npicture 1: 200 x 100 no mask\n"
                                                 "picture 2: 120 x 240 no mask\npicture 3: 90 x 60 no mask\n");
        QTest::newRow("in the decoding child") << QStringList() << firstPage;
        QTest::newRow("in process") << QStringList{QStringLiteral("--in-process")} << firstPage;
        QTest::newRow("every page, in the decoding child") << QStringList{QStringLiteral("--all-pages")} << everyPage;
        QTest::newRow("every page, in process")
            << QStringList{QStringLiteral("--all-pages"), QStringLiteral("--in-process")} << everyPage;
    }
    void readsADocumentAsTheGameAddsIt()
    {
        QFETCH(QStringList, options);
        QFETCH(QString, listing);
        fixtures::ScratchDir dir;
        const QByteArray ink("0 0 0 rg 10 10 40 40 re f");
        const QString file = dir.write(QStringLiteral("three.pdf"),
                                       fixtures::pdf({{"/MediaBox [0 0 200 100]", ink},
                                                      {"/MediaBox [0 0 120 240]", ink},
                                                      {"/MediaBox [0 0 90 60]", ink}}));
        const QString written = dir.filePath(QStringLiteral("out"));
        int exitCode = -1;
        const QString out = run(file, exitCode, options + QStringList{QStringLiteral("--out"), written});
        QCOMPARE(exitCode, 0);
        QVERIFY2(out.endsWith(listing), qPrintable(out));
        // Only the pages read are written.
        const QStringList pngs = QDir(written).entryList({QStringLiteral("*.png")}, QDir::Files, QDir::Name);
        QCOMPARE(pngs.size(), qsizetype(options.contains(QStringLiteral("--all-pages")) ? 3 : 1));
        QCOMPARE(QImage(QDir(written).filePath(pngs.first())).size(), QSize(200, 100));
    }

    // --in-process reads in pictinfo itself, for a debugger: the listing is the same.
    void readsInProcessOnRequest()
    {
        fixtures::ScratchDir dir;
        const QString file = dir.write(QStringLiteral("a.png"), fixtures::encode(fixtures::quarters(12, 8, true), "png"));
        int exitCode = -1;
        const QString inChild = run(file, exitCode);
        QCOMPARE(exitCode, 0);
        const QString inProcess = run(file, exitCode, {QStringLiteral("--in-process")});
        QCOMPARE(exitCode, 0);
        QCOMPARE(inProcess, inChild);
        QVERIFY2(inChild.endsWith(QStringLiteral("count: 1\npicture 1: 12 x 8 mask\n")), qPrintable(inChild));
    }
};

QTEST_GUILESS_MAIN(TestPictinfo)
#include "tst_pictinfo.moc"
