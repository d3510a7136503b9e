#include "LocalHttpServer.h"
#include "SignedFeed.h"
#include "TestBytes.h"
#include "TestSigningKey.h"

#include <QDir>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

namespace {

QStringList entriesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace

// The game ended by a signal in the middle of a download: SIGTERM, SIGINT and SIGHUP quit through
// the event loop, as the menu's Quit does, and the partial file goes with the updater; a kill that
// leaves it behind is made good at the next start.
class TestQuitSignals : public QObject {
    Q_OBJECT

private:
    LocalHttpServer* server_ = nullptr;
    TestSigningKey* key_ = nullptr;
    QTemporaryDir* scratch_ = nullptr;

    QString downloads() const { return scratch_->filePath(QStringLiteral("Downloads")); }

    QStringList arguments(const QString& mode) const
    {
        return {mode, server_->url(QStringLiteral("/appcast.xml")).toString(), QString::fromLatin1(key_->publicKey().toBase64()),
                downloads()};
    }

    // Starts the game downloading and returns once its first bytes are in the partial file.
    bool startDownloading(QProcess& game)
    {
        game.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QSignalSpy output(&game, &QProcess::readyReadStandardOutput);
        game.start(QStringLiteral(QUORVELLE_DOWNLOADING_GAME), arguments(QStringLiteral("download")));
        // The server answers from this thread's loop: wait by running it.
        while (!game.canReadLine()) {
            if (game.state() == QProcess::NotRunning || !output.wait(30000))
                return false;
        }
        return game.readLine() == "downloading\n";
    }

    static bool reap(QProcess& game) { return game.waitForFinished(30000); }

private Q_SLOTS:
    void init()
    {
        server_ = new LocalHttpServer;
        key_ = new TestSigningKey;
        scratch_ = new QTemporaryDir;
        const QByteArray bytes = binaryBytes(96 * 1024 + 3);
        LocalHttpServer::Route held{200, {}, bytes};
        held.holdAfter = bytes.size() / 2;
        server_->setRoute(QStringLiteral("/Q.tar.gz"), held);
        server_->setBody(QStringLiteral("/appcast.xml"),
                         signedFeed(server_->url(QStringLiteral("/Q.tar.gz")), bytes.size(), key_->signBase64(bytes)));
    }

    void cleanup()
    {
        delete scratch_;
        delete key_;
        delete server_;
    }

    void aSignalMidDownloadLeavesNoPartialFile_data()
    {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGINT") << int(SIGINT);
        QTest::newRow("SIGHUP") << int(SIGHUP);
    }
    void aSignalMidDownloadLeavesNoPartialFile()
    {
        QFETCH(int, signal);
        QProcess game;
        QVERIFY(startDownloading(game));
        const QStringList during = entriesIn(downloads());
        QCOMPARE(during.size(), 1);
        QVERIFY2(during.first().endsWith(QLatin1String(".part")), qPrintable(during.first()));

        QCOMPARE(::kill(pid_t(game.processId()), signal), 0);
        QVERIFY(reap(game));
        // It quit by its loop, not by the signal.
        QCOMPARE(game.exitStatus(), QProcess::NormalExit);
        QCOMPARE(game.exitCode(), 0);
        QCOMPARE(entriesIn(downloads()), QStringList());
    }

    // SIGKILL cannot be caught: its partial file stays, and the next start removes it.
    void aKilledGamesPartialFileGoesAtTheNextStart()
    {
        QProcess game;
        QVERIFY(startDownloading(game));
        game.kill();
        QVERIFY(reap(game));
        QCOMPARE(game.exitStatus(), QProcess::CrashExit);
        const QStringList left = entriesIn(downloads());
        QCOMPARE(left.size(), 1);
        QVERIFY2(left.first().endsWith(QLatin1String(".part")), qPrintable(left.first()));

        QProcess next;
        next.setProcessChannelMode(QProcess::ForwardedChannels);
        next.start(QStringLiteral(QUORVELLE_DOWNLOADING_GAME), arguments(QStringLiteral("start")));
        QVERIFY(reap(next));
        QCOMPARE(next.exitStatus(), QProcess::NormalExit);
        QCOMPARE(next.exitCode(), 0);
        QCOMPARE(entriesIn(downloads()), QStringList());
        // That start checked nothing.
        QCOMPARE(server_->requests(), (QStringList{QStringLiteral("/appcast.xml"), QStringLiteral("/Q.tar.gz")}));
    }
};

QTEST_GUILESS_MAIN(TestQuitSignals)
#include "tst_quitsignals.moc"
