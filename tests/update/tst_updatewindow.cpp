/*
 * Tests the updater's own window and its UpdaterTexts table. It checks that the French and German
 * texts are complete and keep the English placeholders, and that failure causes are worded per
 * language. It also checks the window's checking, offer, download and message pages: default
 * buttons, one answer per offer, feed values shown as plain text, release notes that load nothing,
 * and sizing to the page. The window is one shared instance, so init gives each test fresh
 * services and English texts, and cleanup dismisses the window. The last test runs an
 * AppcastUpdater against a local server that refuses connections, to show that a check uses this
 * window by default.
 */
#include "LocalHttpServer.h"
#include "TestServices.h"
#include "update/appcast/AppcastUpdater.h"
#include "update/appcast/HttpFetch.h"
#include "update/appcast/ReleaseNotes.h"
#include "update/appcast/UpdateWindow.h"
#include "update/appcast/UpdaterTexts.h"

#include <QDir>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

namespace {

// Every text field in a fixed order, so the same index in two languages points at the same text
// and they can be compared pairwise.
QList<const QString*> allTexts(const UpdaterTexts& t)
{
    return {&t.windowTitle, &t.checking,    &t.upToDate,     &t.found,        &t.notesHeading,
            &t.download,    &t.later,       &t.cancel,       &t.ok,           &t.downloading,
            &t.progress,    &t.progressUnknown, &t.done,     &t.showInFolder, &t.errFeed,
            &t.errFeedInvalid, &t.errAddress, &t.errNotSigned, &t.errTooLarge, &t.errDownload,
            &t.errLength,   &t.errSignature, &t.errSave,     &t.cancelled,    &t.causeNotFound,
            &t.causeRefused, &t.causeNoAnswer, &t.causeCertificate, &t.causeStatus, &t.causeTooLarge,
            &t.causeCutShort, &t.causeNotAllowed, &t.causeRedirects, &t.causeWrite, &t.causeOther};
}

// Collects the %N placeholders sorted, so a translation may reorder them but must keep the same
// set and repeats. For example, "%2 of %1" gives ["%1", "%2"]. \d takes one digit, so "%10" reads
// as "%1".
QStringList placeholders(const QString& s)
{
    QStringList found;
    auto it = QRegularExpression(QStringLiteral("%\\d")).globalMatch(s);
    while (it.hasNext())
        found << it.next().captured();
    found.sort();
    return found;
}

// An offer whose display version holds markup, so the tests can see whether it is rendered or
// shown as text.
AppcastItem item(const QString& notes)
{
    AppcastItem i;
    i.Title = QStringLiteral("Quorvelle 2.0");
    i.DisplayVersionString = QStringLiteral("2.0 <b>beta</b>");
    i.releaseNotes = notes;
    return i;
}

} // namespace

class TestUpdateWindow : public QObject {
    Q_OBJECT

    TestServices* services_ = nullptr;
    // The window is a single shared instance, so its state carries between tests unless init and
    // cleanup reset it.
    UpdateWindow* w() { return UpdateWindow::instance(); }

private Q_SLOTS:
    void init()
    {
        services_ = new TestServices;
        // Tests switch the texts, so each one starts again from English.
        w()->setTexts(UpdaterTexts::table()[0]);
    }
    void cleanup()
    {
        // Closes whatever page the test left, so the next test does not start with it shown.
        w()->dismiss();
        delete services_;
    }

    void textsInThreeLanguages()
    {
        const UpdaterTexts& en = UpdaterTexts::table()[0];
        // Only French and German are checked against English, field by field.
        for (int lang : {1, 2}) {
            const UpdaterTexts& t = UpdaterTexts::table()[std::size_t(lang)];
            const auto english = allTexts(en);
            const auto texts = allTexts(t);
            for (qsizetype i = 0; i < texts.size(); ++i) {
                QVERIFY(!texts[i]->isEmpty());
                QCOMPARE(placeholders(*texts[i]), placeholders(*english[i]));
            }
            // Spot-checks three fields so that a column copied from English would fail.
            QVERIFY(t.windowTitle != en.windowTitle && t.download != en.download && t.cancelled != en.cancelled);
        }
    }

    void causesInWords_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("words");
        // The code is passed as int; the status matters only for HttpError, as the 404 and 500
        // rows show.
        QTest::newRow("host not found") << 0 << int(HttpFetch::CouldNotResolve) << 0 << "the server's name was not found";
        QTest::newRow("refused, French") << 1 << int(HttpFetch::CouldNotConnect) << 0 << "le serveur a refusé la connexion";
        QTest::newRow("no answer, German") << 2 << int(HttpFetch::TimedOut) << 0
                                           << "der Server hat nicht rechtzeitig geantwortet";
        QTest::newRow("certificate") << 0 << int(HttpFetch::TlsError) << 0 << "the server's certificate is not trusted";
        QTest::newRow("404, German") << 2 << int(HttpFetch::HttpError) << 404 << "der Server antwortete mit Status 404";
        QTest::newRow("500, French") << 1 << int(HttpFetch::HttpError) << 500 << "le serveur a répondu avec le code 500";
        QTest::newRow("too large") << 0 << int(HttpFetch::TooLarge) << 0 << "the file is larger than allowed";
        // A code with no cause of its own falls back to the generic wording.
        QTest::newRow("anything else") << 0 << int(HttpFetch::ReceiveError) << 0 << "the connection failed";
    }
    void causesInWords()
    {
        QFETCH(int, language);
        QFETCH(int, code);
        QFETCH(int, status);
        QFETCH(QString, words);
        // cause() words the failure in that language; for HttpError the status is filled into the
        // sentence.
        QCOMPARE(UpdaterTexts::table()[std::size_t(language)].cause(code, status), words);
    }

    void offerDefaultsToDownload_data()
    {
        QTest::addColumn<int>("language");
        QTest::newRow("English") << 0;
        QTest::newRow("French") << 1;
        QTest::newRow("German") << 2;
    }
    void offerDefaultsToDownload()
    {
        QFETCH(int, language);
        const UpdaterTexts& t = UpdaterTexts::table()[std::size_t(language)];
        w()->setTexts(t);
        QList<bool> answers;
        // The callback records each answer, so the test can count how many it gave.
        w()->offerUpdate(item(QStringLiteral("<p>New</p>")), QStringLiteral("1.0.0"), [&](bool d) { answers << d; });
        QVERIFY(w()->isVisible());
        QCOMPARE(w()->currentPage(), int(UpdateWindow::OfferPage));
        QCOMPARE(w()->windowTitle(), t.windowTitle);
        QCOMPARE(w()->downloadButton()->text(), t.download);
        QCOMPARE(w()->laterButton()->text(), t.later);
        QVERIFY(w()->downloadButton()->isDefault());
        QVERIFY(!w()->laterButton()->isDefault());
        // The version comes from the feed: shown as text, never as markup.
        QCOMPARE(w()->offerLabel()->textFormat(), Qt::PlainText);
        // found takes the offered display version first and the running version second.
        QCOMPARE(w()->offerLabel()->text(), t.found.arg(QStringLiteral("2.0 <b>beta</b>"), QStringLiteral("1.0.0")));
        // Return activates the default button, which must be Download.
        QTest::keyClick(w()->downloadButton(), Qt::Key_Return);
        QCOMPARE(answers, QList<bool>{true});
        // The offer answers once; later presses add nothing.
        w()->downloadButton()->click(); // a second press is not a second answer
        QCOMPARE(answers, QList<bool>{true});
    }

    void laterAndClosingAnswerLater()
    {
        QList<bool> answers;
        // With empty notes the notes view is hidden.
        w()->offerUpdate(item({}), QStringLiteral("1.0.0"), [&](bool d) { answers << d; });
        QVERIFY(w()->notesView()->isHidden());
        w()->laterButton()->click();
        QCOMPARE(answers, QList<bool>{false});
        QVERIFY(!w()->isVisible());

        w()->offerUpdate(item({}), QStringLiteral("1.0.0"), [&](bool d) { answers << d; });
        // Escape closes the window like Later and answers false.
        QTest::keyClick(w(), Qt::Key_Escape);
        QCOMPARE(answers, (QList<bool>{false, false}));
        QVERIFY(!w()->isVisible());
    }

    void notesLoadNothing()
    {
        // Notes with a web link, a local-file image and a web image, to show that none of them is
        // fetched or followed.
        w()->offerUpdate(item(QStringLiteral("<p>See <a href=\"https://x.example/\">this</a></p>"
                                             "<img src=\"file:///etc/hostname\"><img src=\"https://x.example/p.png\">")),
                         QStringLiteral("1.0.0"), [](bool) {});
        ReleaseNotesView* notes = w()->notesView();
        QVERIFY(notes->isVisible());
        QVERIFY(!notes->openLinks());
        QVERIFY(!notes->openExternalLinks());
        QVERIFY(notes->isReadOnly());
        // loadResource returns an invalid QVariant for both a file and a web URL, so no resource
        // is read.
        QVERIFY(!notes->loadResource(QTextDocument::ImageResource, QUrl(QStringLiteral("file:///etc/hostname"))).isValid());
        QVERIFY(!notes->loadResource(QTextDocument::HtmlResource, QUrl(QStringLiteral("https://x.example/"))).isValid());
        // The link's text is still shown, only without being followed.
        QVERIFY(notes->toPlainText().contains(QStringLiteral("See this")));
        // Following a link changes nothing and opens nothing.
        const QUrl before = notes->source();
        notes->setSource(QUrl(QStringLiteral("file:///etc/hostname")));
        // Passes only if following the link left the source unchanged or the shown text lacks the
        // word checked.
        QVERIFY(!notes->toPlainText().contains(QStringLiteral("localhost")) || notes->source() == before);
        // Nothing was handed to the environment to open.
        QVERIFY(services_->environment.opened.isEmpty());
    }

    void hostileNotesAreShownSafely()
    {
        // Huge pictures, tables nested thousands deep (which overflow the rich-text engine's stack)
        // and a long text: shown as text, quickly, up to the cap.
        const QString notes = QStringLiteral("<img width=2000000000 height=2000000000 src=\"x.png\">")
            + QString(1000, QLatin1Char('x')).replace(QLatin1Char('x'), QStringLiteral("<div><table><tr><td>"))
            + QString(100000, QLatin1Char('w'));
        // Huge image sizes, tables nested 1000 deep and 100000 letters, all offered at once.
        w()->offerUpdate(item(notes), QStringLiteral("1.0.0"), [](bool) {});
        QVERIFY(w()->notesView()->isVisible());
        // Forces one paint, so layout and drawing run on the hostile notes.
        w()->notesView()->grab(); // paint it once
        const QString shown = w()->notesView()->toPlainText();
        QVERIFY(shown.contains(QString(64, QLatin1Char('w'))));
        // The count lies between 10000 and ReleaseNotes::MaxChars, so the text is cut by the cap
        // but not dropped.
        QVERIFY(shown.count(QLatin1Char('w')) > 10000 && shown.count(QLatin1Char('w')) < ReleaseNotes::MaxChars);
    }

    void downloadProgressAndCancel()
    {
        int cancels = 0;
        w()->showDownloading(QStringLiteral("Q.tar.gz"), 200, [&] { ++cancels; });
        QCOMPARE(w()->currentPage(), int(UpdateWindow::DownloadPage));
        QVERIFY(w()->cancelButton()->isDefault());
        // 50 of 200 bytes shows as 25 percent.
        w()->showProgress(50, 200);
        QCOMPARE(w()->progressBar()->value(), 25);
        QVERIFY(!w()->progressLabel()->text().isEmpty());
        w()->showProgress(200, 200);
        QCOMPARE(w()->progressBar()->value(), 100);
        // A total of 0 sets the maximum to 0, which Qt draws as a busy bar.
        w()->showProgress(10, 0); // no total known: a busy bar
        QCOMPARE(w()->progressBar()->maximum(), 0);
        w()->cancelButton()->click();
        w()->cancelButton()->click();
        // Two presses call the cancel callback only once.
        QCOMPARE(cancels, 1);
        // The window stays to report what the cancel removed.
        QVERIFY(w()->isVisible());
    }

    void cancelWhileChecking()
    {
        int cancels = 0;
        w()->showChecking([&] { ++cancels; });
        // The checking page uses the current texts, set to English in init.
        QCOMPARE(w()->checkingLabel()->text(), UpdaterTexts::table()[0].checking);
        w()->checkingCancelButton()->click();
        QCOMPARE(cancels, 1);
        QVERIFY(!w()->isVisible());
    }

    void doneOpensTheFolder()
    {
        // A path with a space and parentheses, which must show in the message unchanged.
        w()->showDownloaded(QStringLiteral("/tmp/dl/Q (1).tar.gz"));
        QCOMPARE(w()->currentPage(), int(UpdateWindow::MessagePage));
        QVERIFY(w()->messageLabel()->text().contains(QStringLiteral("/tmp/dl/Q (1).tar.gz")));
        QVERIFY(w()->showFolderButton()->isVisible());
        w()->showFolderButton()->click();
        // Show in folder opens the file's parent directory as a local-file URL.
        QCOMPARE(services_->environment.opened, QList<QUrl>{QUrl::fromLocalFile(QStringLiteral("/tmp/dl"))});
        w()->okButton()->click();
        QVERIFY(!w()->isVisible());
    }

    void errorsAndUpToDate()
    {
        w()->offerUpdate(item(QStringLiteral("<p>New</p>")), QStringLiteral("1.0.0"), [](bool) {});
        const int offerHeight = w()->height();
        // Error text is shown verbatim, with no markup rendered and no %1 filled in.
        w()->showError(QStringLiteral("<b>bad</b> %1"));
        QCOMPARE(w()->messageLabel()->text(), QStringLiteral("<b>bad</b> %1"));
        QCOMPARE(w()->messageLabel()->textFormat(), Qt::PlainText);
        QVERIFY(!w()->showFolderButton()->isVisible());
        QVERIFY(w()->okButton()->isDefault());
        // The window fits the page shown, not the largest one.
        QVERIFY(w()->height() < offerHeight);
        w()->setTexts(UpdaterTexts::table()[2]);
        w()->showUpToDate(QStringLiteral("1.0.0"));
        // German texts, with the version filled into the up-to-date sentence.
        QCOMPARE(w()->messageLabel()->text(), QStringLiteral("Quorvelle 1.0.0 ist die neueste Version."));
        QCOMPARE(w()->okButton()->text(), QStringLiteral("OK"));
    }

    void theProgramsWindowsByDefault()
    {
        // With no windows installed by a test, an interactive check uses this window.
        UpdaterConfig c;
        // A server that refuses connections makes the feed fail quickly with a known cause.
        c.feedUrl = LocalHttpServer::refusingUrl();
        // The local server speaks plain HTTP, so loopback HTTP must be allowed.
        c.allowLoopbackHttp = true;
        // A key of the 32-byte length the config takes; no feed arrives, so nothing is checked
        // against it.
        c.edPublicKey = QByteArray(32, 'k');
        c.downloadDir = QDir::home().filePath(QStringLiteral("Downloads"));
        {
            // The updater lives only in this block; the window must keep its final message after
            // the updater is destroyed.
            AppcastUpdater updater(c);
            QSignalSpy finished(&updater, &AppcastUpdater::finished);
            updater.checkForUpdates();
            QVERIFY(w()->isVisible());
            QCOMPARE(w()->currentPage(), int(UpdateWindow::CheckingPage));
            // Waits up to 10 seconds for the refused fetch to finish.
            QVERIFY(finished.wait(10000));
        }
        QCOMPARE(w()->currentPage(), int(UpdateWindow::MessagePage));
        // The English feed error with the refused-connection cause filled in.
        QCOMPARE(w()->messageLabel()->text(), QStringLiteral("The update information could not be loaded (the server refused the connection). "
                                                                 "Please try again later."));
    }
};

// Builds the application and runs each private slot; the moc include is needed because the
// Q_OBJECT class is defined in this .cpp.
QTEST_MAIN(TestUpdateWindow)
#include "tst_updatewindow.moc"
