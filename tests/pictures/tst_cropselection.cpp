// The crop frame's geometry: where a press grabs it, how each drag moves and constrains it, and
// which part of the picture it maps to. One table of presses and drags on a picture fitted into
// the framing window's 400 x 400 canvas.
#include "pictures/CropSelection.h"

#include <QTest>

using namespace CropSelection;

namespace {

// Every picture in this file is fitted into this square canvas, so a 400-px side sets each scale:
// an 800 x 600 picture shows at half size, a 100 x 50 one at four times.
const QSize kCanvas(400, 400);

// Runs "press x y" and "drag x y [shift] [async]" steps, separated by ';', on a frame that
// starts over the whole shown picture. Returns the grab result of each press, "1" or "0",
// blank-separated.
QString run(Frame& f, const QString& script)
{
    // One entry per press step, in order; drags add nothing, so a script with no presses yields an
    // empty string.
    QStringList grabs;
    // SkipEmptyParts lets an empty script run no step, and lets a script end with ';' or repeat
    // it.
    const QStringList steps = script.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (const QString& step : steps) {
        // simplified() trims the blank after each ';' and collapses runs of blanks, so the words
        // are the verb, x, y and any flags.
        const QStringList w = step.simplified().split(QLatin1Char(' '));
        // A step needs its verb and both coordinates; anything shorter aborts the whole run
        // instead of being skipped.
        if (w.size() < 3)
            qFatal("bad step: %s", qPrintable(step));
        const int x = w.at(1).toInt();
        const int y = w.at(2).toInt();
        if (w.first() == QLatin1String("press")) {
            // The press result is recorded whether or not it grabbed, which is how the table
            // checks that a missed press grabs nothing.
            grabs << (Grab(f, x, y) ? QStringLiteral("1") : QStringLiteral("0"));
        } else if (w.first() == QLatin1String("drag")) {
            // The flags are looked up anywhere in the step, so their order does not matter;
            // "shift" is the event's own Shift and "async" the keyboard's, as the Shift rows below
            // tell apart.
            Drag(f, x, y, {w.contains(QLatin1String("shift")), w.contains(QLatin1String("async"))});
        } else {
            // An unknown verb aborts too, so a misspelt step fails loudly rather than changing
            // nothing.
            qFatal("bad step: %s", qPrintable(step));
        }
    }
    return grabs.join(QLatin1Char(' '));
}

} // namespace

// Pure geometry: every case builds a Frame, runs presses and drags on it and checks the rectangle,
// the mode and the mapped part, with no window shown.
class TestCropSelection : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each row gives a picture size and where it should show in the canvas, scaled to fit its
    // longer side and centred on the other.
    void aPictureIsFittedIntoTheCanvas_data()
    {
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<QRect>("shown");
        // Half size: 800 x 600 becomes 400 x 300, and (400 - 300) / 2 = 50 rows are left above it.
        QTest::newRow("wider than high") << QSize(800, 600) << QRect(0, 50, 400, 300);
        QTest::newRow("small, scaled up") << QSize(100, 50) << QRect(0, 100, 400, 200);
        QTest::newRow("square") << QSize(300, 300) << QRect(0, 0, 400, 400);
        // Scale 2/3: 300 x 600 becomes 200 x 400, centred at (400 - 200) / 2 = 100.
        QTest::newRow("higher than wide") << QSize(300, 600) << QRect(100, 0, 200, 400);
        // 1 x 0.4 would round to no row; one row is kept, and it sits at 199 rather than 200.
        QTest::newRow("a line keeps one row") << QSize(1000, 1) << QRect(0, 199, 400, 1);
        QTest::newRow("a column keeps one column") << QSize(1, 1000) << QRect(199, 0, 1, 400);
        // An empty picture gives a null rectangle, not an empty one at some position.
        QTest::newRow("no picture") << QSize(0, 0) << QRect();
    }
    void aPictureIsFittedIntoTheCanvas()
    {
        QFETCH(QSize, picture);
        QFETCH(QRect, shown);
        QCOMPARE(FitInCanvas(picture, kCanvas), shown);
    }

    // Columns: the picture, the steps for run, the press results, the drag mode left at the end (0
    // top-left handle, 1 bottom-right handle, 2 the whole frame), the frame on the canvas and its
    // part of the picture.
    void framing_data()
    {
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<QString>("steps");
        QTest::addColumn<QString>("grabs");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QRect>("frame");
        QTest::addColumn<QRect>("mapped");

        // 800 x 600 shows at (0, 50) in 400 x 300: its frame starts at corners (0, 50) and (400, 350).
        const QSize pic(800, 600);
        // The frame in canvas pixels; each canvas pixel is 2 picture pixels here.
        const QRect whole(0, 50, 400, 300);
        // The whole picture in its own pixels, the part the unchanged frame maps to.
        const QRect all(0, 0, 800, 600);
        // No steps: the frame covers the shown picture and maps to all of it.
        QTest::newRow("start: the whole picture") << pic << "" << "" << 0 << whole << all;

        // Grab zones: 9 pixels from a corner grabs its handle, 10 does not; the inside is the frame
        // inset by 10 on every side, borders excluded.
        QTest::newRow("top-left, 9 px in") << pic << "press 9 59" << "1" << 0 << whole << all;
        // The handle zone reaches past the frame and the picture: (-9, 41) lies outside both and
        // still grabs.
        QTest::newRow("top-left, 9 px out") << pic << "press -9 41" << "1" << 0 << whole << all;
        QTest::newRow("top-left, 10 px across") << pic << "press 10 59" << "0" << 0 << whole << all;
        QTest::newRow("top-left, 10 px down") << pic << "press 9 60" << "0" << 0 << whole << all;
        // The bottom-right corner is (400, 350), so (391, 341) is 9 px in on both axes and sets
        // mode 1.
        QTest::newRow("bottom-right, 9 px in") << pic << "press 391 341" << "1" << 1 << whole << all;
        QTest::newRow("bottom-right, 9 px out") << pic << "press 409 359" << "1" << 1 << whole << all;
        QTest::newRow("bottom-right, 10 px across") << pic << "press 390 341" << "0" << 0 << whole << all;
        QTest::newRow("bottom-right, 10 px up") << pic << "press 391 340" << "0" << 0 << whole << all;
        // 11 px from the left and top edges is past the 10-px border, so the press grabs the whole
        // frame, mode 2.
        QTest::newRow("inside, 11 px from two edges") << pic << "press 11 61" << "1" << 2 << whole << all;
        QTest::newRow("inside, 10 px from the left") << pic << "press 10 200" << "0" << 0 << whole << all;
        QTest::newRow("inside, 10 px from the bottom") << pic << "press 200 340" << "0" << 0 << whole << all;
        QTest::newRow("inside, 11 px from the bottom") << pic << "press 200 339" << "1" << 2 << whole << all;
        QTest::newRow("outside the frame") << pic << "press 200 20" << "0" << 0 << whole << all;
        // A press that misses leaves the mode the earlier press set.
        QTest::newRow("a failed press keeps the last mode")
            << pic << "press 391 341; press 200 20" << "1 0" << 1 << whole << all;
        // On a 5 x 5 frame, (3, 53) lies within 9 px of both corners; the top-left handle is
        // chosen, and 5 x 5 maps to 10 x 10.
        QTest::newRow("on a tiny frame the top-left handle wins")
            << pic << "press 400 350; drag 5 55; press 3 53" << "1 1" << 0 << QRect(0, 50, 5, 5)
            << QRect(0, 0, 10, 10);

        // Mode 0: the top-left handle; the bottom-right corner stays.
        QTest::newRow("top-left dragged") << pic << "press 2 52; drag 52 82" << "1" << 0 << QRect(50, 80, 350, 270)
                                          << QRect(100, 60, 700, 540);
        // With the bottom-right corner at (400, 350), a top-left dropped at (100, 50) leaves 300 x
        // 300, already square; it maps to (200, 0, 600, 600).
        QTest::newRow("top-left, Shift: square on the top-left corner")
            << pic << "press 0 50; drag 100 50 shift" << "1" << 0 << QRect(100, 50, 300, 300)
            << QRect(200, 0, 600, 600);
        // From y 50 the picture has 300 rows down to 350, so a square as wide as the 300-px frame
        // fits.
        QTest::newRow("top-left, Shift on 300 x 100: the bottom allows 300")
            << pic << "press 400 350; drag 300 150; press 0 50; drag 0 50 shift" << "1 1" << 0
            << QRect(0, 50, 300, 300) << QRect(0, 0, 600, 600);
        // Expected: a 201-px square ending on the picture's bottom row; its top, 149, is 99 rows
        // below 50, so it maps to 198.
        QTest::newRow("top-left, Shift on 300 x 100: as large a square as fits")
            << pic << "press 400 350; drag 300 150; press 0 50; drag 0 150 shift" << "1 1" << 0
            << QRect(0, 149, 201, 201) << QRect(0, 198, 402, 402);
        // The handle cannot cross the fixed corner: the frame shrinks to the single pixel at (399,
        // 349), 2 x 2 in the picture.
        QTest::newRow("top-left past the bottom-right corner: one pixel")
            << pic << "press 0 50; drag 500 500" << "1" << 0 << QRect(399, 349, 1, 1) << QRect(798, 598, 2, 2);
        // Dropping the top-left on the right edge would leave no width; one column is kept.
        QTest::newRow("top-left dropped on the right edge: one pixel, not 0")
            << pic << "press 0 50; drag 400 100" << "1" << 0 << QRect(399, 100, 1, 250) << QRect(798, 100, 2, 500);
        QTest::newRow("top-left dropped on the right edge with Shift: the right edge stays")
            << pic << "press 400 350; drag 300 350; press 0 50; drag 300 100 shift" << "1 1" << 0
            << QRect(299, 100, 1, 1) << QRect(598, 100, 2, 2);
        // A drag outside the picture is clamped to its edges, so the frame stays as it started.
        QTest::newRow("top-left beyond the picture stops at its edge")
            << pic << "press 0 50; drag -50 -50" << "1" << 0 << whole << all;

        // Mode 1: the bottom-right handle; the top-left corner stays.
        QTest::newRow("bottom-right dragged") << pic << "press 400 350; drag 300 300" << "1" << 1
                                              << QRect(0, 50, 300, 250) << QRect(0, 0, 600, 500);
        // Shift squares on the fixed bottom-right corner: 300 rows are available, so the left
        // moves in to 100.
        QTest::newRow("bottom-right, Shift: square on the bottom-right corner")
            << pic << "press 400 350; drag 400 350 shift" << "1" << 1 << QRect(100, 50, 300, 300)
            << QRect(200, 0, 600, 600);
        // Past the fixed top-left corner the frame keeps the one pixel at (0, 50).
        QTest::newRow("bottom-right past the top-left corner: one pixel")
            << pic << "press 400 350; drag -100 -100" << "1" << 1 << QRect(0, 50, 1, 1) << QRect(0, 0, 2, 2);
        // Dropping on the top edge would leave no height; one row is kept.
        QTest::newRow("bottom-right dropped on the top edge: one pixel, not 0")
            << pic << "press 400 350; drag 200 50" << "1" << 1 << QRect(0, 50, 200, 1) << QRect(0, 0, 400, 2);
        QTest::newRow("bottom-right dropped on the left edge with Shift: the left edge stays")
            << pic << "press 0 50; drag 100 50; press 400 350; drag 100 300 shift" << "1 1" << 1
            << QRect(100, 299, 1, 1) << QRect(200, 498, 2, 2);
        // Past the picture the corner stops at (400, 350).
        QTest::newRow("bottom-right beyond the picture stops at its edge")
            << pic << "press 400 350; drag 900 900" << "1" << 1 << whole << all;

        // Mode 2: the whole frame, here 200 x 150 and grabbed 100, 75 inside its corner.
        const QString small = QStringLiteral("press 400 350; drag 200 200; press 100 125; ");
        // The pointer moves by (100, 50), and so does the frame, keeping its size.
        QTest::newRow("moved") << pic << small + "drag 200 175" << "1 1" << 2 << QRect(100, 100, 200, 150)
                               << QRect(200, 100, 400, 300);
        // The frame would start at 50 - 100 = -50; the 50 columns past the edge are cut, leaving
        // 150.
        QTest::newRow("moved against the left edge: cut there")
            << pic << small + "drag 50 175" << "1 1" << 2 << QRect(0, 100, 150, 150) << QRect(0, 100, 300, 300);
        // Moving back, the frame follows the pointer's 150 px from 0 to 150 at its narrower width.
        QTest::newRow("moved back from the left: keeps the narrower width")
            << pic << small + "drag 50 175; drag 200 175" << "1 1" << 2 << QRect(150, 100, 150, 150)
            << QRect(300, 100, 300, 300);
        // The frame would run from 250 to 450; the 50 columns past 400 are cut.
        QTest::newRow("moved against the right edge: cut there")
            << pic << small + "drag 350 175" << "1 1" << 2 << QRect(250, 100, 150, 150) << QRect(500, 100, 300, 300);
        QTest::newRow("moved back from the right: keeps the narrower width")
            << pic << small + "drag 350 175; drag 200 175" << "1 1" << 2 << QRect(100, 100, 150, 150)
            << QRect(200, 100, 300, 300);
        // The top would be 50 - 75 = -25, 75 rows above the picture's top at 50, so 150 - 75 = 75
        // rows remain.
        QTest::newRow("moved against the top: cut there")
            << pic << small + "drag 100 50" << "1 1" << 2 << QRect(0, 50, 200, 75) << QRect(0, 0, 400, 150);
        QTest::newRow("moved back from the top: keeps the lower height")
            << pic << small + "drag 100 50; drag 100 175" << "1 1" << 2 << QRect(0, 175, 200, 75)
            << QRect(0, 250, 400, 150);
        // The top is 300 - 75 = 225 and the bottom would be 375, 25 past 350, so 125 rows remain.
        QTest::newRow("moved against the bottom: cut there")
            << pic << small + "drag 100 300" << "1 1" << 2 << QRect(0, 225, 200, 125) << QRect(0, 350, 400, 250);
        QTest::newRow("moved back from the bottom: keeps the lower height")
            << pic << small + "drag 100 300; drag 100 175" << "1 1" << 2 << QRect(0, 100, 200, 125)
            << QRect(0, 100, 400, 250);
        // However many events carry it there: cut by how far the pointer went past the edge.
        QTest::newRow("pushed past the left in three events")
            << pic << small + "drag 80 175; drag 60 175; drag 50 175" << "1 1" << 2 << QRect(0, 100, 150, 150)
            << QRect(0, 100, 300, 300);
        QTest::newRow("pushed past the top in three events")
            << pic << small + "drag 100 60; drag 100 55; drag 100 50" << "1 1" << 2 << QRect(0, 50, 200, 75)
            << QRect(0, 0, 400, 150);
        QTest::newRow("pushed past the right in three events")
            << pic << small + "drag 320 175; drag 340 175; drag 350 175" << "1 1" << 2 << QRect(250, 100, 150, 150)
            << QRect(500, 100, 300, 300);
        // Both axes are cut in one event: 50 columns on the left and 75 rows on top.
        QTest::newRow("cut against two edges at once")
            << pic << small + "drag 50 100" << "1 1" << 2 << QRect(0, 50, 150, 125) << QRect(0, 0, 300, 250);
        // Carried past a bound by more than its size, the frame keeps one pixel there, inside.
        QTest::newRow("carried far past the left: one pixel wide at the left edge")
            << pic << small + "drag -500 175" << "1 1" << 2 << QRect(0, 100, 1, 150) << QRect(0, 100, 2, 300);
        QTest::newRow("carried far past the right: one pixel wide at the right edge")
            << pic << small + "drag 2000 175" << "1 1" << 2 << QRect(399, 100, 1, 150) << QRect(798, 100, 2, 300);
        QTest::newRow("carried far past the top: one pixel high at the top edge")
            << pic << small + "drag 100 -500" << "1 1" << 2 << QRect(0, 50, 200, 1) << QRect(0, 0, 400, 2);
        QTest::newRow("carried far past the bottom: one pixel high at the bottom edge")
            << pic << small + "drag 100 2000" << "1 1" << 2 << QRect(0, 349, 200, 1) << QRect(0, 598, 400, 2);
        // -100 - 100 = -200 puts the whole 200-px width past the edge; one column is kept, not
        // none.
        QTest::newRow("carried exactly its width past the left: one pixel, not 0")
            << pic << small + "drag -100 175" << "1 1" << 2 << QRect(0, 100, 1, 150) << QRect(0, 100, 2, 300);
        // Expected after carrying the one-column frame back: it stays one column wide, at 299.
        QTest::newRow("one pixel carried back: stays one pixel")
            << pic << small + "drag -500 175; drag 200 175" << "1 1" << 2 << QRect(299, 100, 1, 150)
            << QRect(598, 100, 2, 300);
        // Pressing (200, 200) grabs the whole frame; moving by (-100, -100) cuts 100 on the left
        // and top, giving (0, 50, 300, 200); moving by (200, 200) then cuts 100 on the right and
        // bottom, giving (200, 250, 200, 100).
        QTest::newRow("the whole frame moved: cut at each edge it passed")
            << pic << "press 200 200; drag 100 100; drag 300 300" << "1" << 2 << QRect(200, 250, 200, 100)
            << QRect(400, 400, 400, 200);
        // Moved by (50, 0) to (50, 50, 200, 150), then squared by adding rows to 200 x 200.
        QTest::newRow("moved with Shift: square")
            << pic << small + "drag 150 125 shift async" << "1 1" << 2 << QRect(50, 50, 200, 200)
            << QRect(100, 0, 400, 400);
        // With both Shifts, cut to 150 wide at the right, then squared to 150 x 150.
        QTest::newRow("moved with Shift against the right: cut there and squared")
            << pic << small + "drag 350 125 shift async" << "1 1" << 2 << QRect(250, 100, 150, 150)
            << QRect(500, 100, 300, 300);
        // With the event's Shift only, squared first to 200 x 200 at (250, 50), then cut at the
        // right to 150 wide, so it ends 150 x 200.
        QTest::newRow("Shift of the event only: squared, cut at the right")
            << pic << small + "drag 350 125 shift" << "1 1" << 2 << QRect(250, 50, 150, 200)
            << QRect(500, 0, 300, 400);
        // With the keyboard's Shift only, cut to 150 wide first and then squared, so it ends 150 x
        // 150.
        QTest::newRow("Shift of the keyboard only: cut at the right, then squared")
            << pic << small + "drag 350 125 async" << "1 1" << 2 << QRect(250, 50, 150, 150)
            << QRect(500, 0, 300, 300);
        // A wide frame stopped at the right and then squared by the keyboard's Shift alone would
        // reach above the picture; it stays inside.
        QTest::newRow("Shift pressed after the event: still inside")
            << pic << "press 400 350; drag 300 150; press 150 100; drag 260 100 async" << "1 1" << 2
            << QRect(110, 50, 290, 290) << QRect(220, 0, 580, 580);

        // A line and a column: heights and widths are mapped on their own axis, inside the picture.
        QTest::newRow("1000 x 1: start") << QSize(1000, 1) << "" << "" << 0 << QRect(0, 199, 400, 1)
                                         << QRect(0, 0, 1000, 1);
        // Scale 0.4 one way is 2.5 the other: 200 columns map to 500; the row stays one row,
        // whatever y the drag reaches.
        QTest::newRow("1000 x 1: bottom-right dragged")
            << QSize(1000, 1) << "press 400 200; drag 200 300" << "1" << 1 << QRect(0, 199, 200, 1)
            << QRect(0, 0, 500, 1);
        // The top-left moves to x 100: 100 x 2.5 = 250 and 300 x 2.5 = 750.
        QTest::newRow("1000 x 1: top-left dragged")
            << QSize(1000, 1) << "press 0 199; drag 100 150" << "1" << 0 << QRect(100, 199, 300, 1)
            << QRect(250, 0, 750, 1);
        QTest::newRow("1 x 1000: start") << QSize(1, 1000) << "" << "" << 0 << QRect(199, 0, 1, 400)
                                         << QRect(0, 0, 1, 1000);
        QTest::newRow("1 x 1000: top-left dragged")
            << QSize(1, 1000) << "press 199 0; drag 199 100" << "1" << 0 << QRect(199, 100, 1, 300)
            << QRect(0, 250, 1, 750);
        // A one-column frame has no inside past its 10-px borders, so the press grabs nothing.
        QTest::newRow("1 x 1000: no inside to grab")
            << QSize(1, 1000) << "press 199 200" << "0" << 0 << QRect(199, 0, 1, 400) << QRect(0, 0, 1, 1000);

        // Mapping at other scales.
        QTest::newRow("scaled up 4 times") << QSize(100, 50) << "press 400 300; drag 203 203" << "1" << 1
                                           << QRect(0, 100, 203, 103) << QRect(0, 0, 50, 25);
        // A 1 x 1 frame is a quarter of a picture pixel and still maps to 1 x 1, not to nothing.
        QTest::newRow("scaled up: a one-pixel frame is still a pixel")
            << QSize(100, 50) << "press 400 300; drag 1 101" << "1" << 1 << QRect(0, 100, 1, 1) << QRect(0, 0, 1, 1);
        // The canvas pixel (399, 299) maps to the picture's last pixel, (99, 49).
        QTest::newRow("scaled up: the last pixel")
            << QSize(100, 50) << "press 0 100; drag 500 500" << "1" << 0 << QRect(399, 299, 1, 1)
            << QRect(99, 49, 1, 1);
        // Height 333 x 0.4 = 133.2 shows as 133 rows at y 133, yet still maps back to all 333
        // rows.
        QTest::newRow("heights not in the width's ratio") << QSize(1000, 333) << "" << "" << 0
                                                          << QRect(0, 133, 400, 133) << QRect(0, 0, 1000, 333);
        // 500 x 2/3 = 333.3 shows as 333 rows, centred at y 33.
        QTest::newRow("heights rounded when shown") << QSize(600, 500) << "" << "" << 0 << QRect(0, 33, 400, 333)
                                                   << QRect(0, 0, 600, 500);
        // At scale 7.5, 201 becomes 1507.5, and the part is 1507 wide.
        QTest::newRow("scaled down 7.5 times") << QSize(3000, 3000) << "press 400 400; drag 201 201" << "1" << 1
                                               << QRect(0, 0, 201, 201) << QRect(0, 0, 1507, 1507);
        // The 100 x 100 drag then the 300 x 300 drag leave (100, 100, 200, 200), which maps to 750
        // and 1500 at scale 7.5.
        QTest::newRow("scaled down: a frame in the middle")
            << QSize(3000, 3000) << "press 0 0; drag 100 100; press 400 400; drag 300 300" << "1 1" << 1
            << QRect(100, 100, 200, 200) << QRect(750, 750, 1500, 1500);
    }
    // Runs one row: the frame starts on the shown picture in mode 0, then the steps, the mode, the
    // rectangle and its mapping are compared.
    void framing()
    {
        QFETCH(QSize, picture);
        QFETCH(QString, steps);
        QFETCH(QString, grabs);
        QFETCH(int, mode);
        QFETCH(QRect, frame);
        QFETCH(QRect, mapped);
        const QRect shown = FitInCanvas(picture, kCanvas);
        // The frame always starts with the top-left handle, which is why rows without presses
        // expect mode 0.
        Frame f = FrameOn(shown, TopLeftHandle);
        QCOMPARE(run(f, steps), grabs);
        QCOMPARE(f.CropDragMode, mode);
        QCOMPARE(f.rect(), frame);
        // The corners agree with the size, and the frame never leaves the shown picture.
        QCOMPARE(f.CropRight, f.CropLeft + f.CropWidth);
        // Both checks hold after any steps, however a row's drags ended.
        QCOMPARE(f.CropBottom, f.CropTop + f.CropHeight);
        // The frame must stay on the shown picture in every row, cut and squared ones included.
        QVERIFY2(shown.contains(f.rect()), "the frame left the shown picture");
        const QRect piece = MapToPicture(f, shown, picture);
        QCOMPARE(piece, mapped);
        // The mapped part must lie inside the picture's own pixels.
        QVERIFY2(QRect(QPoint(0, 0), picture).contains(piece), "the mapped part left the picture");
    }

    // The last handle given becomes the starting mode; the frame covers the shown rectangle and
    // its bounds span its corners.
    void theFrameStartsOnTheShownPictureKeepingTheLastMode()
    {
        const Frame f = FrameOn(QRect(0, 50, 400, 300), BottomRightHandle);
        QCOMPARE(f.rect(), QRect(0, 50, 400, 300));
        // QRect from two points includes both, so bounds from (0, 50) to (400, 350) are 401 x 301.
        QCOMPARE(QRect(QPoint(f.CropMinX, f.CropMinY), QPoint(f.CropMaxX, f.CropMaxY)), QRect(0, 50, 401, 301));
        // The 10-px handle size matches the grab zones in the framing table.
        QCOMPARE(f.CropHandle, 10);
        QCOMPARE(f.CropDragMode, 1);
    }

    // The read-out shows the position in canvas pixels and the size multiplied by the scale.
    void theReadOutGivesCanvasPixels_data()
    {
        QTest::addColumn<QRect>("frame");
        QTest::addColumn<double>("scale");
        QTest::addColumn<QString>("text");
        QTest::newRow("800 x 600 at the start") << QRect(0, 50, 400, 300) << 1.0 << "X = 0, Y = 50\n400x300";
        QTest::newRow("a small frame") << QRect(123, 7, 1, 2) << 1.0 << "X = 123, Y = 7\n1x2";
        // At scale 0.5, 200 x 101 reads as 100 x 50: 50.5 drops to 50.
        QTest::newRow("sizes at another scale") << QRect(10, 20, 200, 101) << 0.5 << "X = 10, Y = 20\n100x50";
    }
    void theReadOutGivesCanvasPixels()
    {
        QFETCH(QRect, frame);
        QFETCH(double, scale);
        QFETCH(QString, text);
        Frame f = FrameOn(frame, TopLeftHandle);
        QCOMPARE(ReadoutText(f, scale), text);
    }
};

// The geometry needs no window, so a GUI-less main is enough.
QTEST_GUILESS_MAIN(TestCropSelection)
#include "tst_cropselection.moc"
