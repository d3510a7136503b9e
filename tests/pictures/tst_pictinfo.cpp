#include "pictures/PicList.h"
#include "pictures/PictureReaders.h"

#include "Jp2Encoder.h"
#include "ReaderFixtures.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

// tools/pictinfo on files of the program's own readers: a maintainer's check of a file from the
// wild must list what the game itself would read.
class TestPictinfo : public QObject {
    Q_OBJECT

    static QString pictinfoPath()
    {
        return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("pictinfo"));
    }

    static QString run(const QString& file, int& exitCode)
    {
        QProcess process;
        process.start(pictinfoPath(), {file});
        if (!process.waitForFinished(60000))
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
};

QTEST_GUILESS_MAIN(TestPictinfo)
#include "tst_pictinfo.moc"
