/*
 * Drives the update download window, which is a single shared instance, through its whole cycle:
 * each test sets the update module's name, extension and address, often pointing at a local HTTP
 * server, shows the window, presses the start button and then checks the result text, the buttons,
 * the beep count and the files left behind. init gives every test fresh services, an empty
 * desktop, language 0 and an updater config that allows loopback HTTP with a 2-second timeout.
 * cleanup closes the update module and resets module states, so only the window instance carries
 * over between tests. download() and checkButtons() hold the wait for the end signal and the
 * button checks that most tests finish with.
 */
#include "LocalHttpServer.h"
#include "TestBytes.h"
#include "TestServices.h"
#include "common/LanguageNotice.h"
#include "common/UILanguage.h"
#include "common/UITexts.h"
#include "controls/SystemBeep.h"
#include "platform/ModuleState.h"
#include "update/ModUpdate.h"
#include "update/WLoadUpdate.h"
#include "update/appcast/AppcastUpdater.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QNetworkProxy>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Default update file name, set again in every init because some tests replace
// ModUpdate::UpdateFileName; the expected saved names and result texts are built from it.
const QString FileName = QStringLiteral("Quorvelle.zip");


QStringList filesIn(const QString& folder)
{
    // Hidden and system entries are listed too, so a leftover partial file stored under a dotted
    // name would still make a comparison fail; sorting removes any dependence on the order the
    // directory returns.
    QStringList names
        = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    names.sort();
    return names;
}

void touch(const QString& path)
{
    // Creates or truncates the file and writes the marker "taken", which later checks read back to
    // prove that an occupied name was never overwritten; a failed open fails the test but only
    // returns from this helper.
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("taken");
}

} // namespace

class TestWLoadUpdate : public QObject {
    Q_OBJECT

    TestServices* services_ = nullptr;
    // Counts calls to the beep hook installed in initTestCase and is zeroed in init; outcomes
    // expects exactly one beep for a refused size and errors expects none.
    int beeps_ = 0;

    // Every call returns the same instance, so state left by one test is visible to the next
    // unless showing the window resets it.
    WLoadUpdate* w() { return WLoadUpdate::instance(); }
    QString desktop() const { return services_->environment.desktop; }

    // Presses the start button and waits for the outcome.
    void download()
    {
        // The spy must exist before the click, because a download that fails at once can emit
        // downloadEnded inside the click itself.
        QSignalSpy ended(w(), &WLoadUpdate::downloadEnded);
        w()->PBGo->click();
        // Waits only when the signal has not already arrived during the click, with a 20-second
        // cap.
        QVERIFY(ended.count() == 1 || ended.wait(20000));
        QCOMPARE(ended.count(), 1);
    }

    // The state after an ended download: success shows Update instead of Go, Go stays enabled for
    // another try, Cancel stays visible and the progress bar is hidden again.
    void checkButtons(bool ok)
    {
        QCOMPARE(w()->IsOk, ok);
        QCOMPARE(w()->PBUpdate->isVisible(), ok);
        QCOMPARE(w()->PBGo->isVisible(), !ok);
        QVERIFY(w()->PBGo->isEnabled());
        QVERIFY(w()->PBCancel->isVisible());
        QVERIFY(!w()->PBProgress->isVisible());
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Sends every request straight out, so loopback addresses reach the local test server even
        // when a system proxy is configured.
        QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
        // Replaces the real beep with a counter so failure feedback can be counted.
        SystemBeep::install([this] {
            ++beeps_;
        });
    }

    void cleanupTestCase()
    {
        // Empty function objects remove the beep hook and the progress accessor once all tests
        // have run.
        SystemBeep::install({});
        DownloadCURL::setProgressViewAccessor({});
    }

    void init()
    {
        services_ = new TestServices;
        // The desktop comes from the fresh services object; it is emptied and recreated so filesIn
        // sees only this test's files.
        QDir(desktop()).removeRecursively();
        QVERIFY(QDir().mkpath(desktop()));
        platform::ResetModuleStates();
        Langage = 0;
        // The update module's texts as a change of language gives them, windows included.
        LanguageNotice::clear();
        // SetUpdateTexts is registered as the language listener, so ApplyLanguage sets the update
        // module's texts, window texts included, for language 0, the texts the tests compare
        // against.
        LanguageNotice::listen(&SetUpdateTexts);
        ApplyLanguage();
        UpdaterConfig c = ModUpdate::CurrentUpdaterConfig();
        // Loopback plain HTTP is allowed for the local server; other plain HTTP addresses stay
        // refused, which the errors test relies on.
        c.allowLoopbackHttp = true;
        // A short timeout keeps stalled transfers from holding a test for long.
        c.timeoutMs = 2000;
        c.downloadDir = QDir::home().filePath(QStringLiteral("Downloads"));
        ModUpdate::SetUpdaterConfig(c);
        // Removes both a folder and a plain file at the download path, since noFolderAtAll leaves
        // a file there and missingDesktop expects the folder to be absent.
        QDir(c.downloadDir).removeRecursively();
        QFile::remove(c.downloadDir);
        ModUpdate::UpdateFileName = FileName;
        ModUpdate::UpdateFileExt = QStringLiteral(".zip");
        beeps_ = 0;
    }

    void cleanup()
    {
        // The module is closed before the services object that supplied its environment is
        // deleted.
        ModUpdate::close();
        platform::ResetModuleStates();
        delete services_;
    }

    // Checks the window's fixed layout and its hidden state before any showing; plain-text labels
    // matter because the address label must show markup literally.
    void design()
    {
        QVERIFY(!w()->isVisible());
        QCOMPARE(w()->size(), QSize(600, 142));
        QCOMPARE(w()->windowTitle(), QStringLiteral("Downloading"));
        QCOMPARE(w()->LabelUrl->geometry(), QRect(20, 14, 564, 20));
        QCOMPARE(w()->Result->geometry(), QRect(20, 72, 564, 20));
        QCOMPARE(w()->PBProgress->geometry(), QRect(20, 46, 564, 15));
        QCOMPARE(w()->PBProgress->maximum(), 100);
        QCOMPARE(w()->PBGo->geometry(), QRect(20, 104, 186, 22));
        QCOMPARE(w()->PBCancel->geometry(), QRect(398, 104, 186, 22));
        QCOMPARE(w()->PBUpdate->geometry(), QRect(218, 104, 168, 22));
        QVERIFY(w()->PBGo->isDefault());
        QVERIFY(w()->PBProgress->isHidden());
        QVERIFY(w()->PBCancel->isHidden());
        QVERIFY(w()->PBUpdate->isHidden());
        QCOMPARE(w()->Result->textFormat(), Qt::PlainText);
        QCOMPARE(w()->LabelUrl->textFormat(), Qt::PlainText);
    }

    void showingStartsFresh()
    {
        // An address holding tags checks that the label shows it as typed rather than rendering
        // it.
        ModUpdate::UpdateURL = QStringLiteral("https://updates.example/<b>Quorvelle.zip</b>");
        ModUpdate::UpdateFile = platform::FileItem(desktop() + QStringLiteral("/old.zip"));
        // Leaves the window in a finished, successful state so the next show must reset it.
        w()->IsOk = true;
        w()->Result->setText(QStringLiteral("old"));
        w()->PBUpdate->show();
        w()->PBGo->hide();
        // Showing resets the outcome flag, buttons, progress, result text and chosen file.
        w()->show();
        QVERIFY(!w()->IsOk);
        QVERIFY(w()->PBGo->isVisible());
        QVERIFY(w()->PBCancel->isVisible());
        QVERIFY(!w()->PBUpdate->isVisible());
        QVERIFY(w()->PBProgress->isVisible());
        QCOMPARE(w()->PBProgress->value(), 0);
        QCOMPARE(w()->PBCancel->text(), QStringLiteral("Cancel"));
        QCOMPARE(w()->PBCancel->height(), 21);
        QCOMPARE(w()->PBGo->height(), 21);
        QCOMPARE(w()->LabelUrl->height(), 21);
        QCOMPARE(w()->PBProgress->height(), 15);
        QCOMPARE(w()->Result->text(), QString());
        QCOMPARE(w()->LabelUrl->text(), ModUpdate::UpdateURL);
        // The file from an earlier run is forgotten, so a later Update cannot act on it.
        QVERIFY(ModUpdate::UpdateFile.isNull());
    }

    // Expected names for attempts 0, 1 and 2: attempt 0 is the plain name and each later one puts
    // " (n)" before the extension; path separators and control characters become "_", and an empty
    // name or ".." falls back to "update".
    void candidateNames_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("ext");
        QTest::addColumn<QStringList>("names"); // for n = 0, 1, 2
        QTest::newRow("name and extension")
            << "Quorvelle.zip"
            << ".zip" << QStringList{"Quorvelle.zip", "Quorvelle (1).zip", "Quorvelle (2).zip"};
        QTest::newRow("extension not in the name")
            << "Quorvelle"
            << ".zip" << QStringList{"Quorvelle.zip", "Quorvelle (1).zip", "Quorvelle (2).zip"};
        QTest::newRow("extension twice: the first goes")
            << "a.zip.zip"
            << ".zip" << QStringList{"a.zip.zip", "a.zip (1).zip", "a.zip (2).zip"};
        // The first occurrence of the extension is removed from the name before it is appended
        // again: "my.zipper.zip" loses its first ".zip" and becomes "myper.zip", then
        // "myper.zip.zip".
        QTest::newRow("extension inside the name")
            << "my.zipper.zip"
            << ".zip" << QStringList{"myper.zip.zip", "myper.zip (1).zip", "myper.zip (2).zip"};
        QTest::newRow("no extension")
            << "Quorvelle.zip"
            << "" << QStringList{"Quorvelle.zip", "Quorvelle.zip (1)", "Quorvelle.zip (2)"};
        QTest::newRow("path in the name")
            << "../../Quorvelle.zip"
            << ".zip" << QStringList{"_.._Quorvelle.zip", "_.._Quorvelle (1).zip", "_.._Quorvelle (2).zip"};
        QTest::newRow("path in the extension")
            << "Quorvelle"
            << "/../../x"
            << QStringList{"Quorvelle_.._.._x", "Quorvelle (1)_.._.._x", "Quorvelle (2)_.._.._x"};
        QTest::newRow("hidden name") << ".zip"
                                     << ".zip" << QStringList{"zip", "(1).zip", "(2).zip"};
        QTest::newRow("nothing") << ""
                                 << "" << QStringList{"update", "(1)", "(2)"};
        QTest::newRow("dot dot") << ".."
                                 << "" << QStringList{"update", "(1)", "(2)"};
        QTest::newRow("control characters")
            << QStringLiteral("Quor\nvelle\x01.zip") << ".zip"
            << QStringList{"Quor_velle_.zip", "Quor_velle_ (1).zip", "Quor_velle_ (2).zip"};
    }
    void candidateNames()
    {
        QFETCH(QString, fileName);
        QFETCH(QString, ext);
        QFETCH(QStringList, names);
        for (int n = 0; n < names.size(); ++n) {
            const QString name = WLoadUpdate::candidateName(fileName, ext, n);
            QCOMPARE(name, names[n]);
            // Whatever the input, no candidate may hold a slash, so a name can never leave the
            // chosen folder.
            QVERIFY(!name.contains(QLatin1Char('/')));
        }
    }

    // The edges of a download's outcome, served by a local server: the 512-byte limit, the free
    // name, a server that announces no length, the size text and a name that tries to leave the
    // folder.
    void outcomes_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<bool>("announced");
        QTest::addColumn<QString>("fileName");
        // Names created before the download, to force the search for a free name.
        QTest::addColumn<QStringList>("taken");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("savedAs");
        QTest::addColumn<QString>("result");
        const QString failed = QStringLiteral("Warning ! Download is not successfull");
        const QString good = QStringLiteral("Download is successfull");
        // One byte under the 512-byte limit: refused, nothing kept, one beep.
        QTest::newRow("511 bytes") << 511 << true << FileName << QStringList() << false << QString()
                                   << failed + " (Quorvelle.zip, 511 octets)";
        QTest::newRow("512 bytes") << 512 << true << FileName << QStringList() << true << FileName
                                   << good + " (Quorvelle.zip, 512 octets)";
        // With the plain name and "(1)" both taken, the first free candidate is "Quorvelle
        // (2).zip".
        QTest::newRow("second free name")
            << 700 << true << FileName << QStringList{"Quorvelle (1).zip", "Quorvelle.zip"} << true
            << "Quorvelle (2).zip" << good + " (Quorvelle (2).zip, 700 octets)";
        // Judged by the bytes written: a good file without an announced length is kept.
        QTest::newRow("no length announced, 512 bytes") << 512 << false << FileName << QStringList() << true
                                                        << FileName << good + " (Quorvelle.zip, 512 octets)";
        QTest::newRow("no length announced, 511 bytes")
            << 511 << false << FileName << QStringList() << false << QString()
            << failed + " (Quorvelle.zip, 511 octets)";
        // The size text groups digits by threes with spaces: 1234567 is shown as "1 234 567".
        QTest::newRow("size in groups of three") << 1234567 << true << FileName << QStringList() << true
                                                 << FileName << good + " (Quorvelle.zip, 1 234 567 octets)";
        QTest::newRow("name with a path") << 600 << true << "../../Quorvelle.zip" << QStringList() << true
                                          << "_.._Quorvelle.zip" << good + " (_.._Quorvelle.zip, 600 octets)";
    }
    void outcomes()
    {
        QFETCH(int, size);
        QFETCH(bool, announced);
        QFETCH(QString, fileName);
        QFETCH(QStringList, taken);
        QFETCH(bool, ok);
        QFETCH(QString, savedAs);
        QFETCH(QString, result);
        // Occupied names exist before the server starts.
        for (const QString& name : std::as_const(taken))
            touch(desktop() + QLatin1Char('/') + name);
        const QByteArray body = binaryBytes(size);
        LocalHttpServer server;
        LocalHttpServer::Route route{200, {}, body};
        route.omitContentLength = !announced;
        // Bodies larger than 100000 bytes, such as the 1 234 567-byte row, are sent in several
        // pieces rather than at once.
        route.chunkSize = 100000;
        server.setRoute(QStringLiteral("/u"), route);
        ModUpdate::UpdateURL = server.url(QStringLiteral("/u")).toString();
        ModUpdate::UpdateFileName = fileName;

        w()->show();
        QCOMPARE(w()->LabelUrl->text(), ModUpdate::UpdateURL);
        download();

        QCOMPARE(w()->Result->text(), result);
        checkButtons(ok);
        QCOMPARE(beeps_, ok ? 0 : 1);
        // The desktop must hold exactly the pre-made files plus the saved one on success, and no
        // partial file on failure.
        QStringList expected = taken;
        if (ok)
            expected << savedAs;
        expected.sort();
        QCOMPARE(filesIn(desktop()), expected);
        if (ok) {
            QCOMPARE(ModUpdate::UpdateFile.path(), desktop() + QLatin1Char('/') + savedAs);
            QFile saved(ModUpdate::UpdateFile.path());
            QVERIFY(saved.open(QIODevice::ReadOnly));
            QVERIFY(saved.readAll() == body);
            // The saved update must not be executable for anyone.
            QVERIFY(!(saved.permissions() & (QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther)));
        }
        // The taken files still hold their marker, so the free-name search never wrote over them.
        for (const QString& name : std::as_const(taken)) {
            QFile old(desktop() + QLatin1Char('/') + name);
            QVERIFY(old.open(QIODevice::ReadOnly));
            QCOMPARE(old.readAll(), QByteArray("taken"));
        }
        // Every transfer reports to the bar.
        QCOMPARE(w()->PBProgress->value(), announced ? 100 : 0);
    }

    // No partial file is left after an error.
    void errors_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("code");
        // The path column is a server route, the word "refused" for a closed port, or a whole
        // address used as it stands.
        QTest::newRow("404") << "/missing" << 22;
        QTest::newRow("body cut short") << "/truncated" << 18;
        QTest::newRow("connection refused") << "refused" << 7;
        QTest::newRow("redirect to a file") << "/tofile" << 1;
        QTest::newRow("plain http to a host") << "http://192.0.2.7/Quorvelle.zip" << 1;
        QTest::newRow("no address") << "" << 1;
    }
    void errors()
    {
        QFETCH(QString, path);
        QFETCH(int, code);
        LocalHttpServer server;
        LocalHttpServer::Route cut{200, {}, binaryBytes(5000)};
        // The server sends 3000 of the 5000 announced bytes.
        cut.truncateAfter = 3000;
        server.setRoute(QStringLiteral("/truncated"), cut);
        // The redirect leaves HTTP for a local file address.
        server.setRedirect(QStringLiteral("/tofile"), QStringLiteral("file:///etc/passwd"));
        ModUpdate::UpdateURL = path == QLatin1String("refused")    ? LocalHttpServer::refusingUrl().toString()
                               : path.startsWith(QLatin1Char('/')) ? server.url(path).toString()
                                                                   : path;
        w()->show();
        download();
        // Failures report only a numeric code, with no size or file name.
        QCOMPARE(w()->Result->text(), QStringLiteral("Result: error # %1").arg(code));
        checkButtons(false);
        QCOMPARE(filesIn(desktop()), QStringList());
        // Transfer errors do not beep; only a refused short download does.
        QCOMPARE(beeps_, 0);
    }

    void cancelStopsTheDownload()
    {
        LocalHttpServer server;
        LocalHttpServer::Route held{200, {}, binaryBytes(100000)};
        // The server stops after 40000 of 100000 bytes and holds the connection open, so the
        // transfer is still running when Cancel is pressed.
        held.holdAfter = 40000;
        server.setRoute(QStringLiteral("/u"), held);
        ModUpdate::UpdateURL = server.url(QStringLiteral("/u")).toString();
        w()->show();
        QSignalSpy ended(w(), &WLoadUpdate::downloadEnded);
        w()->PBGo->click();
        QVERIFY(w()->isDownloading());
        // Go is disabled while a transfer runs, so a second one cannot start.
        QVERIFY(!w()->PBGo->isEnabled());
        // The part received so far is on its way to the disk.
        QTRY_VERIFY_WITH_TIMEOUT(w()->PBProgress->value() > 0, 20000);
        QVERIFY(w()->PBCancel->isVisible());
        // Cancel hides the window and clears the outcome at once, while downloadEnded arrives
        // later when the transfer stops.
        w()->PBCancel->click();
        QVERIFY(!w()->isVisible());
        QVERIFY(!w()->IsOk);
        QVERIFY(ended.wait(20000));
        QCOMPARE(w()->Result->text(), QStringLiteral("Result: error # 42"));
        // The partial data written so far is removed.
        QCOMPARE(filesIn(desktop()), QStringList());
    }

    // Without a usable desktop, either missing or pointing at the home folder, the file goes into
    // the configured download folder, which is made on demand.
    void missingDesktop_data()
    {
        QTest::addColumn<bool>("homeInstead");
        QTest::newRow("no Desktop folder") << false;
        QTest::newRow("the home folder given as Desktop") << true;
    }
    void missingDesktop()
    {
        QFETCH(bool, homeInstead);
        QVERIFY(QDir(desktop()).removeRecursively());
        if (homeInstead)
            services_->environment.desktop = QDir::homePath();
        const QString downloads = ModUpdate::CurrentUpdaterConfig().downloadDir;
        // init removed the download folder, so this run must create it.
        QVERIFY(!QFileInfo::exists(downloads));
        LocalHttpServer server;
        server.setBody(QStringLiteral("/u"), binaryBytes(600));
        ModUpdate::UpdateURL = server.url(QStringLiteral("/u")).toString();
        w()->show();
        download();
        QVERIFY(w()->IsOk);
        QCOMPARE(ModUpdate::UpdateFile.path(), downloads + QLatin1Char('/') + FileName);
        QCOMPARE(filesIn(downloads), QStringList{FileName});
        // Nothing is written straight into the home folder.
        QVERIFY(!QFileInfo::exists(QDir::home().filePath(FileName)));
    }

    void noFolderAtAll()
    {
        QVERIFY(QDir(desktop()).removeRecursively());
        // A file stands where the download folder would be made.
        touch(ModUpdate::CurrentUpdaterConfig().downloadDir);
        LocalHttpServer server;
        server.setBody(QStringLiteral("/u"), binaryBytes(600));
        ModUpdate::UpdateURL = server.url(QStringLiteral("/u")).toString();
        w()->show();
        download();
        QCOMPARE(w()->Result->text(), QStringLiteral("Result: error # 23"));
        checkButtons(false);
        // The folder is checked before connecting: the server never receives a request.
        QVERIFY(server.requests().isEmpty());
    }

    void nameTakenDuringTheDownload()
    {
        LocalHttpServer server;
        server.setBody(QStringLiteral("/u"), binaryBytes(600));
        ModUpdate::UpdateURL = server.url(QStringLiteral("/u")).toString();
        w()->show();
        QSignalSpy ended(w(), &WLoadUpdate::downloadEnded);
        w()->PBGo->click();
        // The target name is chosen at the click.
        QCOMPARE(ModUpdate::UpdateFile.name(), FileName);
        // Nothing has arrived yet: the event loop has not run since the click.
        touch(desktop() + QLatin1Char('/') + FileName);
        QVERIFY(ended.wait(20000));
        QVERIFY(w()->IsOk);
        // The free name is checked again when writing, so the file taken after the click pushes
        // the download to "(1)" and the marker file survives.
        QCOMPARE(ModUpdate::UpdateFile.name(), QStringLiteral("Quorvelle (1).zip"));
        QCOMPARE(w()->Result->text(),
                 QStringLiteral("Download is successfull (Quorvelle (1).zip, 600 octets)"));
        QFile old(desktop() + QLatin1Char('/') + FileName);
        QVERIFY(old.open(QIODevice::ReadOnly));
        QCOMPARE(old.readAll(), QByteArray("taken"));
    }

    // The outcome stays until the window is shown again; an activation alone changes nothing.
    void outcomeKeptUntilTheNextShowing()
    {
        LocalHttpServer server;
        server.setBody(QStringLiteral("/u"), binaryBytes(600));
        ModUpdate::UpdateURL = server.url(QStringLiteral("/u")).toString();
        w()->show();
        download();
        QVERIFY(w()->IsOk);
        const QString outcome = w()->Result->text();
        // Deactivation and activation events leave the outcome alone; only a new showing resets
        // it.
        QEvent deactivate(QEvent::WindowDeactivate);
        QCoreApplication::sendEvent(w(), &deactivate);
        QEvent activate(QEvent::WindowActivate);
        QCoreApplication::sendEvent(w(), &activate);
        QCOMPARE(w()->Result->text(), outcome);
        QVERIFY(w()->PBUpdate->isVisible());
        // Update hides the window.
        w()->PBUpdate->click();
        QVERIFY(!w()->isVisible());
        w()->show();
        QVERIFY(!w()->IsOk);
        QVERIFY(!w()->PBUpdate->isVisible());
        QVERIFY(w()->PBGo->isVisible());
        QCOMPARE(w()->Result->text(), QString());
    }

    void escapeCancels()
    {
        w()->show();
        w()->IsOk = true;
        // Escape behaves like Cancel: hides the window and clears the outcome flag.
        QTest::keyClick(w(), Qt::Key_Escape);
        QVERIFY(!w()->isVisible());
        QVERIFY(!w()->IsOk);
    }
};

QTEST_MAIN(TestWLoadUpdate)
#include "tst_wloadupdate.moc"
