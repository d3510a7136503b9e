#include "board/BoardCanvas.h"
#include "board/GameGlobals.h"
#include "board/MW.h"
#include "board/TLoupe.h"
#include "board/TOverRing.h"
#include "board/TPersonnage.h"
#include "board/TRing.h"
#include "board/TVignette.h"
#include "common/UILanguage.h"
#include "platform/ModuleState.h"

#include "BoardFixtures.h"
#include "TestServices.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QTest>

// The play loop driven by mouse events on the board: reveals, ticks, the score, drags and their
// saves, and what each move repaints. The board is 800 x 540 in an 800 x 540 canvas, so window
// pixels and board pixels are the same numbers.
class TestPlayLoop : public QObject {
    Q_OBJECT

private:
    static constexpr const char* tick = "tictacshutup__light.wav";
    static constexpr const char* applause = "applause_smallcrowd.wav";

    std::unique_ptr<TestServices> services;
    MW* mw = nullptr;
    QAction* newGame = nullptr;
    int writes = 0;

    static QImage flat(const QColor& c, int w = 80, int h = 80)
    {
        QImage img(w, h, QImage::Format_RGB32);
        img.fill(c);
        return img;
    }

    static QCursor cursorOf(const QColor& c)
    {
        QPixmap pm(16, 16);
        pm.fill(c);
        return QCursor(pm, 8, 8);
    }

    std::shared_ptr<TPersonnage> character(const QColor& colour, int x, int y)
    {
        auto p = std::make_shared<TPersonnage>();
        p->Create(flat(colour), x, y, QColor(colour), false, false);
        mw->myPersonnage.append(p);
        return p;
    }

    QColor shown(int x, int y) { return QColor(mw->Cnvs->grab().toImage().pixel(x, y)); }
    QPoint loupeCentre() const { return mw->myLoupe->rect().center(); }

    // A move with no button down, sent whether or not the pointer is already there.
    void move(int x, int y)
    {
        QMouseEvent e(QEvent::MouseMove, QPointF(x, y), mw->Cnvs->mapToGlobal(QPointF(x, y)), Qt::NoButton,
                      Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(mw->Cnvs, &e);
    }
    void click(int x, int y) { QTest::mouseClick(mw->Cnvs, Qt::LeftButton, {}, QPoint(x, y)); }
    void drag(QPoint from, QPoint to)
    {
        QTest::mousePress(mw->Cnvs, Qt::LeftButton, {}, from);
        QTest::mouseMove(mw->Cnvs, to);
        QTest::mouseRelease(mw->Cnvs, Qt::LeftButton, {}, to);
    }
    void mouse(QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons)
    {
        QMouseEvent e(type, QPointF(at), mw->Cnvs->mapToGlobal(QPointF(at)), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(mw->Cnvs, &e);
    }
    bool cursorIs(const QCursor& c) const
    {
        return !services->cursors.applied.isEmpty() && platform::MouseCursor::same(services->cursors.applied.last(), c);
    }

private Q_SLOTS:
    void init()
    {
        services = std::make_unique<TestServices>();
        platform::ResetModuleStates();
        SetImageTexts(MW::instanceIfExists());
        GameGlobals::DefaultDelta = 30;
        GameGlobals::LoupeWidth = GameGlobals::LoupeHeight = 200;
        GameGlobals::VignetteIconHeight = 64;
        GameGlobals::VignetteTextSize = 12;
        GameGlobals::VignetteX = 20;
        GameGlobals::VignetteY = 400;
        GameGlobals::RingCursor = cursorOf(Qt::yellow);
        GameGlobals::FoundRingCursor = cursorOf(Qt::magenta);
        GameGlobals::MyVignette = std::make_shared<TVignette>(MW::instance());
        GameGlobals::MyVignette->Create();

        mw = MW::instance();
        auto* bar = new QMenuBar;
        newGame = bar->addMenu(QStringLiteral("File"))->addAction(QStringLiteral("New game"));
        newGame->setObjectName(QStringLiteral("MenuNewGame"));
        newGame->setVisible(false);
        // The menu bar stays out of the canvas here: the board is the whole window.
        mw->menuItemResolver = [this](const QString& name) {
            return name == QLatin1String("MenuNewGame") ? newGame : nullptr;
        };
        newGameOwner = bar;
        mw->setBoardPicture(BoardFixtures::gradientBoard(800, 540));
        QImage ring(128, 128, QImage::Format_ARGB32_Premultiplied);
        ring.fill(Qt::transparent);
        mw->setRingPicture(ring);
        mw->setSounds(platform::Sound(QLatin1String(tick)), platform::Sound(QLatin1String(applause)));
        writes = 0;
        mw->writePreferencesHook = [this] { ++writes; };
        mw->resize(800, 540);
        mw->show();
        QVERIFY(QTest::qWaitForWindowExposed(mw));
        mw->DoResize();
        QCOMPARE(mw->Scale, 1.0);
        mw->Xpos = 590;
        mw->YPos = 0;
        mw->myLoupe = std::make_shared<TLoupe>(mw);
        mw->myLoupe->Create();
        mw->InitPersonnages();
        mw->myPersonnage.clear();
        mw->Cnvs->clearThumbnails();
    }

    void cleanup()
    {
        MW::destroyInstance();
        platform::ResetModuleStates();
        services.reset();
        newGame = nullptr;
        delete newGameOwner;
        newGameOwner = nullptr;
    }

    void difficulty0RevealsBothOverlappingCharactersInArrayOrder()
    {
        auto a = character(QColor(250, 0, 0), 300, 300);
        auto b = character(QColor(0, 0, 250), 310, 300);
        move(100, 100);
        const int ringX = mw->myRing->OldX;
        move(305, 300);
        QVERIFY(a->Discovered && b->Discovered);
        QVERIFY(a->Drawed && b->Drawed);
        QCOMPARE(services->sounds.count(QLatin1String(tick)), 2);
        // The later one ends on top in the loupe, in a red frame, and the ring stays put.
        QCOMPARE(shown(loupeCentre().x(), loupeCentre().y()), QColor(0, 0, 250));
        QVERIFY(mw->myLoupe->isRed());
        QVERIFY(cursorIs(GameGlobals::FoundRingCursor));
        QCOMPARE(mw->myRing->OldX, ringX);
        QCOMPARE(GameGlobals::MyVignette->LastNbrDec, 2);
        QCOMPARE(GameGlobals::MyVignette->LastNbrTotal, 2);
        QVERIFY(newGame->isVisible());
        // Both found marks are on the board at their hiding places.
        QVERIFY(mw->Cnvs->thumbnailShown(0) && mw->Cnvs->thumbnailShown(1));
        QCOMPARE(mw->Cnvs->thumbnailPos(1), QPoint(310 - 25, 300 - 25));

        // Staying over them neither ticks nor redraws; a new pass shows them again, silently.
        move(306, 301);
        QCOMPARE(services->sounds.count(QLatin1String(tick)), 2);
        move(100, 100);
        QVERIFY(!a->Drawed && !b->Drawed);
        QVERIFY(!mw->myLoupe->isRed());
        QVERIFY(cursorIs(GameGlobals::RingCursor));
        move(275, 300);
        QVERIFY(a->Drawed);
        QVERIFY(!b->Drawed);
        QCOMPARE(shown(loupeCentre().x(), loupeCentre().y()), QColor(250, 0, 0));
        QCOMPARE(services->sounds.count(QLatin1String(tick)), 2);
    }

    void difficulty1APassOnlyTurnsTheFrameRedAndAClickReveals()
    {
        GameGlobals::Difficulty = 1;
        auto a = character(QColor(250, 0, 0), 300, 300);
        move(100, 100);
        move(300, 300);
        QVERIFY(mw->myLoupe->isRed());
        QVERIFY(cursorIs(GameGlobals::FoundRingCursor));
        QVERIFY(!a->Discovered);
        QVERIFY(!a->Drawed);
        QCOMPARE(services->sounds.total(), 0);
        QCOMPARE(GameGlobals::MyVignette->LastNbrDec, 0);
        QVERIFY(shown(loupeCentre().x(), loupeCentre().y()) != QColor(250, 0, 0));

        click(300, 300);
        QVERIFY(a->Discovered);
        QCOMPARE(services->sounds.count(QLatin1String(tick)), 1);
        QCOMPARE(GameGlobals::MyVignette->LastNbrDec, 1);
        QCOMPARE(shown(loupeCentre().x(), loupeCentre().y()), QColor(250, 0, 0));
        QVERIFY(cursorIs(GameGlobals::FoundRingCursor));
        click(300, 300);
        QCOMPARE(services->sounds.count(QLatin1String(tick)), 1);
    }

    void difficulty1ClicksFindEveryOneOfOverlappingCharacters_data()
    {
        QTest::addColumn<bool>("showResults");
        QTest::newRow("score shown") << true;
        QTest::newRow("score hidden") << false;
    }

    void difficulty1ClicksFindEveryOneOfOverlappingCharacters()
    {
        QFETCH(bool, showResults);
        GameGlobals::Difficulty = 1;
        GameGlobals::ShowResults = showResults;
        // Three at the same place, the middle one found already: each click takes the first one
        // still to be found under the pointer.
        auto a = character(QColor(250, 0, 0), 300, 300);
        auto b = character(QColor(0, 250, 0), 300, 300);
        auto c = character(QColor(0, 0, 250), 305, 300);
        b->Discovered = true;
        click(302, 300);
        QVERIFY(a->Discovered);
        QVERIFY(!c->Discovered);
        QCOMPARE(shown(loupeCentre().x(), loupeCentre().y()), QColor(250, 0, 0));
        QCOMPARE(services->sounds.count(QLatin1String(tick)), 1);
        click(302, 300);
        QVERIFY(c->Discovered);
        QCOMPARE(shown(loupeCentre().x(), loupeCentre().y()), QColor(0, 0, 250));
        QCOMPARE(services->sounds.count(QLatin1String(tick)), 2);
        QVERIFY(cursorIs(GameGlobals::FoundRingCursor));

        // The round is over: the applause, at once with the score shown, else at the next move.
        QCOMPARE(services->sounds.count(QLatin1String(applause)), showResults ? 1 : 0);
        move(100, 100);
        QCOMPARE(services->sounds.count(QLatin1String(applause)), 1);
        QCOMPARE(GameGlobals::MyVignette->LastNbrDec, showResults ? 3 : 0);

        // With all of them found, a click shows the first one again, silently.
        move(302, 300);
        click(302, 300);
        QCOMPARE(shown(loupeCentre().x(), loupeCentre().y()), QColor(250, 0, 0));
        QCOMPARE(services->sounds.count(QLatin1String(tick)), 2);
        QVERIFY(cursorIs(GameGlobals::FoundRingCursor));
    }

    void withTheScoreHiddenAClickCountsAtTheNextMove()
    {
        GameGlobals::Difficulty = 1;
        GameGlobals::ShowResults = false;
        auto a = character(QColor(250, 0, 0), 300, 300);
        click(300, 300);
        QVERIFY(a->Discovered);
        QVERIFY(!mw->Cnvs->thumbnailShown(0));
        move(100, 100);
        QVERIFY(mw->Cnvs->thumbnailShown(0));
    }

    void aClickOnTheLoupeOrTheScoreGrabsThemInsteadOfRevealing()
    {
        GameGlobals::Difficulty = 1;
        auto underLoupe = character(QColor(250, 0, 0), 690, 100);
        TVignette& v = *GameGlobals::MyVignette;
        v.ShowScore(0, 2);
        auto underScore = character(QColor(0, 250, 0), v.VignettePosX + 40, v.VignettePosY + 30);
        QVERIFY(mw->Cnvs_MouseDown(690, 100));
        QVERIFY(GameGlobals::DraggingLoupe);
        mw->Cnvs_MouseUp(690, 100);
        click(690, 100);
        QVERIFY(!underLoupe->Discovered);
        click(v.VignettePosX + 40, v.VignettePosY + 30);
        QVERIFY(!underScore->Discovered);
        QCOMPARE(services->sounds.total(), 0);
        QCOMPARE(writes, 0);

        // Hidden, the score thumbnail lets the click through to the character under it.
        GameGlobals::ShowResults = false;
        click(v.VignettePosX + 40, v.VignettePosY + 30);
        QVERIFY(underScore->Discovered);
    }

    void theLoupeIsClampedOnAllFourSides_data()
    {
        QTest::addColumn<QPoint>("to");
        QTest::addColumn<QPoint>("place");
        // Grabbed at its centre (690, 100), with the loupe at (590, 0).
        QTest::newRow("beyond the left") << QPoint(-300, 200) << QPoint(0, 100);
        QTest::newRow("beyond the right") << QPoint(1200, 200) << QPoint(600, 100);
        QTest::newRow("beyond the top") << QPoint(300, -500) << QPoint(200, 0);
        QTest::newRow("beyond the bottom") << QPoint(300, 900) << QPoint(200, 340);
        QTest::newRow("inside") << QPoint(300, 200) << QPoint(200, 100);
    }

    void theLoupeIsClampedOnAllFourSides()
    {
        QFETCH(QPoint, to);
        drag(QPoint(690, 100), to);
        QTEST(QPoint(mw->myLoupe->XPos, mw->myLoupe->YPos), "place");
        QCOMPARE(QPoint(mw->Xpos, mw->YPos), QPoint(mw->myLoupe->XPos, mw->myLoupe->YPos));
        QCOMPARE(writes, 1);
        QVERIFY(!GameGlobals::DraggingLoupe);
        QCOMPARE(services->cursors.applied.last().shape(), Qt::ArrowCursor);
    }

    void aLoupeWiderThanTheWindowEndsFlushRight()
    {
        GameGlobals::LoupeWidth = GameGlobals::LoupeHeight = 900;
        mw->Xpos = 0;
        mw->myLoupe->Create();
        drag(QPoint(100, 100), QPoint(50, 100));
        QCOMPARE(mw->myLoupe->XPos, 800 - 900);
        QCOMPARE(mw->myLoupe->YPos, 540 - 900);
    }

    void onePreferencesWritePerMovedDrag_data()
    {
        QTest::addColumn<QPoint>("to");
        QTest::addColumn<int>("writes");
        QTest::newRow("pressed and released in place") << QPoint(690, 100) << 0;
        QTest::newRow("horizontally only") << QPoint(600, 100) << 1;
        QTest::newRow("vertically only") << QPoint(690, 150) << 1;
        QTest::newRow("both") << QPoint(600, 150) << 1;
    }

    void onePreferencesWritePerMovedDrag()
    {
        QFETCH(QPoint, to);
        QTest::mousePress(mw->Cnvs, Qt::LeftButton, {}, QPoint(690, 100));
        QTest::mouseMove(mw->Cnvs, QPoint(690, 100));
        QTest::mouseMove(mw->Cnvs, to);
        QCOMPARE(writes, 0);
        QTest::mouseRelease(mw->Cnvs, Qt::LeftButton, {}, to);
        QTEST(writes, "writes");
    }

    // Another button pressed during a drag, where the clamped loupe has left the mouse behind:
    // the drag goes on, and ends once with its save when the last button is up.
    void aSecondButtonDuringADragKeepsTheGrab_data()
    {
        QTest::addColumn<Qt::MouseButton>("second");
        QTest::newRow("right") << Qt::RightButton;
        QTest::newRow("middle") << Qt::MiddleButton;
    }

    void aSecondButtonDuringADragKeepsTheGrab()
    {
        QFETCH(Qt::MouseButton, second);
        const bool mouseDown = mw->MouseDown;
        const QPoint outside(300, 700);
        mouse(QEvent::MouseButtonPress, QPoint(690, 100), Qt::LeftButton, Qt::LeftButton);
        mouse(QEvent::MouseMove, outside, Qt::NoButton, Qt::LeftButton);
        QCOMPARE(QPoint(mw->myLoupe->XPos, mw->myLoupe->YPos), QPoint(200, 340));
        mouse(QEvent::MouseButtonPress, outside, second, Qt::LeftButton | second);
        QVERIFY2(GameGlobals::DraggingLoupe, "the second press dropped the loupe drag");
        QCOMPARE(mw->MouseDown, mouseDown);
        mouse(QEvent::MouseButtonRelease, outside, second, Qt::LeftButton);
        mouse(QEvent::MouseMove, QPoint(310, 700), Qt::NoButton, Qt::LeftButton);
        QCOMPARE(mw->myLoupe->XPos, 210);
        mouse(QEvent::MouseButtonRelease, QPoint(310, 700), Qt::LeftButton, Qt::NoButton);
        QVERIFY(!GameGlobals::DraggingLoupe);
        QCOMPARE(writes, 1);
    }

    // A drag whose release never came (the grab was lost) does not swallow the next click.
    void aLostReleaseDoesNotBlockTheNextPress()
    {
        GameGlobals::Difficulty = 1;
        auto a = character(QColor(250, 0, 0), 300, 300);
        mouse(QEvent::MouseButtonPress, QPoint(690, 100), Qt::LeftButton, Qt::LeftButton);
        QVERIFY(GameGlobals::DraggingLoupe);
        mouse(QEvent::MouseButtonPress, QPoint(300, 300), Qt::LeftButton, Qt::LeftButton);
        QVERIFY2(a->Discovered, "the click after a lost release was swallowed");
        QVERIFY(!GameGlobals::DraggingLoupe);
    }

    void theScoreThumbnailDragIsClampedAndSaved()
    {
        TVignette& v = *GameGlobals::MyVignette;
        v.ShowScore(0, 0);
        const QPoint grab(v.VignettePosX + 10, v.VignettePosY + 10);
        drag(grab, QPoint(-200, 2000));
        QCOMPARE(v.VignettePosX, 0);
        QCOMPARE(v.VignettePosY, 540 - v.Height);
        QCOMPARE(GameGlobals::VignetteX, 0);
        QCOMPARE(GameGlobals::VignetteY, 540 - v.Height);
        QCOMPARE(writes, 1);
        QVERIFY(!GameGlobals::DraggingVignette);
    }

    // Nothing under the click: the first click recaptures and shows it, the second does not.
    void clickParity()
    {
        GameGlobals::Difficulty = 1;
        move(100, 100);
        QCOMPARE(mw->myRing->OldX, 36);
        click(300, 200);
        QVERIFY(mw->MouseDown);
        QCOMPARE(mw->myRing->OldX, 236);
        QVERIFY(cursorIs(GameGlobals::RingCursor));
        click(400, 250);
        QVERIFY(!mw->MouseDown);
        QCOMPARE(mw->myRing->OldX, 236);
        click(500, 300);
        QCOMPARE(mw->myRing->OldX, 436);
        // The second click of a double click comes as a press too: the double-click event that
        // follows it is not one more click.
        QTest::mouseDClick(mw->Cnvs, Qt::LeftButton, {}, QPoint(100, 100));
        QVERIFY(mw->MouseDown);
        QCOMPARE(mw->myRing->OldX, 436);
    }

    void theApplausePlaysOnceAndAgainAfterANewGame()
    {
        auto a = character(QColor(250, 0, 0), 300, 300);
        auto b = character(QColor(0, 0, 250), 100, 300);
        move(300, 300);
        QCOMPARE(services->sounds.count(QLatin1String(applause)), 0);
        move(100, 300);
        QCOMPARE(services->sounds.count(QLatin1String(applause)), 1);
        QVERIFY(GameGlobals::ApplausePlayed);
        move(150, 150);
        // The count drops and rises again: still once per game.
        b->IsVisible = false;
        move(151, 150);
        b->IsVisible = true;
        move(152, 150);
        QCOMPARE(services->sounds.count(QLatin1String(applause)), 1);

        mw->Initialize();
        QVERIFY(!a->Discovered && !b->Discovered);
        QVERIFY(!GameGlobals::ApplausePlayed);
        QVERIFY(newGame->isVisible());
        move(300, 300);
        move(100, 300);
        QCOMPARE(services->sounds.count(QLatin1String(applause)), 2);
    }

    void aHiddenOrDeletedDiscoveryIsNeitherCountedNorDrawn()
    {
        auto a = character(QColor(250, 0, 0), 300, 300);
        auto b = character(QColor(0, 0, 250), 100, 300);
        a->Discovered = true;
        b->Discovered = true;
        b->IsNotDeleted = false;
        mw->GetDiscoveredStat();
        QCOMPARE(GameGlobals::MyVignette->LastNbrDec, 1);
        QCOMPARE(GameGlobals::MyVignette->LastNbrTotal, 1);
        QVERIFY(mw->Cnvs->thumbnailShown(0));
        QVERIFY(!mw->Cnvs->thumbnailShown(1));
    }

    // A move over plain board repaints only the loupe's square; a discovery adds its mark and
    // the score; never the whole canvas.
    void aMoveRepaintsOnlyWhatChanged()
    {
        auto a = character(QColor(250, 0, 0), 300, 300);
        character(QColor(0, 250, 0), 100, 100)->Discovered = true;
        move(400, 300);
        move(420, 300);
        mw->Cnvs->resetDamageLog();
        move(430, 310);
        const QRegion loupe(mw->myLoupe->rect());
        QCOMPARE(mw->Cnvs->damageLog().region, loupe);

        mw->Cnvs->resetDamageLog();
        move(300, 300);
        const QRegion allowed = loupe + QRect(275, 275, 50, 50) + GameGlobals::MyVignette->rect();
        const QRegion got = mw->Cnvs->damageLog().region;
        QVERIFY2((got - allowed).isEmpty(), "repainted outside the loupe, the new mark and the score");
        QVERIFY(got.contains(QRect(275, 275, 50, 50)));
        QVERIFY(mw->Cnvs->damageLog().area < qint64(800) * 540 / 2);
        QVERIFY(a->Discovered);
    }

    // The ring never punches a hole in the loupe: the loupe stays whole under the mouse.
    void theRingDoesNotPunchAHoleInTheLoupe()
    {
        move(100, 100);
        move(690, 100);
        move(700, 110);
        const QColor frameCorner = shown(591, 1);
        QCOMPARE(frameCorner, QColor(Qt::black));
        const QImage img = mw->Cnvs->grab().toImage();
        const QImage board = mw->Cnvs->backdrop();
        // Inside the loupe the enlargement of the capture at (690, 100) shows, not the board.
        QVERIFY(img.pixel(690, 100) != board.pixel(690, 100) || img.pixel(640, 60) != board.pixel(640, 60));
    }

    // The thumbnail drawn on top is the one taken: of two overlapping ones, the later.
    void showImagesModeTakesTheThumbnailOnTopAndDragsIt()
    {
        auto a = character(QColor(250, 0, 0), 300, 300);
        auto b = character(QColor(0, 0, 250), 310, 300);
        auto c = character(QColor(0, 250, 0), 500, 300);
        GameGlobals::ImagesShown = true;
        mw->DoResize();
        mw->ShowAllImages();
        QVERIFY(mw->Cnvs->thumbnailShown(2));
        QCOMPARE(a->SmallPictBgk, mw->Cnvs->backdrop().copy(275, 275, 50, 50));
        move(305, 300);
        QCOMPARE(mw->SelectedImage, 1);
        QCOMPARE(services->cursors.applied.last().shape(), Qt::ClosedHandCursor);
        // Where only the earlier one shows, it is taken.
        move(280, 300);
        QCOMPARE(mw->SelectedImage, 0);

        // Dropped over another thumbnail: both stay on the board.
        drag(QPoint(305, 300), QPoint(505, 310));
        QCOMPARE(QPoint(b->OldSmallPictX, b->OldSmallPictY), QPoint(485, 285));
        QCOMPARE(b->Xmid, 510);
        QCOMPARE(b->Ymid, 310);
        QCOMPARE(QPoint(a->Xmid, a->Ymid), QPoint(300, 300));
        QVERIFY(GameGlobals::PositionsChanged);
        QCOMPARE(writes, 0);
        QVERIFY(mw->Cnvs->thumbnailShown(2));
        QCOMPARE(mw->Cnvs->thumbnailPos(1), QPoint(485, 285));
        // Where the two overlap the later one is on top; elsewhere the dropped one shows.
        QCOMPARE(shown(500, 300), QColor(c->SmallPict.pixel(25, 25)));
        QCOMPARE(shown(520, 330), QColor(b->SmallPict.pixel(35, 45)));

        // The next move finds the one left at the old place.
        move(300, 300);
        QCOMPARE(mw->SelectedImage, 0);
        move(200, 200);
        QCOMPARE(mw->SelectedImage, -1);
        QCOMPARE(services->cursors.applied.last().shape(), Qt::ArrowCursor);
        // A press on the board in this mode reveals nothing.
        click(500, 300);
        QVERIFY(!c->Discovered);
    }

    // In show-images mode a character is taken only strictly inside its hit square, Delta board
    // pixels each way, not anywhere on its thumbnail; where squares overlap, the one drawn on top.
    // The board is 1600 x 1080 here, so a window pixel is two board pixels: the squares reach 14
    // window pixels from a hiding place, the thumbnails 25.
    void showImagesModeTakesOnlyInsideTheHitSquare_data()
    {
        QTest::addColumn<QPoint>("at");
        QTest::addColumn<int>("taken");
        QTest::newRow("a's thumbnail, left of its square") << QPoint(280, 300) << -1;
        QTest::newRow("on the left edge of a's square") << QPoint(285, 300) << -1;
        QTest::newRow("just inside a's square") << QPoint(286, 300) << 0;
        QTest::newRow("a's hiding place, under b's thumbnail") << QPoint(300, 300) << 0;
        QTest::newRow("inside both squares: b, drawn on top") << QPoint(305, 300) << 1;
        QTest::newRow("inside b's square only") << QPoint(328, 300) << 1;
        QTest::newRow("b's thumbnail, right of its square") << QPoint(335, 300) << -1;
        QTest::newRow("c's thumbnail corner") << QPoint(480, 280) << -1;
        QTest::newRow("c's thumbnail, below its square") << QPoint(500, 315) << -1;
        QTest::newRow("just inside c's square, below") << QPoint(500, 314) << 2;
        QTest::newRow("c's hiding place") << QPoint(500, 300) << 2;
    }
    void showImagesModeTakesOnlyInsideTheHitSquare()
    {
        QFETCH(QPoint, at);
        QFETCH(int, taken);
        mw->setBoardPicture(BoardFixtures::gradientBoard(1600, 1080));
        mw->DoResize();
        QCOMPARE(mw->Scale, 2.0);
        QCOMPARE(QPoint(mw->Bgkx, mw->Bgky), QPoint(0, 0));
        const QList<std::shared_ptr<TPersonnage>> characters{character(QColor(250, 0, 0), 600, 600),
                                                              character(QColor(0, 0, 250), 630, 600),
                                                              character(QColor(0, 250, 0), 1000, 600)};
        GameGlobals::ImagesShown = true;
        mw->ShowAllImages();
        QCOMPARE(mw->Cnvs->thumbnailPos(1), QPoint(290, 275));

        move(at.x(), at.y());
        QCOMPARE(mw->SelectedImage, taken);
        QCOMPARE(services->cursors.applied.last().shape(), taken >= 0 ? Qt::ClosedHandCursor : Qt::ArrowCursor);

        // A press without a move before it takes the same one and drags it; elsewhere it moves nothing.
        move(700, 100);
        QCOMPARE(mw->SelectedImage, -1);
        const QList<QPoint> before{QPoint(characters[0]->Xmid, characters[0]->Ymid),
                                   QPoint(characters[1]->Xmid, characters[1]->Ymid),
                                   QPoint(characters[2]->Xmid, characters[2]->Ymid)};
        QCOMPARE(mw->Cnvs_MouseDown(at.x(), at.y()), taken >= 0);
        mw->Cnvs_MouseDrag(at.x() + 100, at.y() + 50);
        mw->Cnvs_MouseUp(at.x() + 100, at.y() + 50);
        for (int i = 0; i < 3; ++i) {
            const QPoint now(characters[i]->Xmid, characters[i]->Ymid);
            // The thumbnail moved 100, 50 window pixels: its hiding place twice that on the board.
            QCOMPARE(now, i == taken ? before[i] + QPoint(200, 100) : before[i]);
        }
        QCOMPARE(GameGlobals::PositionsChanged, taken >= 0);
    }

    // A character whose thumbnail is not drawn cannot be taken, even at its hiding place.
    void onlyADrawnThumbnailIsTaken()
    {
        auto hidden = character(QColor(250, 0, 0), 300, 300);
        auto drawn = character(QColor(0, 0, 250), 300, 300);
        GameGlobals::ImagesShown = true;
        mw->DoResize();
        mw->ShowAllImages(1);
        QVERIFY(!mw->Cnvs->thumbnailShown(0));
        // A press without a move before it.
        drag(QPoint(300, 300), QPoint(400, 350));
        QCOMPARE(QPoint(hidden->Xmid, hidden->Ymid), QPoint(300, 300));
        QCOMPARE(QPoint(drawn->Xmid, drawn->Ymid), QPoint(400, 350));
        QVERIFY(!mw->Cnvs->thumbnailShown(0));
        move(300, 300);
        QCOMPARE(mw->SelectedImage, -1);
    }

    void aStaleSelectionNeverIndexesPastTheArray()
    {
        character(QColor(250, 0, 0), 300, 300);
        character(QColor(0, 0, 250), 500, 300);
        GameGlobals::ImagesShown = true;
        mw->ShowAllImages();
        move(500, 300);
        QCOMPARE(mw->SelectedImage, 1);
        mw->myPersonnage.removeLast();
        QVERIFY(!mw->Cnvs_MouseDown(500, 300));
        QCOMPARE(mw->SelectedImage, -1);
        mw->Cnvs_MouseDrag(520, 300);

        // Leaving the mode drops a selection made in it.
        move(300, 300);
        QCOMPARE(mw->SelectedImage, 0);
        GameGlobals::ImagesShown = false;
        QVERIFY(!mw->Cnvs_MouseDown(300, 300));
        QCOMPARE(mw->SelectedImage, -1);
    }

    void initPersonnagesPlacesTheEighteenBuiltIns()
    {
        QStringList asked;
        mw->setCharacterPictureProvider([&](const QString& name) {
            asked << name;
            return flat(QColor(int(10 * asked.size()), 0, 0), 100, 80);
        });
        mw->setBoardPicture(QImage(4000, 2700, QImage::Format_RGB32));
        mw->DoResize();
        mw->SelectedImage = 4;
        mw->InitPersonnages();
        QCOMPARE(mw->SelectedImage, -1);
        QCOMPARE(mw->myPersonnage.size(), 18);
        QCOMPARE(GameGlobals::NbBuildInPict, 18);
        QCOMPARE(asked.first(), QStringLiteral("Clochette0.jpg"));
        QCOMPARE(asked.at(4), QStringLiteral("LaReine.jpeg"));
        QCOMPARE(asked.last(), QStringLiteral("MiravontelPersonnages.jpg"));
        for (const auto& p : std::as_const(mw->myPersonnage)) {
            QVERIFY(p->IsBuildIn && p->IsVisible && p->IsNotDeleted && !p->HasAMask && !p->Discovered);
            QCOMPARE(p->Delta, 30);
        }
        QCOMPARE(mw->myPersonnage[2]->BgkColor, QColor(44, 43, 39));
        QCOMPARE(mw->myPersonnage[4]->BgkColor, QColor(128, 119, 174));
        QCOMPARE(mw->myPersonnage[14]->BgkColor, QColor(130, 16, 18));
        QCOMPARE(mw->myPersonnage[0]->BgkColor, QColor(255, 255, 255));
        // 800 x 540 shows the whole board: the places are the table's.
        QCOMPARE(mw->myPersonnage[10]->Xmid, 3480);
        QCOMPARE(mw->myPersonnage[8]->Ymid, 2114);
        QVERIFY(mw->myRing && mw->myRing->SizeX == 128 && !mw->myRing->AlreadyDraw);
        QVERIFY(GameGlobals::MyOverRing && GameGlobals::MyOverRing->Hiden);
        QCOMPARE(GameGlobals::MyOverRing->Pict.size(), QSize(128, 128));
        QCOMPARE(GameGlobals::MyOverRing->frame(), QRect(0, 0, 128, 128));
    }

    void aHidingPlaceOutsideTheShownRegionIsPulledIn()
    {
        mw->setCharacterPictureProvider([](const QString&) { return flat(Qt::gray); });
        mw->setBoardPicture(QImage(4000, 2700, QImage::Format_RGB32));
        mw->resize(500, 1000);
        mw->DoResize();
        QCOMPARE(GameGlobals::VisibleXmin, 1325);
        mw->InitPersonnages();
        // Row 0 at x 937 lies left of the region: it moves one tenth of the region inside.
        QCOMPARE(mw->myPersonnage[0]->Xmid, 1325 + 135);
        QCOMPARE(mw->myPersonnage[0]->Ymid, 667);
    }

    void aFitClearsTheMarksAndKeepsTheGameGoing()
    {
        auto a = character(QColor(250, 0, 0), 300, 300);
        move(300, 300);
        QVERIFY(mw->Cnvs->thumbnailShown(0));
        mw->Initialize();
        QVERIFY(!mw->Cnvs->thumbnailShown(0));
        QVERIFY(!a->Discovered);
        QVERIFY(!mw->myLoupe->isShown());
    }

    void showPositionWritesTheMappedPoint()
    {
        mw->ShowPosition(10, 20);
        QCOMPARE(mw->Cnvs->readout(), QStringLiteral("u = 10 v = 20"));
        QCOMPARE(shown(398, 103), QColor(Qt::white));
        int u = 0, v = 0;
        mw->GetPosition(10, 20, u, v);
        QCOMPARE(QPoint(u, v), QPoint(10, 20));
    }

private:
    QObject* newGameOwner = nullptr;
};

QTEST_MAIN(TestPlayLoop)
#include "tst_playloop.moc"
