/*
 * Tests the about box without a real network, browser or system query, each test building its own
 * TestServices fakes. One data-driven test checks the fixed pixel layout and the texts in English,
 * French and German. The others check that offline hides the web link and update hint, that link
 * clicks open their addresses, that the system lines are asked once, the cursor shapes, and that
 * Return presses Ok at each modal showing. init installs a fixed-address link and English before
 * each test; cleanup destroys the box so the next test builds a new one.
 */
#include "board/MW.h"
#include "common/AppLink.h"
#include "common/ProgramVersion.h"
#include "common/UILanguage.h"
#include "common/UITexts.h"
#include "dialogs/AboutDlg.h"
#include "dialogs/PrefsDlg.h"
#include "shell/LanguageListeners.h"
#include "shell/App.h"
#include "shell/AppMain.h"
#include "shell/MainMenuBar.h"

#include "TestServices.h"

#include <QApplication>
#include <QEnterEvent>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>
#include <QTimer>

namespace {

// The local address the application would have found.
class AddressLink : public AppLink {
public:
    // A fixed address, so the local-address line of every row in kTexts can be compared exactly.
    QString ipAddress() override { return QStringLiteral("192.168.1.20"); }
};

// The expected texts of one language; kTexts is indexed by the language number, so its rows must
// stay in the order of the data rows: 0 English, 1 French, 2 German.
struct BoxTexts {
    const char* title;
    const char* localIP;
    const char* update;
    const char* emailTo;
};

const BoxTexts kTexts[] = {
    {"About Quorvelle...", "Local IP adress:192.168.1.20", "For updates, visit the site:",
     "Suggestions and comments, write to:"},
    {"À propos de Quorvelle...", "Adresse IP locale:192.168.1.20", "Pour les mises à jour visiter le site:",
     "Suggestions et remarques, écrivez à:"},
    {"Über Quorvelle...", "lokale IP-Adresse:192.168.1.20", "Für die Aktualisierung besuchen der Website:",
     "Anregungen und Anmerkungen schreiben Sie bitte an:"},
};

QString u(const char* text)
{
    // The table's texts hold accented letters written as UTF-8 in the source, so they are decoded
    // as UTF-8.
    return QString::fromUtf8(text);
}

// A label whose text needs more room than the label has is cut off on the screen.
QString clipped(const AboutDlg* box)
{
    QStringList wrong;
    for (const QLabel* l : box->findChildren<QLabel*>()) {
        // The picture well is left out: its pixmap and place are checked on their own.
        if (l == box->ImageWell1)
            continue;
        // A label whose text needs 270 pixels but is 260 wide is listed as "<name> needs 270, has
        // 260".
        if (l->sizeHint().width() > l->width())
            wrong << QStringLiteral("%1 needs %2, has %3").arg(l->objectName()).arg(l->sizeHint().width()).arg(l->width());
    }
    return wrong.join(QLatin1Char('\n'));
}

void sendEnter(QWidget* w)
{
    // The local, window and global positions are all at the point (5, 5); sending the event
    // directly needs no real pointer.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), w->mapToGlobal(QPointF(5, 5)));
    QApplication::sendEvent(w, &enter);
}

void sendLeave(QWidget* w)
{
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(w, &leave);
}

} // namespace

class TestAboutDlg : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        AppLink::install(&m_link);
        ResetModules();
        InstallLanguageListeners();
        // Every test starts in English with the language not chosen automatically, unless it sets
        // another.
        Langage = 0;
        AutoLangage = false;
    }

    void cleanup()
    {
        AppLink::install(nullptr);
        // Each test's instance() then builds a new box against that test's services.
        AboutDlg::destroyInstance();
    }

    void cleanupTestCase()
    {
        PrefsDlg::destroyInstance();
        MW::destroyInstance();
        MainMenuBar::destroyInstance();
    }

    void theLayoutAndTextsInEachLanguage_data()
    {
        QTest::addColumn<int>("language");
        QTest::newRow("English") << 0;
        QTest::newRow("French") << 1;
        QTest::newRow("German") << 2;
    }
    void theLayoutAndTextsInEachLanguage()
    {
        QFETCH(int, language);
        TestServices services;
        Langage = language;
        ApplyLanguage();
        AboutDlg* box = AboutDlg::instance();
        box->Init();

        // The lines below the link sit at the same pixels in every language.
        QCOMPARE(box->STemailTo->y(), 377);
        QCOMPARE(box->STmailName->y(), 395);
        QCOMPARE(box->STSystem->y(), 420);
        QCOMPARE(box->STSystemName->y(), 445);
        QCOMPARE(box->PBOk->geometry(), QRect(131, 477, 80, 21));
        QCOMPARE(box->size(), QSize(342, 518));
        // Nothing above the link moves.
        QCOMPARE(box->STURL->geometry(), QRect(41, 357, 260, 20));
        QCOMPARE(box->STLocalIP->y(), 155);
        QCOMPARE(box->STVersion->y(), 178);
        QCOMPARE(box->STCopyright->y(), 200);
        QCOMPARE(box->EFAbout->geometry(), QRect(20, 234, 302, 89));
        QCOMPARE(box->ImageWell1->geometry(), QRect(107, 15, 128, 128));
        QVERIFY(!box->ImageWell1->pixmap().isNull());

        // The language number picks its row of expected texts.
        const BoxTexts& t = kTexts[language];
        QCOMPARE(box->windowTitle(), u(t.title));
        QCOMPARE(box->STLocalIP->text(), u(t.localIP));
        QCOMPARE(box->STUpdate->text(), u(t.update));
        QCOMPARE(box->STemailTo->text(), u(t.emailTo));
        QCOMPARE(box->STVersion->text(), QStringLiteral("Version ") + ProgramLongVersion());
        QCOMPARE(box->STCopyright->text(), UITexts::CopyrightText);
        QCOMPARE(box->EFAbout->toPlainText(), UITexts::AboutText);
        QCOMPARE(box->STURL->text(), QStringLiteral("Brandolfen"));
        QCOMPARE(box->STmailName->text(), UITexts::ContactName);
        QCOMPARE(box->PBOk->text(), QStringLiteral("Ok"));
        // Catches a translation longer than its label.
        const QString cut = clipped(box);
        QVERIFY2(cut.isEmpty(), qPrintable(cut));
        // The links stand out: underlined, blue.
        QVERIFY(box->STURL->font().underline());
        QCOMPARE(box->STmailName->palette().color(QPalette::WindowText), QColor(0, 0, 255));
        QCOMPARE(box->EFAbout->palette().color(QPalette::Base), QColor(0xCB, 0xFC, 0xEA));
    }

    // The network routine of start-up hides the web link and the update hint when offline; the
    // lines below keep their places.
    void offlineTheLinkAndHintHideAndKeepTheirGap_data()
    {
        QTest::addColumn<bool>("connected");
        QTest::newRow("offline") << false;
        QTest::newRow("online") << true;
    }
    void offlineTheLinkAndHintHideAndKeepTheirGap()
    {
        QFETCH(bool, connected);
        TestServices services;
        services.environment.net.connected = connected;
        // An interface is given in both rows, so only the connected flag differs between them.
        services.environment.net.interfaces.append({"eth", "192.0.2.7", "00:11:22:33:44:55", "255.255.255.0"});
        ApplyLanguage();
        App app;
        // The network routine sets whether the link and the hint are shown, before the box is
        // first shown.
        app.GetNetworkInterface();
        AboutDlg* box = AboutDlg::instance();
        box->show();
        QCOMPARE(box->STURL->isHidden(), !connected);
        QCOMPARE(box->STUpdate->isHidden(), !connected);
        QVERIFY(box->STemailTo->isVisible());
        QVERIFY(box->STmailName->isVisible());
        // The mail line stays 20 pixels below the link's place and the height stays 518 even when
        // the link is hidden.
        QCOMPARE(box->STemailTo->y(), box->STURL->y() + 20);
        QCOMPARE(box->height(), 518);
        box->hide();
    }

    void theLinksOpenTheirAddressesAndTheBoxStaysOpen()
    {
        TestServices services;
        ApplyLanguage();
        AboutDlg* box = AboutDlg::instance();
        box->show();
        QTest::mouseClick(box->STURL, Qt::LeftButton);
        QTest::mouseClick(box->STmailName, Qt::LeftButton);
        // Another button opens nothing.
        QTest::mouseClick(box->STURL, Qt::RightButton);
        const QList<QUrl> want = {QUrl(QStringLiteral("https://www.brandolfen.example/index.html")),
                                  QUrl(QStringLiteral("mailto:quorvelle@brandolfen.example"))};
        QCOMPARE(services.environment.opened, want);
        QCOMPARE(UITexts::WebIndexURL, want.at(0).toString());
        QCOMPARE(UITexts::MailToURL, want.at(1).toString());
        QVERIFY(box->isVisible());
        QVERIFY(!box->STURL_MouseDown());
        QVERIFY(!box->STmailName_MouseDown());

        // Without a browser the box stays as it is; the log says what failed.
        services.environment.openSucceeds = false;
        // Set before the click, since the warning is logged during it; an expected message that
        // never comes fails the test.
        QTest::ignoreMessage(QtWarningMsg, "could not open mailto:quorvelle@brandolfen.example with fake-opener");
        QTest::mouseClick(box->STmailName, Qt::LeftButton);
        QVERIFY(box->isVisible());
        // The failure shows no message box to the player.
        QVERIFY(services.messages.shown.isEmpty());
    }

    void theSystemLinesAreAskedOnce()
    {
        TestServices services;
        ApplyLanguage();
        AboutDlg* box = AboutDlg::instance();
        QCOMPARE(box->STSystem->text(), services.systemInformation.version);
        QCOMPARE(box->STSystemName->text(), services.systemInformation.name);
        const QString version = services.systemInformation.version;
        // Changed after the box has read them: it keeps the first values, and the counts of one
        // prove it asked only once, through a language change and two showings.
        services.systemInformation.version = QStringLiteral("13 (changed)");
        services.systemInformation.name = QStringLiteral("Changed");
        Langage = 2;
        ApplyLanguage();
        for (int i = 0; i < 2; ++i) {
            box->show();
            box->hide();
        }
        QCOMPARE(box->STSystem->text(), version);
        QCOMPARE(services.systemInformation.versionAsked, 1);
        QCOMPARE(services.systemInformation.nameAsked, 1);
        // The title still follows the language change to German.
        QCOMPARE(box->windowTitle(), QStringLiteral("Über Quorvelle..."));
    }

    void theCursorIsThePointerInTheBoxAndTheFingerOverALink()
    {
        TestServices services;
        ApplyLanguage();
        AboutDlg* box = AboutDlg::instance();
        box->show();
        // Cleared so that only the cursor set on entering is counted.
        services.cursors.applied.clear();
        sendEnter(box);
        QCOMPARE(services.cursors.applied.size(), 1);
        QCOMPARE(services.cursors.applied.last().shape(), Qt::ArrowCursor);
        // Both links are cast to QLabel* so the braced list has one element type.
        for (QLabel* link : {static_cast<QLabel*>(box->STURL), static_cast<QLabel*>(box->STmailName)}) {
            sendEnter(link);
            QCOMPARE(link->cursor().shape(), Qt::PointingHandCursor);
            sendLeave(link);
            QCOMPARE(link->cursor().shape(), Qt::ArrowCursor);
        }
    }

    void returnPressesOkAtEveryShowing()
    {
        TestServices services;
        ApplyLanguage();
        AboutDlg* box = AboutDlg::instance();
        for (int showing = 0; showing < 2; ++showing) {
            bool focusOnOk = false;
            // ShowModal blocks, so this runs inside its event loop once the box is up.
            QTimer::singleShot(0, this, [&] {
                QVERIFY(QTest::qWaitForWindowActive(box));
                focusOnOk = QApplication::focusWidget() == box->PBOk;
                QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : box;
                QTest::keyClick(target, Qt::Key_Return);
                // The player leaves the focus in the description before the next showing.
                box->EFAbout->setFocus();
            });
            // A backstop: if Return does not accept, the box closes rejected after two seconds and
            // the result check fails instead of hanging.
            QTimer::singleShot(2000, box, &QDialog::reject);
            box->ShowModal();
            QVERIFY2(focusOnOk, qPrintable(QStringLiteral("showing %1").arg(showing)));
            QCOMPARE(box->result(), int(QDialog::Accepted));
            QVERIFY(!box->isVisible());
        }
        // The description keeps its text: no Return went into it as a line break.
        QCOMPARE(box->EFAbout->toPlainText(), UITexts::AboutText);
    }

private:
    // Lives as long as the test object, so the pointer installed in init stays valid until cleanup
    // removes it.
    AddressLink m_link;
};

// Creates the QApplication the widgets need and runs every slot in order.
QTEST_MAIN(TestAboutDlg)
#include "tst_aboutdlg.moc"
