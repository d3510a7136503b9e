/*
 * Exercises TPersonnage, a character hidden on the board, both alone and inside the main window
 * MW. Pure checks cover construction, the strict hit square, the mapping from window to board
 * pixels, the 50 × 50 thumbnail with its red surround, fitting a picture into a square, and
 * keeping places inside the visible region. Window checks build MW through board(), paint with
 * Draw, DrawSmallPict and DrawIndexIfIntersect, and then read the canvas back. Records go through
 * Write and Read, where Read mends values that are not sane, and pictures go through PNG bytes.
 * Each test starts from fixtures::setUpBoard and ends by destroying the MW instance, so each one
 * gets a new main window.
 */
#include "board/BoardCanvas.h"
#include "board/GameGlobals.h"
#include "board/MW.h"
#include "board/NotBuildInData.h"
#include "board/TLoupe.h"
#include "board/TPersonnage.h"
#include "platform/ByteCursor.h"
#include "platform/ByteWriter.h"
#include "platform/PictureBytes.h"
#include "shell/App.h"

#include "CharacterFixtures.h"
#include "PictureFixtures.h"
#include "PixelCheck.h"
#include "TestServices.h"

#include <QBuffer>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <limits>

namespace {

// Only exact pure red counts, so a blended or antialiased pixel is not red; the surround checks
// rely on this to tell the surround from the picture and the background.
bool isRed(QRgb c)
{
    return qRed(c) == 255 && qGreen(c) == 0 && qBlue(c) == 0;
}

// Writes the character into a little-endian buffer and reads it into a fresh default TPersonnage,
// as a save followed by a load would.
TPersonnage readBack(const TPersonnage& written)
{
    platform::ByteWriter w(QSysInfo::LittleEndian);
    written.Write(w);
    const QByteArray bytes = w.take();
    platform::ByteCursor r(bytes, QSysInfo::LittleEndian);
    TPersonnage read;
    // A failed Read is turned into a null Pict, which is the one sign of failure the callers check
    // with isNull.
    if (!read.Read(r))
        read.Pict = QImage();
    return read;
}

} // namespace

// Each private slot is one test; a slot with a _data twin runs once per row of that table and
// fetches the row with QFETCH.
class TestPersonnage : public QObject {
    Q_OBJECT

private:
    // The main window on a 1600 × 1000 canvas over a 4000 × 2700 board (Scale 2.5, Bgky 100),
    // with a 150-pixel loupe at (100, 80).
    MW* board()
    {
        MW* mw = MW::instance();
        QImage picture(4000, 2700, QImage::Format_RGB32);
        // The board picture is one flat grey, so a colour read from the canvas that differs from
        // it was painted by the test.
        picture.fill(QColor(90, 90, 90));
        mw->setBoardPicture(picture);
        mw->resize(1600, 1000);
        // DoResize comes after the picture and the size are set, so the mapping it leaves matches
        // both.
        mw->DoResize();
        // The loupe's size and place are set before the TLoupe is made and created, so its 150 ×
        // 150 square lands at (100, 80) with its centre at (175, 155).
        GameGlobals::LoupeWidth = GameGlobals::LoupeHeight = 150;
        mw->Xpos = 100;
        mw->YPos = 80;
        mw->myLoupe = std::make_shared<TLoupe>(mw);
        mw->myLoupe->Create();
        return mw;
    }

    // The whole canvas is grabbed for each pixel, so the colour is what was actually painted after
    // every layer.
    static QColor shownAt(MW* mw, int x, int y) { return QColor(mw->Cnvs->grab().toImage().pixel(x, y)); }

private Q_SLOTS:
    void init() { fixtures::setUpBoard(); }
    void cleanup() { MW::destroyInstance(); }

    void isChoosenUsesTheMainWindowsMapping()
    {
        MW* mw = board();
        // The mapping is set by hand after board(), so these values, not those DoResize chose, are
        // what the character is checked against.
        mw->Bgkx = 200;
        mw->Bgky = 100;
        mw->Scale = 2.5;
        const TPersonnage p(fixtures::pattern(20, 20), 1000, 600, false, false);
        const BoardMapping m = mw->mapping();
        // With Bgkx 200, Bgky 100 and Scale 2.5, window (320, 200) is board (200 + 320 × 2.5, 100
        // + 200 × 2.5) = (1000, 600), the character's centre; x 308 maps to 970, on the edge of
        // the square, and misses.
        QVERIFY(p.IsChoosen(320, 200, m.x0, m.y0, m.scale));
        QVERIFY(!p.IsChoosen(308, 200, m.x0, m.y0, m.scale));
    }

    void drawRevealsTheCharacterInTheLoupeOncePerHover()
    {
        MW* mw = board();
        QImage picture(200, 100, QImage::Format_RGB32);
        picture.fill(QColor(0, 0, 200));
        auto p = std::make_shared<TPersonnage>(picture, 1000, 600, QColor(0, 255, 0), false, false);
        mw->myPersonnage.append(p);
        // The loupe is drawn once with a blank 128 × 128 capture, so it is on the canvas before
        // the character is painted over it.
        mw->myLoupe->Draw(QImage(128, 128, QImage::Format_RGB32));
        p->Draw(*mw);
        // Draw sets Drawed, and that flag is what stops the second call below.
        QVERIFY(p->Drawed);
        QVERIFY2(mw->myLoupe->isRed(), "a revealed character turns the frame red");
        // The loupe's centre shows the picture, above its band the background colour.
        QCOMPARE(shownAt(mw, 175, 155), QColor(0, 0, 200));
        // FitRect puts a 2:1 picture into 150 × 150 as 150 × 75 at top 37, so the band starts at
        // row 80 + 37 = 117; row 100 lies above it and shows the green background.
        QCOMPARE(shownAt(mw, 175, 100), QColor(0, 255, 0));

        // Drawn already: a second call paints nothing.
        p->BgkColor = QColor(255, 255, 0);
        p->Draw(*mw);
        QCOMPARE(shownAt(mw, 175, 100), QColor(0, 255, 0));
        // Clearing Drawed by hand stands for a new hover, so the next Draw repaints and picks up
        // the changed yellow BgkColor.
        p->Drawed = false;
        p->Draw(*mw);
        QCOMPARE(shownAt(mw, 175, 100), QColor(255, 255, 0));
    }

    void drawSmallPictStampsTheThumbnailAtTheHidingPlace()
    {
        MW* mw = board();
        auto p = std::make_shared<TPersonnage>(fixtures::pattern(20, 20), 1000, 600, false, false);
        mw->myPersonnage.append(p);
        p->DrawSmallPict(*mw);
        // SmallPictPlace gives the top-left of a thumbnail centred on the mapped hiding place;
        // DrawSmallPict must store it in OldSmallPictX and OldSmallPictY, which the overlap checks
        // compare later.
        const QPoint expected = p->SmallPictPlace(mw->Bgkx, mw->Bgky, mw->Scale);
        QCOMPARE(QPoint(p->OldSmallPictX, p->OldSmallPictY), expected);
        // Thumbnail slot 0 of the canvas belongs to the character at index 0 of myPersonnage.
        QVERIFY(mw->Cnvs->thumbnailShown(0));
        QCOMPARE(mw->Cnvs->thumbnailPos(0), expected);
    }

    void drawIndexIfIntersectRedrawsAnOverlappedNeighbour_data()
    {
        QTest::addColumn<QPoint>("offset");
        QTest::addColumn<bool>("visible");
        QTest::addColumn<int>("index");
        QTest::addColumn<bool>("redrawn");
        // An overlap needs a shift on both axes smaller than the 50-pixel thumbnail: (10, 10)
        // overlaps, while a zero shift on either axis counts as no overlap, as in
        // overlappingThumbnails.
        QTest::newRow("(10, 10)") << QPoint(10, 10) << true << 1 << true;
        QTest::newRow("(0, 10)") << QPoint(0, 10) << true << 1 << false;
        QTest::newRow("(10, 0)") << QPoint(10, 0) << true << 1 << false;
        QTest::newRow("same place") << QPoint(0, 0) << true << 1 << false;
        QTest::newRow("hidden neighbour") << QPoint(10, 10) << false << 1 << false;
        // With two characters, index 2 is past the end and -1 is before the start; both must be
        // refused without touching the list.
        QTest::newRow("index past the end") << QPoint(10, 10) << true << 2 << false;
        QTest::newRow("negative index") << QPoint(10, 10) << true << -1 << false;
    }
    void drawIndexIfIntersectRedrawsAnOverlappedNeighbour()
    {
        QFETCH(QPoint, offset);
        QFETCH(bool, visible);
        QFETCH(int, index);
        QFETCH(bool, redrawn);
        MW* mw = board();
        auto self = std::make_shared<TPersonnage>(fixtures::pattern(20, 20), 1000, 600, false, false);
        auto other = std::make_shared<TPersonnage>(fixtures::pattern(20, 20, 3), 1100, 700, false, false);
        mw->myPersonnage = {self, other};
        // The neighbour's stamped place is set directly and self is placed by an offset from it,
        // so only the relation between the two matters.
        other->OldSmallPictX = 300;
        other->OldSmallPictY = 200;
        other->IsVisible = visible;
        self->OldSmallPictX = 300 + offset.x();
        self->OldSmallPictY = 200 + offset.y();
        // Self checks whether the thumbnail of the entry at index overlaps its own and, if it
        // does, redraws that entry at its stored place.
        self->DrawIndexIfIntersect(index, *mw);
        QCOMPARE(mw->Cnvs->thumbnailShown(1), redrawn);
        // The position is only checked when a redraw is expected, because a slot that was never
        // shown has no place to compare.
        if (redrawn)
            QCOMPARE(mw->Cnvs->thumbnailPos(1), QPoint(300, 200));
    }

    void theDataFileGoesToAndFromTheMainWindowsCharacters()
    {
        TestServices services;
        App a;
        QTemporaryDir dir;
        // The data functions find their file through the App, which gets a path inside a temporary
        // directory, so nothing outside the test is written.
        a.NotBuildInDataFile = dir.filePath(QStringLiteral("NotBuildInData"));
        MW* mw = board();
        mw->myPersonnage = {std::make_shared<TPersonnage>(fixtures::pattern(20, 20), 1000, 600, true, false),
                            fixtures::added(1, true), fixtures::added(2, false)};
        // With one built-in picture, only the entries after the first are added pictures, so two
        // records are written.
        GameGlobals::NbBuildInPict = 1;
        QVERIFY(WriteNotBuildInData(mw->myPersonnage));
        QCOMPARE(NotBuildInDataCount(a.NotBuildInDataFile), 2);
        // Cutting the list back to the built-in character before reading shows that the read
        // appends the stored ones after it, with image indexes 1 and 2, and sets NbAddedPict to 2.
        mw->myPersonnage.resize(1);
        ReadNotBuildInData(mw->myPersonnage);
        QCOMPARE(mw->myPersonnage.size(), 3);
        QCOMPARE(mw->myPersonnage.at(1)->ImageIndex, 1);
        QCOMPARE(mw->myPersonnage.at(2)->ImageIndex, 2);
        QCOMPARE(GameGlobals::NbAddedPict, 2);
    }

    void constructorsSetEveryField_data()
    {
        QTest::addColumn<bool>("withColour");
        QTest::addColumn<bool>("withMask");
        QTest::newRow("white, opaque") << false << false;
        QTest::newRow("colour, opaque") << true << false;
        QTest::newRow("colour, masked") << true << true;
    }
    void constructorsSetEveryField()
    {
        QFETCH(bool, withColour);
        QFETCH(bool, withMask);
        // A masked picture is expected back as premultiplied ARGB and an opaque one as RGB32, as
        // the format check below shows.
        const QImage picture = withMask ? fixtures::maskedPattern(200, 100) : fixtures::pattern(200, 100);
        // The constructor without a colour takes white as BgkColor.
        const auto p = withColour ? TPersonnage(picture, 937, 667, QColor(44, 43, 39), true, withMask)
                                  : TPersonnage(picture, 937, 667, true, withMask);
        QCOMPARE(p.IsBuildIn, true);
        QCOMPARE(p.HasAMask, withMask);
        QCOMPARE(p.Pict.format(), withMask ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
        QUORVELLE_COMPARE_PREMULTIPLIED(p.Pict, picture);
        // R is the picture's width over its height: 200 / 100 = 2.0.
        QCOMPARE(p.R, 2.0);
        QCOMPARE(p.Delta, 30);
        QCOMPARE(p.Xmid, 937);
        QCOMPARE(p.Ymid, 667);
        // The hit square runs Delta each way from the place: 937 − 30 = 907 to 967 across, and 667
        // − 30 = 637 to 697 down.
        QCOMPARE(p.Xmin, 907);
        QCOMPARE(p.Xmax, 967);
        QCOMPARE(p.Ymin, 637);
        QCOMPARE(p.Ymax, 697);
        QCOMPARE(p.BgkColor, withColour ? QColor(44, 43, 39) : QColor(255, 255, 255));
        QVERIFY(p.IsVisible && p.IsNotDeleted);
        QVERIFY(!p.Discovered && !p.Drawed);
        QCOMPARE(p.SmallPict.size(), QSize(50, 50));
        QCOMPARE(p.ImageIndex, 0);
    }

    void checkPositionImageKeepsPlacesInTheVisibleRegion_data()
    {
        QTest::addColumn<int>("visibleWidth");
        QTest::addColumn<int>("visibleHeight");
        QTest::addColumn<QPoint>("place");
        QTest::addColumn<QPoint>("expected");
        // Region (100, 50) of 1500 × 900: margins 150 and 90.
        QTest::newRow("inside stays") << 1500 << 900 << QPoint(700, 400) << QPoint(700, 400);
        // The region runs from 100 to 1600 across and from 50 to 950 down; 99 is one pixel left of
        // it, so it moves to 100 + 150 = 250.
        QTest::newRow("left moves by the margin") << 1500 << 900 << QPoint(99, 400) << QPoint(250, 400);
        QTest::newRow("on the left edge stays") << 1500 << 900 << QPoint(100, 400) << QPoint(100, 400);
        // 1601 is past 1600, so it comes back to 1600 − 150 = 1450; points on an edge count as
        // inside and stay.
        QTest::newRow("right moves back") << 1500 << 900 << QPoint(1601, 400) << QPoint(1450, 400);
        QTest::newRow("on the right edge stays") << 1500 << 900 << QPoint(1600, 400) << QPoint(1600, 400);
        // Vertically the margin is 90: 10 becomes 50 + 90 = 140, and 951 becomes 950 − 90 = 860.
        QTest::newRow("above uses the vertical margin") << 1500 << 900 << QPoint(700, 10) << QPoint(700, 140);
        QTest::newRow("below uses the vertical margin") << 1500 << 900 << QPoint(700, 951) << QPoint(700, 860);
        QTest::newRow("on the bottom edge stays") << 1500 << 900 << QPoint(700, 950) << QPoint(700, 950);
        // Narrow region: Delta wins over a tenth.
        QTest::newRow("narrow: margin is Delta") << 200 << 200 << QPoint(0, 0) << QPoint(130, 80);
        // In the 200 × 200 region the margin is 30: (0, 0) moves to (100 + 30, 50 + 30) = (130,
        // 80), and (5000, 5000) to (300 − 30, 250 − 30) = (270, 220).
        QTest::newRow("narrow: far right") << 200 << 200 << QPoint(5000, 5000) << QPoint(270, 220);
        // The lowest int lands left and the highest below, and each is moved in by the margin
        // without overflow, giving (250, 860).
        QTest::newRow("extreme values saturate safely")
            << 1500 << 900 << QPoint(std::numeric_limits<int>::min(), std::numeric_limits<int>::max())
            << QPoint(250, 860);
    }
    void checkPositionImageKeepsPlacesInTheVisibleRegion()
    {
        QFETCH(int, visibleWidth);
        QFETCH(int, visibleHeight);
        QFETCH(QPoint, place);
        QFETCH(QPoint, expected);
        // The visible region lives in globals that CheckPositionImage, the constructor and
        // AdjustPos all read, so it is set before any of them runs.
        GameGlobals::VisibleXmin = 100;
        GameGlobals::VisibleYmin = 50;
        GameGlobals::VisibleWidth = visibleWidth;
        GameGlobals::VisibleHeight = visibleHeight;
        TPersonnage p;
        // The margin depends on Delta, so the default-built character gets the same 30 the
        // constructed one below is checked with.
        p.Delta = 30;
        int x = place.x();
        int y = place.y();
        p.CheckPositionImage(x, y);
        QCOMPARE(QPoint(x, y), expected);

        // The constructor and AdjustPos store the corrected place with the square around it.
        const TPersonnage made(fixtures::pattern(10, 10), place.x(), place.y(), false, false);
        QCOMPARE(QPoint(made.Xmid, made.Ymid), expected);
        QCOMPARE(QRect(QPoint(made.Xmin, made.Ymin), QPoint(made.Xmax, made.Ymax)),
                 QRect(expected - QPoint(30, 30), expected + QPoint(30, 30)));
        // A copy is moved, so AdjustPos starts from a character that is already placed; it must
        // land at the same corrected place with the square still 60 wide.
        TPersonnage moved = made;
        moved.AdjustPos(place.x(), place.y());
        QCOMPARE(QPoint(moved.Xmid, moved.Ymid), expected);
        QCOMPARE(moved.Xmax - moved.Xmin, 60);
    }

    void theHitSquareIsStrict_data()
    {
        QTest::addColumn<QPoint>("point");
        QTest::addColumn<bool>("hit");
        // Character at (1000, 600), Delta 30: the square runs from 970 to 1030 and 570 to 630.
        QTest::newRow("centre") << QPoint(1000, 600) << true;
        // The square is open: a point on its edge, 970 or 1030, misses, while 971 and 1029 hit.
        QTest::newRow("left edge") << QPoint(970, 600) << false;
        QTest::newRow("just inside left") << QPoint(971, 600) << true;
        QTest::newRow("right edge") << QPoint(1030, 600) << false;
        QTest::newRow("just inside right") << QPoint(1029, 600) << true;
        QTest::newRow("top edge") << QPoint(1000, 570) << false;
        QTest::newRow("bottom edge") << QPoint(1000, 630) << false;
        QTest::newRow("inner corner") << QPoint(1029, 629) << true;
        QTest::newRow("far away") << QPoint(10, 10) << false;
    }
    void theHitSquareIsStrict()
    {
        QFETCH(QPoint, point);
        QFETCH(bool, hit);
        TPersonnage p(fixtures::pattern(20, 20), 1000, 600, false, false);
        QCOMPARE(p.IsChoosenAt(point.x(), point.y()), hit);
        // Hiding and deletion are checked at every row, including the centre, so either flag alone
        // stops any hit.
        p.IsVisible = false;
        QVERIFY2(!p.IsChoosenAt(point.x(), point.y()), "a hidden character is never hit");
        p.IsVisible = true;
        p.IsNotDeleted = false;
        QVERIFY2(!p.IsChoosenAt(point.x(), point.y()), "a deleted character is never hit");
    }

    void isChoosenMapsTheMouseOntoTheBoard()
    {
        const TPersonnage p(fixtures::pattern(20, 20), 1000, 600, false, false);
        // Bgkx 200, Scale 2.5: window x 320 is board x 1000.
        QVERIFY(p.IsChoosen(320, 200, 200.0, 100.0, 2.5));
        QVERIFY(!p.IsChoosen(308, 200, 200.0, 100.0, 2.5)); // 970: on the edge
        QVERIFY(p.IsChoosen(309, 200, 200.0, 100.0, 2.5));  // 972.5 → 972
        QVERIFY(!p.IsChoosen(320, 188, 200.0, 100.0, 2.5)); // 570: on the edge
    }

    void fitKeepsTheRatio_data()
    {
        QTest::addColumn<double>("ratio");
        QTest::addColumn<int>("side");
        QTest::addColumn<QRect>("expected");
        QTest::newRow("square, thumbnail") << 1.0 << 50 << QRect(0, 0, 50, 50);
        // A 2:1 picture in 50 × 50 becomes 50 × 25, centred down to top (50 − 25) / 2 = 12 with
        // the half pixel dropped.
        QTest::newRow("wide, thumbnail") << 2.0 << 50 << QRect(0, 12, 50, 25);
        QTest::newRow("tall, thumbnail") << 0.5 << 50 << QRect(12, 0, 25, 50);
        QTest::newRow("wide, loupe") << 2.0 << 350 << QRect(0, 87, 350, 175);
        // For 4:3 in 150 the height is 150 / 1.333… = 112.5, cut to 112, and the top is (150 −
        // 112) / 2 = 19.
        QTest::newRow("4:3, loupe") << 4.0 / 3.0 << 150 << QRect(0, 19, 150, 112);
    }
    void fitKeepsTheRatio()
    {
        QFETCH(double, ratio);
        QFETCH(int, side);
        QFETCH(QRect, expected);
        QCOMPARE(TPersonnage::FitRect(ratio, side, side), expected);
    }

    void theThumbnailIsRoundOverTheBackground()
    {
        // A 200 × 100 red-free picture: a 50 × 25 band at top 12 over the background colour.
        QImage picture(200, 100, QImage::Format_RGB32);
        picture.fill(QColor(0, 0, 200));
        const TPersonnage p(picture, 1000, 600, QColor(0, 255, 0), false, false);
        const QImage& s = p.SmallPict;
        QCOMPARE(s.size(), QSize(50, 50));
        // The picture fills rows 12 to 36 of the thumbnail; rows 5 and 45 lie above and below it
        // and show the green background.
        QCOMPARE(QColor(s.pixel(25, 25)), QColor(0, 0, 200));
        QCOMPARE(QColor(s.pixel(25, 5)), QColor(0, 255, 0));
        QCOMPARE(QColor(s.pixel(25, 45)), QColor(0, 255, 0));
        // (3, 3) lies well outside the inscribed disc of radius 25 centred at (25, 25), as the
        // four corners do.
        for (const QPoint corner : {QPoint(0, 0), QPoint(49, 0), QPoint(0, 49), QPoint(49, 49), QPoint(3, 3)})
            QVERIFY2(isRed(s.pixel(corner)), qPrintable(QStringLiteral("corner %1,%2 is not red")
                                                             .arg(corner.x())
                                                             .arg(corner.y())));
        // The centre of (0, 25) is 24.5 from the middle, just inside the disc, yet it is red, so
        // the red reaches a little way inside the disc.
        QVERIFY2(isRed(s.pixel(0, 25)), "the rim of the inscribed disc is red");
    }

    void theRedSurroundCoversTheWholeSquareOutsideTheDisc()
    {
        // Neither the picture nor the background is red, so every red pixel is the surround's.
        QImage picture(40, 40, QImage::Format_RGB32);
        picture.fill(QColor(0, 0, 200));
        const TPersonnage p(picture, 1000, 600, QColor(0, 255, 0), false, false);
        const QImage& s = p.SmallPict;
        QStringList missed;
        int inside = 0;
        for (int y = 0; y < 50; ++y) {
            for (int x = 0; x < 50; ++x) {
                // The distance of the pixel's centre from the thumbnail's centre.
                const double d = std::hypot(x + 0.5 - 25.0, y + 0.5 - 25.0);
                // Every pixel whose centre is 25 or more from the middle must be red.
                if (d >= 25.0 && !isRed(s.pixel(x, y)))
                    missed << QStringLiteral("%1,%2").arg(x).arg(y);
                // No pixel within 23 of the middle may be red; the band between 23 and 25 is left
                // free for the rim.
                if (d < 23.0 && isRed(s.pixel(x, y)))
                    ++inside;
            }
        }
        QVERIFY2(missed.isEmpty(), qPrintable(QStringLiteral("not red: ") + missed.join(QLatin1Char(' '))));
        QCOMPARE(inside, 0);
    }

    void aMaskedThumbnailShowsTheBackgroundThroughItsClearParts()
    {
        const QImage picture = fixtures::maskedPattern(100, 100);
        // The 100 × 100 picture fills the whole 50 × 50 thumbnail, so its clear left quarter
        // covers columns 0 to 12, which hold x 8.
        const TPersonnage p(picture, 1000, 600, QColor(0, 255, 0), false, true);
        // The left quarter of the picture is clear: the thumbnail shows the background there.
        QCOMPARE(QColor(p.SmallPict.pixel(8, 25)), QColor(0, 255, 0));
        // At (40, 40) the opaque part shows, so the thumbnail is not all background.
        QVERIFY(QColor(p.SmallPict.pixel(40, 40)) != QColor(0, 255, 0));
    }

    void theLoupeGetsTheBackgroundOnlyWithoutAMask_data()
    {
        QTest::addColumn<bool>("withMask");
        QTest::newRow("no mask: filled") << false;
        QTest::newRow("mask: board shows through") << true;
    }
    void theLoupeGetsTheBackgroundOnlyWithoutAMask()
    {
        QFETCH(bool, withMask);
        const QImage picture = withMask ? fixtures::maskedPattern(100, 100) : fixtures::pattern(100, 50);
        const TPersonnage p(picture, 1000, 600, QColor(0, 255, 0), false, withMask);
        QImage canvas(400, 300, QImage::Format_ARGB32_Premultiplied);
        // The canvas is a dark colour that neither the picture nor the background uses, so board
        // showing through can be told apart.
        canvas.fill(QColor(9, 9, 9));
        QImage frame(512, 512, QImage::Format_ARGB32_Premultiplied);
        frame.fill(Qt::transparent);
        {
            QPainter fp(&frame);
            // Only the frame's top four rows are red; the rest is clear, so the picture shows
            // under it.
            fp.fillRect(0, 0, 512, 4, QColor(255, 0, 0));
        }
        {
            QPainter painter(&canvas);
            // The loupe is 150 × 150 at (50, 40), so (10, 10) lies outside it and (120, 40) lies
            // on its top row.
            p.PaintInLoupe(painter, QRect(50, 40, 150, 150), 150, 150, frame);
        }
        // Outside the loupe nothing changes.
        QCOMPARE(QColor(canvas.pixel(10, 10)), QColor(9, 9, 9));
        // The frame lies over the loupe's top.
        QVERIFY(isRed(canvas.pixel(120, 40)));
        // Masked, the 100 × 100 picture fills all 150 × 150 and its clear quarter covers x 50 to
        // 87, so at x 60 the dark canvas stays and no background is filled in.
        if (withMask) {
            // The clear left quarter of a square picture: the board stays.
            QCOMPARE(QColor(canvas.pixel(60, 150)), QColor(9, 9, 9));
        } else {
            // A 2:1 picture fills a band; above it the background colour.
            QCOMPARE(QColor(canvas.pixel(120, 60)), QColor(0, 255, 0));
            // The 100 × 50 picture fills a band 75 high from row 40 + 37 = 77, so row 60 is above
            // it and row 115 is inside it.
            QVERIFY(QColor(canvas.pixel(120, 115)) != QColor(0, 255, 0));
        }
    }

    void theThumbnailGoesAtTheMappedCentre()
    {
        const TPersonnage p(fixtures::pattern(20, 20), 1000, 600, false, false);
        // Board (1000, 600) maps to window ((1000 − 200) / 2.5, (600 − 100) / 2.5) = (320, 200);
        // less half the 50-pixel thumbnail that gives (295, 175). With no offset and scale 1 it is
        // simply (975, 575).
        QCOMPARE(p.SmallPictPlace(200.0, 100.0, 2.5), QPoint(295, 175));
        QCOMPARE(p.SmallPictPlace(0.0, 0.0, 1.0), QPoint(975, 575));
    }

    void overlappingThumbnails_data()
    {
        QTest::addColumn<QPoint>("offset");
        QTest::addColumn<bool>("overlaps");
        QTest::newRow("(10, 10)") << QPoint(10, 10) << true;
        QTest::newRow("(-10, -10)") << QPoint(-10, -10) << true;
        QTest::newRow("(10, -10)") << QPoint(10, -10) << true;
        QTest::newRow("same left") << QPoint(0, 10) << false;
        QTest::newRow("same top") << QPoint(10, 0) << false;
        QTest::newRow("same place") << QPoint(0, 0) << false;
        // Thumbnails 50 apart only adjoin and share no pixel.
        QTest::newRow("touching") << QPoint(50, 10) << false;
        QTest::newRow("apart") << QPoint(200, 200) << false;
    }
    void overlappingThumbnails()
    {
        QFETCH(QPoint, offset);
        QFETCH(bool, overlaps);
        // Default characters are enough, because only the stored thumbnail places are compared.
        TPersonnage self;
        TPersonnage other;
        other.OldSmallPictX = 300;
        other.OldSmallPictY = 200;
        self.OldSmallPictX = 300 + offset.x();
        self.OldSmallPictY = 200 + offset.y();
        QCOMPARE(self.SmallPictOverlaps(other), overlaps);
    }

    void writeThenReadGivesBackEveryStoredProperty_data()
    {
        QTest::addColumn<bool>("withMask");
        QTest::newRow("opaque") << false;
        QTest::newRow("masked") << true;
    }
    void writeThenReadGivesBackEveryStoredProperty()
    {
        QFETCH(bool, withMask);
        // Format 1 is set so the thumbnail comes back as it was written, without a new surround.
        GameGlobals::PictDataVersion = 1;
        TPersonnage p = *fixtures::added(3, withMask, 64, 48);
        // Discovered and Drawed are set here to show they are not stored: they read back false,
        // while IsVisible being false is kept.
        p.IsVisible = false;
        p.Discovered = true;
        p.Drawed = true;
        const TPersonnage q = readBack(p);
        QVERIFY2(!q.Pict.isNull(), "the record must read back");
        QCOMPARE(q.BgkColor, p.BgkColor);
        QCOMPARE(q.Delta, p.Delta);
        QCOMPARE(q.ImageIndex, 3);
        QCOMPARE(q.IsBuildIn, false);
        QCOMPARE(q.IsNotDeleted, true);
        QCOMPARE(q.IsVisible, false);
        // A negative place reads back as a negative number.
        QCOMPARE(q.OldSmallPictX, 21);
        QCOMPARE(q.OldSmallPictY, -9);
        QCOMPARE(q.HasAMask, withMask);
        QCOMPARE(q.Pict.format(), p.Pict.format());
        QUORVELLE_COMPARE_PREMULTIPLIED(q.Pict, p.Pict);
        QCOMPARE(q.R, p.R);
        QUORVELLE_COMPARE_PREMULTIPLIED(q.SmallPict, p.SmallPict);
        QCOMPARE(QRect(QPoint(q.Xmin, q.Ymin), QPoint(q.Xmax, q.Ymax)),
                 QRect(QPoint(p.Xmin, p.Ymin), QPoint(p.Xmax, p.Ymax)));
        QCOMPARE(QPoint(q.Xmid, q.Ymid), QPoint(p.Xmid, p.Ymid));
        QVERIFY(!q.Discovered && !q.Drawed);
    }

    void aThumbnailFromFormatZeroGetsItsRedSurroundAgain_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<bool>("red");
        QTest::newRow("format 0") << 0 << true;
        QTest::newRow("format 1") << 1 << false;
    }
    void aThumbnailFromFormatZeroGetsItsRedSurroundAgain()
    {
        QFETCH(int, format);
        QFETCH(bool, red);
        TPersonnage p(fixtures::pattern(30, 30), 500, 500, false, false);
        // The thumbnail is filled blue, so any red found after reading was put there by Read.
        p.SmallPict.fill(QColor(0, 0, 255));
        GameGlobals::PictDataVersion = format;
        const TPersonnage q = readBack(p);
        QVERIFY(!q.SmallPict.isNull());
        // Under format 0 Read paints the red surround again at the corner; under format 1 the
        // stored pixels stay. The blue centre stays in both cases, so the stored thumbnail is
        // kept, not rebuilt.
        QCOMPARE(isRed(q.SmallPict.pixel(0, 0)), red);
        QCOMPARE(QColor(q.SmallPict.pixel(25, 25)), QColor(0, 0, 255));
    }

    void readMendsValuesThatAreNotSane_data()
    {
        QTest::addColumn<double>("ratio");
        QTest::addColumn<int>("delta");
        QTest::addColumn<int>("xmid");
        QTest::addColumn<int>("xmin");
        QTest::addColumn<double>("expectedRatio");
        QTest::addColumn<int>("expectedDelta");
        QTest::addColumn<int>("expectedXmid");
        const double nan = std::numeric_limits<double>::quiet_NaN();
        const double inf = std::numeric_limits<double>::infinity();
        QTest::newRow("all sane") << 2.0 << 40 << 900 << 860 << 2.0 << 40 << 900;
        // A ratio that is NaN, infinite, zero or not the picture's own is replaced by the
        // picture's ratio, 40 / 20 = 2.0.
        QTest::newRow("ratio NaN") << nan << 30 << 900 << 870 << 2.0 << 30 << 900;
        QTest::newRow("ratio infinite") << inf << 30 << 900 << 870 << 2.0 << 30 << 900;
        QTest::newRow("ratio zero") << 0.0 << 30 << 900 << 870 << 2.0 << 30 << 900;
        QTest::newRow("ratio not the picture's") << 7.5 << 30 << 900 << 870 << 2.0 << 30 << 900;
        // A Delta that is zero, negative or absurdly large is replaced by 30.
        QTest::newRow("Delta zero") << 2.0 << 0 << 900 << 900 << 2.0 << 30 << 900;
        QTest::newRow("Delta negative") << 2.0 << -5 << 900 << 905 << 2.0 << 30 << 900;
        QTest::newRow("Delta huge") << 2.0 << std::numeric_limits<int>::max() << 900 << 0 << 2.0 << 30 << 900;
        // A square that does not lie Delta around the place is rebuilt as Xmid ± Delta.
        QTest::newRow("square not around the place") << 2.0 << 30 << 900 << 12345 << 2.0 << 30 << 900;
        // A place beyond the largest coordinate is clamped to TPersonnage::MaxCoordinate.
        QTest::newRow("place far away") << 2.0 << 30 << std::numeric_limits<int>::max() << 0 << 2.0 << 30
                                        << TPersonnage::MaxCoordinate;
    }
    void readMendsValuesThatAreNotSane()
    {
        QFETCH(double, ratio);
        QFETCH(int, delta);
        QFETCH(int, xmid);
        QFETCH(int, xmin);
        QFETCH(double, expectedRatio);
        QFETCH(int, expectedDelta);
        QFETCH(int, expectedXmid);
        TPersonnage p(fixtures::pattern(40, 20), 900, 500, false, false);
        p.R = ratio;
        p.Delta = delta;
        p.Xmid = xmid;
        p.Xmin = xmin;
        // Xmax is always written as xmin + 60, so in the "all sane" row it goes in as 920 and must
        // come back as 900 + 40 = 940.
        p.Xmax = xmin + 60;
        // The record is written as built-in so the read can be seen to clear that flag.
        p.IsBuildIn = true;
        GameGlobals::PictDataVersion = 1;
        const TPersonnage q = readBack(p);
        QVERIFY(!q.Pict.isNull());
        QCOMPARE(q.R, expectedRatio);
        QCOMPARE(q.Delta, expectedDelta);
        QCOMPARE(q.Xmid, expectedXmid);
        QCOMPARE(q.Xmin, expectedXmid - expectedDelta);
        QCOMPARE(q.Xmax, expectedXmid + expectedDelta);
        QCOMPARE(q.Ymin, q.Ymid - expectedDelta);
        QCOMPARE(q.Ymax, q.Ymid + expectedDelta);
        QVERIFY2(!q.IsBuildIn, "a record of the added-pictures file is never a built-in character");
    }

    void aThumbnailOfTheWrongSizeIsRebuilt()
    {
        TPersonnage p(fixtures::pattern(40, 20), 900, 500, false, false);
        // A 10 × 12 thumbnail has the wrong size, so Read must rebuild it from the read picture,
        // ratio and colour, the same as MakeSmallPict gives.
        p.SmallPict = fixtures::pattern(10, 12);
        GameGlobals::PictDataVersion = 1;
        const TPersonnage q = readBack(p);
        QCOMPARE(q.SmallPict.size(), QSize(50, 50));
        QUORVELLE_COMPARE_PREMULTIPLIED(q.SmallPict, TPersonnage::MakeSmallPict(q.Pict, q.R, q.BgkColor));
    }

    void aMaskOfTheWrongSizeIsDroppedAndTheCharacterKept()
    {
        TPersonnage p(fixtures::pattern(40, 20), 900, 500, false, false);
        // The record is written field by field, so its mask can be one that does not fit the
        // picture.
        platform::ByteWriter w(QSysInfo::LittleEndian);
        WriteBinColor(w, p.BgkColor);
        w.i32(30);
        w.i32(0);
        w.u8(0);
        w.u8(1);
        w.u8(1);
        w.i32(0);
        w.i32(0);
        bool ok = false;
        WritePictData(w, p.Pict, ok);
        w.u8(1);
        // The mask comes from an 8 × 8 picture, not from the 40 × 20 one it would have to cover.
        WritePictData(w, platform::MaskOfPicture(fixtures::maskedPattern(8, 8)), ok);
        w.f64(2.0);
        WritePictData(w, p.SmallPict, ok);
        // The six values form the square of half side 30 around (900, 500).
        for (int v : {930, 900, 870, 530, 500, 470})
            w.i32(v);
        const QByteArray bytes = w.take();
        platform::ByteCursor r(bytes, QSysInfo::LittleEndian);
        TPersonnage q;
        QVERIFY(q.Read(r));
        // Read must still consume the whole record, mask included, so that a cursor over several
        // records stays in step.
        QVERIFY(r.atEnd());
        // The mask is dropped and the character is kept as an opaque RGB32 picture.
        QVERIFY(!q.HasAMask);
        QCOMPARE(q.Pict.format(), QImage::Format_RGB32);
        QUORVELLE_COMPARE_PREMULTIPLIED(q.Pict, p.Pict);
    }

    void aSaveOfUnchangedPicturesGivesTheSameBytes()
    {
        GameGlobals::PictDataVersion = 1;
        TPersonnage p = *fixtures::added(2, true, 64, 48);
        const QByteArray first = fixtures::recordBytes(p);
        platform::ByteCursor r(first, QSysInfo::LittleEndian);
        TPersonnage q;
        QVERIFY(q.Read(r));
        // Writing back a record that was just read gives the same bytes.
        QCOMPARE(fixtures::recordBytes(q), first);
        // A changed picture is encoded anew.
        q.Pict.setPixel(0, 0, qRgba(1, 2, 3, 255));
        const QByteArray changed = fixtures::recordBytes(q);
        QVERIFY(changed != first);
        platform::ByteCursor r2(changed, QSysInfo::LittleEndian);
        TPersonnage t;
        QVERIFY(t.Read(r2));
        // The changed pixel survives the new write and read.
        QCOMPARE(t.Pict.pixel(0, 0), qRgba(1, 2, 3, 255));
    }

    void pictureBytesRoundTripAndRejectWhatIsNotPng()
    {
        const QImage opaque = fixtures::pattern(33, 17, 4);
        const QByteArray bytes = platform::PicturetoBinaryStringMBS(opaque);
        QVERIFY(!bytes.isEmpty());
        const QImage back = platform::BinaryStringtoPictureMBS(bytes);
        QCOMPARE(back.size(), opaque.size());
        QUORVELLE_COMPARE_PREMULTIPLIED(back, opaque);
        // An empty image encodes to no bytes, and no bytes or half of a PNG decode to a null
        // image.
        QVERIFY(platform::PicturetoBinaryStringMBS(QImage()).isEmpty());
        QVERIFY(platform::BinaryStringtoPictureMBS(QByteArray()).isNull());
        QVERIFY(platform::BinaryStringtoPictureMBS(bytes.left(bytes.size() / 2)).isNull());
        QByteArray bmp;
        {
            QBuffer buffer(&bmp);
            buffer.open(QIODevice::WriteOnly);
            // The same picture saved as BMP is a well-formed image that is still refused.
            opaque.save(&buffer, "BMP");
        }
        QVERIFY2(platform::BinaryStringtoPictureMBS(bmp).isNull(), "only PNG is decoded");
    }

    void aPngClaimingAHugeSizeIsRefusedBeforeDecoding()
    {
        // The PNG starts with the 8-byte signature and then the IHDR chunk's length and type, so
        // its width and height sit at offsets 16 and 20.
        QByteArray bytes = platform::PicturetoBinaryStringMBS(fixtures::pattern(4, 4));
        // IHDR width and height (big-endian) at offsets 16 and 20.
        const char huge[8] = {0, 0, 0x40, 0, 0, 0, 0x40, 0};
        bytes.replace(16, 8, QByteArray(huge, 8));
        // A correct chunk checksum, so only the size can be what refuses it.
        const quint32 crc = fixtures::crc32(bytes.mid(12, 17));
        for (int i = 0; i < 4; ++i)
            bytes[29 + i] = char((crc >> (24 - 8 * i)) & 0xFF);
        // The picture is refused with a null image, even though its checksum is correct.
        QVERIFY(platform::BinaryStringtoPictureMBS(bytes).isNull());
    }
};

// QTEST_MAIN creates the application and runs each private slot in turn, with init before every
// one and cleanup after it.
QTEST_MAIN(TestPersonnage)
#include "tst_personnage.moc"
