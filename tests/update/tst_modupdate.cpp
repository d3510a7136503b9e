/*
 * Tests the update module's wiring into the program: loading the updater, the start-up check, the
 * menu check, the event log and shutdown. Each test gets a fresh TestServices and FakeUpdaterUi
 * from init(), while an installed CountingAppLink counts network refreshes. Tests hand ModUpdate a
 * configuration through useConfig, call InitUpdater, then drive CheckUpdateFromMenu or
 * DoCheckUpdate and wait on the updater's finished signal. Outcomes are read from three places:
 * the message boxes recorded by the test services, the window calls recorded by the fake UI, and
 * the rows of the event log. Local HTTP servers serve or withhold the feed, so the tests reach no
 * outside host.
 */
#include "FakeUpdaterUi.h"
#include "LocalHttpServer.h"
#include "PostedEvents.h"
#include "StartUpRun.h"
#include "TestServices.h"
#include "UpdaterTestConfig.h"
#include "common/AppLink.h"
#include "common/UILanguage.h"
#include "common/UITexts.h"
#include "dialogs/PrefsDlg.h"
#include "platform/ModuleState.h"
#include "shell/MainMenuBar.h"
#include "update/ModUpdate.h"
#include "update/WEventLog.h"

#include <QAction>
#include <QFile>
#include <QListWidget>
#include <QNetworkProxy>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Counts the application's network refreshes.
class CountingAppLink : public AppLink {
public:
    // The menu check calls this when the updater is not ready and the machine is online;
    // theMenuCheck expects exactly one call in that case and none otherwise.
    void refreshNetworkInterface() override { ++refreshes; }
    // Reset to zero in init(), because link_ lives as long as the test object and would otherwise
    // carry counts from one test into the next.
    int refreshes = 0;
};

// A feed of one item; its file is never fetched by these tests.
QByteArray feedWith(const QString& version)
{
    // 64 bytes of one repeated value, base64-encoded. The enclosure is never downloaded, so this
    // signature is only parsed and never checked against any file.
    const QByteArray signature = QByteArray(64, '\x11').toBase64();
    // The version goes into both the title and the version element, which the event log later
    // shows as "Title: Quorvelle x" and "Version: x". The DSA attribute text is shown verbatim
    // there too, and the enclosure points at an .invalid host that is never contacted.
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
           "<rss version=\"2.0\" xmlns:sparkle=\"http://www.andymatuschak.org/xml-namespaces/sparkle\">"
           "<channel><title>Quorvelle</title><item><title>Quorvelle "
        + version.toUtf8() + "</title><sparkle:version>" + version.toUtf8()
        + "</sparkle:version><enclosure url=\"https://example.invalid/q.tar.gz\" length=\"10\""
          " sparkle:dsaSignature=\"MC0CFQCdsa=\" sparkle:edSignature=\"" + signature + "\"/></item>"
          "</channel></rss>\n";
}

// Looks the check-for-updates item up by its name each time, so it always reads the menu bar
// instance that currently exists.
QAction* menuItem()
{
    return MainMenuBar::instance()->item(QStringLiteral("MenuCheckUpdate"));
}

QStringList eventRows()
{
    QStringList texts;
    // Uses instanceIfExists so that reading the rows never creates the log; a log that was never
    // made gives an empty list.
    if (WEventLog* log = WEventLog::instanceIfExists())
        for (int r = 0; r < log->List()->count(); ++r)
            texts << log->List()->item(r)->text();
    return texts;
}

// Counts how many checks reached the checking window, one "checking" entry per check that actually
// started.
int checksShown(const FakeUpdaterUi& ui)
{
    return int(ui.calls.count(QStringLiteral("checking")));
}

// An updater whose making fails the way the framework's does.
std::unique_ptr<TSUUpdater> failingUpdater(const UpdaterConfig&)
{
    // Installed as the updater factory hook. It throws where an updater would be returned, so
    // InitUpdater must show the error's own text and leave no updater behind.
    throw UpdaterError(QStringLiteral("The updater could not be made"));
}

} // namespace

class TestModUpdate : public QObject {
    Q_OBJECT

private:
    // Owned by the test object for each test: allocated in init() and deleted in cleanup().
    TestServices* services_ = nullptr;
    FakeUpdaterUi* ui_ = nullptr;
    CountingAppLink link_;

    // Flattens every shown message to its text. A message with a non-zero style or a title adds an
    // extra marker row, so a comparison against plain texts fails whenever a box used a style or
    // title.
    QStringList texts() const
    {
        QStringList shown;
        for (const FakeMessageService::Shown& s : std::as_const(services_->messages.shown)) {
            shown << s.text;
            if (s.style != 0 || !s.title.isEmpty())
                shown << QStringLiteral("<style %1, title '%2'>").arg(s.style).arg(s.title);
        }
        return shown;
    }
    void setLanguage(int language)
    {
        // The global language is set first because SetUpdateTexts builds the updater texts from
        // it; swapping the two lines would leave the previous language's texts.
        Langage = language;
        SetUpdateTexts();
    }
    // Hands config to the module with this test's windows.
    void useConfig(UpdaterConfig config) const
    {
        // Works on a copy, so the caller's config keeps its own ui pointer; every config the
        // module gets points at this test's fake windows.
        config.ui = ui_;
        ModUpdate::SetUpdaterConfig(config);
    }
    // A configuration the framework refuses to load: its feed is not https.
    static UpdaterConfig unusableConfig()
    {
        UpdaterConfig config = offlineUpdaterConfig();
        config.feedUrl = QUrl(QStringLiteral("http://updates.example.invalid/appcast.xml"));
        // With loopback http disallowed, the plain-http feed is refused; "not allowed" is the
        // wording anErrorOfTheFrameworkDuringACheckIsShown looks for.
        config.allowLoopbackHttp = false;
        return config;
    }

private Q_SLOTS:
    void initTestCase() { QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy); }

    void init()
    {
        // Services come first because the module's calls report through them. The menu bar is
        // created before any test reads its item, and language 0 makes English the default texts.
        services_ = new TestServices;
        ui_ = new FakeUpdaterUi;
        link_.refreshes = 0;
        AppLink::install(&link_);
        platform::ResetModuleStates();
        useConfig(offlineUpdaterConfig());
        MainMenuBar::instance();
        setLanguage(0);
    }
    void cleanup()
    {
        // The updater is closed before ui_ is deleted, because the module's config points at ui_.
        // The steps after it undo init() in reverse.
        ModUpdate::close();
        platform::ResetModuleStates();
        AppLink::install(nullptr);
        PrefsDlg::destroyInstance();
        MainMenuBar::destroyInstance();
        delete ui_;
        delete services_;
    }

    void aLoadFailureShowsTheInitFailedTextAndKeepsTheItem_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("text");
        QTest::newRow("English") << 0 << "Failed to initialize Sparkle";
        QTest::newRow("French") << 1 << "Echec à l'initialisation de Sparkle";
        QTest::newRow("German") << 2 << "Fehler bei der Initialisierung von Sparkle";
    }
    void aLoadFailureShowsTheInitFailedTextAndKeepsTheItem()
    {
        QFETCH(int, language);
        QFETCH(QString, text);
        setLanguage(language);
        useConfig(unusableConfig());
        // CheckAtStart is on, yet a failed load still shows only the init-failed text and opens no
        // checking window.
        ModUpdate::CheckAtStart = true;
        QVERIFY(menuItem()->isVisible());
        InitUpdater();
        QCOMPARE(texts(), QStringList{text});
        QVERIFY(!ModUpdate::UpdaterReady);
        QVERIFY(!ModUpdate::Updater);
        // The item stays, and choosing it says so again.
        QVERIFY(menuItem()->isVisible());
        services_->environment.net.connected = true;
        // The machine is online, so the not-ready path is taken: it shows the init-failed text a
        // second time instead of checking.
        CheckUpdateFromMenu();
        QCOMPARE(texts(), (QStringList{text, text}));
        QCOMPARE(checksShown(*ui_), 0);
    }

    // A build that kept the placeholder feed or key has no update check: it never opens a
    // connection, says nothing at start-up, and the menu check answers as when the framework
    // did not load.
    void aPlaceholderBuildTouchesNoNetwork()
    {
        // Clearing the stored config makes InitUpdater fall back to the build's own feed and key
        // rather than the offline config set in init().
        ModUpdate::state.UpdaterConfigSet.reset();
        if (!ModUpdate::UpdateFeedIsPlaceholder())
            QSKIP("this build has its own update feed and key");
        // Every connection Qt opens goes through this proxy, which counts them.
        QTcpServer proxy;
        QVERIFY(proxy.listen(QHostAddress::LocalHost));
        // Every Qt connection is routed to this listening socket, so any attempt shows up as a
        // pending connection that the test can count.
        QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"),
                                                         proxy.serverPort()));
        ModUpdate::CheckAtStart = true;
        InitUpdater();
        QVERIFY(services_->messages.shown.isEmpty());
        QVERIFY(!ModUpdate::UpdaterReady && !ModUpdate::Updater);
        QVERIFY(menuItem()->isVisible());
        services_->environment.net.connected = true;
        CheckUpdateFromMenu();
        services_->environment.net.connected = false;
        CheckUpdateFromMenu();
        // Gives any queued network request a chance to open its connection before the proxy is
        // checked.
        QCoreApplication::processEvents();
        QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
        // The online menu check gives the init-failed text and the offline one gives the
        // not-connected text; start-up adds nothing.
        QCOMPARE(texts(), (QStringList{QStringLiteral("Failed to initialize Sparkle"),
                                       QStringLiteral("You are not connected to a network.\nYou cannot check for update...")}));
        QVERIFY(!proxy.hasPendingConnections());
        QVERIFY(ui_->calls.isEmpty());
    }

    void aFailingUpdaterLeavesTheUpdaterOff()
    {
        // The framework loads, but making the updater raises its error: its message is shown,
        // and the updater counts as off, so a menu check cannot reach a missing updater.
        ModUpdate::state.NewUpdaterHook = failingUpdater;
        ModUpdate::CheckAtStart = true;
        InitUpdater();
        QCOMPARE(texts(), QStringList{QStringLiteral("The updater could not be made")});
        QVERIFY(!ModUpdate::UpdaterReady);
        QVERIFY(!ModUpdate::Updater);
        QVERIFY(menuItem()->isVisible());

        // Only the menu check's messages are compared from here on.
        services_->messages.shown.clear();
        services_->environment.net.connected = true;
        CheckUpdateFromMenu();
        QCOMPARE(texts(), QStringList{QStringLiteral("Failed to initialize Sparkle")});
        // The not-ready path refreshes the network once before it reports the failure.
        QCOMPARE(link_.refreshes, 1);
        QCOMPARE(checksShown(*ui_), 0);
    }

    void startUpChecksOnceWhenAskedAndNeverWaits_data()
    {
        QTest::addColumn<bool>("checkAtStart");
        QTest::addColumn<bool>("connected");
        QTest::newRow("on, online") << true << true;
        // No network test before the start-up check.
        QTest::newRow("on, offline") << true << false;
        QTest::newRow("off, online") << false << true;
        QTest::newRow("off, offline") << false << false;
    }
    void startUpChecksOnceWhenAskedAndNeverWaits()
    {
        QFETCH(bool, checkAtStart);
        QFETCH(bool, connected);
        services_->environment.net.connected = connected;
        ModUpdate::CheckAtStart = checkAtStart;
        InitUpdater();
        QVERIFY(services_->messages.shown.isEmpty());
        // The updater is ready whether or not the machine is online, because start-up runs no
        // network test before it checks.
        QVERIFY(ModUpdate::UpdaterReady);
        QVERIFY(ModUpdate::Updater);
        QVERIFY(menuItem()->isVisible());
        // InitUpdater came back while the check is still reading the feed, its window up.
        QCOMPARE(ModUpdate::Updater->isChecking(), checkAtStart);
        QCOMPARE(ui_->calls, checkAtStart ? QStringList{QStringLiteral("checking")} : QStringList{});
        if (!checkAtStart)
            return;
        // The check ends from the event loop (here: the feed's address refuses), once, and says so
        // in its own window, never in a modal box.
        QSignalSpy finished(ModUpdate::Updater.get(), &AppcastUpdater::finished);
        // The default offline config's feed address refuses connections, so the check ends as
        // Failed within the 20-second wait.
        QVERIFY(finished.wait(20000));
        QCOMPARE(finished.count(), 1);
        QCOMPARE(finished.first().first().value<AppcastUpdater::Outcome>(), AppcastUpdater::Outcome::Failed);
        QCOMPARE(ui_->calls, (QStringList{QStringLiteral("checking"), QStringLiteral("error")}));
        QVERIFY(services_->messages.shown.isEmpty());
    }

    // The start-up check is the interactive one: the same windows as the menu's check, whatever
    // the feed says.
    void theStartUpCheckIsTheInteractiveOne_data()
    {
        QTest::addColumn<QString>("feedVersion");
        QTest::addColumn<QStringList>("windows");
        QTest::newRow("up to date") << "1.0.0" << QStringList{QStringLiteral("checking"), QStringLiteral("upToDate 1.0.0")};
        QTest::newRow("newer") << "2.5.0"
                               << QStringList{QStringLiteral("checking"), QStringLiteral("offer 2.5.0 over 1.0.0"),
                                              QStringLiteral("dismiss")};
        QTest::newRow("no feed") << "" << QStringList{QStringLiteral("checking"), QStringLiteral("error")};
    }
    void theStartUpCheckIsTheInteractiveOne()
    {
        QFETCH(QString, feedVersion);
        QFETCH(QStringList, windows);
        LocalHttpServer server;
        // With no body set, the server has no feed at that path, and the check reports an error.
        if (!feedVersion.isEmpty())
            server.setBody(QStringLiteral("/appcast.xml"), feedWith(feedVersion));
        useConfig(offlineUpdaterConfig(server.url(QStringLiteral("/appcast.xml"))));
        // The offer is declined, so it is recorded as "dismiss" and nothing is downloaded.
        ui_->acceptOffer = false;
        ModUpdate::CheckAtStart = true;
        InitUpdater();
        {
            // The spy is scoped so that the menu check's spy below only sees the second finish.
            QSignalSpy finished(ModUpdate::Updater.get(), &AppcastUpdater::finished);
            QVERIFY(finished.wait(20000));
        }
        QCOMPARE(ui_->calls, windows);
        QVERIFY(services_->messages.shown.isEmpty());

        // The menu's check shows the same.
        ui_->calls.clear();
        services_->environment.net.connected = true;
        CheckUpdateFromMenu();
        QSignalSpy finished(ModUpdate::Updater.get(), &AppcastUpdater::finished);
        QVERIFY(finished.wait(20000));
        QCOMPARE(ui_->calls, windows);
        QVERIFY(services_->messages.shown.isEmpty());
    }

    void theProgramsStartUpMakesExactlyOneCheck()
    {
        QTemporaryDir prefs;
        const QString file = prefs.filePath(QStringLiteral("Brandolfen/MacPrefsQuorvelle.txt"));
        {
            StartUpRun::Setup mine;
            mine.afterInit = [this] { useConfig(offlineUpdaterConfig()); };
            // First run with the stored setting off: it writes the prefs file and shows no window.
            StartUpRun first(*services_, prefs.path(), mine);
            QVERIFY(ui_->calls.isEmpty());
            QVERIFY(ModUpdate::UpdaterReady);
            QVERIFY(menuItem()->isVisible());
        }
        // Set the stored setting on: lines 14 and 15 of the file.
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
        f.close();
        // value() returns an empty string for a missing line, so a short file fails this
        // comparison instead of crashing; the index 14 write below is reached only if it passes.
        QCOMPARE(lines.value(13), QStringLiteral("CheckAtStart"));
        QCOMPARE(lines.value(14), QStringLiteral("false"));
        lines[14] = QStringLiteral("true");
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(lines.join(QLatin1Char('\n')).toUtf8());
        f.close();

        // A feed that never answers: the whole start-up runs through while the check waits.
        LocalHttpServer server;
        LocalHttpServer::Route hang;
        // The server accepts the request and never answers, so the check stays running.
        hang.hang = true;
        server.setRoute(QStringLiteral("/appcast.xml"), hang);
        StartUpRun::Setup setup;
        setup.afterInit = [this, &server] {
            useConfig(offlineUpdaterConfig(server.url(QStringLiteral("/appcast.xml"))));
        };
        // Offline on purpose: the start-up check runs anyway, since it does no network test.
        services_->environment.net.connected = false;
        StartUpRun again(*services_, prefs.path(), setup);
        QVERIFY(ModUpdate::CheckAtStart);
        QVERIFY(ModUpdate::Updater->isChecking());
        QVERIFY(services_->messages.shown.isEmpty());
        // Polls the event loop until the one feed request arrives; a second request would break
        // the comparison.
        QTRY_COMPARE(server.requests(), QStringList{QStringLiteral("/appcast.xml")});
        // Its window says it is checking while it waits.
        QCOMPARE(ui_->calls, QStringList{QStringLiteral("checking")});
    }

    void theMenuCheck_data()
    {
        QTest::addColumn<bool>("loads");
        QTest::addColumn<bool>("connected");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<int>("checks");
        QTest::addColumn<int>("refreshes");
        const QString notConnected = QStringLiteral("You are not connected to a network.\nYou cannot check for update...");
        const QString initFailed = QStringLiteral("Failed to initialize Sparkle");
        QTest::newRow("ready, offline") << true << false << QStringList{notConnected} << 0 << 0;
        QTest::newRow("ready, online") << true << true << QStringList{} << 1 << 0;
        // The first initFailed comes from InitUpdater's failed load. The second message comes from
        // the menu check: not-connected when offline, and initFailed again plus one refresh when
        // online.
        QTest::newRow("not ready, offline") << false << false << QStringList{initFailed, notConnected} << 0 << 0;
        QTest::newRow("not ready, online") << false << true << QStringList{initFailed, initFailed} << 0 << 1;
    }
    void theMenuCheck()
    {
        QFETCH(bool, loads);
        QFETCH(bool, connected);
        QFETCH(QStringList, messages);
        QFETCH(int, checks);
        QFETCH(int, refreshes);
        if (!loads)
            useConfig(unusableConfig());
        InitUpdater();
        services_->environment.net.connected = connected;
        CheckUpdateFromMenu();
        QCOMPARE(texts(), messages);
        QCOMPARE(checksShown(*ui_), checks);
        QCOMPARE(link_.refreshes, refreshes);
        // A check is still running exactly when the checking window was opened.
        QCOMPARE(bool(ModUpdate::Updater && ModUpdate::Updater->isChecking()), checks > 0);
    }

    void anErrorOfTheFrameworkDuringACheckIsShown()
    {
        InitUpdater();
        // The framework can no longer be used: the check raises its error, which is shown.
        useConfig(unusableConfig());
        services_->environment.net.connected = true;
        CheckUpdateFromMenu();
        QCOMPARE(services_->messages.shown.size(), 1);
        QVERIFY(services_->messages.shown.first().text.contains(QLatin1String("not allowed")));
        QVERIFY(ModUpdate::UpdaterReady);
        QCOMPARE(checksShown(*ui_), 0);
    }

    void theFrameworksFlowRunsAndItsEventsAreLogged_data()
    {
        QTest::addColumn<QString>("feedVersion");
        QTest::addColumn<bool>("fromMenu");
        QTest::addColumn<AppcastUpdater::Outcome>("outcome");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QStringList>("windows");
        QTest::newRow("menu check, up to date")
            << "1.0.0" << true << AppcastUpdater::Outcome::UpToDate
            << QStringList{QStringLiteral("didFinishLoadingAppcast"), QStringLiteral("updaterDidNotFindUpdate")}
            << QStringList{QStringLiteral("checking"), QStringLiteral("upToDate 1.0.0")};
        // Silent: no window, and the update's file is not fetched.
        QTest::newRow("check without windows, newer item")
            << "2.5.0" << false << AppcastUpdater::Outcome::UpdateFound
            << QStringList{QStringLiteral("didFinishLoadingAppcast"), QStringLiteral("didFindValidUpdate"),
                           QStringLiteral("Title: Quorvelle 2.5.0"), QStringLiteral("Version: 2.5.0"),
                           QStringLiteral("DSA Signature: MC0CFQCdsa=")}
            << QStringList{};
    }
    void theFrameworksFlowRunsAndItsEventsAreLogged()
    {
        QFETCH(QString, feedVersion);
        QFETCH(bool, fromMenu);
        QFETCH(AppcastUpdater::Outcome, outcome);
        QFETCH(QStringList, rows);
        QFETCH(QStringList, windows);
        LocalHttpServer server;
        server.setBody(QStringLiteral("/appcast.xml"), feedWith(feedVersion));
        useConfig(offlineUpdaterConfig(server.url(QStringLiteral("/appcast.xml"))));
        InitUpdater();
        services_->environment.net.connected = true;
        QSignalSpy finished(ModUpdate::Updater.get(), &AppcastUpdater::finished);
        if (fromMenu)
            CheckUpdateFromMenu();
        else
            DoCheckUpdate(false);
        QVERIFY(finished.wait(20000));
        QCOMPARE(finished.first().first().value<AppcastUpdater::Outcome>(), outcome);
        QCOMPARE(server.requests(), QStringList{QStringLiteral("/appcast.xml")});
        QCOMPARE(ui_->calls, windows);
        QCOMPARE(eventRows(), rows);
        // Rows are written to the log, but the log window itself is never shown.
        QVERIFY(!WEventLog::instance()->isVisible());
        QVERIFY(services_->messages.shown.isEmpty());
    }

    void closingEndsARunningCheck()
    {
        LocalHttpServer server;
        LocalHttpServer::Route hang;
        hang.hang = true;
        server.setRoute(QStringLiteral("/appcast.xml"), hang);
        useConfig(offlineUpdaterConfig(server.url(QStringLiteral("/appcast.xml"))));
        InitUpdater();
        services_->environment.net.connected = true;
        CheckUpdateFromMenu();
        QVERIFY(ModUpdate::Updater->isChecking());
        // Waits until the request has reached the server, so the check is really in flight when it
        // is closed.
        QTRY_COMPARE_WITH_TIMEOUT(server.requests().size(), 1, 20000);
        // Closing drops the updater, clears the ready flag and destroys the event log.
        ModUpdate::close();
        QVERIFY(!ModUpdate::Updater);
        QVERIFY(!ModUpdate::UpdaterReady);
        QVERIFY(!WEventLog::instanceIfExists());
        // Nothing of the ended check may run on: whatever it left queued runs now.
        QVERIFY(fixtures::runPostedEvents());
        QCOMPARE(checksShown(*ui_), 1);
        QVERIFY(ui_->errors.isEmpty());
    }

    void theBuildsConfigurationIsUsable()
    {
        const UpdaterConfig c = ModUpdate::BuildUpdaterConfig();
        QVERIFY(c.feedUrl.toString().startsWith(UITexts::MakerWebSite + QLatin1Char('/')));
        QCOMPARE(c.feedUrl.scheme(), QStringLiteral("https"));
        QCOMPARE(c.edPublicKey.size(), 32);
        QVERIFY(!c.allowLoopbackHttp);
        // The version must have three numeric parts: "1.0.0" matches, "1.0" does not.
        QVERIFY(QRegularExpression(QStringLiteral("^\\d+\\.\\d+\\.\\d+$")).match(c.currentVersion).hasMatch());
        QVERIFY(!c.downloadDir.isEmpty());
        QVERIFY(c.timeoutMs > 0 && c.maxFeedBytes > 0 && c.maxFileBytes > 0);
        // The framework must accept the build's own configuration, not only the test
        // configurations.
        QVERIFY(AppcastUpdater::LoadFramework(QString(), c));
    }

    void theUpdaterIsHandedTheTextsOfTheLanguage_data()
    {
        QTest::addColumn<int>("language");
        QTest::newRow("English") << 0;
        QTest::newRow("French") << 1;
        QTest::newRow("German") << 2;
    }
    void theUpdaterIsHandedTheTextsOfTheLanguage()
    {
        QFETCH(int, language);
        InitUpdater();
        QVERIFY(ModUpdate::Updater);
        setLanguage(language);
        // The module's config follows a language change without a new InitUpdater.
        QCOMPARE(ModUpdate::CurrentUpdaterConfig().texts.download, UpdaterTexts::table()[std::size_t(language)].download);
        // The check that follows speaks the language of now, not that of the updater's making.
        services_->environment.net.connected = true;
        CheckUpdateFromMenu();
        // The running updater is handed the current texts when the check starts, not the ones it
        // was made with.
        QCOMPARE(ModUpdate::Updater->config().texts.checking, UpdaterTexts::table()[std::size_t(language)].checking);
    }
};

QTEST_MAIN(TestModUpdate)
#include "tst_modupdate.moc"
