/*
 * Qt tests for TRing, which captures a 128-pixel square of the board under the mouse, and TLoupe,
 * which shows an enlargement inside a framed square on the board canvas. Each test builds the
 * singleton MW through board(), which sets the picture, resizes the window and calls DoResize to
 * fit it. loupe() then sets the GameGlobals sizes and MW's position fields before making and
 * creating a TLoupe held by mw->myLoupe. init and cleanup reset module state, and cleanup also
 * destroys the MW instance, so no test sees another's board or loupe. Checks read pixels from
 * captures, canvas grabs and the canvas backdrop, and count repaints through the canvas damage
 * log.
 */
#include "board/BoardCanvas.h"
#include "board/GameGlobals.h"
#include "board/MW.h"
#include "board/TLoupe.h"
#include "board/TRing.h"
#include "platform/ModuleState.h"

#include "BoardFixtures.h"
#include "PixelCheck.h"
#include "TestServices.h"

#include <QPainter>
#include <QTest>

// The ring's capture of the board and the loupe that enlarges it.
class TestRingLoupe : public QObject {
    Q_OBJECT

private:
    // Fully transparent; the tests rely only on its 128 x 128 size and its alpha channel, never on
    // its content.
    static QImage ringPicture()
    {
        QImage ring(128, 128, QImage::Format_ARGB32_Premultiplied);
        ring.fill(Qt::transparent);
        return ring;
    }

    // The picture is set before resize and DoResize so that the fit computes Scale, Bgkx and Bgky
    // for this picture and this window. Each call returns the same singleton.
    MW* board(int w, int h, const QImage& picture)
    {
        MW* mw = MW::instance();
        mw->setBoardPicture(picture);
        mw->resize(w, h);
        mw->DoResize();
        return mw;
    }

    // Width, height and position are written before the loupe is made because it reads them on
    // Create: ActualWidth comes out equal to side and XPos to the given x. The returned reference
    // lives as long as mw->myLoupe holds the shared pointer.
    TLoupe& loupe(MW* mw, int x, int y, int side)
    {
        GameGlobals::LoupeWidth = GameGlobals::LoupeHeight = side;
        mw->Xpos = x;
        mw->YPos = y;
        mw->myLoupe = std::make_shared<TLoupe>(mw);
        mw->myLoupe->Create();
        return *mw->myLoupe;
    }

    // QColor built from a QRgb drops alpha, so comparisons through this helper are on RGB only;
    // alpha checks use qAlpha instead.
    static QColor at(const QImage& img, int x, int y) { return QColor(img.pixel(x, y)); }

private Q_SLOTS:
    void init() { platform::ResetModuleStates(); }
    void cleanup()
    {
        MW::destroyInstance();
        platform::ResetModuleStates();
    }

    // 320 is 128 times a scale of 2.5, which is the board's 4000 pixels over the window's 1600.
    // BkgPict is already sized at Create, but AlreadyDraw stays false until a PosTo.
    void createTakesTheSizesAndNoCapture()
    {
        MW* mw = board(1600, 1000, QImage(4000, 2700, QImage::Format_RGB32));
        TRing r(MW::instance());
        r.Create(ringPicture());
        QCOMPARE(r.SizeX, 128);
        QCOMPARE(r.SizeY, 128);
        QCOMPARE(r.SizeXScaled, 320);
        QCOMPARE(r.SizeYScaled, 320);
        QCOMPARE(r.BkgPict.size(), QSize(128, 128));
        QVERIFY(!r.AlreadyDraw);
        QVERIFY(r.Pict.hasAlphaChannel());
        Q_UNUSED(mw);
    }

    // The capture holds the board under the ring at window scale: the quadrant split at board
    // (2000, 1350) is at window ((2000 - Bgkx) / Scale, (1350 - Bgky) / Scale).
    void theCaptureLandsWhereTheBoardIs_data()
    {
        QTest::addColumn<int>("w");
        QTest::addColumn<int>("h");
        QTest::newRow("1600x1000") << 1600 << 1000;
        QTest::newRow("1024x768") << 1024 << 768;
        QTest::newRow("700x900") << 700 << 900;
    }

    // Three window shapes, including a portrait one, so the mapping through Bgkx, Bgky and Scale
    // is checked for different fits.
    void theCaptureLandsWhereTheBoardIs()
    {
        QFETCH(int, w);
        QFETCH(int, h);
        MW* mw = board(w, h, BoardFixtures::quadrantBoard(4000, 2700, 2000, 1350));
        const double sx = (2000 - mw->Bgkx) / mw->Scale;
        const double sy = (1350 - mw->Bgky) / mw->Scale;
        TRing r(MW::instance());
        r.Create(ringPicture());
        // The mouse 20 window pixels left of and above the split.
        const int mx = qRound(sx) - 20;
        const int my = qRound(sy) - 20;
        r.PosTo(mx, my);
        QVERIFY(r.AlreadyDraw);
        // The ring is centred on the mouse: its top-left sits 64, half of 128, up and to the left,
        // and OldX records that place.
        QCOMPARE(r.X, mx - 64);
        QCOMPARE(r.OldX, r.X);
        QCOMPARE(r.BkgPict.size(), QSize(128, 128));
        // In the capture the split is at 64 + 20 = 84, within a pixel.
        const QImage& c = r.BkgPict;
        // The quadrant board is red at top left, green at top right, blue at bottom left and white
        // at bottom right. The samples sit two pixels on each side of 84 to allow for rounding.
        QCOMPARE(at(c, 82, 82), QColor(255, 0, 0));
        QCOMPARE(at(c, 86, 82), QColor(0, 255, 0));
        QCOMPARE(at(c, 82, 86), QColor(0, 0, 255));
        QCOMPARE(at(c, 86, 86), QColor(255, 255, 255));
        QCOMPARE(at(c, 0, 0), QColor(255, 0, 0));
        QCOMPARE(at(c, 127, 127), QColor(255, 255, 255));
    }

    // After a later fit with another scale the capture still spans 128 window pixels.
    void aCaptureAfterAnotherFitUsesTheNewScale()
    {
        // The ring is created at the 1600-wide fit, and then the window is halved, so the scale
        // seen at Create differs from the scale seen at PosTo.
        MW* mw = board(1600, 1000, BoardFixtures::quadrantBoard(4000, 2700, 2000, 1350));
        TRing r(MW::instance());
        r.Create(ringPicture());
        mw->resize(800, 500);
        mw->DoResize();
        // 4000 board pixels over 800 window pixels; SizeXScaled still holds the 320 taken at
        // Create.
        QCOMPARE(mw->Scale, 5.0);
        QCOMPARE(r.SizeXScaled, 320);
        const int sx = qRound((2000 - mw->Bgkx) / mw->Scale);
        const int sy = qRound((1350 - mw->Bgky) / mw->Scale);
        r.PosTo(sx + 30, sy + 30);
        // The split sits at 64 - 30 = 34 in the capture, not where the old scale would put it.
        QCOMPARE(at(r.BkgPict, 32, 32), QColor(255, 0, 0));
        QCOMPARE(at(r.BkgPict, 36, 36), QColor(255, 255, 255));
        QCOMPARE(at(r.BkgPict, 36, 32), QColor(0, 255, 0));
    }

    // An unchanged cache key shows that no new capture was taken; a one-pixel move takes a fresh
    // one and stores OldX as 301 - 64 = 237.
    void theSameTopLeftChangesNothing()
    {
        MW* mw = board(800, 500, BoardFixtures::gradientBoard(400, 250));
        TRing r(MW::instance());
        r.Create(ringPicture());
        r.PosTo(300, 200);
        const qint64 key = r.BkgPict.cacheKey();
        mw->Cnvs->resetDamageLog();
        r.PosTo(300, 200);
        QCOMPARE(r.BkgPict.cacheKey(), key);
        QCOMPARE(mw->Cnvs->damageLog().calls, 0);
        r.PosTo(301, 200);
        QVERIFY(r.BkgPict.cacheKey() != key);
        QCOMPARE(r.OldX, 301 - 64);
        // The ring is the cursor: moving it repaints nothing on the board.
        QCOMPARE(mw->Cnvs->damageLog().calls, 0);
    }

    // At mouse (0, 0) the capture's lower-right quarter covers the window's top-left corner, and
    // it must hold board pixels with no black. The other three quarters lie off the window and are
    // not checked.
    void nearTheEdgeTheCaptureUsesNegativePlacesAsTheyAre()
    {
        board(800, 500, BoardFixtures::gradientBoard(400, 250));
        TRing r(MW::instance());
        r.Create(ringPicture());
        r.PosTo(0, 0);
        QCOMPARE(r.X, -64);
        QCOMPARE(r.Y, -64);
        QCOMPARE(r.BkgPict.size(), QSize(128, 128));
        QVERIFY(!BoardFixtures::hasBlack(r.BkgPict.copy(64, 64, 64, 64)));
    }

    // The cursor record is reset first so that only applications made by Hide are counted. Hide
    // with no capture applies nothing. After a capture it applies one arrow cursor and keeps OldX
    // at 100 - 64 = 36.
    void hideBeforeAnyCaptureDoesNothing()
    {
        TestServices services;
        board(800, 500, BoardFixtures::gradientBoard(400, 250));
        TRing r(MW::instance());
        r.Create(ringPicture());
        platform::MouseCursor::reset();
        r.Hide();
        QVERIFY(services.cursors.applied.isEmpty());
        QVERIFY(!r.AlreadyDraw);
        r.PosTo(100, 100);
        r.Hide();
        QCOMPARE(services.cursors.applied.size(), 1);
        QCOMPARE(services.cursors.applied.last().shape(), Qt::ArrowCursor);
        QCOMPARE(r.OldX, 36);
    }

    // The frames stay 512 x 512 whatever the loupe side is: opaque at the corners, black near the
    // left edge at mid height, and transparent at the centre, with MontureR red where Monture is
    // black.
    void theFramesAreOpaqueOutsideTheCircle()
    {
        MW* mw = board(800, 500, BoardFixtures::gradientBoard(400, 250));
        TLoupe& l = loupe(mw, 10, 20, 200);
        QCOMPARE(l.Monture.size(), QSize(512, 512));
        QCOMPARE(l.ActualWidth, 200);
        QCOMPARE(l.XPos, 10);
        QCOMPARE(l.YPos, 20);
        QCOMPARE(qAlpha(l.Monture.pixel(0, 0)), 255);
        QCOMPARE(QColor(l.Monture.pixel(1, 256)), QColor(Qt::black));
        QCOMPARE(qAlpha(l.Monture.pixel(256, 256)), 0);
        QCOMPARE(QColor(l.MontureR.pixel(511, 511)), QColor(255, 0, 0));
        QCOMPARE(qAlpha(l.MontureR.pixel(256, 256)), 0);
    }

    // Draw enlarges the top-left 128 x 128 of the picture; DrawR only turns the frame red.
    void drawEnlargesAndDrawRTurnsOnlyTheFrameRed()
    {
        // Only the left 64 columns of the top 128 rows are blue. With a 256 side the 128 x 128
        // source is doubled, so blue covers x 100 to 227 and green starts at 228. The damage
        // region is exactly the loupe's square, and the pixel just left of it keeps the backdrop.
        MW* mw = board(800, 500, BoardFixtures::gradientBoard(400, 250));
        TLoupe& l = loupe(mw, 100, 50, 256);
        QImage pict(200, 200, QImage::Format_RGB32);
        pict.fill(QColor(0, 200, 0));
        QPainter(&pict).fillRect(0, 0, 64, 128, QColor(0, 0, 200));
        mw->Cnvs->resetDamageLog();
        l.Draw(pict);
        QCOMPARE(mw->Cnvs->damageLog().region, QRegion(100, 50, 256, 256));
        QImage shown = mw->Cnvs->grab().toImage();
        QCOMPARE(at(shown, 101, 51), QColor(Qt::black));
        QCOMPARE(at(shown, 100 + 64, 50 + 128), QColor(0, 0, 200));
        QCOMPARE(at(shown, 100 + 192, 50 + 128), QColor(0, 200, 0));
        QCOMPARE(at(shown, 99, 50), at(mw->Cnvs->backdrop(), 99, 50));

        // An empty image leaves the enlargement as it was; only the frame turns red, and the next
        // Draw turns it black again.
        l.DrawR(QImage());
        shown = mw->Cnvs->grab().toImage();
        QCOMPARE(at(shown, 101, 51), QColor(255, 0, 0));
        QCOMPARE(at(shown, 100 + 64, 50 + 128), QColor(0, 0, 200));
        QCOMPARE(at(shown, 100 + 192, 50 + 128), QColor(0, 200, 0));
        QVERIFY(l.isRed());
        l.Draw(pict);
        QVERIFY(!l.isRed());
    }

    // With no enlargement yet, the loupe's centre at (100 + 128, 50 + 128) still shows the
    // backdrop through the red frame.
    void drawRBeforeAnyDrawShowsTheFrameOverTheBoard()
    {
        MW* mw = board(800, 500, BoardFixtures::gradientBoard(400, 250));
        TLoupe& l = loupe(mw, 100, 50, 256);
        l.DrawR(QImage());
        const QImage shown = mw->Cnvs->grab().toImage();
        QCOMPARE(at(shown, 101, 51), QColor(255, 0, 0));
        QCOMPARE(at(shown, 228, 178), at(mw->Cnvs->backdrop(), 228, 178));
    }

    // paintContent draws in canvas coordinates, here inside the loupe's square from 100 to 356 and
    // 50 to 306. A later DrawR must keep both that painting and the green enlargement around it.
    void paintingInsideTheLoupeKeepsTheEnlargementAround()
    {
        MW* mw = board(800, 500, BoardFixtures::gradientBoard(400, 250));
        TLoupe& l = loupe(mw, 100, 50, 256);
        QImage pict(128, 128, QImage::Format_RGB32);
        pict.fill(QColor(0, 200, 0));
        l.Draw(pict);
        l.paintContent([](QPainter& p) { p.fillRect(QRect(200, 150, 40, 40), QColor(200, 0, 200)); });
        l.DrawR(QImage());
        const QImage shown = mw->Cnvs->grab().toImage();
        QCOMPARE(at(shown, 210, 160), QColor(200, 0, 200));
        QCOMPARE(at(shown, 150, 150), QColor(0, 200, 0));
        QCOMPARE(at(shown, 101, 51), QColor(255, 0, 0));
    }

    // A new fit hides the loupe and restores every canvas pixel to the backdrop.
    void aFitTakesTheLoupeOffTheBoard()
    {
        MW* mw = board(800, 500, BoardFixtures::gradientBoard(400, 250));
        TLoupe& l = loupe(mw, 100, 50, 256);
        l.Draw(QImage(128, 128, QImage::Format_RGB32));
        QVERIFY(l.isShown());
        mw->DoResize();
        QVERIFY(!l.isShown());
        const QImage shown = mw->Cnvs->grab().toImage();
        QUORVELLE_COMPARE_PIXELS(shown, mw->Cnvs->backdrop());
    }

    // The loupe as painted from its cache is, pixel for pixel, the capture, what was painted
    // over it and the frame drawn one over the other, for any damaged part and after every kind
    // of change.
    void theCachedLoupeIsTheLayeredDrawing_data()
    {
        QTest::addColumn<int>("side");
        QTest::addColumn<QRect>("clip");
        QTest::newRow("350, whole") << 350 << QRect(0, 0, 1200, 900);
        QTest::newRow("256, whole") << 256 << QRect(0, 0, 1200, 900);
        QTest::newRow("701, whole") << 701 << QRect(0, 0, 1200, 900);
        QTest::newRow("128, whole") << 128 << QRect(0, 0, 1200, 900);
        QTest::newRow("97, whole") << 97 << QRect(0, 0, 1200, 900);
        QTest::newRow("350, inner part") << 350 << QRect(180, 90, 123, 77);
        QTest::newRow("350, across an edge") << 350 << QRect(40, 300, 200, 200);
        QTest::newRow("701, lower right") << 701 << QRect(500, 400, 700, 500);
    }

    // Each step compares the cached paint with paintLayers over the same premultiplied backdrop
    // and clip. The sides include odd ones and sides smaller and larger than the 512-pixel frames.
    // The 140 x 130 noise is larger than 128, so Draw must crop it, and each seed gives different
    // pixels.
    void theCachedLoupeIsTheLayeredDrawing()
    {
        QFETCH(int, side);
        QFETCH(QRect, clip);
        MW* mw = board(1200, 900, BoardFixtures::gradientBoard(600, 450));
        TLoupe& l = loupe(mw, 101, 37, side);
        const QImage backdrop = mw->Cnvs->backdrop().convertToFormat(QImage::Format_ARGB32_Premultiplied);
        auto noise = [](int seed) {
            QImage img(140, 130, QImage::Format_RGB32);
            for (int y = 0; y < img.height(); ++y)
                for (int x = 0; x < img.width(); ++x)
                    img.setPixel(x, y, qRgb((x * 37 + y * 11 + seed) & 255, (x * y + seed * 7) & 255, (x ^ y) & 255));
            return img;
        };
        auto same = [&](const char* step) {
            QImage layered = backdrop;
            QImage cached = backdrop;
            {
                QPainter p(&layered);
                p.setClipRect(clip);
                l.paintLayers(p, clip);
            }
            {
                QPainter p(&cached);
                p.setClipRect(clip);
                // Otherwise this would compare the layered drawing with itself.
                QVERIFY2(l.hidesBoard(p, l.rect()), step);
                l.paint(p, clip);
            }
            QVERIFY2(cached == layered, step);
        };
        l.Draw(noise(1));
        same("first capture");
        l.Draw(noise(2));
        same("another capture");
        // Semi-transparent and antialiased, so that blending at soft edges must also match between
        // the two paths.
        l.paintContent([&](QPainter& p) {
            p.setRenderHint(QPainter::Antialiasing);
            p.setBrush(QColor(200, 30, 90, 140));
            p.setPen(Qt::NoPen);
            p.drawEllipse(QRect(l.XPos + side / 5, l.YPos + side / 4, side / 2, side / 3));
        });
        same("painted over");
        l.DrawR(QImage());
        same("red frame");
        l.Draw(noise(3));
        same("black again, nothing painted over");
    }

    // What the canvas shows of the loupe is the layered drawing over the board.
    void theCanvasShowsTheLayeredLoupe()
    {
        MW* mw = board(900, 600, BoardFixtures::gradientBoard(450, 300));
        TLoupe& l = loupe(mw, 300, 120, 350);
        QImage capture(128, 128, QImage::Format_RGB32);
        for (int y = 0; y < 128; ++y)
            for (int x = 0; x < 128; ++x)
                capture.setPixel(x, y, qRgb(x * 2, y * 2, (x + y) & 255));
        l.Draw(capture);
        l.DrawR(QImage());
        QImage expected = mw->Cnvs->backdrop().convertToFormat(QImage::Format_RGB32);
        {
            QPainter p(&expected);
            l.paintLayers(p, expected.rect());
        }
        // Both images are compared as RGB32 so that only colour differences count, not differences
        // in format or alpha.
        QUORVELLE_COMPARE_PIXELS(mw->Cnvs->grab().toImage().convertToFormat(QImage::Format_RGB32), expected);
    }

    void isCursorInsideIsStrictOnAllFourEdges_data()
    {
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("y");
        QTest::addColumn<bool>("inside");
        QTest::newRow("left edge") << 100 << 120 << false;
        QTest::newRow("one in from the left") << 101 << 120 << true;
        QTest::newRow("right edge") << 300 << 120 << false;
        QTest::newRow("one in from the right") << 299 << 120 << true;
        QTest::newRow("top edge") << 150 << 50 << false;
        QTest::newRow("one below the top") << 150 << 51 << true;
        QTest::newRow("bottom edge") << 150 << 250 << false;
        QTest::newRow("one above the bottom") << 150 << 249 << true;
        QTest::newRow("far outside") << 10 << 10 << false;
    }

    // A 200 side at (100, 50) spans x from 100 to 300 and y from 50 to 250. The rows show that
    // each bound itself counts as outside and the next pixel in counts as inside. No board() call
    // is made here, and no picture is set.
    void isCursorInsideIsStrictOnAllFourEdges()
    {
        QFETCH(int, x);
        QFETCH(int, y);
        MW* mw = MW::instance();
        TLoupe& l = loupe(mw, 100, 50, 200);
        QTEST(l.IsCursorInside(x, y), "inside");
    }

    // With a side of 0 and empty images, drawing and the ring's calls must run through and the
    // canvas must still grab. A ring made from an empty picture keeps SizeX at 0.
    void createBeforeAnySizesDoesNotFail()
    {
        MW* mw = board(800, 500, BoardFixtures::gradientBoard(400, 250));
        TLoupe& l = loupe(mw, 0, 0, 0);
        l.Draw(QImage());
        l.DrawR(QImage());
        QVERIFY(!mw->Cnvs->grab().isNull());
        TRing r(MW::instance());
        r.Create(QImage());
        r.PosTo(10, 10);
        r.Hide();
        QCOMPARE(r.SizeX, 0);
    }
};

// The moc include is needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestRingLoupe)
#include "tst_ringloupe.moc"
