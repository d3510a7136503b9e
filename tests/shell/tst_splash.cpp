/*
 * Checks the splash window's centred cover crop and backdrop, how a click or its single-shot timer
 * ends the splash and reveals the main window, the version and title texts, how help opens the
 * bundled document for the interface language or falls back to a web copy, and how the network
 * address is chosen. Each test builds a TestServices, whose recorders collect the shown messages
 * and opened URLs that the assertions read. The splash and the main window are singletons, so
 * cleanup destroys both after every test to keep one test's state out of the next.
 */
#include "board/MW.h"
#include "common/UILanguage.h"
#include "common/UITexts.h"
#include "shell/App.h"
#include "shell/LanguageListeners.h"
#include "shell/SplashScreen.h"

#include "TestServices.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

class TestSplash : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Installed once for the whole run, before any test switches the interface language with
    // ApplyLanguage.
    void initTestCase() { InstallLanguageListeners(); }

    void cleanup()
    {
        // Destroying both singletons here means each test's instance() calls start from a fresh
        // splash and main window, not one left shown or with a stopped timer.
        SplashScreen::destroyInstance();
        MW::destroyInstance();
    }

    void coverCropIsCentred_data()
    {
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<QSize>("window");
        QTest::addColumn<QRect>("source");
        // Same aspect ratio as the window (1000/324 equals 500/162), so the whole picture is the
        // source.
        QTest::newRow("same shape: whole picture") << QSize(1000, 324) << QSize(500, 162) << QRect(0, 0, 1000, 324);
        // Keeping the window's ratio at the picture's height 162 gives a width of 500; the spare
        // 1000 - 500 = 500 is split evenly, so the crop starts at x 250.
        QTest::newRow("wider: strips off the sides") << QSize(1000, 162) << QSize(500, 162) << QRect(250, 0, 500, 162);
        // Crop height is 500 × 162 / 500 = 162; the spare 500 - 162 = 338 halves to a top offset
        // of 169.
        QTest::newRow("taller: strips off top and bottom")
            << QSize(500, 500) << QSize(500, 162) << QRect(0, 169, 500, 162);
        // With nothing to crop, the expected source is a null QRect.
        QTest::newRow("empty picture") << QSize(0, 0) << QSize(500, 162) << QRect();
    }
    void coverCropIsCentred()
    {
        QFETCH(QSize, picture);
        QFETCH(QSize, window);
        QFETCH(QRect, source);
        QCOMPARE(SplashScreen::coverSource(picture, window), source);
    }

    void backdropFillsTheWindowWithThePicturesCentre()
    {
        TestServices services;
        App a;
        // Left third red, middle blue, right third green: the crop keeps the middle.
        QImage picture(1500, 162, QImage::Format_RGB32);
        picture.fill(Qt::blue);
        for (int y = 0; y < 162; ++y)
            for (int x = 0; x < 500; ++x) {
                picture.setPixel(x, y, qRgb(255, 0, 0));
                picture.setPixel(x + 1000, y, qRgb(0, 255, 0));
            }
        // The middle third of the 1500-wide picture is exactly 500 × 162, the backdrop's size, so
        // a centred crop keeps only blue.
        SplashScreen* splash = SplashScreen::instance();
        a.SetBgkPicture(picture, splash);
        QCOMPARE(splash->backdrop().size(), QSize(500, 162));
        // Pixels a few columns in from the left and right edges would be red or green if the crop
        // were not centred.
        QCOMPARE(splash->backdrop().pixel(5, 80), qRgb(0, 0, 255));
        QCOMPARE(splash->backdrop().pixel(494, 80), qRgb(0, 0, 255));
    }

    void aClickEndsTheSplashAndTheTimerThenDoesNothing()
    {
        TestServices services;
        SplashScreen* splash = SplashScreen::instance();
        splash->show();
        splash->TimerSplash()->start();
        // The main window stays hidden while the splash is up, so the click is what must reveal
        // it.
        QVERIFY(!MW::instance()->isVisible());
        QTest::mouseClick(splash, Qt::LeftButton, {}, QPoint(250, 80));
        QVERIFY(!splash->isVisible());
        // A stopped timer cannot fire later and act on a splash that is already gone.
        QVERIFY(!splash->TimerSplash()->isActive());
        QVERIFY(MW::instance()->isVisible());
    }

    void theTimerEndsTheSplashOnce()
    {
        TestServices services;
        SplashScreen* splash = SplashScreen::instance();
        // By default a 3000 ms single-shot timer, so it ends the splash once and does not repeat.
        QCOMPARE(splash->TimerSplash()->interval(), 3000);
        QVERIFY(splash->TimerSplash()->isSingleShot());
        splash->show();
        // Shortened to 1 ms so that QTRY_VERIFY, which processes events while polling until its
        // condition holds or it times out, sees the timer fire quickly.
        splash->TimerSplash()->setInterval(1);
        splash->TimerSplash()->start();
        QTRY_VERIFY(!splash->isVisible());
        QVERIFY(MW::instance()->isVisible());
    }

    void versionText()
    {
        // Major, minor, bug and build numbers in that order: 2, 1, 0, 4 becomes 2.1.0 (Build 4).
        QCOMPARE(App::VersionText(2, 1, 0, 4), QStringLiteral("Version 2.1.0 (Build 4)"));
        // The title is the program name, two spaces, then the version text.
        QVERIFY(App::TitleText().startsWith(QStringLiteral("Quorvelle  Version ")));
    }

    void helpOpensTheBundledDocumentInTheUiLanguage_data()
    {
        // The integer is written to the global Langage: 0, 1 and 2 select the English, French and
        // German documents.
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("file");
        QTest::newRow("English") << 0 << "MacHelpQuorvelleEnglish.pdf";
        QTest::newRow("French") << 1 << "MacHelpQuorvelleFrench.pdf";
        QTest::newRow("German") << 2 << "MacHelpQuorvelleGerman.pdf";
    }
    void helpOpensTheBundledDocumentInTheUiLanguage()
    {
        QFETCH(int, language);
        QFETCH(QString, file);
        TestServices services;
        App a;
        // Langage is global state, so it is set before ApplyLanguage and put back to 0 at the end
        // to keep later tests in English.
        Langage = language;
        ApplyLanguage();
        a.DoHelp();
        // Success means no message box and exactly one local file URL handed to the environment,
        // naming a document that exists on disk.
        QCOMPARE(services.messages.shown.size(), 0);
        QCOMPARE(services.environment.opened.size(), 1);
        QVERIFY(services.environment.opened.first().isLocalFile());
        QCOMPARE(QFileInfo(services.environment.opened.first().toLocalFile()).fileName(), file);
        QVERIFY(QFileInfo::exists(services.environment.opened.first().toLocalFile()));
        Langage = 0;
        ApplyLanguage();
    }

    void helpFallsBackToTheWebCopy()
    {
        TestServices services;
        // An empty temporary folder as the resources location makes the bundled French document
        // missing.
        QTemporaryDir empty;
        services.environment.resources = empty.path();
        App a;
        Langage = 1;
        ApplyLanguage();
        // Registered before DoHelp so QTest consumes the warning; the test fails if no matching
        // warning is logged.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("help: no document at .*French")));
        a.DoHelp();
        QCOMPARE(services.messages.shown.size(), 1);
        QCOMPARE(services.messages.shown.first().text,
                 UITexts::MsgHelpNotFound + QStringLiteral("MacHelpQuorvelleFrench.pdf.\n") + UITexts::MsgTryWeb);
        // After the message, the fallback opens a URL whose path ends with the web copy of the
        // same file name.
        QCOMPARE(services.environment.opened.size(), 1);
        QVERIFY(services.environment.opened.first().toString().endsWith(
            QStringLiteral("/Contents/Quorvelle/MacHelpQuorvelleFrench.pdf")));

        // A viewer that fails to open the bundled copy is treated like a missing one; the message
        // stays the same, and the log names the program that could not be started.
        services.messages.shown.clear();
        services.environment.opened.clear();
        // Back to the real resources so the document exists; only the opener now fails.
        services.environment.resources = QStringLiteral(QUORVELLE_SOURCE_DIR "/resources");
        services.environment.openSucceeds = false;
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(QStringLiteral("help: could not open .*MacHelpQuorvelleFrench\\.pdf "
                                                               "with fake-opener")));
        a.DoHelp();
        QCOMPARE(services.messages.shown.size(), 1);
        QCOMPARE(services.messages.shown.first().text,
                 UITexts::MsgHelpNotFound + QStringLiteral("MacHelpQuorvelleFrench.pdf.\n") + UITexts::MsgTryWeb);
        // Two URLs this time, the failed local attempt and then the web fallback, since both lists
        // were cleared before.
        QCOMPARE(services.environment.opened.size(), 2);
        Langage = 0;
        ApplyLanguage();
    }

    void networkAddress_data()
    {
        QTest::addColumn<bool>("connected");
        QTest::addColumn<QStringList>("addresses");
        QTest::addColumn<QString>("expected");
        QTest::newRow("first real address wins") << true << QStringList{"0.0.0.0", "192.0.2.7"} << "192.0.2.7";
        QTest::newRow("not connected") << false << QStringList{"192.0.2.7"} << "???.???.???.???";
        QTest::newRow("only empty addresses") << true << QStringList{"0.0.0.0"} << "???.???.???.???";
        QTest::newRow("no interfaces") << true << QStringList{} << "???.???.???.???";
    }
    void networkAddress()
    {
        QFETCH(bool, connected);
        QFETCH(QStringList, addresses);
        QFETCH(QString, expected);
        TestServices services;
        services.environment.net.connected = connected;
        for (const QString& ip : addresses)
            services.environment.net.interfaces.append({"eth", ip, "00:11:22:33:44:55", "255.255.255.0"});
        App a;
        a.GetNetworkInterface();
        QCOMPARE(a.IPAdress, expected);
        // When no address is found, the hardware address and mask become placeholders too;
        // otherwise the hardware address is the interface's own.
        if (expected.startsWith(QLatin1Char('?'))) {
            QCOMPARE(a.MACAdress, QStringLiteral("XX:XX:XX:XX:XX:XX"));
            QCOMPARE(a.SubnetMask, QStringLiteral("XXX.XXX.XXX.0"));
        } else {
            QCOMPARE(a.MACAdress, QStringLiteral("00:11:22:33:44:55"));
        }
    }
};

// Supplies main and the application object that the widgets under test need.
QTEST_MAIN(TestSplash)
#include "tst_splash.moc"
