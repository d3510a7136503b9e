/*
 * Drives the update-check dialog against a local HTTP server on this thread. Showing the dialog
 * fetches the page at WebAdress and starts a one-second timer. That timer blinks a status line and
 * asks the go-on question on every sixteenth tick. A page with a title is shown, while a failed
 * fetch asks the question at once. Each test starts with fresh fake services, a new server, reset
 * module state, and an update config that allows loopback HTTP with a 2 s timeout and a 4096-byte
 * page limit. The fake Yes/No answer decides whether a search goes on.
 */
#include "LocalHttpServer.h"
#include "PostedEvents.h"
#include "TestServices.h"
#include "common/LanguageNotice.h"
#include "common/MenuBarLink.h"
#include "common/ProgramVersion.h"
#include "common/UILanguage.h"
#include "common/UITexts.h"
#include "platform/ModuleState.h"
#include "shell/MainMenuBar.h"
#include "update/ModUpdate.h"
#include "update/UpdateDlg.h"
#include "update/WLoadUpdate.h"
#include "update/appcast/AppcastUpdater.h"
#include "update/appcast/HttpFetch.h"
#include "update/appcast/UpdateWindow.h"

#include <QAction>
#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QNetworkProxy>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

namespace {

// This is the go-on question as shown to the user; %1 is replaced by WebAdress.
const QString Question = QStringLiteral("Research at:\n%1\nis unsuccessful. Do you want to continue ?");


// A server that takes the request and never answers.
LocalHttpServer::Route hanging()
{
    // A reply that never comes keeps the fetch pending, so the timer-driven paths can be stepped
    // by hand.
    LocalHttpServer::Route r;
    r.hang = true;
    return r;
}

QByteArray page(const QByteArray& head, const QByteArray& body = "<p>What is new.</p>")
{
    // The default body supplies the "What is new." text that pages() looks for in the viewer.
    return "<!DOCTYPE html><html><head>" + head + "</head><body>" + body + "</body></html>";
}

} // namespace

class TestUpdateDlg : public QObject {
    Q_OBJECT

    TestServices* services_ = nullptr;
    LocalHttpServer* server_ = nullptr;

    UpdateDlg* dlg() { return UpdateDlg::instance(); }
    // Holds every message the fake service displayed, in order; tests index it to check text,
    // style and title.
    QList<FakeMessageService::Shown>& shown() { return services_->messages.shown; }

    // Shows the dialog on the page at path and waits for the fetch to end; returns its code.
    int showOn(const QString& path)
    {
        dlg()->WebAdress = server_->url(path).toString();
        // The spy is created before show(), so a fetch that ends during showing is still recorded.
        QSignalSpy fetched(dlg(), &UpdateDlg::descriptionFetched);
        dlg()->show();
        if (!fetched.wait(20000))
            return -1;
        // The first argument of the first emission is the fetch result: 0 on success. -1 here
        // means nothing came within 20 s.
        return fetched.first().first().toInt();
    }

    void checkQuestion(int index)
    {
        // The size is checked first, so the indexing below stays in range.
        QVERIFY(shown().size() > index);
        QCOMPARE(shown()[index].text, Question.arg(dlg()->WebAdress));
        QCOMPARE(shown()[index].style, 52);
        QCOMPARE(shown()[index].title, QStringLiteral("Warning !"));
    }

    void checkEnded()
    {
        // These are the marks of an ended search: hidden, timer stopped, not searching, stored
        // page cleared and viewer empty.
        QVERIFY(!dlg()->isVisible());
        QVERIFY(!dlg()->TimerUpdate->isActive());
        QVERIFY(!dlg()->isSearching());
        QVERIFY(dlg()->descriptionPage().isEmpty());
        QVERIFY(dlg()->HTMLViewer1->toPlainText().isEmpty());
    }

private Q_SLOTS:
    // With no proxy, requests reach the local server directly.
    void initTestCase() { QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy); }

    void cleanupTestCase() { DownloadCURL::setProgressViewAccessor({}); }

    void init()
    {
        services_ = new TestServices;
        server_ = new LocalHttpServer;
        // The texts the tests compare are the ones ApplyLanguage gives for Langage 0. They pass
        // through SetUpdateTexts, the same route a change of language takes.
        platform::ResetModuleStates();
        Langage = 0;
        // The update module's texts as a change of language gives them, windows included.
        LanguageNotice::clear();
        LanguageNotice::listen(&SetUpdateTexts);
        ApplyLanguage();
        UpdaterConfig c = ModUpdate::CurrentUpdaterConfig();
        // Loopback HTTP must be allowed for the local server's URLs. With maxFeedBytes at 4096,
        // the 5000-byte body in pages_data goes over the limit.
        c.allowLoopbackHttp = true;
        c.timeoutMs = 2000;
        c.maxFeedBytes = 4096;
        ModUpdate::SetUpdaterConfig(c);
        ModUpdate::ShowUpdateDlg = true;
        // The default answer is No, so any question ends the search unless a test changes the
        // answer.
        services_->messages.yesNoAnswer = platform::MessageService::AnswerNo;
    }

    void cleanup()
    {
        ModUpdate::close();
        platform::ResetModuleStates();
        delete server_;
        delete services_;
    }

    void design()
    {
        // This is the layout as built, before showing moves the progress bar and Abort to the top
        // (see showingStartsTheSearch).
        QVERIFY(!dlg()->isVisible());
        QCOMPARE(dlg()->size(), QSize(576, 240));
        QCOMPARE(dlg()->windowTitle(), QStringLiteral("Checking update"));
        QCOMPARE(dlg()->HTMLViewer1->geometry(), QRect(20, 14, 536, 139));
        QVERIFY(dlg()->HTMLViewer1->isHidden());
        QCOMPARE(dlg()->PBNo->geometry(), QRect(166, 204, 80, 20));
        QCOMPARE(dlg()->PBOk->geometry(), QRect(254, 204, 80, 20));
        QCOMPARE(dlg()->PBYes->geometry(), QRect(340, 204, 80, 20));
        QCOMPARE(dlg()->PBAbort->geometry(), QRect(476, 204, 80, 20));
        QVERIFY(dlg()->PBAbort->isHidden());
        QCOMPARE(dlg()->STProgramIsUpdate->geometry(), QRect(20, 171, 536, 20));
        QCOMPARE(dlg()->STProgramIsUpdate->text(),
                 QStringLiteral("There is a newer version (10.21). Do you wish to get the update ?\""));
        QCOMPARE(dlg()->ProgBarURL->geometry(), QRect(20, 203, 134, 20));
        QVERIFY(dlg()->ProgBarURL->isHidden());
        QCOMPARE(dlg()->ProgBarURL->maximum(), 100);
        QVERIFY(!dlg()->TimerUpdate->isActive());
        QCOMPARE(dlg()->TimerUpdate->interval(), 1000);
        QVERIFY(!dlg()->PBYes->isDefault() && !dlg()->PBOk->isDefault());
        QVERIFY(!dlg()->MsgAlreadyPublished);
    }

    void showingStartsTheSearch()
    {
        server_->setRoute(QStringLiteral("/hang"), hanging());
        dlg()->WebAdress = server_->url(QStringLiteral("/hang")).toString();
        // A non-zero count shows that showing resets it to 0.
        dlg()->NumberOfTry = 9;
        dlg()->show();
        QVERIFY(dlg()->isVisible());
        for (QWidget* w : {static_cast<QWidget*>(dlg()->PBAbort), static_cast<QWidget*>(dlg()->PBNo),
                           static_cast<QWidget*>(dlg()->PBOk), static_cast<QWidget*>(dlg()->PBYes),
                           static_cast<QWidget*>(dlg()->ProgBarURL)})
            QCOMPARE(w->height(), 21);
        // During the search, the progress bar sits at the top, taking the viewer's place, and
        // every button and the bar are 21 high.
        QCOMPARE(dlg()->ProgBarURL->geometry(), QRect(20, 14, 536, 21));
        QVERIFY(dlg()->ProgBarURL->isHidden());
        QCOMPARE(dlg()->PBAbort->pos(), QPoint(248, 40));
        QVERIFY(dlg()->PBAbort->isVisible());
        QVERIFY(dlg()->STProgramIsUpdate->isHidden());
        QCOMPARE(dlg()->STProgramIsUpdate->text(),
                 QStringLiteral("Please wait, searching for updates on the web..."));
        QCOMPARE(dlg()->NumberOfTry, 0);
        QVERIFY(dlg()->TimerUpdate->isActive());
        QVERIFY(dlg()->isSearching());
        // QTRY runs the event loop, which the server on this thread needs in order to receive the
        // request.
        QTRY_COMPARE_WITH_TIMEOUT(server_->requests(), QStringList{"/hang"}, 20000);
    }

    // The page is fetched, its title looked for, and the page shown when it has one; anything
    // else is reported at once with the go-on question.
    void pages_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("code");
        QTest::addColumn<bool>("titled");
        QTest::addColumn<QString>("title");
        // The title tag matches regardless of case. An empty title still counts as found. A
        // closing tag with no earlier opening tag does not.
        QTest::newRow("title found") << page("<Title>2.1.4</Title>") << 200 << 0 << true << "2.1.4";
        QTest::newRow("empty title") << page("<Title></Title>") << 200 << 0 << true << "";
        QTest::newRow("title in lower case") << page("<title>2.1.5</title>") << 200 << 0 << true << "2.1.5";
        QTest::newRow("closing tag only") << page("</Title>2.1.4") << 200 << 0 << false << "";
        QTest::newRow("opening tag only") << page("<Title>2.1.4") << 200 << 0 << false << "";
        QTest::newRow("closing tag before the opening")
            << page("</Title><Title>2.1.6") << 200 << 0 << false << "";
        // These two rows fail inside the fetch before any title is looked for. One is a 404
        // status; the other is a 5000-byte body, which goes past the 4096-byte limit set in init.
        QTest::newRow("404") << page("<title>404 Not Found</title>") << 404 << 22 << false << "";
        QTest::newRow("page over the limit")
            << page("<Title>2.1.4</Title>", QByteArray(5000, 'x')) << 200 << 63 << false << "";
    }
    void pages()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        QFETCH(int, code);
        QFETCH(bool, titled);
        QFETCH(QString, title);
        server_->setRoute(QStringLiteral("/page"), LocalHttpServer::Route{status, {}, body});
        QCOMPARE(showOn(QStringLiteral("/page")), code);
        if (code == 0) {
            bool found = false;
            // TitleOf is only checked directly when the fetch succeeded. Its found flag tells an
            // empty title apart from none at all.
            QCOMPARE(UpdateDlg::TitleOf(QString::fromUtf8(body), &found), title);
            QCOMPARE(found, titled);
        }
        QVERIFY(!dlg()->TimerUpdate->isActive());
        QVERIFY(dlg()->STProgramIsUpdate->isHidden());
        if (titled) {
            QVERIFY(shown().isEmpty());
            QVERIFY(dlg()->isVisible());
            QVERIFY(dlg()->HTMLViewer1->isVisible());
            QVERIFY(dlg()->HTMLViewer1->toPlainText().contains(QStringLiteral("What is new.")));
            QVERIFY(!dlg()->PBAbort->isVisible());
            // With a title, the dialog records the running program's short version for the
            // comparison that follows.
            QCOMPARE(dlg()->ActualProgVersion, ProgramShortVersion());
            QVERIFY(dlg()->descriptionPage() == body);
        } else {
            // Answered No: the search ends.
            QCOMPARE(shown().size(), 1);
            checkQuestion(0);
            QVERIFY(dlg()->HTMLViewer1->isHidden());
            QVERIFY(dlg()->ActualProgVersion.isEmpty());
            checkEnded();
        }
        // Exactly one request was made: neither showing the page nor answering No fetches it
        // again.
        QCOMPARE(server_->requests(), QStringList{"/page"});
    }

    // While the dialog is in front, the Edit menu works on the page; once it is not, it does not.
    void editMenuWorksOnThePage()
    {
        // Creating the menu bar gives MenuBarLink the Edit items to trigger; it is destroyed again
        // at the end.
        MainMenuBar::instance();
        const auto trigger = [](const char* name) { MenuBarLink::instance()->item(QString::fromLatin1(name))->trigger(); };
        server_->setBody(QStringLiteral("/page"), page("<Title>2.1.4</Title>", "<p>Visible text.</p>"));
        QCOMPARE(showOn(QStringLiteral("/page")), 0);
        dlg()->activateWindow();
        // The Edit items act on the active window, so the test waits for the dialog to become
        // active first.
        QVERIFY(QTest::qWaitForWindowActive(dlg()));
        trigger("EditSelectAll");
        QCOMPARE(dlg()->HTMLViewer1->textCursor().selectedText(), dlg()->HTMLViewer1->toPlainText());
        // The clipboard is emptied first, so the comparison proves that EditCopy put the text
        // there.
        QGuiApplication::clipboard()->clear();
        trigger("EditCopy");
        QCOMPARE(QGuiApplication::clipboard()->text(), dlg()->HTMLViewer1->toPlainText());
        // The page is read-only: cut, paste and clear leave it as it is.
        const QString before = dlg()->HTMLViewer1->toPlainText();
        trigger("EditCut");
        trigger("EditPaste");
        trigger("EditEffacer");
        QCOMPARE(dlg()->HTMLViewer1->toPlainText(), before);

        // Moving the cursor to the start clears the selection, so the later check sees only what
        // SelectAll does once the dialog is hidden.
        dlg()->HTMLViewer1->moveCursor(QTextCursor::Start);
        dlg()->PBOk->click();
        QVERIFY(!dlg()->isVisible());
        trigger("EditSelectAll");
        QVERIFY(!dlg()->HTMLViewer1->textCursor().hasSelection());
        MainMenuBar::destroyInstance();
    }

    // The page is shown without running its script or fetching anything it names.
    void viewerRunsAndFetchesNothing()
    {
        const QString picture = QDir::home().filePath(QStringLiteral("local.png"));
        QImage(4, 4, QImage::Format_RGB32).save(picture);
        const QByteArray external = server_->url(QStringLiteral("/external.png")).toEncoded();
        // The page names a stylesheet, scripts, an external image, a local image, a link and a
        // background image. Each would cause a request to the server or a disk read if it were
        // loaded.
        const QByteArray body
            = page("<Title>2.1.4</Title><link rel=\"stylesheet\" href=\""
                       + server_->url(QStringLiteral("/style.css")).toEncoded()
                       + "\"><script>document.body.innerHTML = 'SCRIPT RAN';</script>",
                   "<p>Visible text.</p><img src=\"" + external + "\"><img src=\""
                       + QUrl::fromLocalFile(picture).toEncoded()
                       + "\"><script>alert('SCRIPT RAN')</script><a href=\"" + external + "\">a link</a>"
                       + "<div style=\"background-image: url(" + external + ")\">styled</div>");
        server_->setBody(QStringLiteral("/page"), body);
        QCOMPARE(showOn(QStringLiteral("/page")), 0);
        QVERIFY(dlg()->HTMLViewer1->isVisible());
        // Laid out and painted, as the user would see it.
        const QImage painted = dlg()->HTMLViewer1->grab().toImage();
        QVERIFY(!painted.isNull());
        const QString text = dlg()->HTMLViewer1->toPlainText();
        QVERIFY2(text.contains(QStringLiteral("Visible text.")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("a link")), qPrintable(text));
        QVERIFY2(!text.contains(QStringLiteral("SCRIPT RAN")), qPrintable(text));
        QVERIFY2(!text.contains(QStringLiteral("document.body")), qPrintable(text));
        const QString shownHtml = dlg()->HTMLViewer1->toHtml();
        QVERIFY2(!shownHtml.contains(QStringLiteral("<img")), qPrintable(shownHtml));
        QVERIFY2(!shownHtml.contains(QStringLiteral("href")), qPrintable(shownHtml));
        // Nothing but the page was asked for.
        QCoreApplication::processEvents();
        QCOMPARE(server_->requests(), QStringList{"/page"});
        // And the viewer would refuse a resource even from the disk.
        QVERIFY(!dlg()
                     ->HTMLViewer1->loadResource(QTextDocument::ImageResource, QUrl::fromLocalFile(picture))
                     .isValid());
        // With openLinks off, clicking the text's link does not navigate.
        QVERIFY(!dlg()->HTMLViewer1->openLinks());
        QVERIFY(shown().isEmpty());
    }

    void statusBlinksThenAsks()
    {
        server_->setRoute(QStringLiteral("/hang"), hanging());
        dlg()->WebAdress = server_->url(QStringLiteral("/hang")).toString();
        dlg()->show();
        QTRY_COMPARE_WITH_TIMEOUT(server_->requests().size(), 1, 20000);
        // As the showing left them, whatever tick of the real timer came while the request went out.
        dlg()->NumberOfTry = 0;
        dlg()->STProgramIsUpdate->hide();
        services_->messages.yesNoAnswer = platform::MessageService::AnswerYes;
        for (int round = 0; round < 2; ++round) {
            // It blinks from where it stands: hidden at the start, shown after tick 15 of a round.
            const bool startsHidden = round == 0;
            for (int tick = 1; tick <= 15; ++tick) {
                // Trace: round 0 starts hidden, so tick 1 shows the line and tick 15 leaves it
                // shown. Round 1 starts shown, so tick 1 hides it.
                dlg()->TimerUpdate_Action();
                QCOMPARE(dlg()->STProgramIsUpdate->isVisible(), (tick % 2 == 1) == startsHidden);
            }
            QCOMPARE(shown().size(), round);
            // The sixteenth tick of a round asks the question. A Yes resets NumberOfTry to 0 and
            // keeps the same fetch waiting.
            dlg()->TimerUpdate_Action();
            QCOMPARE(shown().size(), round + 1);
            checkQuestion(round);
            // Yes: wait another sixteen ticks on the same fetch.
            QCOMPARE(dlg()->NumberOfTry, 0);
            QVERIFY(dlg()->TimerUpdate->isActive());
            QVERIFY(dlg()->isSearching());
            QVERIFY(dlg()->isVisible());
        }
        services_->messages.yesNoAnswer = platform::MessageService::AnswerNo;
        // The third round is answered No at tick 16, which ends the search without a fetch ever
        // having come back.
        for (int tick = 1; tick <= 16; ++tick)
            dlg()->TimerUpdate_Action();
        QCOMPARE(shown().size(), 3);
        checkEnded();
        QVERIFY(!dlg()->IsOk);
        // A Yes does not start a new request; all three rounds waited on the one request to /hang.
        QCOMPARE(server_->requests(), QStringList{"/hang"});
    }

    // A failed fetch is asked about at once; Yes tries again.
    void failureAskedAtOnce()
    {
        // /missing has no route on the server, so the fetch fails and the question comes at once
        // rather than after sixteen ticks.
        services_->messages.yesNoAnswer = platform::MessageService::AnswerYes;
        QSignalSpy fetched(dlg(), &UpdateDlg::descriptionFetched);
        dlg()->WebAdress = server_->url(QStringLiteral("/missing")).toString();
        dlg()->show();
        QVERIFY(fetched.wait(20000));
        QCOMPARE(shown().size(), 1);
        checkQuestion(0);
        QVERIFY(dlg()->isSearching());
        QVERIFY(dlg()->TimerUpdate->isActive());
        services_->messages.yesNoAnswer = platform::MessageService::AnswerNo;
        // The Yes fetched the page again; that second failure is answered No and ends the search.
        QVERIFY(fetched.wait(20000));
        QCOMPARE(shown().size(), 2);
        checkEnded();
        QCOMPARE(server_->requests(), (QStringList{"/missing", "/missing"}));
    }

    void fetchedOncePerShowing()
    {
        server_->setBody(QStringLiteral("/page"), page("<Title>2.1.4</Title>"));
        QCOMPARE(showOn(QStringLiteral("/page")), 0);
        // A message box over the dialog, or a switch to another window and back, is no new showing.
        QEvent deactivate(QEvent::WindowDeactivate);
        QCoreApplication::sendEvent(dlg(), &deactivate);
        QEvent activate(QEvent::WindowActivate);
        QCoreApplication::sendEvent(dlg(), &activate);
        // Events are processed so that any fetch the activation started would already have sent
        // its request.
        QCoreApplication::processEvents();
        QCOMPARE(server_->requests(), QStringList{"/page"});
        QVERIFY(!dlg()->isSearching());
        dlg()->PBOk->click();
        // Closing with Ok and showing again is a new showing, so the page is fetched a second
        // time.
        QCOMPARE(showOn(QStringLiteral("/page")), 0);
        QCOMPARE(server_->requests(), (QStringList{"/page", "/page"}));
    }

    void searchGoesOnHidden()
    {
        // With ShowUpdateDlg off, the dialog stays hidden but the search and the stored page still
        // happen.
        ModUpdate::ShowUpdateDlg = false;
        server_->setBody(QStringLiteral("/page"), page("<Title>2.1.4</Title>"));
        QCOMPARE(showOn(QStringLiteral("/page")), 0);
        QVERIFY(!dlg()->isVisible());
        QVERIFY(dlg()->HTMLViewer1->isHidden());
        QVERIFY(!dlg()->descriptionPage().isEmpty());
        QCOMPARE(dlg()->ActualProgVersion, ProgramShortVersion());
        QVERIFY(shown().isEmpty());
    }

    void searchAskedWhileHidden()
    {
        ModUpdate::ShowUpdateDlg = false;
        server_->setRoute(QStringLiteral("/hang"), hanging());
        dlg()->WebAdress = server_->url(QStringLiteral("/hang")).toString();
        dlg()->show();
        // Showing makes the dialog visible for a moment; QTRY waits until it has hidden itself
        // while the search goes on.
        QTRY_VERIFY_WITH_TIMEOUT(!dlg()->isVisible(), 20000);
        QVERIFY(dlg()->TimerUpdate->isActive());
        QVERIFY(dlg()->isSearching());
        for (int tick = 1; tick <= 16; ++tick)
            dlg()->TimerUpdate_Action();
        QCOMPARE(shown().size(), 1);
        checkQuestion(0);
        checkEnded();
    }

    void buttons_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("isOk");
        QTest::newRow("Yes") << "PBYes" << true;
        QTest::newRow("No") << "PBNo" << false;
        QTest::newRow("Ok") << "PBOk" << false;
        QTest::newRow("Abort") << "PBAbort" << false;
    }
    void buttons()
    {
        QFETCH(QString, button);
        QFETCH(bool, isOk);
        server_->setBody(QStringLiteral("/page"), page("<Title>2.1.4</Title>"));
        QCOMPARE(showOn(QStringLiteral("/page")), 0);
        // IsOk is preset to the opposite of the expected value, so the click itself must set it.
        // Only Yes gives true.
        dlg()->IsOk = !isOk;
        dlg()->findChild<QPushButton*>(button)->click();
        QCOMPARE(dlg()->IsOk, isOk);
        checkEnded();
    }

    // A button pressed while the page is awaited stops the fetch; its end is not reported.
    void buttonStopsTheFetch_data() { buttons_data(); }
    void buttonStopsTheFetch()
    {
        QFETCH(QString, button);
        QFETCH(bool, isOk);
        UpdaterConfig c = ModUpdate::CurrentUpdaterConfig();
        // A 300 ms timeout lets the stopped fetch's own timer fire soon, so the test can wait for
        // the fetch to be destroyed.
        c.timeoutMs = 300;
        ModUpdate::SetUpdaterConfig(c);
        server_->setRoute(QStringLiteral("/hang"), hanging());
        dlg()->WebAdress = server_->url(QStringLiteral("/hang")).toString();
        QSignalSpy fetched(dlg(), &UpdateDlg::descriptionFetched);
        dlg()->show();
        QTRY_COMPARE_WITH_TIMEOUT(server_->requests().size(), 1, 20000);
        dlg()->findChild<QPushButton*>(button)->click();
        QCOMPARE(dlg()->IsOk, isOk);
        checkEnded();
        // Once the stopped fetch is gone, with its time-out and its reply, nothing of it can
        // come any more.
        const QPointer<HttpFetch> stopped = dlg()->findChild<HttpFetch*>();
        QVERIFY(stopped);
        QTRY_VERIFY_WITH_TIMEOUT(stopped.isNull(), 20000);
        // Draining posted events delivers anything the stopped fetch queued before it went; none
        // of it may emit descriptionFetched or show a message.
        QVERIFY(fixtures::runPostedEvents());
        QCOMPARE(fetched.count(), 0);
        QVERIFY(shown().isEmpty());
    }

    void escapeAborts()
    {
        server_->setBody(QStringLiteral("/page"), page("<Title>2.1.4</Title>"));
        QCOMPARE(showOn(QStringLiteral("/page")), 0);
        // Escape ends the search as Abort does, with IsOk false.
        QTest::keyClick(dlg(), Qt::Key_Escape);
        QVERIFY(!dlg()->IsOk);
        checkEnded();
    }

    void versions_data()
    {
        QTest::addColumn<QString>("prog");
        QTest::addColumn<QString>("web");
        QTest::addColumn<bool>("less");
        QTest::newRow("older") << "2.0.9"
                               << "2.1.3" << true;
        QTest::newRow("same") << "2.1.3"
                              << "2.1.3" << false;
        QTest::newRow("newer") << "2.1.4"
                               << "2.1.3" << false;
        // Fields are numbers, not text joined: 2.0.10 comes before 2.1.0.
        QTest::newRow("two-digit field, older") << "2.0.10"
                                                << "2.1.0" << true;
        QTest::newRow("two-digit field, newer") << "2.1.0"
                                                << "2.0.10" << false;
        QTest::newRow("two-digit field, same start") << "2.0.9"
                                                     << "2.0.10" << true;
        QTest::newRow("ten") << "9.9.9"
                             << "10.0.0" << true;
        QTest::newRow("four fields against three") << "2.1.3.7"
                                                   << "2.1.4" << true;
        QTest::newRow("three against four") << "2.1.4"
                                            << "2.1.4.1" << false;
        // A twenty-digit field, too large for a 64-bit integer, still yields "not less" with no
        // warning.
        QTest::newRow("huge field") << "99999999999999999999.0.0"
                                    << "1.0.0" << false;
        // Letters after a field's digits do not make the version badly formatted.
        QTest::newRow("text after the digits") << "2.1.3b"
                                               << "2.1.4" << true;
    }
    void versions()
    {
        QFETCH(QString, prog);
        QFETCH(QString, web);
        QFETCH(bool, less);
        ModUpdate::ShowUpdateDlg = true;
        QCOMPARE(dlg()->IsProgVersionLessThanWebVersion(prog, web), less);
        QVERIFY(shown().isEmpty());
        QVERIFY(ModUpdate::ShowUpdateDlg);
    }

    void badVersionFormat()
    {
        // A two-field version is badly formatted. This shows one warning of style 0, clears
        // ShowUpdateDlg and sets MsgAlreadyPublished.
        QVERIFY(!dlg()->IsProgVersionLessThanWebVersion(QStringLiteral("2.1"), QStringLiteral("2.1.3")));
        QCOMPARE(shown().size(), 1);
        QCOMPARE(shown()[0].text,
                 QStringLiteral("Warging ! The version numbers 2.1 or \"2.1.3\" are not well formatted"));
        QCOMPARE(shown()[0].style, 0);
        QVERIFY(!ModUpdate::ShowUpdateDlg);
        QVERIFY(dlg()->MsgAlreadyPublished);
        ModUpdate::ShowUpdateDlg = true;
        // Once MsgAlreadyPublished is set, this call returns false and clears ShowUpdateDlg again
        // without another message. This happens even though four-field versions compare without
        // complaint in versions().
        QVERIFY(
            !dlg()->IsProgVersionLessThanWebVersion(QStringLiteral("2.1.3.4"), QStringLiteral("2.1.3.5")));
        QCOMPARE(shown().size(), 1);
        QVERIFY(!ModUpdate::ShowUpdateDlg);
    }

    void pageNotFoundEndsTheSearch()
    {
        server_->setBody(QStringLiteral("/page"), page("<Title>404 Not Found</Title>"));
        QCOMPARE(showOn(QStringLiteral("/page")), 0);
        QVERIFY(dlg()->isVisible());
        // A fetched title of "404 Not Found", taken as the web version, ends the search with the
        // not-found message.
        QVERIFY(!dlg()->IsProgVersionLessThanWebVersion(QStringLiteral("2.1.3"),
                                                        QStringLiteral("404 Not Found")));
        QCOMPARE(shown().size(), 1);
        QCOMPARE(shown()[0].text, QStringLiteral("The description file:\n was not found."));
        checkEnded();
        QVERIFY(dlg()->MsgAlreadyPublished);
    }

    void viewerHandlers()
    {
        // NoError is preset to true so the error handler can be seen clearing it.
        dlg()->NoError = true;
        dlg()->HTMLViewer1_Error(-1, QStringLiteral("The page <b>failed</b>"));
        QCOMPARE(shown().size(), 1);
        QCOMPARE(shown()[0].text, QStringLiteral("The page <b>failed</b>"));
        QCOMPARE(shown()[0].style, 0);
        QVERIFY(!dlg()->NoError);
        dlg()->HTMLViewer1_DocumentProgressChanged(QString(), 40);
        QCOMPARE(dlg()->ProgBarURL->value(), 40);
        // A negative progress value is ignored, so the bar keeps 40.
        dlg()->HTMLViewer1_DocumentProgressChanged(QString(), -1);
        QCOMPARE(dlg()->ProgBarURL->value(), 40);
    }

    // The fetch reports its progress to the download window, which stays hidden.
    void progressGoesToTheDownloadWindow()
    {
        // The window is destroyed first, so finding it afterwards proves the fetch created it.
        WLoadUpdate::destroyInstance();
        server_->setBody(QStringLiteral("/page"), page("<Title>2.1.4</Title>"));
        QCOMPARE(showOn(QStringLiteral("/page")), 0);
        WLoadUpdate* w = WLoadUpdate::instanceIfExists();
        QVERIFY(w);
        QVERIFY(!w->isVisible());
        // A completed fetch leaves the hidden window at 100 %, in both its label and its bar.
        QCOMPARE(w->Result->text(), QStringLiteral("100 %"));
        QCOMPARE(w->PBProgress->value(), 100);
    }
};

QTEST_MAIN(TestUpdateDlg)
#include "tst_updatedlg.moc"
