/*
 * Checks the file a download is written to before it is kept. SafeDownload::open makes a temporary
 * file in the target folder and the test writes through file(). keep() then moves that file to the
 * first free name that a Names callback offers, while discard() or destruction removes it instead.
 * The helpers here read content, create new files, read permission bits without following links,
 * and list a folder. Later cases check which names count as this program's temporary files, and
 * that clearStale removes only stale plain files of that kind.
 */
#include "update/appcast/DownloadName.h"
#include "update/appcast/SafeDownload.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <sys/stat.h>

namespace {

// When the file cannot be opened, a marker is returned instead of empty bytes, so a missing file
// never matches an expected empty content.
QByteArray contentOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

void write(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    // NewOnly makes the open fail if anything already stands at the path, so this helper never
    // overwrites. On failure QVERIFY records it and returns from this helper only.
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::NewOnly));
    QCOMPARE(f.write(bytes), bytes.size());
}

int modeOf(const QString& path)
{
    struct stat st = {};
    // lstat reports a link itself rather than its target. The 07777 mask drops the file-type bits
    // and keeps permissions plus the setuid, setgid and sticky bits, so a file made owner-only
    // reads back as 0600. A missing path gives -1.
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

QStringList filesIn(const QString& folder)
{
    // System is included so that dangling links are listed, and the result is sorted by name.
    // Directories are left out, which is why the folder in staleTemporaryFilesAreCleared is
    // checked separately.
    return QDir(folder).entryList(QDir::Files | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

SafeDownload::Names series(const QString& name)
{
    // Maps attempt n to DownloadName::numbered. The tests show that n = 0 gives the bare name and
    // n = 1 gives "Q (1).tar.gz".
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
        // The temporary file lies directly in the target folder, not in a separate scratch place.
        QCOMPARE(QFileInfo(d.temporaryPath()).absolutePath(), QFileInfo(dir.path()).absoluteFilePath());
        QCOMPARE(modeOf(d.temporaryPath()), 0600);
        QCOMPARE(d.file().write("update"), qint64(6));
        // size() counts the bytes written so far: 6 for "update".
        QCOMPARE(d.size(), qint64(6));
        const QString kept = d.keep(series(QStringLiteral("Q.tar.gz")));
        QCOMPARE(kept, QDir(dir.path()).filePath(QStringLiteral("Q.tar.gz")));
        QCOMPARE(modeOf(kept), 0644);
        QCOMPARE(contentOf(kept), QByteArray("update"));
        // Only the kept name remains, so keep took the temporary name away rather than copying
        // from it.
        QCOMPARE(filesIn(dir.path()), QStringList{QStringLiteral("Q.tar.gz")});
    }

    // Whatever stands at a name, a file or a link, stays as it was; the download takes the next.
    void takenNamesAreSkippedNeverReplaced()
    {
        QTemporaryDir dir;
        const QDir d(dir.path());
        write(d.filePath(QStringLiteral("Q.tar.gz")), "first");
        write(d.filePath(QStringLiteral("Q (1).tar.gz")), "second");
        // This is a dangling link. Nothing exists at its target, yet the name still counts as
        // taken and the link is left untouched.
        QVERIFY(QFile::link(QStringLiteral("/nonexistent/target"), d.filePath(QStringLiteral("Q (2).tar.gz"))));
        SafeDownload download;
        QVERIFY(download.open(dir.path(), QStringLiteral("Q.tar.gz")));
        QCOMPARE(download.file().write("new"), qint64(3));
        // Trace: names 0, 1 and 2 are taken by a file, a file and a link, so the first free
        // attempt is n = 3.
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
        // When it is asked for n = 0, the callback itself creates "theirs" at that name. This
        // mimics a file appearing after the name was offered but before the move.
        const QString kept = download.keep([&](int n) {
            const QString name = DownloadName::numbered(QStringLiteral("Q.zip"), n);
            asked << name;
            if (n == 0)
                write(d.filePath(name), "theirs");
            return name;
        });
        QCOMPARE(kept, d.filePath(QStringLiteral("Q (1).zip")));
        // The callback was asked exactly once per attempt. After the name was taken at the last
        // moment, keep went on to n = 1 instead of writing over it.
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
            // While it is open, the download holds exactly one file, its temporary one.
            QCOMPARE(filesIn(dir.path()).size(), 1);
        }
        // Destroying a download that was never kept removes its temporary file.
        QVERIFY(filesIn(dir.path()).isEmpty());
        SafeDownload download;
        QVERIFY(download.open(dir.path(), QStringLiteral("Q.zip")));
        // No free name: nothing replaced, and the file goes.
        write(QDir(dir.path()).filePath(QStringLiteral("Q.zip")), "theirs");
        // Returning an empty name for n ≥ 1 ends the search. Trace: n = 0 is taken by "theirs" and
        // n = 1 is empty, so keep gives back an empty path and sets errorString.
        QVERIFY(download.keep([](int n) { return n == 0 ? QStringLiteral("Q.zip") : QString(); }).isEmpty());
        QVERIFY(!download.errorString().isEmpty());
        // After the failed keep, discard removes the temporary file, and "theirs" keeps its name
        // and content.
        download.discard();
        QCOMPARE(filesIn(dir.path()), QStringList{QStringLiteral("Q.zip")});
        QCOMPARE(contentOf(QDir(dir.path()).filePath(QStringLiteral("Q.zip"))), QByteArray("theirs"));
    }

    // Someone puts another file, or a link to one, at the temporary name before the move: the
    // move is undone, nothing is kept, and no other file changes mode or content.
    void aFileSwappedInAtTheTemporaryNameIsNotKept_data()
    {
        QTest::addColumn<bool>("link");
        QTest::newRow("symbolic link") << true;
        QTest::newRow("other file") << false;
    }
    void aFileSwappedInAtTheTemporaryNameIsNotKept()
    {
        QFETCH(bool, link);
        QTemporaryDir dir;
        const QDir d(dir.path());
        const QString target = d.filePath(QStringLiteral("theirs.txt"));
        write(target, "theirs");
        QVERIFY(QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner));
        SafeDownload download;
        QVERIFY(download.open(dir.path(), QStringLiteral("Q.zip")));
        QCOMPARE(download.file().write("verified"), qint64(8));
        const QString part = download.temporaryPath();
        const QString swap = d.filePath(QStringLiteral("swap"));
        if (link)
            QVERIFY(QFile::link(target, swap));
        else
            write(swap, "other");
        // rename puts the swap entry, either a link or a plain file, at the temporary name in one
        // step, replacing the download's file.
        QCOMPARE(::rename(QFile::encodeName(swap).constData(), QFile::encodeName(part).constData()), 0);
        // Its size is still that of what was written.
        QCOMPARE(download.size(), qint64(8));

        // keep refuses: it returns an empty path, creates no Q.zip, and changes neither the link
        // target's mode nor its content.
        QVERIFY(download.keep(series(QStringLiteral("Q.zip"))).isEmpty());
        QVERIFY(!download.errorString().isEmpty());
        QCOMPARE(modeOf(target), 0600);
        QCOMPARE(contentOf(target), QByteArray("theirs"));
        QVERIFY(!QFileInfo::exists(d.filePath(QStringLiteral("Q.zip"))));
        // What stood at the temporary name stands there again, and stays when the download goes.
        download.discard();
        // The entry that was swapped in remains after discard: a link keeps its target and a plain
        // file keeps its content.
        if (link)
            QCOMPARE(QFileInfo(part).symLinkTarget(), target);
        else
            QCOMPARE(contentOf(part), QByteArray("other"));
        QCOMPARE(filesIn(dir.path()), (QStringList{QFileInfo(part).fileName(), QStringLiteral("theirs.txt")}));
    }

    void temporaryNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("ours");
        // From these rows, a name of ours is: a non-empty name, ".quorvelle-", exactly six digits,
        // then ".part". Six zeros are accepted.
        QTest::newRow("ours") << "Q.tar.gz.quorvelle-123456.part" << true;
        QTest::newRow("zeros") << "update.quorvelle-000000.part" << true;
        QTest::newRow("another program's") << "Q.tar.gz.123456.part" << false;
        QTest::newRow("five digits") << "Q.tar.gz.quorvelle-12345.part" << false;
        QTest::newRow("seven digits") << "Q.tar.gz.quorvelle-1234567.part" << false;
        QTest::newRow("letters") << "Q.tar.gz.quorvelle-12345a.part" << false;
        QTest::newRow("a browser's") << "Q.tar.gz.part" << false;
        QTest::newRow("no name before") << ".quorvelle-123456.part" << false;
        QTest::newRow("other ending") << "Q.quorvelle-123456.partial" << false;
    }
    void temporaryNames()
    {
        QFETCH(QString, name);
        QFETCH(bool, ours);
        QCOMPARE(SafeDownload::isTemporaryName(name), ours);
        // What open() makes is ours.
        QTemporaryDir dir;
        SafeDownload download;
        QVERIFY(download.open(dir.path(), QStringLiteral("Q.tar.gz")));
        // The name that open() creates must also pass isTemporaryName, so clearStale can recognise
        // it.
        QVERIFY(SafeDownload::isTemporaryName(QFileInfo(download.temporaryPath()).fileName()));
    }

    // Left by a game that ended without removing them: only our own plain files go, and not one a
    // running download holds. Another program's partial download (name.NNNNNN.part, of this user,
    // plain and unlocked) stays.
    void staleTemporaryFilesAreCleared()
    {
        QTemporaryDir dir;
        const QDir d(dir.path());
        const QString target = d.filePath(QStringLiteral("target"));
        write(target, "target");
        write(d.filePath(QStringLiteral("Q.tar.gz.quorvelle-123456.part")), "stale");
        write(d.filePath(QStringLiteral("update.quorvelle-000001.part")), "");
        write(d.filePath(QStringLiteral("Q.tar.gz.part")), "a browser's");
        write(d.filePath(QStringLiteral("film.mkv.123456.part")), "half a film");
        write(d.filePath(QStringLiteral("notes.txt")), "mine");
        // This link and the directory below carry our pattern but are not plain files, so
        // clearStale has to leave them.
        QVERIFY(QFile::link(target, d.filePath(QStringLiteral("L.zip.quorvelle-654321.part"))));
        QVERIFY(d.mkdir(QStringLiteral("D.zip.quorvelle-111111.part")));
        // An open download that has already written data sits among the stale files while clean-up
        // runs.
        SafeDownload running;
        QVERIFY(running.open(dir.path(), QStringLiteral("R.zip")));
        QCOMPARE(running.file().write("running"), qint64(7));
        const QString runningName = QFileInfo(running.temporaryPath()).fileName();

        // Trace: only the two plain stale files count, the one with content and the empty one. The
        // link, the directory, the running file and every name of another form stay, so the result
        // is 2.
        QCOMPARE(SafeDownload::clearStale(dir.path()), 2);
        QStringList left = filesIn(dir.path());
        QStringList expected{QStringLiteral("L.zip.quorvelle-654321.part"), QStringLiteral("Q.tar.gz.part"),
                             QStringLiteral("film.mkv.123456.part"), QStringLiteral("notes.txt"), runningName,
                             QStringLiteral("target")};
        // The list is sorted so it matches the name order filesIn returns.
        expected.sort();
        QCOMPARE(left, expected);
        QVERIFY(QFileInfo(d.filePath(QStringLiteral("D.zip.quorvelle-111111.part"))).isDir());
        QCOMPARE(contentOf(target), QByteArray("target"));
        QCOMPARE(contentOf(d.filePath(QStringLiteral("film.mkv.123456.part"))), QByteArray("half a film"));
        // The running download is whole and still keeps.
        QCOMPARE(running.keep(series(QStringLiteral("R.zip"))), d.filePath(QStringLiteral("R.zip")));
        QCOMPARE(contentOf(d.filePath(QStringLiteral("R.zip"))), QByteArray("running"));
        // Once its download has ended, another's clean-up finds nothing to remove.
        QCOMPARE(SafeDownload::clearStale(dir.path()), 0);
        // A folder that does not exist also gives 0 rather than an error.
        QCOMPARE(SafeDownload::clearStale(QStringLiteral("/nonexistent/folder")), 0);
    }

    void aFolderThatCannotBeWrittenSaysWhy()
    {
        SafeDownload download;
        // open fails when the folder is missing, and errorString must say why.
        QVERIFY(!download.open(QStringLiteral("/nonexistent/folder"), QStringLiteral("Q.zip")));
        QVERIFY(!download.errorString().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestSafeDownload)
#include "tst_safedownload.moc"
