// The framing window in its own modal loop, driven by mouse events on its canvas and buttons:
// cropping, the pipette, the colour dialog, OK and Cancel, and the picture it hands back.
#include "board/GameGlobals.h"
#include "common/UILanguage.h"
#include "common/UITexts.h"
#include "pictures/ColorRectangle.h"
#include "pictures/CropSelection.h"
#include "pictures/FramingCanvas.h"
#include "pictures/WSelectPicture.h"
#include "platform/ModuleState.h"
#include "platform/MouseCursor.h"

#include "MouseDriver.h"
#include "PictureFixtures.h"
#include "TestServices.h"
#include "WindowFixtures.h"

#include <QApplication>
#include <QColorDialog>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QToolButton>

using namespace mouse;

namespace {

// The frame's lines and handles are checked against pure red, and the one highlighted handle
// against pure yellow: the top-left one at the start, the one being dragged afterwards.
const QRgb kRed = qRgb(255, 0, 0);
const QRgb kYellow = qRgb(255, 255, 0);

using fixtures::flat;

// A 32 x 32 magenta pixmap with its hot spot at (1, 30); init installs it as the pipette cursor,
// so the tests can tell it apart from the standard shapes with MouseCursor::same.
QCursor pickerCursor()
{
    QPixmap pix(32, 32);
    pix.fill(Qt::magenta);
    return QCursor(pix, 1, 30);
}

// The frame in canvas coordinates, read from CropSelection's shared state; the tests compare it
// with canvas points, such as (0, 50, 400, 300) for the whole of an 800 x 600 picture.
QRect frame()
{
    return CropSelection::state.frame.rect();
}

// Where the picture sits on the 400 x 400 canvas, as CropSelection records it; this is also the
// frame a fresh crop starts with.
QRect shownRect()
{
    return {CropSelection::ShownLeft, CropSelection::ShownTop, CropSelection::ShownWidth, CropSelection::ShownHeight};
}

// Shows the window for real with P = picture and runs `drive` inside its modal loop; a window
// the driver leaves open is cancelled.
WSelectPicture& showAndDrive(const QImage& picture, const std::function<void(WSelectPicture&)>& drive)
{
    // The window is a single instance kept between showings, so anything one showing leaves in it
    // is visible at the next; cleanup destroys it after each test.
    WSelectPicture* w = WSelectPicture::instance();
    w->P = picture;
    // ShowModal blocks, so the driver must be queued before it and only run once the window is up.
    // A failing QVERIFY inside `drive` returns from the lambda alone, and the Cancel afterwards
    // then ends the loop so ShowModal still returns.
    when([w] { return w->isVisible(); },
         [w, drive] {
             drive(*w);
             if (w->isVisible())
                 w->PBCancel_Action();
         });
    // Returns once OK, Cancel or Return has hidden the window; the caller reads IsOk, BordureColor
    // and ResultPicture from the returned window.
    w->ShowModal();
    return *w;
}

// Pixels in `area` nearer to `ink` than to the colour around them.
int inkPixels(const QImage& img, const QRect& area, const QColor& ink, const QColor& around)
{
    // Manhattan distance over red, green and blue, with alpha ignored. For example, a pixel of
    // (192, 192, 192) is 189 from white and 576 from black, so with white ink on black it is
    // counted.
    const auto dist = [](QRgb a, const QColor& b) {
        return std::abs(qRed(a) - b.red()) + std::abs(qGreen(a) - b.green()) + std::abs(qBlue(a) - b.blue());
    };
    int n = 0;
    // The area is clipped to the image, so a rectangle reaching past its edge reads no pixel
    // outside it.
    const QRect r = area & img.rect();
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (dist(img.pixel(x, y), ink) < dist(img.pixel(x, y), around))
                ++n;
    return n;
}

} // namespace

// Each slot shows the real framing window and drives it with synthetic mouse and key events from
// inside its modal loop, then checks what the window handed back.
class TestSelectPicture : public QObject {
    Q_OBJECT

    TestServices* services = nullptr;

    // The framing window's cursors are its canvas's own.
    static Qt::CursorShape canvasCursor(const WSelectPicture& s) { return s.Cnvs->cursor().shape(); }

private Q_SLOTS:
    void init()
    {
        // A fresh TestServices for each test; its record of the cursors applied to the board must
        // stay empty, because the framing window uses its own cursors.
        services = new TestServices;
        platform::ResetModuleStates();
        fixtures::applyEnglishTexts();
        // Set before any showing, because the canvas takes this cursor when the pointer enters it
        // with the pipette armed.
        UITexts::PickerCursor = pickerCursor();
    }
    void cleanup()
    {
        // Clearing the hook lets a later test meet the real QColorDialog. Destroying the window
        // makes each test start with a new one.
        WSelectPicture::ColorDialogHook = nullptr;
        WSelectPicture::destroyInstance();
        platform::ResetModuleStates();
        delete services;
        services = nullptr;
    }

    void theWindowAsDesigned()
    {
        WSelectPicture& w = showAndDrive(flat(20, 20, Qt::gray), [](WSelectPicture& s) {
            QCOMPARE(s.windowTitle(), QStringLiteral("Framing and background color"));
            // The canvas is 400 x 400 at (20, 14), with the three square buttons on the row at 426
            // and OK and Cancel on the row at 470.
            QCOMPARE(s.size(), QSize(440, 510));
            QCOMPARE(s.Cnvs->geometry(), QRect(20, 14, 400, 400));
            QCOMPARE(s.PBOk->geometry(), QRect(20, 470, 120, 21));
            QCOMPARE(s.PBCancel->geometry(), QRect(300, 470, 120, 21));
            QCOMPARE(s.BBCrop->geometry(), QRect(20, 426, 32, 32));
            QCOMPARE(s.BBBordure->geometry(), QRect(204, 426, 32, 32));
            QCOMPARE(s.RectBordure->geometry(), QRect(388, 426, 32, 32));
            QCOMPARE(s.PBOk->text(), QStringLiteral("Ok"));
            QCOMPARE(s.PBCancel->text(), QStringLiteral("Cancel"));
            QCOMPARE(s.BBCrop->toolTip(), QStringLiteral("Crop image"));
            QCOMPARE(s.BBBordure->toolTip(), QStringLiteral("Select in the image the background color"));
            QCOMPARE(s.RectBordure->toolTip(), QStringLiteral("Select the background color"));
            QVERIFY2(!s.windowFlags().testFlag(Qt::WindowCloseButtonHint), "no close box");
            // A new window starts with a white background colour.
            QCOMPARE(s.RectBordure->fillColor(), QColor(255, 255, 255));
            // The rectangle: a black border around its colour.
            const QImage rect = look(s.RectBordure);
            // A black one-pixel border at the corner and the fill colour at the centre of the 32 x
            // 32 rectangle.
            QCOMPARE(rect.pixel(0, 0), qRgb(0, 0, 0));
            QCOMPARE(rect.pixel(16, 16), qRgb(255, 255, 255));
            // Cancel ends the modal loop, so IsOk must stay false.
            click(s.PBCancel);
        });
        QVERIFY(!w.IsOk);
    }

    // However the last showing ended and wherever it left the focus, Return at the next is OK.
    void returnIsOkAtEveryShowing_data()
    {
        // How the first showing ends; the second showing must then start with OK holding the
        // focus, whatever the first one did.
        QTest::addColumn<QString>("lastEnd");
        QTest::newRow("Cancel clicked") << "click";
        QTest::newRow("Cancel reached with Tab and pressed with Space") << "tab-space";
        QTest::newRow("a crop, then Cancel clicked") << "crop-click";
        QTest::newRow("Return while Cancel has the focus") << "focus-return";
    }
    void returnIsOkAtEveryShowing()
    {
        QFETCH(QString, lastEnd);
        const auto pressOnFocus = [](WSelectPicture& s, Qt::Key key) {
            // Keys go to the focused widget, as a keyboard would send them, or to the window when
            // nothing has the focus.
            QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : &s;
            QTest::keyClick(target, key);
        };
        bool endedByReturn = false;
        WSelectPicture& w = showAndDrive(flat(80, 60, Qt::blue), [&](WSelectPicture& s) {
            QVERIFY(QTest::qWaitForWindowActive(&s));
            if (lastEnd == QLatin1String("click")) {
                click(s.PBCancel);
            } else if (lastEnd == QLatin1String("crop-click")) {
                // The first click starts framing and the second applies the untouched frame before
                // the showing is cancelled.
                click(s.BBCrop);
                click(s.BBCrop);
                click(s.PBCancel);
            } else {
                // Cancel takes the focus first, so the Return row presses Return while Cancel
                // holds it.
                s.PBCancel->setFocus();
                if (lastEnd == QLatin1String("tab-space")) {
                    // From OK, Tab must move the focus to Cancel; Space then presses Cancel.
                    s.PBOk->setFocus();
                    pressOnFocus(s, Qt::Key_Tab);
                    QCOMPARE(QApplication::focusWidget(), s.PBCancel);
                    pressOnFocus(s, Qt::Key_Space);
                } else {
                    // Return counts as OK even though Cancel has the focus, so this is the only
                    // row that expects IsOk.
                    pressOnFocus(s, Qt::Key_Return);
                    endedByReturn = true;
                }
            }
        });
        QCOMPARE(w.IsOk, endedByReturn);
        QVERIFY(!w.isVisible());

        bool stillUp = true;
        showAndDrive(flat(80, 60, Qt::blue), [&](WSelectPicture& s) {
            QVERIFY(QTest::qWaitForWindowActive(&s));
            // The new showing has reset the focus to OK, wherever the previous one left it.
            QCOMPARE(QApplication::focusWidget(), s.PBOk);
            pressOnFocus(s, Qt::Key_Return);
            stillUp = s.isVisible();
        });
        QVERIFY2(!stillUp, "Return left the window up");
        QVERIFY2(w.IsOk, "Return did not add the picture");
        // The 80 x 60 picture is scaled up to fill the canvas width, 5 times, giving 400 x 300.
        QCOMPARE(w.ResultPicture.Pict.size(), QSize(400, 300));
    }

    // Escape neither ends the showing nor drops the frame or the colour.
    void escapeDoesNothing()
    {
        // The hook answers the colour dialog with `chosen`, so no dialog appears.
        const QColor chosen(200, 10, 10);
        WSelectPicture::ColorDialogHook = [&](const QColor&) { return chosen; };
        bool stillUp = false;
        WSelectPicture& w = showAndDrive(fixtures::quarters(800, 600, false), [&](WSelectPicture& s) {
            // A press on the colour rectangle asks for a colour, here through the hook.
            press(s.RectBordure, QPoint(16, 16));
            click(s.BBCrop);
            // The bottom-right handle, dragged to (195, 195), leaves a frame over about the
            // top-left quarter of the shown picture.
            press(s.Cnvs, QPoint(395, 345));
            dragTo(s.Cnvs, QPoint(195, 195));
            release(s.Cnvs, QPoint(195, 195));
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &s, Qt::Key_Escape);
            stillUp = s.isVisible();
            // Framing is still on after Escape.
            QVERIFY(CropSelection::CropActive);
            click(s.PBOk);
        });
        QVERIFY2(stillUp, "Escape ended the showing");
        QVERIFY(w.IsOk);
        QCOMPARE(w.BordureColor, chosen);
        // The frame over the picture's top-left part was applied.
        QCOMPARE(w.ResultPicture.Pict.size(), QSize(400, 300));
        // The frame held only the top-left quarter, a single colour, so the centre of the result
        // matches its corner. That quarter is 400 x 300 of the picture's own pixels, which already
        // fits the canvas width.
        QCOMPARE(QColor(w.ResultPicture.Pict.pixel(200, 150)), QColor(w.ResultPicture.Pict.pixel(10, 10)));
    }

    // Moving the whole frame with the mouse: pushed against the picture's edge it is cut there,
    // by as far as the pointer went past it, and it keeps the narrower size when moved back.
    void theFrameMovedAgainstAnEdgeIsCutThere()
    {
        QRect atEdge, back;
        showAndDrive(fixtures::quarters(800, 600, false), [&](WSelectPicture& s) {
            click(s.BBCrop);
            // A 200 x 150 frame at the top-left of the picture shown at (0, 50).
            press(s.Cnvs, QPoint(400, 350));
            dragTo(s.Cnvs, QPoint(200, 200));
            release(s.Cnvs, QPoint(200, 200));
            // Grabbed inside, carried 80 px past the left edge, then back.
            press(s.Cnvs, QPoint(100, 125));
            dragTo(s.Cnvs, QPoint(60, 125));
            dragTo(s.Cnvs, QPoint(20, 125));
            // Read between the moves, while the mouse is still held.
            atEdge = frame();
            dragTo(s.Cnvs, QPoint(150, 125));
            release(s.Cnvs, QPoint(150, 125));
            back = frame();
            click(s.PBCancel);
        });
        // The frame already started at x 0, so being carried 80 px further left cuts 80 px from
        // its width, 200 - 80 = 120. The move from 20 to 150 then shifts it whole by 130, to x
        // 130.
        QCOMPARE(atEdge, QRect(0, 50, 120, 150));
        QCOMPARE(back, QRect(130, 50, 120, 150));
    }

    void theTitleAndHelpTagsFollowTheLanguage()
    {
        WSelectPicture* w = WSelectPicture::instance();
        // Setting the language index and applying it retitles the window that already exists.
        Langage = 1;
        ApplyLanguage();
        QCOMPARE(w->windowTitle(), QStringLiteral("Cadrage et couleur du fond"));
        QCOMPARE(w->BBCrop->toolTip(), QStringLiteral("Recadrer l'image"));
        QCOMPARE(w->BBBordure->toolTip(), QStringLiteral("Sélectionner dans l'image la couleur du fond"));
        QCOMPARE(w->RectBordure->toolTip(), QStringLiteral("Sélectionnez la couleur du fond"));
        // Another index keeps them.
        Langage = 4;
        // With index 4 the window still has the French texts applied under index 1.
        ApplyLanguage();
        QCOMPARE(w->windowTitle(), QStringLiteral("Cadrage et couleur du fond"));
        QCOMPARE(w->BBCrop->toolTip(), QStringLiteral("Recadrer l'image"));
        // A window made after the change has the texts of the language last applied.
        WSelectPicture::destroyInstance();
        // A window made after destroyInstance takes its texts from the language last applied.
        QCOMPARE(WSelectPicture::instance()->windowTitle(), QStringLiteral("Cadrage et couleur du fond"));
        // Back to index 0 before the test ends.
        Langage = 0;
        ApplyLanguage();
    }

    void okWithoutFramingGivesThePictureAtItsShownSize_data()
    {
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<QRect>("shown");
        // Fitted into 400 x 400 keeping proportions and centred. 800 x 600 is halved to 400 x 300,
        // with a top of (400 - 300) / 2 = 50; 100 x 50 is multiplied by 4 to 400 x 200, with a top
        // of 100.
        QTest::newRow("800 x 600") << QSize(800, 600) << QRect(0, 50, 400, 300);
        QTest::newRow("100 x 50, scaled up") << QSize(100, 50) << QRect(0, 100, 400, 200);
        QTest::newRow("square") << QSize(64, 64) << QRect(0, 0, 400, 400);
        // 1000 x 1 would scale to 0.4 px high; it is shown as one row at y 199, (400 - 1) / 2
        // rounded down. The column is the same case turned on its side.
        QTest::newRow("a line") << QSize(1000, 1) << QRect(0, 199, 400, 1);
        QTest::newRow("a column") << QSize(1, 1000) << QRect(199, 0, 1, 400);
    }
    void okWithoutFramingGivesThePictureAtItsShownSize()
    {
        QFETCH(QSize, picture);
        QFETCH(QRect, shown);
        QRect seen;
        QImage canvas;
        WSelectPicture& w = showAndDrive(flat(picture.width(), picture.height(), Qt::blue), [&](WSelectPicture& s) {
            // Read inside the loop, while the window's placement of the picture is still current.
            seen = shownRect();
            canvas = look(s.Cnvs);
            click(s.PBOk);
        });
        QCOMPARE(seen, shown);
        // The picture over the white background.
        QCOMPARE(canvas.pixel(shown.center()), qRgb(0, 0, 255));
        // Only pictures shown with a margin above them have white on the canvas's top row.
        if (shown.top() > 0)
            QCOMPARE(canvas.pixel(shown.center().x(), 0), qRgb(255, 255, 255));
        QVERIFY(w.IsOk);
        QVERIFY(!w.isVisible());
        // The result has the shown size, not the picture's own: 800 x 600 gives 400 x 300.
        QCOMPARE(w.ResultPicture.Pict.size(), shown.size());
        QVERIFY(!w.ResultPicture.HasAMask);
        // After OK the window no longer holds the picture it was given.
        QVERIFY2(w.P.isNull(), "the large picture is let go");
    }

    void aCropWithTheMouse()
    {
        int grabbedCursor = 0;
        QImage atStart, whileDragging, whileMoving, afterCrop;
        QRect afterResize, afterMove;
        QSize cropped;
        WSelectPicture& w = showAndDrive(fixtures::quarters(800, 600, false), [&](WSelectPicture& s) {
            // The first click starts framing with the frame over the whole shown picture.
            click(s.BBCrop);
            QVERIFY(CropSelection::CropActive);
            QCOMPARE(frame(), QRect(0, 50, 400, 300));
            atStart = look(s.Cnvs);

            // (395, 345) lies on the bottom-right handle of the frame (0, 50)-(399, 349); dragging
            // it 100 px up and left leaves 300 x 200.
            press(s.Cnvs, QPoint(395, 345));
            dragTo(s.Cnvs, QPoint(295, 245));
            // Read during the drag, before the release sets the arrow back.
            grabbedCursor = canvasCursor(s);
            afterResize = frame();
            whileDragging = look(s.Cnvs);
            release(s.Cnvs, QPoint(295, 245));
            QCOMPARE(canvasCursor(s), Qt::ArrowCursor);

            // A press inside the frame, off its handles, grabs the whole frame; the two 25 px
            // steps move it by (50, 50).
            press(s.Cnvs, QPoint(150, 150));
            dragTo(s.Cnvs, QPoint(175, 175));
            dragTo(s.Cnvs, QPoint(200, 200));
            afterMove = frame();
            whileMoving = look(s.Cnvs);
            release(s.Cnvs, QPoint(200, 200));

            // The second click applies the frame. Canvas (50, 100) and 300 x 200, doubled from the
            // shown origin (0, 50), is the picture's (100, 100) and 600 x 400.
            click(s.BBCrop);
            QVERIFY(!CropSelection::CropActive);
            // The window's picture is now the cropped piece, at the picture's own resolution.
            cropped = s.P.size();
            afterCrop = look(s.Cnvs);
            click(s.PBOk);
        });
        // A check that failed inside the loop leaves the captured images empty, so nothing below
        // is compared.
        if (QTest::currentTestFailed())
            return;

        // At the start: the frame over the whole picture, its first handle yellow, the read-out
        // in the middle.
        QCOMPARE(atStart.pixel(0, 200), kRed);
        // The frame's one-pixel lines run along the shown picture's edges, x 0 and 399 and y 50
        // and 349.
        QCOMPARE(atStart.pixel(399, 200), kRed);
        QCOMPARE(atStart.pixel(200, 50), kRed);
        QCOMPARE(atStart.pixel(200, 349), kRed);
        // The top-left handle is the highlighted one at the start, and the bottom-right one is
        // red.
        QCOMPARE(atStart.pixel(5, 55), kYellow);
        QCOMPARE(atStart.pixel(395, 345), kRed);

        // Dragging the bottom-right handle: it is the yellow one, with the open hand.
        QCOMPARE(grabbedCursor, int(Qt::OpenHandCursor));
        // The handle moved by (-100, -100) takes 100 px off both sides: 300 x 200.
        QCOMPARE(afterResize, QRect(0, 50, 300, 200));
        QCOMPARE(whileDragging.pixel(295, 245), kYellow);
        QCOMPARE(whileDragging.pixel(5, 55), kRed);
        // A point the frame gave up is drawn as it was when the frame still covered it.
        QCOMPARE(whileDragging.pixel(350, 300), atStart.pixel(350, 300));

        // Moving the whole frame: both handles red.
        QCOMPARE(afterMove, QRect(50, 100, 300, 200));
        // While the whole frame moves, neither handle is highlighted.
        QCOMPARE(whileMoving.pixel(55, 105), kRed);
        QCOMPARE(whileMoving.pixel(345, 295), kRed);

        // Applied: the part of the picture under the frame, at the picture's own resolution,
        // fitted to the canvas again without a frame.
        QCOMPARE(cropped, QSize(600, 400));
        // No frame is left on the right edge: the green quarter shows there.
        const QRgb edge = afterCrop.pixel(399, 120);
        // The green quarter at the canvas's right edge means the frame is no longer drawn there.
        QVERIFY2(qGreen(edge) > 200 && qRed(edge) < 60, "the frame is still drawn");
        // 600 x 400 fitted to the canvas width is 400 x 266, since 400 * 400 / 600 = 266.7 and the
        // fraction is dropped.
        QCOMPARE(w.ResultPicture.Pict.size(), QSize(400, 266));
        const QImage& r = w.ResultPicture.Pict;
        // The crop (100, 100)-(700, 500) spans all four quarters of the 800 x 600 picture, whose
        // borders lie at x 400 and y 300.
        QCOMPARE(r.pixel(20, 20), qRgb(255, 0, 0));
        QCOMPARE(r.pixel(380, 20), qRgb(0, 255, 0));
        QCOMPARE(r.pixel(20, 246), qRgb(0, 0, 255));
        QCOMPARE(r.pixel(380, 246), qRgb(255, 255, 255));
    }

    void twoCropsInARow()
    {
        QSize first, second;
        QRect secondFrame;
        QImage piece;
        WSelectPicture& w = showAndDrive(fixtures::quarters(800, 600, false), [&](WSelectPicture& s) {
            click(s.BBCrop);
            // Top-left handle from (2, 52) to (102, 102): the frame becomes 300 x 250 on the
            // canvas, which is 600 x 500 of the picture from (200, 100).
            press(s.Cnvs, QPoint(2, 52));
            dragTo(s.Cnvs, QPoint(102, 102));
            release(s.Cnvs, QPoint(102, 102));
            click(s.BBCrop);
            first = s.P.size();

            // The second frame is laid over the picture the first crop made.
            click(s.BBCrop);
            // The new frame covers all of the first crop's shown picture, 400 x 333 at (0, 33).
            QCOMPARE(frame(), shownRect());
            // Its top-left corner is grabbed; moving it to (200, 100) keeps the bottom-right
            // corner at (399, 365), leaving 200 x 266.
            press(s.Cnvs, QPoint(frame().left(), frame().top()));
            dragTo(s.Cnvs, QPoint(200, 100));
            release(s.Cnvs, QPoint(200, 100));
            secondFrame = frame();
            click(s.BBCrop);
            second = s.P.size();
            piece = s.P;
            click(s.PBOk);
        });
        if (QTest::currentTestFailed())
            return;
        // 600 x 500 from (200, 100): shown at (0, 33) in 400 x 333.
        QCOMPARE(first, QSize(600, 500));
        // 200 x 266 on the canvas, scaled by 1.5 back to the 600 x 500 piece, is 300 x 400 from
        // (300, 100).
        QCOMPARE(secondFrame, QRect(200, 100, 200, 266));
        // Of those, 300 x 400 from (300, 100): the picture's own (500, 200) to its corner.
        QCOMPARE(second, QSize(300, 400));
        // The piece starts at the original picture's (500, 200), in the green quarter, and ends at
        // its white corner (799, 599).
        QCOMPARE(piece.pixel(0, 0), qRgb(0, 255, 0));
        QCOMPARE(piece.pixel(299, 399), qRgb(255, 255, 255));
        // 300 x 400 already fits the 400 x 400 canvas at its own size.
        QCOMPARE(w.ResultPicture.Pict.size(), QSize(300, 400));
    }

    void thePipetteTakesTheColourAndTheSameClickGrabsTheFrame()
    {
        bool armed = false;
        bool cursorOnArm = false, cursorOnEnter = false;
        int windowCursor = -1;
        QColor taken, rectangle;
        int afterPick = -1;
        QRect dragged;
        WSelectPicture& w = showAndDrive(fixtures::quarters(800, 600, false), [&](WSelectPicture& s) {
            click(s.BBCrop);
            // Arms the pipette while framing is on.
            click(s.BBBordure);
            armed = s.GetColorInside;
            // On the button the pointer is not the pipette yet; it becomes one on entering the canvas.
            cursorOnArm = platform::MouseCursor::same(s.Cnvs->cursor(), UITexts::PickerCursor);
            // Entering the window itself gives the arrow; only the canvas gets the pipette.
            enter(&s, QPoint(0, 0));
            windowCursor = s.cursor().shape();
            enter(s.Cnvs, QPoint(200, 20));
            cursorOnEnter = platform::MouseCursor::same(s.Cnvs->cursor(), UITexts::PickerCursor);

            // On the top-left handle, over the red quarter.
            press(s.Cnvs, QPoint(5, 55));
            taken = s.BordureColor;
            rectangle = s.RectBordure->fillColor();
            // After one pick the pipette is disarmed and the arrow is back.
            afterPick = canvasCursor(s);
            // The handle is dragged by (100, 50), so the frame becomes (100, 100) and 300 x 250.
            dragTo(s.Cnvs, QPoint(105, 105));
            dragged = frame();
            release(s.Cnvs, QPoint(105, 105));

            // On the margin the pipette takes the background colour, which is now red.
            click(s.BBBordure);
            // y 10 is above the shown picture, which starts at y 50.
            press(s.Cnvs, QPoint(200, 10));
            release(s.Cnvs, QPoint(200, 10));
            click(s.PBOk);
        });
        if (QTest::currentTestFailed())
            return;
        QVERIFY(armed);
        QVERIFY(!cursorOnArm);
        QCOMPARE(windowCursor, int(Qt::ArrowCursor));
        QVERIFY(cursorOnEnter);
        // Only the canvas's own cursor changed; nothing was applied to the board.
        QVERIFY2(services->cursors.applied.isEmpty(), "the board's cursor is not the framing window's");
        QCOMPARE(taken, QColor(255, 0, 0));
        QCOMPARE(rectangle, QColor(255, 0, 0));
        QCOMPARE(afterPick, int(Qt::ArrowCursor));
        // The drag followed: the same press grabbed the top-left handle.
        QCOMPARE(dragged, QRect(100, 100, 300, 250));
        QCOMPARE(w.BordureColor, QColor(255, 0, 0));
        // OK applied the pending frame: 600 x 500 from (200, 100).
        QVERIFY(w.IsOk);
        // OK applied the pending frame, 600 x 500 of the picture, fitted to 400 x 333.
        QCOMPARE(w.ResultPicture.Pict.size(), QSize(400, 333));
        QCOMPARE(w.ResultPicture.Pict.pixel(380, 10), qRgb(0, 255, 0));
        // OK also ends framing.
        QVERIFY(!CropSelection::CropActive);
    }

    void aTransparentPartGivesTheCurrentColour()
    {
        GameGlobals::KeepTransparency = true;
        const QColor chosen(10, 20, 30);
        WSelectPicture::ColorDialogHook = [&](const QColor&) { return chosen; };
        // Shown at (0, 50), the picture's transparent bottom-right quarter covers canvas (300,
        // 300).
        WSelectPicture& w = showAndDrive(fixtures::quarters(800, 600, true), [&](WSelectPicture& s) {
            press(s.RectBordure, QPoint(16, 16));
            // The background shows through the transparent quarter.
            QCOMPARE(look(s.Cnvs).pixel(300, 300), chosen.rgb());
            click(s.BBBordure);
            // A pick on a transparent pixel leaves the background at the current colour, `chosen`.
            press(s.Cnvs, QPoint(300, 300));
            release(s.Cnvs, QPoint(300, 300));
            click(s.PBOk);
        });
        QCOMPARE(w.BordureColor, chosen);
        // The picture came from a source with transparency and KeepTransparency is set, so the
        // result keeps a mask.
        QVERIFY(w.ResultPicture.HasAMask);
    }

    void theChosenColourSurvivesTheColourDialogAndMessageBoxes()
    {
        const QColor chosen(30, 160, 90);
        QString prompt;
        QColor afterDialog, afterMessage, afterCancel, margin;
        WSelectPicture& w = showAndDrive(flat(800, 600, Qt::black), [&](WSelectPicture& s) {
            // Answers the next QColorDialog when it opens, after recording its title.
            whenModal<QColorDialog>([&](QColorDialog& d) {
                prompt = d.windowTitle();
                d.setCurrentColor(chosen);
                d.accept();
            });
            // A press and release on the rectangle opens the real dialog.
            press(s.RectBordure, QPoint(10, 10));
            release(s.RectBordure, QPoint(10, 10));
            afterDialog = s.BordureColor;
            // The margin above the shown picture is painted in the new background colour.
            margin = look(s.Cnvs).pixelColor(200, 10);
            // The window is made active again after the dialog, as it would be after a user closed
            // it.
            s.activateWindow();

            whenModal<QMessageBox>([](QMessageBox& m) { m.accept(); });
            // A message box owned by the window, opened and closed, must leave the colour alone.
            QMessageBox box(QMessageBox::NoIcon, QString(), QStringLiteral("a message"), QMessageBox::Ok, &s);
            box.exec();
            s.activateWindow();
            afterMessage = s.BordureColor;

            // A cancelled dialog changes nothing.
            whenModal<QColorDialog>([](QColorDialog& d) {
                // The dialog is set to yellow but rejected, so `chosen` must remain.
                d.setCurrentColor(Qt::yellow);
                d.reject();
            });
            press(s.RectBordure, QPoint(10, 10));
            release(s.RectBordure, QPoint(10, 10));
            afterCancel = s.BordureColor;
            click(s.PBOk);
        });
        QCOMPARE(prompt, QStringLiteral("Select a Color"));
        QCOMPARE(afterDialog, chosen);
        QCOMPARE(margin, chosen);
        QCOMPARE(afterMessage, chosen);
        QCOMPARE(afterCancel, chosen);
        QVERIFY(w.IsOk);
        QCOMPARE(w.BordureColor, chosen);
        QCOMPARE(w.RectBordure->fillColor(), chosen);
    }

    void cancelWhileFramingDropsTheFrameAndTheNextShowingStartsAfresh()
    {
        const QColor chosen(200, 10, 10);
        WSelectPicture::ColorDialogHook = [&](const QColor&) { return chosen; };
        WSelectPicture& w = showAndDrive(fixtures::quarters(800, 600, false), [&](WSelectPicture& s) {
            // A colour, a moved frame and an armed pipette are all pending when Cancel is clicked.
            press(s.RectBordure, QPoint(16, 16));
            click(s.BBCrop);
            press(s.Cnvs, QPoint(395, 345));
            dragTo(s.Cnvs, QPoint(100, 100));
            release(s.Cnvs, QPoint(100, 100));
            click(s.BBBordure);
            click(s.PBCancel);
        });
        QVERIFY(!w.IsOk);
        // Cancel ends framing and lets go of both the picture and the crop's source.
        QVERIFY(!CropSelection::CropActive);
        QVERIFY(w.P.isNull());
        QVERIFY(CropSelection::CropSourcePict.isNull());
        // The caller reads nothing after Cancel; the colour stays until the next showing.
        QCOMPARE(w.BordureColor, chosen);

        bool framing = true, pipette = true;
        QColor colour;
        QImage canvas;
        showAndDrive(fixtures::quarters(800, 600, false), [&](WSelectPicture& s) {
            // The next showing starts with framing and the pipette off and the colour back to
            // white.
            framing = CropSelection::CropActive;
            pipette = s.GetColorInside;
            colour = s.BordureColor;
            canvas = look(s.Cnvs);
            // A press on the canvas neither picks nor grabs.
            press(s.Cnvs, QPoint(5, 55));
            release(s.Cnvs, QPoint(5, 55));
            // With neither framing nor the pipette on, the press over red changes no colour.
            QCOMPARE(s.BordureColor, QColor(255, 255, 255));
            click(s.PBOk);
        });
        QVERIFY(!framing);
        QVERIFY(!pipette);
        QCOMPARE(colour, QColor(255, 255, 255));
        QCOMPARE(w.RectBordure->fillColor(), QColor(255, 255, 255));
        // No frame: the green quarter at the right edge, the white margin above.
        QCOMPARE(canvas.pixel(399, 100), qRgb(0, 255, 0));
        // Without a frame the margin above the picture is plain white.
        QCOMPARE(canvas.pixel(200, 20), qRgb(255, 255, 255));
        // The whole picture, uncropped.
        QCOMPARE(w.ResultPicture.Pict.size(), QSize(400, 300));
    }

    void theResultHasAMaskOnlyWhenTheTransparencyIsKept_data()
    {
        QTest::addColumn<bool>("keep");
        QTest::newRow("kept") << true;
        QTest::newRow("not kept") << false;
    }
    void theResultHasAMaskOnlyWhenTheTransparencyIsKept()
    {
        QFETCH(bool, keep);
        GameGlobals::KeepTransparency = keep;
        QImage piece;
        // The right half: green above, transparent below.
        WSelectPicture& w = showAndDrive(fixtures::quarters(800, 600, true), [&](WSelectPicture& s) {
            // From (0, 50) to (200, 50) the top-left handle leaves the right half, canvas (200,
            // 50) and 200 x 300, which is the picture's 400 x 600 from (400, 0).
            click(s.BBCrop);
            press(s.Cnvs, QPoint(0, 50));
            dragTo(s.Cnvs, QPoint(200, 50));
            release(s.Cnvs, QPoint(200, 50));
            click(s.BBCrop);
            piece = s.P;
            click(s.PBOk);
        });
        QCOMPARE(piece.size(), QSize(400, 600));
        // The cropped piece keeps an alpha channel only when transparency is kept.
        QCOMPARE(piece.hasAlphaChannel(), keep);
        const TPicture& r = w.ResultPicture;
        QCOMPARE(r.HasAMask, keep);
        QCOMPARE(r.Pict.hasAlphaChannel(), keep);
        // 400 x 600 fitted to the canvas height is 266 x 400, since 400 * 400 / 600 = 266.7 and
        // the fraction is dropped.
        QCOMPARE(r.Pict.size(), QSize(266, 400));
        QCOMPARE(r.Pict.pixel(130, 50), qRgb(0, 255, 0));
        // The lower part is transparent when kept; otherwise it reads as white.
        if (keep)
            QCOMPARE(qAlpha(r.Pict.pixel(130, 350)), 0);
        else
            QCOMPARE(r.Pict.pixel(130, 350), qRgb(255, 255, 255));
    }

    void theFrameIsRedrawnOnlyWhenItChanges()
    {
        QList<int> counts;
        showAndDrive(fixtures::quarters(800, 600, false), [&](WSelectPicture& s) {
            click(s.BBCrop);
            // Counting starts after the crop click, so only the press and drags are counted.
            s.Cnvs->resetDamageCount();
            press(s.Cnvs, QPoint(395, 345));
            // The press and a drag to the same point change nothing, so nothing is redrawn.
            counts << s.Cnvs->damageCount();
            dragTo(s.Cnvs, QPoint(395, 345));
            counts << s.Cnvs->damageCount();
            // A one-pixel move redraws once; repeating the same point adds nothing.
            dragTo(s.Cnvs, QPoint(394, 345));
            counts << s.Cnvs->damageCount();
            dragTo(s.Cnvs, QPoint(394, 345));
            counts << s.Cnvs->damageCount();
            // Beyond the picture the handle is held at the picture's corner, so the second move
            // outside changes nothing further.
            dragTo(s.Cnvs, QPoint(500, 500));
            counts << s.Cnvs->damageCount();
            // Beyond the picture the frame stays at its edge.
            dragTo(s.Cnvs, QPoint(600, 700));
            counts << s.Cnvs->damageCount();
            release(s.Cnvs, QPoint(600, 700));
            click(s.PBCancel);
        });
        // Redraws counted after each step, in order.
        QCOMPARE(counts, (QList<int>{0, 0, 1, 1, 2, 2}));
    }

    void theReadOutStandsOutAgainstThePicture_data()
    {
        QTest::addColumn<QColor>("picture");
        QTest::addColumn<QColor>("ink");
        // Dark pictures get a white read-out and light ones a black one; middle grey (100, 100,
        // 100) gets (192, 192, 192).
        QTest::newRow("dark picture, light read-out") << QColor(0, 0, 0) << QColor(255, 255, 255);
        QTest::newRow("light picture, dark read-out") << QColor(255, 255, 255) << QColor(0, 0, 0);
        QTest::newRow("middle grey") << QColor(100, 100, 100) << QColor(192, 192, 192);
    }
    void theReadOutStandsOutAgainstThePicture()
    {
        QFETCH(QColor, picture);
        QFETCH(QColor, ink);
        QImage canvas;
        // A 400 x 400 picture fills the canvas, so the new frame covers all of it and the read-out
        // sits at its centre.
        showAndDrive(flat(400, 400, picture), [&](WSelectPicture& s) {
            click(s.BBCrop);
            canvas = look(s.Cnvs);
            click(s.PBCancel);
        });
        // The read-out's two lines sit in the middle of the frame.
        QVERIFY2(inkPixels(canvas, QRect(150, 180, 100, 40), ink, picture) > 30,
                 "no read-out in the middle of the frame");
        // None in a corner area away from the read-out.
        QCOMPARE(inkPixels(canvas, QRect(100, 100, 40, 40), ink, picture), 0);
    }

    void aReadOutWiderThanItsFrameTakesItsColourOnTheCanvas()
    {
        // Any warning containing "coordinate" fails the test, so drawing a read-out that starts
        // off the canvas must not warn.
        QTest::failOnWarning(QRegularExpression(QStringLiteral("coordinate")));
        QImage canvas;
        showAndDrive(flat(400, 400, Qt::white), [&](WSelectPicture& s) {
            click(s.BBCrop);
            press(s.Cnvs, QPoint(398, 398));
            // Dragging past the left edge to x -1 leaves the frame one pixel wide at x 0.
            dragTo(s.Cnvs, QPoint(-1, 398));
            release(s.Cnvs, QPoint(-1, 398));
            QCOMPARE(frame(), QRect(0, 0, 1, 400));
            canvas = look(s.Cnvs);
            click(s.PBCancel);
        });
        // The read-out starts left of the canvas; it takes its colour from the canvas's left edge.
        QVERIFY2(inkPixels(canvas, QRect(1, 170, 45, 60), Qt::black, Qt::white) > 10, "no dark read-out");
    }

    void shiftFromTheEventSquaresAHandleDrag()
    {
        QRect square, plain;
        showAndDrive(fixtures::quarters(800, 600, false), [&](WSelectPicture& s) {
            click(s.BBCrop);
            // The top-left handle dragged to (100, 60) gives 300 x 290 without Shift.
            press(s.Cnvs, QPoint(0, 50));
            dragTo(s.Cnvs, QPoint(100, 60));
            plain = frame();
            // With Shift in the event's modifiers the frame becomes square on its shorter side,
            // 290 x 290, with its top-left corner kept at (100, 60).
            dragTo(s.Cnvs, QPoint(100, 60), Qt::ShiftModifier);
            square = frame();
            release(s.Cnvs, QPoint(100, 60));
            click(s.PBCancel);
        });
        QCOMPARE(square, QRect(100, 60, 290, 290));
        QCOMPARE(plain, QRect(100, 60, 300, 290));
    }

    void shiftFromTheKeyboardSquaresTheEndOfAMove()
    {
        bool keyboardShift = false;
        // The keyboard's Shift state is read through this hook, here from the local flag.
        CropSelection::state.AsyncShiftKey = [&] { return keyboardShift; };
        QRect moved, squared;
        showAndDrive(fixtures::quarters(800, 600, false), [&](WSelectPicture& s) {
            click(s.BBCrop);
            // Bottom-right handle from (395, 345) to (145, 345): the frame becomes (0, 50) and 150
            // x 300.
            press(s.Cnvs, QPoint(395, 345));
            dragTo(s.Cnvs, QPoint(145, 345));
            release(s.Cnvs, QPoint(145, 345));
            // 150 x 300, moved along the bottom edge.
            press(s.Cnvs, QPoint(75, 200));
            dragTo(s.Cnvs, QPoint(100, 200));
            moved = frame();
            keyboardShift = true;
            // Shift now held: the next one-pixel step moves the frame to x 26 and squares it to
            // 150 x 150 on its bottom edge, so its top is 349 - 150 + 1 = 200.
            dragTo(s.Cnvs, QPoint(101, 200));
            squared = frame();
            release(s.Cnvs, QPoint(101, 200));
            click(s.PBCancel);
        });
        QCOMPARE(moved, QRect(25, 50, 150, 300));
        // Squared on its bottom edge.
        QCOMPARE(squared, QRect(26, 200, 150, 150));
    }

    void theCursorsFollowThePointer()
    {
        showAndDrive(flat(200, 200, Qt::gray), [&](WSelectPicture& s) {
            enter(&s, QPoint(5, 5));
            QCOMPARE(s.cursor().shape(), Qt::ArrowCursor);
            // Entering the canvas without the pipette leaves the pointer alone.
            enter(s.Cnvs, QPoint(5, 5));
            QCOMPARE(canvasCursor(s), Qt::ArrowCursor);
            // Without framing a press is not taken, and a drag does nothing.
            press(s.Cnvs, QPoint(50, 50));
            dragTo(s.Cnvs, QPoint(60, 60));
            release(s.Cnvs, QPoint(60, 60));
            QCOMPARE(canvasCursor(s), Qt::ArrowCursor);
            click(s.PBCancel);
        });
        // The board's cursor was never touched.
        QVERIFY2(services->cursors.applied.isEmpty(), "the board's cursor is not the framing window's");
    }
};

// Creates the application object and runs every private slot in turn, with init before each and
// cleanup after it.
QTEST_MAIN(TestSelectPicture)
#include "tst_selectpicture.moc"
