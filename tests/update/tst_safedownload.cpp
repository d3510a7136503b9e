#include "update/appcast/DownloadName.h"
#include "update/appcast/SafeDownload.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

namespace {

QByteArray contentOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

void write(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::NewOnly));
    QCOMPARE(f.write(bytes), bytes.size());
}

int modeOf(const QString& path)
{
    struct stat st = {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

QStringList filesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

SafeDownload::Names series(const QString& name)
{
    return [name](int n) { return DownloadName::numbered(name, n); };
}

} // namespace

class TestSafeDownload : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void ownerOnlyUntilKeptThenReadableByAll()
    {
        QTemporaryDir dir;
        SafeDownload d;
        QVERIFY2(d.open(dir.path(), QStringLiteral("Q.tar.gz")), qPrintable(d.errorString()));
        QCOMPARE(QFileInfo(d.temporaryPath()).absolutePath(), QFileInfo(dir.path()).absoluteFilePath());
        QCOMPARE(modeOf(d.temporaryPath()), 0600);
        QCOMPARE(d.file().write("update"), qint64(6));
        QCOMPARE(d.size(), qint64(6));
        const QString kept = d.keep(series(QStringLiteral("Q.tar.gz")));
        QCOMPARE(kept, QDir(dir.path()).filePath(QStringLiteral("Q.tar.gz")));
        QCOMPARE(modeOf(kept), 0644);
        QCOMPARE(contentOf(kept), QByteArray("update"));
        QCOMPARE(filesIn(dir.path()), QStringList{QStringLiteral("Q.tar.gz")});
    }

    // Whatever stands at a name, a file or a link, stays as it was; the download takes the next.
    void takenNamesAreSkippedNeverReplaced()
    {
        QTemporaryDir dir;
        const QDir d(dir.path());
        write(d.filePath(QStringLiteral("Q.tar.gz")), "first");
        write(d.filePath(QStringLiteral("Q (1).tar.gz")), "second");
        QVERIFY(QFile::link(QStringLiteral("/nonexistent/target"), d.filePath(QStringLiteral("Q (2).tar.gz"))));
        SafeDownload download;
        QVERIFY(download.open(dir.path(), QStringLiteral("Q.tar.gz")));
        QCOMPARE(download.file().write("new"), qint64(3));
        QCOMPARE(download.keep(series(QStringLiteral("Q.tar.gz"))), d.filePath(QStringLiteral("Q (3).tar.gz")));
        QCOMPARE(contentOf(d.filePath(QStringLiteral("Q.tar.gz"))), QByteArray("first"));
        QCOMPARE(contentOf(d.filePath(QStringLiteral("Q (1).tar.gz"))), QByteArray("second"));
        QCOMPARE(QFileInfo(d.filePath(QStringLiteral("Q (2).tar.gz"))).symLinkTarget(), QStringLiteral("/nonexistent/target"));
        QCOMPARE(contentOf(d.filePath(QStringLiteral("Q (3).tar.gz"))), QByteArray("new"));
    }

    // A file made at the final name after the download was judged good, just before it moves
    // there, survives unchanged.
    void aFileAppearingAtTheLastMomentSurvives()
    {
        QTemporaryDir dir;
        const QDir d(dir.path());
        SafeDownload download;
        QVERIFY(download.open(dir.path(), QStringLiteral("Q.zip")));
        QCOMPARE(download.file().write("verified"), qint64(8));
        QStringList asked;
        const QString kept = download.keep([&](int n) {
            const QString name = DownloadName::numbered(QStringLiteral("Q.zip"), n);
            asked << name;
            if (n == 0)
                write(d.filePath(name), "theirs");
            return name;
        });
        QCOMPARE(kept, d.filePath(QStringLiteral("Q (1).zip")));
        QCOMPARE(asked, (QStringList{QStringLiteral("Q.zip"), QStringLiteral("Q (1).zip")}));
        QCOMPARE(contentOf(d.filePath(QStringLiteral("Q.zip"))), QByteArray("theirs"));
        QCOMPARE(contentOf(kept), QByteArray("verified"));
        QCOMPARE(filesIn(dir.path()), (QStringList{QStringLiteral("Q (1).zip"), QStringLiteral("Q.zip")}));
    }

    void anUnkeptFileGoes()
    {
        QTemporaryDir dir;
        {
            SafeDownload download;
            QVERIFY(download.open(dir.path(), QStringLiteral("Q.zip")));
            QCOMPARE(filesIn(dir.path()).size(), 1);
        }
        QVERIFY(filesIn(dir.path()).isEmpty());
        SafeDownload download;
        QVERIFY(download.open(dir.path(), QStringLiteral("Q.zip")));
        // No free name: nothing replaced, and the file goes.
        write(QDir(dir.path()).filePath(QStringLiteral("Q.zip")), "theirs");
        QVERIFY(download.keep([](int n) { return n == 0 ? QStringLiteral("Q.zip") : QString(); }).isEmpty());
        QVERIFY(!download.errorString().isEmpty());
        download.discard();
        QCOMPARE(filesIn(dir.path()), QStringList{QStringLiteral("Q.zip")});
        QCOMPARE(contentOf(QDir(dir.path()).filePath(QStringLiteral("Q.zip"))), QByteArray("theirs"));
    }

    void aFolderThatCannotBeWrittenSaysWhy()
    {
        SafeDownload download;
        QVERIFY(!download.open(QStringLiteral("/nonexistent/folder"), QStringLiteral("Q.zip")));
        QVERIFY(!download.errorString().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestSafeDownload)
#include "tst_safedownload.moc"
