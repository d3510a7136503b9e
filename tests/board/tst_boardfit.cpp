/*
 * Tests how the main window fits the board picture, starting with BoardFit::compute's centred crop
 * and scale. It then checks what DoResize does with that fit: the canvas geometry, the Bgk*
 * mapping, the GameGlobals visible region and the built backdrop. It also checks the clamped loupe
 * and score-thumbnail places, and the canvas's damage log and thumbnails. MW is a single shared
 * instance, so cleanup destroys it and module states are reset around each test, giving every test
 * a new window. The window helper sets the picture before resizing, as a fit without a board
 * changes nothing.
 */
#include "board/BoardCanvas.h"
#include "board/BoardFit.h"
#include "board/GameGlobals.h"
#include "board/MW.h"
#include "board/TLoupe.h"
#include "board/TVignette.h"
#include "platform/ModuleState.h"

#include "BoardFixtures.h"
#include "TestServices.h"

#include <QTest>
#include <limits>

// The main window's board fit: crop and scale, the mapping, the backdrop, and what a fit does to
// the loupe and the score thumbnail.
class TestBoardFit : public QObject {
    Q_OBJECT

private:
    MW* window(int w, int h, const QImage& board)
    {
        MW* mw = MW::instance();
        mw->setBoardPicture(board);
        mw->resize(w, h);
        mw->DoResize();
        return mw;
    }

private Q_SLOTS:
    void init() { platform::ResetModuleStates(); }
    void cleanup()
    {
        MW::destroyInstance();
        platform::ResetModuleStates();
    }

    void fitTable_data()
    {
        QTest::addColumn<int>("w");
        QTest::addColumn<int>("h");
        QTest::addColumn<int>("pw");
        QTest::addColumn<int>("ph");
        QTest::addColumn<int>("cx");
        QTest::addColumn<int>("cy");
        QTest::addColumn<int>("cw");
        QTest::addColumn<int>("ch");
        QTest::addColumn<double>("scale");
        // 4000 × 2700 is 1.481 wide per unit of height; 1600 / 1000 = 1.6 is wider, so the full
        // width is kept. The height becomes 4000 / 1.6 = 2500 at y = (2700 − 2500) / 2 = 100, and
        // each window pixel covers 4000 / 1600 = 2.5 picture pixels.
        QTest::newRow("wider window 1600x1000") << 1600 << 1000 << 4000 << 2700 << 0 << 100 << 4000 << 2500 << 2.5;
        // 1024 / 768 = 1.333 is narrower: width 1.333 × 2700 = 3600 at x = 200, scale 3600 / 1024.
        QTest::newRow("narrower window 1024x768")
            << 1024 << 768 << 4000 << 2700 << 200 << 0 << 3600 << 2700 << 3.515625;
        QTest::newRow("picture's own shape") << 800 << 540 << 4000 << 2700 << 0 << 0 << 4000 << 2700 << 5.0;
        // 3840 / 2160 = 1.778: height 4000 / 1.778 = 2250 at y = 225.
        QTest::newRow("3840x2160") << 3840 << 2160 << 4000 << 2700 << 0 << 225 << 4000 << 2250 << 4000.0 / 3840.0;
        // 500 / 1000 = 0.5: width 1350 at x = (4000 − 1350) / 2 = 1325, scale 2700 / 1000.
        QTest::newRow("tall window") << 500 << 1000 << 4000 << 2700 << 1325 << 0 << 1350 << 2700 << 2.7;
    }

    void fitTable()
    {
        QFETCH(int, w);
        QFETCH(int, h);
        QFETCH(int, pw);
        QFETCH(int, ph);
        QFETCH(int, cx);
        QFETCH(int, cy);
        QFETCH(int, cw);
        QFETCH(int, ch);
        QFETCH(double, scale);
        const BoardFit f = BoardFit::compute(w, h, pw, ph);
        QVERIFY(f.valid);
        QCOMPARE(f.cx, cx);
        QCOMPARE(f.cy, cy);
        QCOMPARE(f.cw, cw);
        QCOMPARE(f.ch, ch);
        QCOMPARE(f.scale, scale);
    }

    // The window's fit with the real-size board: the mapping and the shared visible region.
    void windowFitSetsMappingAndVisibleRegion_data() { fitTable_data(); }

    void windowFitSetsMappingAndVisibleRegion()
    {
        QFETCH(int, w);
        QFETCH(int, h);
        QFETCH(int, pw);
        QFETCH(int, ph);
        QFETCH(int, cx);
        QFETCH(int, cy);
        QFETCH(int, cw);
        QFETCH(int, ch);
        QFETCH(double, scale);
        MW* mw = window(w, h, QImage(pw, ph, QImage::Format_RGB32));
        QCOMPARE(mw->Cnvs->geometry(), QRect(0, 0, w, h));
        QCOMPARE(mw->Bgkx, cx);
        QCOMPARE(mw->Bgky, cy);
        QCOMPARE(mw->BgkW, cw);
        QCOMPARE(mw->BgkH, ch);
        QCOMPARE(mw->Scale, scale);
        // The same crop is also written to the shared GameGlobals visible region.
        QCOMPARE(GameGlobals::VisibleXmin, cx);
        QCOMPARE(GameGlobals::VisibleYmin, cy);
        QCOMPARE(GameGlobals::VisibleWidth, cw);
        QCOMPARE(GameGlobals::VisibleHeight, ch);

        // −1 shows up if GetPosition writes nothing. Window (0, 0) maps to the crop's corner, and
        // the far window corner maps to the crop's far corner within a pixel of rounding. For
        // example, 1600 × 1000 gives 0 + 1600 × 2.5 = 4000 and 100 + 1000 × 2.5 = 2600.
        int u = -1, v = -1;
        mw->GetPosition(0, 0, u, v);
        QCOMPARE(u, mw->Bgkx);
        QCOMPARE(v, mw->Bgky);
        mw->GetPosition(w, h, u, v);
        QVERIFY2(qAbs(u - (mw->Bgkx + mw->BgkW)) <= 1, qPrintable(QString::number(u)));
        QVERIFY2(qAbs(v - (mw->Bgky + mw->BgkH)) <= 1, qPrintable(QString::number(v)));
    }

    // Whatever the window size, the board covers every row and column of the canvas.
    void noUnpaintedLineOverASweepOfSizes()
    {
        MW* mw = window(100, 100, BoardFixtures::gradientBoard(400, 270));
        int fits = 0;
        // Widths 64, 77, … 480 (33 values) times heights 64, 75, … 350 (27 values) make 891 fits;
        // the count check at the end proves the loops ran.
        for (int w = 64; w <= 490; w += 13) {
            for (int h = 64; h <= 360; h += 11) {
                mw->resize(w, h);
                mw->DoResize();
                const QImage b = mw->Cnvs->backdrop();
                // The backdrop is rebuilt at exactly the canvas size, and hasBlack reports the
                // first black pixel, taken as an unpainted one.
                QCOMPARE(b.size(), QSize(w, h));
                QPoint at;
                QVERIFY2(!BoardFixtures::hasBlack(b, &at),
                         qPrintable(QStringLiteral("%1x%2: unpainted at %3,%4").arg(w).arg(h).arg(at.x()).arg(at.y())));
                ++fits;
            }
        }
        QVERIFY(fits > 500);
    }

    void theComposedCanvasHasNoUnpaintedLine_data()
    {
        QTest::addColumn<int>("w");
        QTest::addColumn<int>("h");
        // Sizes where the exact drawn size falls short of the window by a fraction of a pixel.
        QTest::newRow("641x479") << 641 << 479;
        QTest::newRow("999x333") << 999 << 333;
        QTest::newRow("333x999") << 333 << 999;
        QTest::newRow("1023x767") << 1023 << 767;
    }

    void theComposedCanvasHasNoUnpaintedLine()
    {
        QFETCH(int, w);
        QFETCH(int, h);
        MW* mw = window(w, h, BoardFixtures::gradientBoard(400, 270));
        // grab() renders the canvas as it paints after the smooth build, so this checks the
        // composed picture rather than the backdrop alone.
        mw->Cnvs->smoothBoard();
        const QImage shown = mw->Cnvs->grab().toImage();
        QCOMPARE(shown.size(), QSize(w, h));
        QPoint at;
        QVERIFY2(!BoardFixtures::hasBlack(shown, &at), qPrintable(QStringLiteral("at %1,%2").arg(at.x()).arg(at.y())));
    }

    // A fit at the size already fitted (a new game) keeps the smooth board instead of building it
    // again, coarse, until the next smooth build.
    void aFitAtTheSameSizeKeepsTheSmoothBoard()
    {
        MW* mw = window(640, 432, BoardFixtures::gradientBoard(4000, 2700));
        mw->Cnvs->smoothBoard();
        const QImage smooth = mw->Cnvs->backdrop();
        // Same size again: QImage equality compares pixels, so a rebuild that differs from the
        // smooth board fails.
        mw->DoResize();
        QVERIFY2(mw->Cnvs->backdrop() == smooth, "the board was built again at the same fit");
        mw->resize(700, 432);
        mw->DoResize();
        QCOMPARE(mw->Cnvs->backdrop().size(), QSize(700, 432));
    }

    void theBackdropShowsTheMappedBoard()
    {
        // A split at board (2000, 1350) lands at window ((2000 - Bgkx) / Scale, ...).
        MW* mw = window(1024, 768, BoardFixtures::quadrantBoard(4000, 2700, 2000, 1350));
        const QImage b = mw->Cnvs->backdrop();
        // 1024 × 768 gives Bgkx 200, Bgky 0 and Scale 3.515625, so the split lands at (1800 /
        // 3.515625, 1350 / 3.515625) = (512, 384); each check looks 2 pixels into one quadrant.
        const int sx = qRound((2000 - mw->Bgkx) / mw->Scale);
        const int sy = qRound((1350 - mw->Bgky) / mw->Scale);
        QCOMPARE(QColor(b.pixel(sx - 2, sy - 2)), QColor(255, 0, 0));
        QCOMPARE(QColor(b.pixel(sx + 2, sy - 2)), QColor(0, 255, 0));
        QCOMPARE(QColor(b.pixel(sx - 2, sy + 2)), QColor(0, 0, 255));
        QCOMPARE(QColor(b.pixel(sx + 2, sy + 2)), QColor(255, 255, 255));
    }

    void anEmptyOrBoardlessFitKeepsTheLastMapping()
    {
        // 1600 × 1000 over 4000 × 2700 sets Scale 2.5, Bgky 100 and VisibleHeight 2500, the values
        // checked after the empty fit.
        MW* mw = window(1600, 1000, QImage(4000, 2700, QImage::Format_RGB32));
        // A window system may hand out an empty size before the final one.
        mw->setMinimumSize(0, 0);
        mw->resize(0, 0);
        mw->DoResize();
        // The canvas follows the window down to 0 × 0 while the mapping and visible region stay.
        QCOMPARE(mw->Cnvs->size(), QSize(0, 0));
        QCOMPARE(mw->Scale, 2.5);
        QCOMPARE(mw->Bgky, 100);
        QCOMPARE(GameGlobals::VisibleHeight, 2500);

        mw->resize(1024, 768);
        // A real picture at 1024 × 768 would give Bgkx 200 and Scale 3.515625; with a null one the
        // old 0 and 2.5 stay.
        mw->setBoardPicture(QImage());
        mw->DoResize();
        QCOMPARE(mw->Scale, 2.5);
        QCOMPARE(mw->Bgkx, 0);
    }

    void withoutAnyBoardAFitDoesNothing()
    {
        MW* mw = MW::instance();
        mw->resize(800, 600);
        mw->DoResize();
        // No fit has ever run, so Scale keeps its starting 0.0, yet the canvas still paints:
        // grab() gives a picture.
        QCOMPARE(mw->Scale, 0.0);
        QVERIFY(!mw->Cnvs->hasBoard());
        QVERIFY(mw->Cnvs->backdrop().isNull());
        QVERIFY(!mw->Cnvs->grab().isNull());
    }

    void theScoreThumbnailIsReplacedOnlyWhenTheScoreIsShown_data()
    {
        QTest::addColumn<bool>("showResults");
        QTest::newRow("score shown") << true;
        QTest::newRow("score hidden") << false;
    }

    void theScoreThumbnailIsReplacedOnlyWhenTheScoreIsShown()
    {
        QFETCH(bool, showResults);
        // With the score shown the thumbnail is placed 20 pixels above the canvas bottom (600 −
        // Height − 20); with it hidden it stays at the saved VignetteY of 40. X keeps the saved 30
        // either way.
        GameGlobals::ShowResults = showResults;
        GameGlobals::VignetteIconHeight = 64;
        GameGlobals::VignetteTextSize = 12;
        GameGlobals::VignetteX = 30;
        GameGlobals::VignetteY = 40;
        GameGlobals::MyVignette = std::make_shared<TVignette>(MW::instance());
        GameGlobals::MyVignette->Create();
        MW* mw = window(800, 600, QImage(400, 270, QImage::Format_RGB32));
        TVignette& v = *GameGlobals::MyVignette;
        QCOMPARE(v.VignettePosX, 30);
        if (showResults) {
            QCOMPARE(v.VignettePosY, 600 - v.Height - 20);
            QVERIFY(v.isOnBoard());
        } else {
            QCOMPARE(v.VignettePosY, 40);
            QVERIFY(!v.isOnBoard());
        }

        mw->resize(700, 500);
        // A refit moves it with the new bottom, 500 − Height − 20, only when the score is shown.
        mw->DoResize();
        QCOMPARE(v.VignettePosX, 30);
        QCOMPARE(v.VignettePosY, showResults ? 500 - v.Height - 20 : 40);
    }

    // Places saved on a bigger screen, or any number a preferences file holds, are pulled back
    // into the canvas, as a drag would.
    void placesFromABiggerScreenAreClampedIntoTheCanvas_data()
    {
        QTest::addColumn<QPoint>("loupe");
        QTest::addColumn<QPoint>("vignette");
        QTest::addColumn<QPoint>("loupeClamped");
        QTest::addColumn<bool>("vignetteFlushRight");
        constexpr int top = std::numeric_limits<int>::max();
        constexpr int bottom = std::numeric_limits<int>::min();
        // A 200 × 200 loupe on an 800 × 600 canvas may sit at most at (600, 400); 3500 clamps to
        // 600 and −40 to 0.
        QTest::newRow("bigger screen") << QPoint(3500, -40) << QPoint(3000, 2000) << QPoint(600, 0) << true;
        QTest::newRow("largest numbers") << QPoint(top, top) << QPoint(top, top) << QPoint(600, 400) << true;
        // Just below INT_MAX, where adding the 200-pixel loupe or the thumbnail's width would pass
        // the int range; both still end at the far edge.
        QTest::newRow("just past the right") << QPoint(top - 199, top - 150) << QPoint(top - 5, 0)
                                             << QPoint(600, 400) << true;
        // INT_MIN clamps to 0 on both axes, and the thumbnail ends at the left edge.
        QTest::newRow("smallest numbers") << QPoint(bottom, bottom) << QPoint(bottom, bottom) << QPoint(0, 0)
                                          << false;
    }

    void placesFromABiggerScreenAreClampedIntoTheCanvas()
    {
        QFETCH(QPoint, loupe);
        QFETCH(QPoint, vignette);
        QFETCH(QPoint, loupeClamped);
        QFETCH(bool, vignetteFlushRight);
        GameGlobals::LoupeWidth = GameGlobals::LoupeHeight = 200;
        GameGlobals::VignetteIconHeight = 64;
        GameGlobals::VignetteTextSize = 12;
        GameGlobals::VignetteX = vignette.x();
        GameGlobals::VignetteY = vignette.y();
        GameGlobals::MyVignette = std::make_shared<TVignette>(MW::instance());
        GameGlobals::MyVignette->Create();
        MW* mw = MW::instance();
        mw->myLoupe = std::make_shared<TLoupe>(mw);
        // The window's Xpos/YPos are set before Create; the fit must clamp both them and the
        // loupe's own XPos/YPos, as checked below.
        mw->Xpos = loupe.x();
        mw->YPos = loupe.y();
        mw->myLoupe->Create();
        mw->setBoardPicture(QImage(400, 270, QImage::Format_RGB32));
        mw->resize(800, 600);
        mw->DoResize();
        QCOMPARE(QPoint(mw->myLoupe->XPos, mw->myLoupe->YPos), loupeClamped);
        QCOMPARE(QPoint(mw->Xpos, mw->YPos), loupeClamped);
        const TVignette& v = *GameGlobals::MyVignette;
        QCOMPARE(v.VignettePosX, vignetteFlushRight ? 800 - v.Width : 0);
        QCOMPARE(v.VignettePosY, 600 - v.Height - 20);
        // The clamped thumbnail place is written back to the saved VignetteX.
        QCOMPARE(GameGlobals::VignetteX, v.VignettePosX);

        // A place that fits is left alone.
        mw->myLoupe->XPos = mw->Xpos = 100;
        mw->myLoupe->YPos = mw->YPos = 120;
        mw->DoResize();
        QCOMPARE(mw->myLoupe->XPos, 100);
        QCOMPARE(mw->myLoupe->YPos, 120);
    }

    // The repaint hook sums what the canvas hands to update(): a thumbnail only repaints its square.
    void theDamageLogCountsOnlyWhatChanged()
    {
        MW* mw = window(800, 600, QImage(400, 270, QImage::Format_RGB32));
        BoardCanvas* c = mw->Cnvs;
        c->resetDamageLog();
        QImage thumb(50, 50, QImage::Format_ARGB32_Premultiplied);
        thumb.fill(Qt::red);
        c->setThumbnail(3, thumb, QPoint(100, 100));
        QCOMPARE(c->damageLog().area, qint64(2500));
        c->setThumbnail(3, thumb, QPoint(100, 100));
        // The same image at the same place is not handed to update() again.
        QCOMPARE(c->damageLog().calls, 1);
        c->setThumbnail(3, thumb, QPoint(110, 100));
        // A 10-pixel move damages both the old and the new square, 2500 + 2500 on top of the first
        // 2500; together they span x 100 to 160.
        QCOMPARE(c->damageLog().area, qint64(3 * 2500));
        QCOMPARE(c->damageLog().region.boundingRect(), QRect(100, 100, 60, 50));
        c->removeThumbnail(3);
        QVERIFY(!c->thumbnailShown(3));
        // A fit repaints everything.
        c->resetDamageLog();
        mw->DoResize();
        QCOMPARE(c->damageLog().region.boundingRect(), QRect(0, 0, 800, 600));
    }

    void thumbnailsComposeInArrayOrderOverTheBoard()
    {
        // A 400 × 270 window over a 400 × 270 board keeps scale 1.
        MW* mw = window(400, 270, BoardFixtures::gradientBoard(400, 270));
        QImage red(50, 50, QImage::Format_ARGB32_Premultiplied);
        red.fill(Qt::red);
        QImage blue(50, 50, QImage::Format_ARGB32_Premultiplied);
        blue.fill(Qt::blue);
        mw->Cnvs->setThumbnail(1, blue, QPoint(120, 100));
        mw->Cnvs->setThumbnail(0, red, QPoint(100, 100));
        const QImage shown = mw->Cnvs->grab().toImage();
        // The squares overlap over x 120 to 150. Blue wins there although it was set first, so
        // slot 1 is drawn after slot 0 whatever the order of the calls.
        QCOMPARE(QColor(shown.pixel(110, 110)), QColor(Qt::red));
        QCOMPARE(QColor(shown.pixel(130, 110)), QColor(Qt::blue));
        QCOMPARE(QColor(shown.pixel(300, 200)), QColor(mw->Cnvs->backdrop().pixel(300, 200)));
    }

    void emptyWindowOrPictureGivesNoFit_data()
    {
        QTest::addColumn<int>("w");
        QTest::addColumn<int>("h");
        QTest::addColumn<int>("pw");
        QTest::addColumn<int>("ph");
        QTest::newRow("0x0 window") << 0 << 0 << 4000 << 2700;
        QTest::newRow("no height") << 800 << 0 << 4000 << 2700;
        QTest::newRow("no picture") << 800 << 600 << 0 << 0;
        // Any side of zero or less, of window or picture, makes the fit invalid.
        QTest::newRow("negative") << -5 << 600 << 4000 << 2700;
    }

    void emptyWindowOrPictureGivesNoFit()
    {
        QFETCH(int, w);
        QFETCH(int, h);
        QFETCH(int, pw);
        QFETCH(int, ph);
        QVERIFY(!BoardFit::compute(w, h, pw, ph).valid);
    }
};

QTEST_MAIN(TestBoardFit)
#include "tst_boardfit.moc"
