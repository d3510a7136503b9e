/*
 * Tests AppcastUpdater against local HTTP servers. Each test builds an RSS appcast feed whose
 * enclosures are signed with a test key. It runs a check through RecordingUpdater, a subclass that
 * logs each callback as text rows. It then asserts the outcome, the calls made on the fake UI, the
 * paths the server was asked for and the files left in a temporary folder. init creates a fresh
 * server, key, scratch folder, fake UI and config for every test function, and copies the config
 * into the global handedIn. RecordingUpdater reads handedIn when it is constructed, so a test that
 * edits config_ must reassign handedIn before it creates the updater.
 */
#include "FakeUpdaterUi.h"
#include "LocalHttpServer.h"
#include "PostedEvents.h"
#include "ProcessStatus.h"
#include "TestServices.h"
#include "TestBytes.h"
#include "StreamingHttpServer.h"
#include "TestSigningKey.h"
#include "common/UITexts.h"
#include "platform/ModuleState.h"
#include "update/appcast/AppcastUpdater.h"
#include "update/appcast/UpdaterTexts.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QNetworkProxy>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <QTimer>

namespace {

// The default size is 96 * 1024 + 3 = 98307 bytes. In signedNewerItemIsDownloadedAndChecked this
// splits into six full 16 KiB chunks and a last chunk of 3 bytes.
QByteArray binaryFile(qsizetype size = 96 * 1024 + 3)
{
    return binaryBytes(size);
}

// Wraps item XML in an RSS 2.0 channel that declares the sparkle namespace. An empty argument
// gives a channel that holds only a title, which the tests use as a feed with no items.
QByteArray feedOf(const QByteArray& items)
{
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
           "<rss version=\"2.0\" xmlns:sparkle=\"http://www.andymatuschak.org/xml-namespaces/sparkle\">"
           "<channel><title>Quorvelle</title>"
        + items + "</channel></rss>\n";
}

// Describes one item and its enclosure. itemXml omits the length attribute when length is 0 or
// less. It writes the dsa value as sparkle:dsaSignature unless it is emptied, so a test that wants
// an item with no signature at all must clear both dsa and signatureAttribute.
struct ItemSpec {
    QString version;
    QUrl url;
    qint64 length = 0;
    QByteArray signatureAttribute; // the whole attribute, or nothing
    QString dsa = QStringLiteral("MCwCFBogus==");
};

// The title and sparkle:version both carry the version string, so RecordingUpdater's title row
// reads the product title plus that version. The URL is written with toEncoded, so escapes such as
// %2F reach the feed still escaped.
QByteArray itemXml(const ItemSpec& s)
{
    QByteArray xml = "<item><title>Quorvelle " + s.version.toUtf8() + "</title>"
                     "<description><![CDATA[<p>Better <b>pictures</b>.</p>]]></description>"
                     "<sparkle:version>" + s.version.toUtf8() + "</sparkle:version>"
                     "<enclosure url=\"" + s.url.toEncoded() + "\" type=\"application/octet-stream\"";
    // Leaving length at 0 makes the download announce no size, which the bigfile and
    // hostiletampered situations rely on.
    if (s.length > 0)
        xml += " length=\"" + QByteArray::number(s.length) + "\"";
    if (!s.dsa.isEmpty())
        xml += " sparkle:dsaSignature=\"" + s.dsa.toUtf8() + "\"";
    // signatureAttribute is pasted in raw. edAttribute gives it its leading space, and when it is
    // empty nothing is added before the closing tag.
    return xml + s.signatureAttribute + "/></item>";
}

// Builds the whole sparkle:edSignature attribute with a leading space, so itemXml can append it
// directly. Base64 text is plain ASCII, so toLatin1 loses nothing.
QByteArray edAttribute(const QString& base64)
{
    return " sparkle:edSignature=\"" + base64.toLatin1() + "\"";
}

// The updater as the program's own updater object uses it: every event logs its rows.
// What the next updater made here is handed.
UpdaterConfig handedIn;

// Built from handedIn at construction time. A found update adds four rows (marker, title, version,
// DSA), so a silent check that finds one leaves five rows in total, with didFinishLoadingAppcast
// first.
class RecordingUpdater : public AppcastUpdater {
public:
    RecordingUpdater()
        : AppcastUpdater(handedIn)
    {
    }
    // Callback rows in the order the base class called the overrides. Tests compare the whole
    // list, so both order and count matter.
    QStringList rows;

protected:
    void didFinishLoadingAppcast(const Appcast&) override { rows << QStringLiteral("didFinishLoadingAppcast"); }
    void didFindValidUpdate(const AppcastItem& item) override
    {
        rows << QStringLiteral("didFindValidUpdate") << QStringLiteral("Title: ") + item.Title
             << QStringLiteral("Version: ") + item.DisplayVersionString
             << QStringLiteral("DSA Signature: ") + item.DSASignature;
    }
    void updaterDidNotFindUpdate() override { rows << QStringLiteral("updaterDidNotFindUpdate"); }
    void willInstallUpdate(const AppcastItem&) override { rows << QStringLiteral("willInstallUpdate"); }
};

// Lists every regular, hidden and system file below root, relative to root and sorted, so tests
// can compare whole lists. Directories are not listed, so an empty Downloads folder still counts
// as nothing left behind.
QStringList filesUnder(const QString& root)
{
    QStringList found;
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        found << QDir(root).relativeFilePath(it.next());
    found.sort();
    return found;
}

} // namespace

// The fixtures are raw pointers created in init and deleted in cleanup, so no server route, key,
// file or UI record carries over from one test function to the next.
class TestAppcastUpdater : public QObject {
    Q_OBJECT

private:
    TestServices* services_ = nullptr;
    LocalHttpServer* server_ = nullptr;
    TestSigningKey* key_ = nullptr;
    QTemporaryDir* scratch_ = nullptr;
    FakeUpdaterUi* ui_ = nullptr;
    // The test's own copy of the settings. Edits reach an updater only through handedIn before
    // construction, or through setConfig afterwards.
    UpdaterConfig config_;

    // Not created by init; the first check that downloads creates it.
    QString downloads() const { return scratch_->filePath(QStringLiteral("Downloads")); }

    // Serves a signed file at path and returns the item that offers it.
    ItemSpec signedItem(const QString& version, const QString& path, const QByteArray& bytes)
    {
        // Registers the body before taking the URL and signing, so the signature covers exactly
        // the bytes the server will send and the announced length matches them.
        server_->setBody(path, bytes);
        ItemSpec s;
        s.version = version;
        s.url = server_->url(path);
        s.length = bytes.size();
        s.signatureAttribute = edAttribute(key_->signBase64(bytes));
        return s;
    }

    // Offers a signed file at /Q.tar.gz whose body stops after holdAfter bytes until the server
    // releases it; returns the file.
    QByteArray serveHeld(qint64 holdAfter)
    {
        // The item is version 2.0, newer than init's 1.0.0, so an interactive check offers it and
        // starts the held download.
        const QByteArray bytes = binaryFile();
        LocalHttpServer::Route r{200, {}, bytes};
        r.holdAfter = holdAfter;
        server_->setRoute(QStringLiteral("/Q.tar.gz"), r);
        ItemSpec item;
        item.version = QStringLiteral("2.0");
        item.url = server_->url(QStringLiteral("/Q.tar.gz"));
        item.length = bytes.size();
        item.signatureAttribute = edAttribute(key_->signBase64(bytes));
        // The feed offers only this one item, so the check cannot choose another file.
        server_->setBody(QStringLiteral("/appcast.xml"), feedOf(itemXml(item)));
        return bytes;
    }

    // With interactive set, uses checkForUpdates, which shows UI and downloads. Otherwise uses
    // checkForUpdateInformation, which only reads the feed. Waits for the single finished signal
    // and returns its outcome.
    AppcastUpdater::Outcome check(RecordingUpdater& updater, bool interactive = true)
    {
        // The spy exists before the call, so an emission during the call is still recorded.
        QSignalSpy finished(&updater, &AppcastUpdater::finished);
        if (interactive)
            updater.checkForUpdates();
        else
            updater.checkForUpdateInformation();
        // Well past the checks' own deadlines: on a loaded machine under the sanitizers a transfer
        // to the cap takes its time.
        if (!finished.wait(60000)) {
            // Returns Failed after the warning, so callers still get an outcome to compare.
            qWarning("the check did not finish");
            return AppcastUpdater::Outcome::Failed;
        }
        if (!fixtures::runPostedEvents()) // nothing may follow the end
            qWarning("the events queued after the end did not run");
        // QCOMPARE returns from the function it is written in. A lambda returning void lets it run
        // inside this function, which must return a value.
        [&] { QCOMPARE(finished.count(), 1); }();
        // Reads the first argument of the first emission and converts it from QVariant to Outcome.
        return finished.first().first().value<AppcastUpdater::Outcome>();
    }

private Q_SLOTS:
    // Stops a system proxy from sitting between the updater and the local servers.
    void initTestCase() { QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy); }

    // Each test starts with the feed at the local server's /appcast.xml, the test key's public
    // key, current version 1.0.0 and a 10 s time-out. Loopback http is allowed because the local
    // server speaks plain http.
    void init()
    {
        services_ = new TestServices;
        server_ = new LocalHttpServer;
        key_ = new TestSigningKey;
        scratch_ = new QTemporaryDir;
        ui_ = new FakeUpdaterUi;
        config_ = UpdaterConfig();
        config_.feedUrl = server_->url(QStringLiteral("/appcast.xml"));
        config_.edPublicKey = key_->publicKey();
        config_.currentVersion = QStringLiteral("1.0.0");
        config_.downloadDir = downloads(); // not there yet: the check makes it
        config_.allowLoopbackHttp = true;
        config_.timeoutMs = 10000;
        config_.ui = ui_;
        // handedIn must match config_ before any RecordingUpdater is built.
        handedIn = config_;
    }

    // Resets the platform module states first, then deletes the fixtures in the reverse of their
    // creation order. handedIn is emptied so no later updater picks up this test's UI pointer.
    void cleanup()
    {
        platform::ResetModuleStates();
        handedIn = UpdaterConfig();
        delete ui_;
        delete scratch_;
        delete key_;
        delete server_;
        delete services_;
    }

    // Current version 1.9, with four items: 1.10, 2.1.0, 1.9 and 2.0.10. Comparing part by part
    // gives 2.1.0 > 2.0.10 > 1.10 > 1.9, and 1.9 equals the current version, so 2.1.0 must be
    // chosen.
    void signedNewerItemIsDownloadedAndChecked()
    {
        config_.currentVersion = QStringLiteral("1.9");
        handedIn = config_;
        const QByteArray bytes = binaryFile();
        LocalHttpServer::Route slow{200, {}, bytes};
        // 16 KiB chunks every 5 ms make the 98307-byte body arrive in seven pieces, so progress is
        // reported more than once.
        slow.chunkSize = 16 * 1024;
        slow.delayMs = 5;
        server_->setRoute(QStringLiteral("/Quorvelle-2.1.0.tar.gz"), slow);
        ItemSpec newest;
        newest.version = QStringLiteral("2.1.0");
        newest.url = server_->url(QStringLiteral("/Quorvelle-2.1.0.tar.gz"));
        newest.length = bytes.size();
        newest.signatureAttribute = edAttribute(key_->signBase64(bytes));
        // A dsa value distinct from the default, so the DSA row shows that the chosen item's own
        // attribute was read.
        newest.dsa = QStringLiteral("MC0CFQCdsa=");
        // The order of the feed does not matter, and 1.10 / 2.0.10 must not win over 2.1.0.
        const ItemSpec i110 = signedItem(QStringLiteral("1.10"), QStringLiteral("/a"), "a");
        const ItemSpec i19 = signedItem(QStringLiteral("1.9"), QStringLiteral("/b"), "b");
        const ItemSpec i2010 = signedItem(QStringLiteral("2.0.10"), QStringLiteral("/c"), "c");
        server_->setBody(QStringLiteral("/appcast.xml"),
                         feedOf(itemXml(i110) + itemXml(newest) + itemXml(i19) + itemXml(i2010)));

        RecordingUpdater updater;
        QCOMPARE(check(updater), AppcastUpdater::Outcome::Downloaded);

        QCOMPARE(updater.rows, (QStringList{QStringLiteral("didFinishLoadingAppcast"),
                                            QStringLiteral("didFindValidUpdate"),
                                            QStringLiteral("Title: Quorvelle 2.1.0"), QStringLiteral("Version: 2.1.0"),
                                            QStringLiteral("DSA Signature: MC0CFQCdsa="),
                                            QStringLiteral("willInstallUpdate")}));
        // The UI sees the check, the offer naming the new and current versions, the download with
        // the file name and byte count, and the end, in that order.
        QCOMPARE(ui_->calls, (QStringList{QStringLiteral("checking"), QStringLiteral("offer 2.1.0 over 1.9"),
                                          QStringLiteral("downloading Quorvelle-2.1.0.tar.gz %1").arg(bytes.size()),
                                          QStringLiteral("downloaded")}));
        // Only the feed and the chosen file are fetched; /a, /b and /c are never requested.
        QCOMPARE(server_->requests(), (QStringList{QStringLiteral("/appcast.xml"), QStringLiteral("/Quorvelle-2.1.0.tar.gz")}));
        QVERIFY(!ui_->progress.isEmpty());
        // The last progress report has both numbers at the full body size.
        QCOMPARE(ui_->progress.last(), qMakePair(qint64(bytes.size()), qint64(bytes.size())));

        const QString saved = QDir(downloads()).filePath(QStringLiteral("Quorvelle-2.1.0.tar.gz"));
        QCOMPARE(ui_->savedPath, saved);
        QFile file(saved);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.readAll() == bytes);
        // Only the final file is left, with no partial or temporary file beside it.
        QCOMPARE(filesUnder(scratch_->path()), QStringList{QStringLiteral("Downloads/Quorvelle-2.1.0.tar.gz")});
        // ExeUser is included along with the owner, group and other execute bits, and none of them
        // may be set on the saved file.
        const QFileDevice::Permissions exec = QFileDevice::ExeOwner | QFileDevice::ExeGroup | QFileDevice::ExeOther
            | QFileDevice::ExeUser;
        QVERIFY(!(file.permissions() & exec));
        QVERIFY(!updater.isChecking());
    }

    // Q.tar.gz and Q (1).tar.gz already exist, so the update must be saved as Q (2).tar.gz. The
    // number goes before the whole .tar.gz, and the file already there keeps its content.
    void aTakenNameGetsANumber()
    {
        QVERIFY(QDir().mkpath(downloads()));
        for (const char* taken : {"Q.tar.gz", "Q (1).tar.gz"}) {
            QFile f(QDir(downloads()).filePath(QLatin1String(taken)));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("mine");
        }
        const QByteArray bytes = binaryFile(2000);
        server_->setBody(QStringLiteral("/appcast.xml"),
                         feedOf(itemXml(signedItem(QStringLiteral("1.1"), QStringLiteral("/Q.tar.gz"), bytes))));
        RecordingUpdater updater;
        QCOMPARE(check(updater), AppcastUpdater::Outcome::Downloaded);
        QCOMPARE(ui_->savedPath, QDir(downloads()).filePath(QStringLiteral("Q (2).tar.gz")));
        QFile mine(QDir(downloads()).filePath(QStringLiteral("Q.tar.gz")));
        QVERIFY(mine.open(QIODevice::ReadOnly));
        QCOMPARE(mine.readAll(), QByteArray("mine"));
    }

    // A server that sends without end and announces no length: the game takes the bytes as they
    // come, its memory stays flat, and the cap ends the transfer.
    void anEndlessBodyEndsAtTheCapInFlatMemory()
    {
        // The endless server announces no length, and the item has none either (length stays 0),
        // so only the byte cap can stop the transfer.
        StreamingHttpServer endless(StreamingHttpServer::Mode::Endless);
        ItemSpec item;
        item.version = QStringLiteral("2.0");
        item.url = endless.url(QStringLiteral("/Q.tar.gz"));
        // This signature can never match, but the cap ends the transfer before any signature check
        // could run.
        item.signatureAttribute = edAttribute(key_->signBase64("whatever"));
        server_->setBody(QStringLiteral("/appcast.xml"), feedOf(itemXml(item)));
        // Twice the growth allowed below: a body held whole would show.
        config_.maxFileBytes = qint64(128) << 20;
        handedIn = config_;
        RecordingUpdater updater;
        // VmRSS and VmHWM are the current and peak resident set sizes from the Linux /proc status
        // file. The peak is reset first, so it covers only this check.
        QVERIFY(fixtures::resetPeakResident());
        const qint64 before = fixtures::residentKiB("VmRSS:");
        QCOMPARE(check(updater), AppcastUpdater::Outcome::Failed);
        const qint64 peak = fixtures::residentKiB("VmHWM:");
        QVERIFY(before > 0 && peak > 0);
        qInfo("resident before %lld KiB, at most %lld KiB during the transfer; %lld bytes sent", before, peak,
              endless.bytesSent());
        QVERIFY2(peak - before < 64 * 1024, qPrintable(QStringLiteral("grew by %1 KiB").arg(peak - before)));
        // More bytes sent than the cap shows the transfer reached the cap rather than stopping
        // early for some other reason.
        QVERIFY(endless.bytesSent() > config_.maxFileBytes);
        QCOMPARE(ui_->errors, QStringList{config_.texts.errTooLarge});
        // The cut-off transfer leaves no file, not even a partial one.
        QVERIFY(filesUnder(scratch_->path()).isEmpty());
    }

    // One byte at a time, never idle long enough for the idle time-out: the deadline ends it, and
    // Cancel still ends it sooner.
    void aSlowDripEndsAtTheDeadline_data()
    {
        // Both rows use the same slow drip; the cancel row also makes the fake UI cancel on its
        // first progress report.
        QTest::addColumn<bool>("cancel");
        QTest::newRow("deadline") << false;
        QTest::newRow("cancel") << true;
    }
    void aSlowDripEndsAtTheDeadline()
    {
        QFETCH(bool, cancel);
        StreamingHttpServer drip(StreamingHttpServer::Mode::Drip, 50, 1000);
        ItemSpec item;
        item.version = QStringLiteral("2.0");
        item.url = drip.url(QStringLiteral("/Q.tar.gz"));
        item.length = 1000;
        item.signatureAttribute = edAttribute(key_->signBase64("whatever"));
        server_->setBody(QStringLiteral("/appcast.xml"), feedOf(itemXml(item)));
        // The 3 s idle time-out is never reached because bytes keep coming. The deadline is 1.5 s
        // in the deadline row and 60 s in the cancel row, so in the cancel row only Cancel can end
        // the check early.
        config_.timeoutMs = 3000;
        config_.fileDeadlineMs = cancel ? 60000 : 1500;
        handedIn = config_;
        ui_->cancelOnProgress = cancel;
        RecordingUpdater updater;
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(check(updater), cancel ? AppcastUpdater::Outcome::Cancelled : AppcastUpdater::Outcome::Failed);
        if (cancel) {
            QCOMPARE(ui_->errors, QStringList{config_.texts.cancelled});
            // Ending well before the 60 s deadline shows that Cancel, not the deadline, stopped
            // the download.
            QVERIFY(clock.elapsed() < config_.fileDeadlineMs);
        } else {
            QCOMPARE(ui_->errors, QStringList{QStringLiteral("The update could not be downloaded (the server did not "
                                                             "answer in time). No file was kept.")});
            // The deadline row must run at least the 1.5 s deadline and stop before the whole body
            // has been sent.
            QVERIFY(clock.elapsed() >= config_.fileDeadlineMs);
            QVERIFY(drip.bytesSent() < 1000);
        }
        QVERIFY(filesUnder(scratch_->path()).isEmpty());
    }

    // A feed near its cap is read on a worker thread: the windows' thread keeps answering its
    // timers while the feed is parsed.
    void theWindowsAnswerWhileALargeFeedIsParsed()
    {
        // Unsigned items are added until the feed is within 4096 bytes of maxFeedBytes. Every
        // version is 0.N, which is older than 1.0.0, so the check ends UpToDate after parsing
        // everything.
        QByteArray items;
        for (int i = 0; items.size() < config_.maxFeedBytes - 4096; ++i) {
            ItemSpec s;
            s.version = QStringLiteral("0.%1").arg(i);
            s.url = QUrl(QStringLiteral("https://example.invalid/q%1.zip").arg(i));
            items += itemXml(s);
        }
        const QByteArray feed = feedOf(items);
        // The size must stay under the cap, so the feed is accepted, and above half of it, so the
        // parse takes long enough to be observed.
        QVERIFY(feed.size() <= config_.maxFeedBytes && feed.size() > config_.maxFeedBytes / 2);
        server_->setBody(QStringLiteral("/appcast.xml"), feed);
        int ticksWhileParsing = 0;
        QTimer timer;
        // An interval of 0 fires on each pass of the event loop. A tick counts only while a global
        // thread pool thread is active, which this test takes to mean the parse is running.
        timer.setInterval(0);
        connect(&timer, &QTimer::timeout, this, [&] {
            if (QThreadPool::globalInstance()->activeThreadCount() > 0)
                ++ticksWhileParsing;
        });
        timer.start();
        RecordingUpdater updater;
        QCOMPARE(check(updater, false), AppcastUpdater::Outcome::UpToDate);
        QVERIFY2(ticksWhileParsing > 0, "the windows' thread was held while the feed was parsed");
    }

    void newestItemIsChosen_data()
    {
        QTest::addColumn<QStringList>("versions");
        QTest::addColumn<QString>("current");
        // An empty found means no item may be newer than current.
        QTest::addColumn<QString>("found"); // empty: none
        QTest::newRow("1.10 after 1.9") << QStringList{"1.9", "1.10"} << "1.0" << "1.10";
        QTest::newRow("1.10 first") << QStringList{"1.10", "1.9"} << "1.0" << "1.10";
        QTest::newRow("2.1.0 after 2.0.10") << QStringList{"2.1.0", "2.0.10"} << "1.0" << "2.1.0";
        QTest::newRow("all four") << QStringList{"2.0.10", "1.9", "2.1.0", "1.10"} << "1.0" << "2.1.0";
        QTest::newRow("2.0.10 over 2.0.9") << QStringList{"2.0.10"} << "2.0.9" << "2.0.10";
        // 2.0.10 is older than 2.1.0 because the second part decides, 0 < 1.
        QTest::newRow("2.0.10 is not newer than 2.1.0") << QStringList{"1.9", "2.0.10"} << "2.1.0" << "";
        QTest::newRow("1.10 is not newer than 1.10") << QStringList{"1.9", "1.10"} << "1.10" << "";
    }
    void newestItemIsChosen()
    {
        QFETCH(QStringList, versions);
        QFETCH(QString, current);
        QFETCH(QString, found);
        config_.currentVersion = current;
        handedIn = config_;
        QByteArray items;
        for (const QString& v : versions)
            items += itemXml(signedItem(v, QStringLiteral("/f") + v, v.toUtf8()));
        server_->setBody(QStringLiteral("/appcast.xml"), feedOf(items));
        RecordingUpdater updater;
        const AppcastUpdater::Outcome outcome = check(updater, false);
        if (found.isEmpty()) {
            QCOMPARE(outcome, AppcastUpdater::Outcome::UpToDate);
            // A check that finds nothing ends with updaterDidNotFindUpdate as its last row.
            QCOMPARE(updater.rows.last(), QStringLiteral("updaterDidNotFindUpdate"));
        } else {
            QCOMPARE(outcome, AppcastUpdater::Outcome::UpdateFound);
            QVERIFY(updater.rows.contains(QStringLiteral("Version: ") + found));
        }
        QVERIFY(ui_->calls.isEmpty()); // a silent check shows nothing
    }

    // The column holds the version of the one item, an empty value for a feed with no items, or
    // mac to select the item built for another system.
    void sameOrOlderIsUpToDate_data()
    {
        QTest::addColumn<QByteArray>("items");
        QTest::newRow("same version") << QByteArray("1.0.0");
        QTest::newRow("same, written shorter") << QByteArray("1.0");
        QTest::newRow("older") << QByteArray("0.9.9");
        QTest::newRow("no items") << QByteArray();
        QTest::newRow("newer, for another system") << QByteArray("mac");
    }
    void sameOrOlderIsUpToDate()
    {
        QFETCH(QByteArray, items);
        QByteArray xml;
        // A 9.0 item marked for macOS, with no signature and a dmg file. Only the sparkle:os
        // attribute keeps it from being offered, so the check stays UpToDate.
        if (items == "mac") {
            xml = "<item><sparkle:version>9.0</sparkle:version><enclosure url=\"https://a.example/x.dmg\" "
                  "sparkle:os=\"macos\"/></item>";
        } else if (!items.isEmpty()) {
            xml = itemXml(signedItem(QString::fromLatin1(items), QStringLiteral("/f"), "f"));
        }
        server_->setBody(QStringLiteral("/appcast.xml"), feedOf(xml));
        RecordingUpdater updater;
        QCOMPARE(check(updater), AppcastUpdater::Outcome::UpToDate);
        QCOMPARE(updater.rows, (QStringList{QStringLiteral("didFinishLoadingAppcast"),
                                            QStringLiteral("updaterDidNotFindUpdate")}));
        // The up-to-date message names the configured current version, even when the feed writes
        // the same version in a shorter form.
        QCOMPARE(ui_->calls, (QStringList{QStringLiteral("checking"), QStringLiteral("upToDate 1.0.0")}));
        QCOMPARE(server_->requests(), QStringList{QStringLiteral("/appcast.xml")});
        QVERIFY(filesUnder(scratch_->path()).isEmpty());
    }

    // A silent check that finds 3.0 reports UpdateFound and stops there: no UI calls, no file
    // request, no file on disk.
    void silentCheckStopsAfterTheFeed()
    {
        server_->setBody(QStringLiteral("/appcast.xml"),
                         feedOf(itemXml(signedItem(QStringLiteral("3.0"), QStringLiteral("/f.zip"), binaryFile(600)))));
        RecordingUpdater updater;
        QCOMPARE(check(updater, false), AppcastUpdater::Outcome::UpdateFound);
        QCOMPARE(updater.rows.size(), 5);
        QCOMPARE(updater.rows[1], QStringLiteral("didFindValidUpdate"));
        QVERIFY(ui_->calls.isEmpty());
        QCOMPARE(server_->requests(), QStringList{QStringLiteral("/appcast.xml")});
        QVERIFY(filesUnder(scratch_->path()).isEmpty());
    }

    // Declining the offer still reports UpdateFound. The UI is dismissed, willInstallUpdate is
    // never called and the file is never fetched.
    void laterDownloadsNothing()
    {
        ui_->acceptOffer = false;
        server_->setBody(QStringLiteral("/appcast.xml"),
                         feedOf(itemXml(signedItem(QStringLiteral("3.0"), QStringLiteral("/f.zip"), binaryFile(600)))));
        RecordingUpdater updater;
        QCOMPARE(check(updater), AppcastUpdater::Outcome::UpdateFound);
        QCOMPARE(ui_->calls, (QStringList{QStringLiteral("checking"), QStringLiteral("offer 3.0 over 1.0.0"),
                                          QStringLiteral("dismiss")}));
        QVERIFY(!updater.rows.contains(QStringLiteral("willInstallUpdate")));
        QCOMPARE(server_->requests(), QStringList{QStringLiteral("/appcast.xml")});
    }

    // The feed route never answers, so the check is still waiting for the feed when the fake UI
    // cancels. No callback row is recorded because no feed was loaded.
    void cancelWhileChecking()
    {
        ui_->cancelWhileChecking = true;
        LocalHttpServer::Route hang;
        hang.hang = true;
        server_->setRoute(QStringLiteral("/appcast.xml"), hang);
        RecordingUpdater updater;
        QCOMPARE(check(updater), AppcastUpdater::Outcome::Cancelled);
        QCOMPARE(ui_->calls, (QStringList{QStringLiteral("checking"), QStringLiteral("dismiss")}));
        QVERIFY(updater.rows.isEmpty());
    }

    // Allocated on the heap so it can be destroyed while the transfer is still held after 20000
    // bytes.
    void quittingMidDownloadLeavesNoFile()
    {
        serveHeld(20000);
        auto* updater = new RecordingUpdater;
        updater->checkForUpdates();
        QTRY_VERIFY_WITH_TIMEOUT(!ui_->progress.isEmpty(), 20000);
        const QStringList during = filesUnder(scratch_->path());
        QCOMPARE(during.size(), 1);
        // The partial file is the item's name followed by a six-digit tag and .part, inside
        // Downloads.
        QVERIFY2(QRegularExpression(QStringLiteral("^Downloads/Q\\.tar\\.gz\\.quorvelle-\\d{6}\\.part$")).match(during.first()).hasMatch(),
                 qPrintable(during.first()));
        // Its owner's only until it is judged good.
        QCOMPARE(QFileInfo(scratch_->filePath(during.first())).permissions() & ~(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser),
                 QFileDevice::Permissions());
        // Destroying the updater mid-download must remove the partial file.
        delete updater;
        QVERIFY(filesUnder(scratch_->path()).isEmpty());
    }

    // The temporary file is swapped for a link to another file before the last byte comes: the
    // bytes still land in the file that was opened, whose signature is good, but the name now
    // holds the link. It is not kept, and the file it points to keeps its mode and content.
    void aTemporaryFileSwappedForALinkIsRefused()
    {
        // Holds back only the last byte, so the partial file is complete except for one byte when
        // the swap happens.
        const QByteArray bytes = serveHeld(binaryFile().size() - 1);
        const QString target = scratch_->filePath(QStringLiteral("theirs.txt"));
        {
            QFile f(target);
            QVERIFY(f.open(QIODevice::WriteOnly));
            QCOMPARE(f.write("theirs"), qint64(6));
        }
        // The target's mode is narrowed and recorded, so any chmod made through the link would
        // show up.
        QVERIFY(QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner));
        const QFile::Permissions targetMode = QFileInfo(target).permissions();

        RecordingUpdater updater;
        QSignalSpy finished(&updater, &AppcastUpdater::finished);
        updater.checkForUpdates();
        // Waits until progress shows every byte but the last, so the partial file exists and is
        // still open.
        QTRY_VERIFY_WITH_TIMEOUT(!ui_->progress.isEmpty() && ui_->progress.last().first == bytes.size() - 1, 20000);
        const QStringList during = filesUnder(scratch_->path());
        QCOMPARE(during.size(), 2);
        // The sorted list puts Downloads/… before theirs.txt, so the first entry is the partial
        // file.
        const QString part = scratch_->filePath(during.first());
        QVERIFY2(part.endsWith(QLatin1String(".part")), qPrintable(part));
        const QString link = scratch_->filePath(QStringLiteral("link"));
        QVERIFY(QFile::link(target, link));
        // rename replaces the partial file's name with the link in one step, while the updater
        // still has the original file open.
        QCOMPARE(::rename(QFile::encodeName(link).constData(), QFile::encodeName(part).constData()), 0);
        // Sends the last byte; the signature over the received bytes is good, so only the name
        // check can refuse the file.
        server_->releaseHeld();
        QVERIFY(finished.wait(20000));
        QVERIFY(fixtures::runPostedEvents());
        QCOMPARE(finished.count(), 1);

        QCOMPARE(finished.first().first().value<AppcastUpdater::Outcome>(), AppcastUpdater::Outcome::Failed);
        // The refusal is reported as a save error that names the download folder.
        QCOMPARE(ui_->errors, QStringList{config_.texts.errSave.arg(downloads())});
        QVERIFY(ui_->savedPath.isEmpty());
        QVERIFY(!updater.rows.contains(QStringLiteral("willInstallUpdate")));
        QCOMPARE(QFileInfo(target).permissions(), targetMode);
        QFile theirs(target);
        QVERIFY(theirs.open(QIODevice::ReadOnly));
        QCOMPARE(theirs.readAll(), QByteArray("theirs"));
        // Nothing at the update's name; the link stays where it was put.
        QVERIFY(!QFileInfo::exists(QDir(downloads()).filePath(QStringLiteral("Q.tar.gz"))));
        // The link is left at the partial file's path, pointing at the same target.
        QCOMPARE(QFileInfo(part).symLinkTarget(), target);
        QCOMPARE(filesUnder(scratch_->path()), during);
    }

    // The feed has no items, so each check ends UpToDate after one request.
    void oneCheckAtATime()
    {
        server_->setBody(QStringLiteral("/appcast.xml"), feedOf({}));
        RecordingUpdater updater;
        QSignalSpy finished(&updater, &AppcastUpdater::finished);
        updater.checkForUpdates();
        QVERIFY(updater.isChecking());
        // These calls come while a check is running; the count checks below require that they
        // start nothing.
        updater.checkForUpdates();
        updater.checkForUpdateInformation();
        QVERIFY(finished.wait(20000));
        QVERIFY(fixtures::runPostedEvents());
        QCOMPARE(finished.count(), 1);
        QCOMPARE(server_->requests().size(), 1);
        // Once it has ended, the next one runs, and it is the only one: a refused check that ran
        // on after all would have asked the server first.
        QCOMPARE(check(updater), AppcastUpdater::Outcome::UpToDate);
        QCOMPARE(finished.count(), 2);
        QCOMPARE(server_->requests().size(), 2);
    }

    // Messages come from the first entry of the text table. The outcome is stored as int for the
    // data column. %FOLDER% is replaced in errors(), because the folder path exists only once the
    // scratch folder is made.
    void errors_data()
    {
        QTest::addColumn<QString>("situation");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("outcome");
        const UpdaterTexts& t = UpdaterTexts::table()[0];
        const int failed = int(AppcastUpdater::Outcome::Failed);
        QTest::newRow("tampered file") << "tampered" << t.errSignature << failed;
        QTest::newRow("signed with another key") << "otherkey" << t.errSignature << failed;
        QTest::newRow("missing signature") << "nosignature" << t.errNotSigned << failed;
        QTest::newRow("DSA signature only") << "dsaonly" << t.errNotSigned << failed;
        QTest::newRow("signature of the wrong length") << "shortsignature" << t.errNotSigned << failed;
        QTest::newRow("file longer than announced") << "longer" << t.errLength << failed;
        QTest::newRow("file shorter than announced") << "shorter" << t.errLength << failed;
        QTest::newRow("truncated body") << "truncated" << t.errDownload.arg(QStringLiteral("the transfer was cut short")) << failed;
        QTest::newRow("feed 404") << "feed404" << t.errFeed.arg(QStringLiteral("the server answered with status 404")) << failed;
        QTest::newRow("feed 500") << "feed500" << t.errFeed.arg(QStringLiteral("the server answered with status 500")) << failed;
        QTest::newRow("file 404") << "file404" << t.errDownload.arg(QStringLiteral("the server answered with status 404")) << failed;
        QTest::newRow("file 500") << "file500" << t.errDownload.arg(QStringLiteral("the server answered with status 500")) << failed;
        QTest::newRow("malformed XML") << "malformed" << t.errFeedInvalid << failed;
        QTest::newRow("DOCTYPE") << "doctype" << t.errFeedInvalid << failed;
        QTest::newRow("feed over the cap") << "bigfeed" << t.errFeed.arg(QStringLiteral("the file is larger than allowed")) << failed;
        QTest::newRow("file over the cap") << "bigfile" << t.errTooLarge << failed;
        QTest::newRow("announced over the cap") << "announcedbig" << t.errTooLarge << failed;
        QTest::newRow("plain http enclosure") << "plainhttp" << t.errAddress << failed;
        QTest::newRow("file enclosure") << "fileenclosure" << t.errAddress << failed;
        QTest::newRow("feed redirected to file://") << "feedtofile" << t.errFeed.arg(QStringLiteral("the address is not allowed")) << failed;
        QTest::newRow("file redirected to file://") << "filetofile" << t.errDownload.arg(QStringLiteral("the address is not allowed")) << failed;
        QTest::newRow("file redirected to plain http") << "filetohttp" << t.errDownload.arg(QStringLiteral("the address is not allowed")) << failed;
        QTest::newRow("feed refused") << "feedrefused" << t.errFeed.arg(QStringLiteral("the server refused the connection")) << failed;
        QTest::newRow("file refused") << "filerefused" << t.errDownload.arg(QStringLiteral("the server refused the connection")) << failed;
        QTest::newRow("feed time-out") << "feedtimeout" << t.errFeed.arg(QStringLiteral("the server did not answer in time")) << failed;
        QTest::newRow("file time-out") << "filetimeout" << t.errDownload.arg(QStringLiteral("the server did not answer in time")) << failed;
        QTest::newRow("cancel mid-download") << "cancel" << t.cancelled << int(AppcastUpdater::Outcome::Cancelled);
        QTest::newRow("hostile name, tampered") << "hostiletampered" << t.errSignature << failed;
        QTest::newRow("no download folder") << "nofolder" << t.errSave.arg(QStringLiteral("%FOLDER%")) << failed;
    }
    // Starts from a valid signed 2.0 item and its file, then changes one thing for each situation.
    // A situation that sets the feed itself clears itemFeed, so the default feed does not
    // overwrite it.
    void errors()
    {
        QFETCH(QString, situation);
        QFETCH(QString, message);
        QFETCH(int, outcome);
        const QByteArray bytes = binaryFile();
        const QByteArray good = key_->signBase64(bytes).toLatin1();
        ItemSpec item;
        item.version = QStringLiteral("2.0");
        item.url = server_->url(QStringLiteral("/Quorvelle.tar.gz"));
        item.length = bytes.size();
        item.signatureAttribute = edAttribute(QString::fromLatin1(good));
        server_->setBody(QStringLiteral("/Quorvelle.tar.gz"), bytes);
        QByteArray feed;
        bool itemFeed = true;

        if (situation == QLatin1String("tampered")) {
            QByteArray changed = bytes;
            // Flips one bit of one byte, so the length still matches and only the signature check
            // can fail.
            changed[50000] = char(changed[50000] ^ 1);
            server_->setBody(QStringLiteral("/Quorvelle.tar.gz"), changed);
        } else if (situation == QLatin1String("otherkey")) {
            TestSigningKey other;
            item.signatureAttribute = edAttribute(other.signBase64(bytes));
        } else if (situation == QLatin1String("nosignature")) {
            item.signatureAttribute.clear();
            item.dsa.clear();
        } else if (situation == QLatin1String("dsaonly")) {
            item.signatureAttribute.clear();
        } else if (situation == QLatin1String("shortsignature")) {
            // Keeps only the first 63 bytes of the raw signature before encoding it, giving a
            // signature whose decoded length is wrong.
            item.signatureAttribute = edAttribute(QString::fromLatin1(key_->sign(bytes).left(63).toBase64()));
        } else if (situation == QLatin1String("longer")) {
            // Announcing 10 bytes fewer than are served makes the file longer than announced; the
            // next case does the opposite.
            item.length = bytes.size() - 10;
        } else if (situation == QLatin1String("shorter")) {
            item.length = bytes.size() + 10;
        } else if (situation == QLatin1String("truncated")) {
            LocalHttpServer::Route r{200, {}, bytes};
            r.truncateAfter = 30000;
            server_->setRoute(QStringLiteral("/Quorvelle.tar.gz"), r);
        } else if (situation == QLatin1String("feed404")) {
            // No feed body is set, so the feed path answers 404.
            itemFeed = false;
        } else if (situation == QLatin1String("feed500")) {
            itemFeed = false;
            server_->setRoute(QStringLiteral("/appcast.xml"), {500, {}, feedOf(itemXml(item))});
        } else if (situation == QLatin1String("file404")) {
            item.url = server_->url(QStringLiteral("/gone.tar.gz"));
        } else if (situation == QLatin1String("file500")) {
            server_->setRoute(QStringLiteral("/Quorvelle.tar.gz"), {500, {}, bytes});
        } else if (situation == QLatin1String("malformed")) {
            itemFeed = false;
            // Renaming one closing tag leaves the start and end tags mismatched, so the XML does
            // not parse.
            server_->setBody(QStringLiteral("/appcast.xml"), feedOf(itemXml(item)).replace("</item>", "</itm>"));
        } else if (situation == QLatin1String("doctype")) {
            itemFeed = false;
            // A DOCTYPE with an internal entity must make the feed invalid, even though the rest
            // is a well-formed feed.
            server_->setBody(QStringLiteral("/appcast.xml"),
                             feedOf(itemXml(item)).replace("<rss", "<!DOCTYPE rss [<!ENTITY x \"y\">]><rss"));
        } else if (situation == QLatin1String("bigfeed")) {
            // 200 bytes is smaller than this feed, so reading it reaches the cap.
            config_.maxFeedBytes = 200;
        } else if (situation == QLatin1String("bigfile")) {
            // With no announced length, the 98307-byte file can only go over the 50000-byte cap
            // during the transfer. In the next case the length attribute already names more than
            // the cap.
            config_.maxFileBytes = 50000;
            item.length = 0;
        } else if (situation == QLatin1String("announcedbig")) {
            config_.maxFileBytes = 50000;
        } else if (situation == QLatin1String("plainhttp")) {
            // A non-loopback http address is refused even though loopback http is allowed.
            item.url = QUrl(QStringLiteral("http://192.0.2.7/Quorvelle.tar.gz"));
        } else if (situation == QLatin1String("fileenclosure")) {
            item.url = QUrl(QStringLiteral("file:///etc/passwd"));
        } else if (situation == QLatin1String("feedtofile")) {
            itemFeed = false;
            server_->setRedirect(QStringLiteral("/appcast.xml"), QStringLiteral("file:///etc/passwd"));
        } else if (situation == QLatin1String("filetofile")) {
            server_->setRedirect(QStringLiteral("/Quorvelle.tar.gz"), QStringLiteral("file:///etc/passwd"));
        } else if (situation == QLatin1String("filetohttp")) {
            server_->setRedirect(QStringLiteral("/Quorvelle.tar.gz"), QStringLiteral("http://192.0.2.7/Quorvelle.tar.gz"));
        } else if (situation == QLatin1String("feedrefused")) {
            config_.feedUrl = LocalHttpServer::refusingUrl();
        } else if (situation == QLatin1String("filerefused")) {
            item.url = LocalHttpServer::refusingUrl();
        } else if (situation == QLatin1String("feedtimeout") || situation == QLatin1String("filetimeout")) {
            // The feedtimeout case never answers the feed. The filetimeout case stops the file
            // after 20000 bytes, and the 300 ms time-out ends each wait.
            config_.timeoutMs = 300;
            LocalHttpServer::Route r{200, {}, bytes};
            r.hang = situation == QLatin1String("feedtimeout");
            r.holdAfter = r.hang ? -1 : 20000;
            if (r.hang)
                itemFeed = false;
            server_->setRoute(r.hang ? QStringLiteral("/appcast.xml") : QStringLiteral("/Quorvelle.tar.gz"), r);
        } else if (situation == QLatin1String("cancel")) {
            LocalHttpServer::Route r{200, {}, bytes};
            r.holdAfter = 20000;
            server_->setRoute(QStringLiteral("/Quorvelle.tar.gz"), r);
            ui_->cancelOnProgress = true;
        } else if (situation == QLatin1String("hostiletampered")) {
            // A path with encoded parent steps, and a body one byte longer than the signed bytes.
            // With no length announced, only the signature check rejects it, and no file may
            // appear anywhere.
            item.url = server_->url(QStringLiteral("/..%2F..%2F.x.tar.gz"));
            server_->setBody(QStringLiteral("/..%2F..%2F.x.tar.gz"), bytes + "x");
            item.length = 0;
        } else if (situation == QLatin1String("nofolder")) {
            // The download folder's place is taken by a file.
            QFile blocker(scratch_->filePath(QStringLiteral("blocker")));
            QVERIFY(blocker.open(QIODevice::WriteOnly));
            // A regular file sits where a folder would need to be, so the download folder cannot
            // be created.
            config_.downloadDir = scratch_->filePath(QStringLiteral("blocker/Downloads"));
            message.replace(QStringLiteral("%FOLDER%"), config_.downloadDir);
        } else {
            QFAIL("unknown situation");
        }
        if (itemFeed)
            server_->setBody(QStringLiteral("/appcast.xml"), feedOf(itemXml(item)));
        handedIn = config_;
        // Snapshot taken after setup, so the blocker file counts as already there.
        QStringList before = filesUnder(scratch_->path());

        RecordingUpdater updater;
        QCOMPARE(int(check(updater)), outcome);
        // Exactly one message is shown, and it is the expected error.
        QCOMPARE(ui_->messages, 1);
        QCOMPARE(ui_->errors, QStringList{message});
        QVERIFY(!updater.rows.contains(QStringLiteral("willInstallUpdate")));
        QVERIFY(ui_->savedPath.isEmpty());
        QCOMPARE(filesUnder(scratch_->path()), before);
    }

    void hostileNamesStayInTheFolder_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("saved");
        // Each row gives a served path and the only name allowed to appear in Downloads: encoded
        // separators and control characters become underscores, a leading dot is dropped, and an
        // empty last segment becomes update.
        QTest::newRow("encoded parent steps") << "/..%2F..%2Fevil.tar.gz" << "_.._evil.tar.gz";
        QTest::newRow("hidden file") << "/.profile" << "profile";
        QTest::newRow("empty last segment") << "/dir/" << "update";
        QTest::newRow("control characters") << "/a%0Ab%09.zip" << "a_b_.zip";
        QTest::newRow("backslash steps") << "/..%5C..%5Cx.zip" << "_.._x.zip";
    }
    void hostileNamesStayInTheFolder()
    {
        QFETCH(QString, path);
        QFETCH(QString, saved);
        const QByteArray bytes = binaryFile(1000);
        // The server sees the path as sent; it serves the same bytes under it.
        server_->setBody(QUrl(QStringLiteral("http://h") + path).path(QUrl::FullyEncoded), bytes);
        ItemSpec item;
        item.version = QStringLiteral("2.0");
        // The item's URL carries the hostile path, which must decide only the saved name and never
        // where the file goes.
        item.url = server_->url(path);
        item.length = bytes.size();
        item.signatureAttribute = edAttribute(key_->signBase64(bytes));
        server_->setBody(QStringLiteral("/appcast.xml"), feedOf(itemXml(item)));
        RecordingUpdater updater;
        QCOMPARE(check(updater), AppcastUpdater::Outcome::Downloaded);
        // The saved file must be the only file and sit directly in Downloads.
        QCOMPARE(filesUnder(scratch_->path()), QStringList{QStringLiteral("Downloads/") + saved});
    }

    void configuration_data()
    {
        QTest::addColumn<QString>("feed");
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<bool>("loopbackHttp");
        QTest::addColumn<bool>("usable");
        // A 32-byte key is accepted; the short-key row uses 31 bytes.
        const QByteArray key(32, 'k');
        QTest::newRow("https feed") << "https://www.brandolfen.example/appcast.xml" << key << false << true;
        QTest::newRow("loopback http in tests") << "http://127.0.0.1:1/appcast.xml" << key << true << true;
        QTest::newRow("loopback http, not enabled") << "http://127.0.0.1:1/appcast.xml" << key << false << false;
        QTest::newRow("plain http") << "http://www.brandolfen.example/appcast.xml" << key << true << false;
        QTest::newRow("no feed") << "" << key << false << false;
        QTest::newRow("no key") << "https://www.brandolfen.example/a.xml" << QByteArray() << false << false;
        QTest::newRow("short key") << "https://www.brandolfen.example/a.xml" << QByteArray(31, 'k') << false << false;
    }
    void configuration()
    {
        QFETCH(QString, feed);
        QFETCH(QByteArray, key);
        QFETCH(bool, loopbackHttp);
        QFETCH(bool, usable);
        config_.feedUrl = QUrl(feed);
        config_.edPublicKey = key;
        config_.allowLoopbackHttp = loopbackHttp;
        handedIn = config_;
        // The static LoadFramework check must agree with whether constructing an updater throws.
        QCOMPARE(AppcastUpdater::LoadFramework(QString(), config_), usable);
        bool thrown = false;
        try {
            // With an unusable config, the constructor throws UpdaterError carrying a non-empty
            // message.
            RecordingUpdater updater;
        } catch (const UpdaterError& e) {
            thrown = true;
            QVERIFY(!e.Message().isEmpty());
        }
        QCOMPARE(thrown, !usable);
    }

    // The config is emptied after construction through setConfig, so the check is made again when
    // a check starts. Both entry points throw, leave the updater idle and send no request.
    void checkThrowsWhenTheConfigurationGoesBad()
    {
        RecordingUpdater updater;
        config_.edPublicKey.clear();
        updater.setConfig(config_);
        QVERIFY_THROWS_EXCEPTION(UpdaterError, updater.checkForUpdates());
        QVERIFY_THROWS_EXCEPTION(UpdaterError, updater.checkForUpdateInformation());
        QVERIFY(!updater.isChecking());
        QVERIFY(server_->requests().isEmpty());
    }
};

// Generates main, which creates the application object that the event loops and network access in
// these tests need.
QTEST_MAIN(TestAppcastUpdater)
#include "tst_appcastupdater.moc"
