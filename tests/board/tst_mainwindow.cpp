/*
 * Tests the main window MW: its single instance and design values, the hidden recents button, and
 * menu items found by object name or through menuItemResolver. It also covers the canvas placed
 * under a menu bar and close requests passed to App. The ring cursor must be set on the canvas
 * only, full-screen support goes through FullScreenModule, and the TOverRing overlay is checked
 * last. cleanup destroys the instance and module states are reset around each test, so every test
 * starts without a window.
 */
#include "board/BoardCanvas.h"
#include "board/FullScreenModule.h"
#include "board/GameGlobals.h"
#include "board/MW.h"
#include "board/TOverRing.h"
#include "platform/ModuleState.h"
#include "shell/App.h"

#include "TestServices.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>

// The main window itself: its controls, menu items, window events, full-screen support and the
// overlay ring.
class TestMainWindow : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() { platform::ResetModuleStates(); }
    void cleanup()
    {
        MW::destroyInstance();
        platform::ResetModuleStates();
    }

    void oneWindowWithItsDesignValues()
    {
        // No window exists before the first instance() call, which creates it; later calls and
        // instanceIfExists return the same one.
        QVERIFY(!MW::instanceIfExists());
        MW* mw = MW::instance();
        QCOMPARE(MW::instance(), mw);
        QCOMPARE(MW::instanceIfExists(), mw);
        QCOMPARE(mw->windowTitle(), QStringLiteral("MyScreen"));
        QCOMPARE(mw->size(), QSize(650, 473));
        QCOMPARE(mw->minimumSize(), QSize(64, 64));
        // SelectedImage starts at −1 and Scale at 0.0, before any fit.
        QCOMPARE(mw->SelectedImage, -1);
        QCOMPARE(mw->Scale, 0.0);
        QVERIFY(mw->myPersonnage.isEmpty());
        QCOMPARE(mw->LBRecents.columnCount(), 2);
        QCOMPARE(mw->LBRecents.rowCount(), 0);
    }

    void theRecentsButtonStaysHiddenUnderTheCanvas()
    {
        MW* mw = MW::instance();
        QVERIFY(mw->PBOpenRecents->isHidden());
        QCOMPARE(mw->PBOpenRecents->text(), QStringLiteral("Sans_titre"));
        const QObjectList kids = mw->children();
        // Siblings created later are stacked above earlier ones, so the canvas, made after the
        // button, lies over it.
        QVERIFY(kids.indexOf(mw->PBOpenRecents) < kids.indexOf(mw->Cnvs));
        int shown = 0;
        // The hook stands in for showing the recent list, so one click is counted without opening
        // anything.
        mw->showRecentsHook = [&] { ++shown; };
        mw->PBOpenRecents->click();
        QCOMPARE(shown, 1);
    }

    void menuItemsAreFoundByName()
    {
        MW* mw = MW::instance();
        // With no menu bar, lookup by name finds nothing.
        QVERIFY(!mw->MenuNewGame());
        auto* bar = new QMenuBar;
        QMenu* file = bar->addMenu(QStringLiteral("File"));
        file->setObjectName(QStringLiteral("FichierMenu"));
        QAction* newGame = file->addAction(QStringLiteral("New"));
        newGame->setObjectName(QStringLiteral("MenuNewGame"));
        QAction* quit = file->addAction(QStringLiteral("Quit"));
        quit->setObjectName(QStringLiteral("FileQuit"));
        mw->setMenuBar(bar);
        QCOMPARE(mw->MenuNewGame(), newGame);
        QCOMPARE(mw->FileQuit(), quit);
        // A menu is found through its menu action.
        QCOMPARE(mw->FichierMenu(), file->menuAction());
        QVERIFY(!mw->MenuCheckUpdate());
        QCOMPARE(bar->parent(), mw);

        QAction standIn;
        mw->menuItemResolver = [&](const QString& name) { return name == QLatin1String("AideHelp") ? &standIn : nullptr; };
        QCOMPARE(mw->AideHelp(), &standIn);
        QVERIFY(!mw->MenuNewGame());
    }

    void theMenuBarLeavesTheRestOfTheWindowToTheBoard()
    {
        MW* mw = MW::instance();
        auto* bar = new QMenuBar;
        bar->addMenu(QStringLiteral("File"));
        mw->setMenuBar(bar);
        mw->setBoardPicture(QImage(400, 270, QImage::Format_RGB32));
        mw->resize(800, 600);
        mw->DoResize();
        // As long as the bar is under 60 pixels tall, 800 / (600 − top) stays below 400 / 270. So
        // the fit keeps the picture's full height, and the scale is 270 over the canvas height.
        const int top = mw->menuBar()->height();
        QVERIFY(top > 0);
        QCOMPARE(mw->Cnvs->geometry(), QRect(0, top, 800, 600 - top));
        QCOMPARE(mw->Scale, 270.0 / (600 - top));
    }

    void aCloseRequestGoesToTheApplication_data()
    {
        QTest::addColumn<bool>("argument");
        QTest::newRow("false") << false;
        QTest::newRow("true") << true;
    }

    void aCloseRequestGoesToTheApplication()
    {
        QFETCH(bool, argument);
        MW* mw = MW::instance();
        // Without an App the request returns false; with one it returns what DoClose returns and
        // sets Quitter, even after Quitter was cleared.
        QVERIFY(!mw->Event_CancelClose(argument));
        App a;
        QCOMPARE(mw->Event_CancelClose(argument), a.DoClose());
        a.Quitter = false;
        mw->Event_CancelClose(argument);
        QVERIFY(a.Quitter);
    }

    void enteringTheWindowSetsTheRingCursor()
    {
        TestServices services;
        QPixmap ring(32, 32);
        ring.fill(Qt::red);
        GameGlobals::RingCursor = QCursor(ring, 16, 16);
        // The ring cursor is applied whether or not the images are shown.
        for (bool shown : {false, true}) {
            GameGlobals::ImagesShown = shown;
            platform::MouseCursor::reset();
            MW::instance()->Event_MouseEnter();
            QVERIFY(!services.cursors.applied.isEmpty());
            QVERIFY(platform::MouseCursor::same(services.cursors.applied.last(), GameGlobals::RingCursor));
        }
    }

    void theRingCursorShowsOnTheBoardOnly()
    {
        TestServices services;
        // The real cursor service, as the program runs it.
        platform::CursorService::install(nullptr);
        MW* mw = MW::instance();
        // The cursor service draws on the canvas, not on the window.
        QCOMPARE(platform::MouseCursor::surface(), static_cast<QWidget*>(mw->Cnvs));
        QPixmap ring(32, 32);
        ring.fill(Qt::red);
        GameGlobals::RingCursor = QCursor(ring, 16, 16);
        mw->Event_MouseEnter();
        QVERIFY(platform::MouseCursor::same(mw->Cnvs->cursor(), GameGlobals::RingCursor));
        // Neither the application, nor the window around the board (its menu bar), nor another
        // window shows it.
        QVERIFY(!QApplication::overrideCursor());
        QCOMPARE(mw->cursor().shape(), Qt::ArrowCursor);
        if (QMenuBar* bar = mw->menuBar())
            QCOMPARE(bar->cursor().shape(), Qt::ArrowCursor);
        QWidget other;
        QCOMPARE(other.cursor().shape(), Qt::ArrowCursor);
        mw->Cnvs->unsetCursor();
    }

    void openingTheWindowMakesItFullScreenCapable()
    {
        MW* mw = MW::instance();
        // Full-screen presentation is set up only once the window is shown; a later
        // SetFullScreenCapable call leaves it set.
        QVERIFY(!FullScreenModule::PresentationSet);
        mw->show();
        QVERIFY(FullScreenModule::PresentationSet);
        FullScreenModule::SetFullScreenCapable(mw, true);
        QVERIFY(FullScreenModule::PresentationSet);
    }

    void fullScreenFollowsTheWindowSystem()
    {
        QVERIFY(FullScreenModule::SystemHasFullScreen());
        // Calls with a null window are accepted and report no full screen.
        QVERIFY(!FullScreenModule::IsFullScreen(nullptr));
        FullScreenModule::SetFullScreenCapable(nullptr, false);
        FullScreenModule::ShowFullScreen(nullptr, true);
        MW* mw = MW::instance();
        QVERIFY(!FullScreenModule::IsFullScreen(mw));
        FullScreenModule::ShowFullScreen(mw, true);
        QVERIFY(FullScreenModule::IsFullScreen(mw));
        FullScreenModule::ShowFullScreen(mw, false);
        QVERIFY(!FullScreenModule::IsFullScreen(mw));
    }

    void theOverlayRingHoldsThePictureAndStaysHidden()
    {
        QImage ring(128, 128, QImage::Format_ARGB32_Premultiplied);
        ring.fill(Qt::transparent);
        TOverRing o(0, 0, 128, 128, false, true);
        o.Pict = ring;
        o.Hiden = true;
        // The frame is the rectangle given by the first four constructor arguments.
        QCOMPARE(o.frame(), QRect(0, 0, 128, 128));
        QVERIFY(!o.windowsNoActivate());
        QVERIFY(o.windowsTopMost());
        // A second Hide on a hidden ring keeps it hidden and invisible.
        o.Hide();
        o.Hide();
        QVERIFY(o.Hiden);
        QVERIFY(!o.isVisible());
        QVERIFY(o.Pict.hasAlphaChannel());
    }
};

QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
