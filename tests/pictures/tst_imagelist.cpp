// The image list, driven with mouse and key events on its own widgets inside its modal loop:
// its design, the picture column beside the scroll bar, the selection, deleting and restoring an
// added picture, OK and Cancel.
#include "board/GameGlobals.h"
#include "board/MW.h"
#include "board/TPersonnage.h"
#include "common/BuiltInResources.h"
#include "pictures/WBildList.h"
#include "platform/ModuleState.h"
#include "platform/MouseCursor.h"

#include "PictureFixtures.h"
#include "TestServices.h"
#include "WhenShown.h"
#include "WindowFixtures.h"

#include <QApplication>
#include <QEnterEvent>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QTest>

namespace {

// Built-in characters come first in myPersonnage; init gives each of them true as the fourth
// constructor argument, and the tests expect their rows to offer no Delete button.
constexpr int kBuiltIns = 18;
// Added pictures follow the built-ins, so the first added row is kBuiltIns, 18, and the list holds
// 20 rows; only these rows show Delete and Restore in the tests.
constexpr int kAdded = 2;

using fixtures::flat;

// The characters live on the MW singleton, so every test fills and empties that one shared list.
QList<std::shared_ptr<TPersonnage>>& characters()
{
    return MW::instance()->myPersonnage;
}

// The picture cell of a row, brought into view.
QRect pictureCell(WBildList& w, int row)
{
    // Scrolls the row into view first, since the cell rectangle is in viewport coordinates and a
    // scrolled-off row would lie outside the viewport; column 1 holds the thumbnail, column 0 the
    // visibility box.
    w.LBPict->scrollToItem(w.LBPict->item(row, 1));
    return w.LBPict->visualItemRect(w.LBPict->item(row, 1));
}

void clickPicture(WBildList& w, int row)
{
    // Clicks the centre of the thumbnail cell, which selects the row.
    QTest::mouseClick(w.LBPict->viewport(), Qt::LeftButton, {}, pictureCell(w, row).center());
}

// A click on the row's visibility box.
void clickCheckBox(WBildList& w, int row)
{
    w.LBPict->scrollToItem(w.LBPict->item(row, 0));
    const QRect cell = w.LBPict->visualItemRect(w.LBPict->item(row, 0));
    QTest::mouseClick(w.LBPict->viewport(), Qt::LeftButton, {}, cell.center());
}

QImage listImage(WBildList& w)
{
    // Grabs what the viewport shows and converts it to RGB32, so its pixels compare directly with
    // QRgb values.
    return w.LBPict->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

bool isHighlight(const WBildList& w, QRgb pixel)
{
    // The highlight colour differs between the active and inactive palettes, and whether the
    // dialog is active while grabbing can vary, so either colour counts as selected.
    const QPalette& p = w.LBPict->palette();
    return pixel == p.color(QPalette::Active, QPalette::Highlight).rgb()
        || pixel == p.color(QPalette::Inactive, QPalette::Highlight).rgb();
}

// Shows the list modally and runs the script inside its loop.
bool showList(const std::function<void(WBildList&)>& script)
{
    // ShowModal blocks in its own loop until the dialog closes, so the script reaches the widgets
    // through WhenShown while the dialog is up.
    WhenShown<WBildList> inside(script);
    WBildList::instance()->ShowModal();
    // False when the script never ran, which fails the caller's QVERIFY instead of passing a test
    // that checked nothing.
    return inside.ran();
}

} // namespace

class TestImageList : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        fixtures::applyEnglishTexts();
    }

    void cleanupTestCase()
    {
        // The list is destroyed before MW, whose characters it displays.
        WBildList::destroyInstance();
        MW::destroyInstance();
    }

    void init()
    {
        // Each test starts from reset module state, English texts and the same 20 characters: 18
        // built-ins at y 200, then two added pictures 60 and 40 wide at y 700.
        platform::ResetModuleStates();
        fixtures::applyEnglishTexts();
        characters().clear();
        // Hue steps of 20 give 18 different colours, from 0 to 340, so each row's thumbnail can be
        // told apart.
        for (int i = 0; i < kBuiltIns; ++i)
            characters().append(std::make_shared<TPersonnage>(flat(80, 60, QColor::fromHsv(i * 20, 200, 220)),
                                                              100 + 50 * i, 200, true, false));
        characters().append(std::make_shared<TPersonnage>(flat(60, 60, QColor(200, 100, 50)), 900, 700, false, false));
        characters().append(std::make_shared<TPersonnage>(flat(40, 60, QColor(20, 90, 200)), 950, 700, false, false));
        // Cleared so the tests can tell whether OK flagged the picture data as changed.
        GameGlobals::PictDataChanged = false;
    }

    // Empties the shared list so no character carries over into the next test.
    void cleanup() { characters().clear(); }

    void theDeleteHelpFollowsTheLanguage()
    {
        WBildList* w = WBildList::instance();
        // Value 2 selects German here, as the compared text shows.
        Langage = 2;
        ApplyLanguage();
        QCOMPARE(w->LabelHelpErase->text(), QStringLiteral("Löscht oder setzt das ausgewählte Bild"));
        // An unknown language value leaves the last applied text in place.
        Langage = -1;
        ApplyLanguage();
        QCOMPARE(w->LabelHelpErase->text(), QStringLiteral("Löscht oder setzt das ausgewählte Bild"));
        // Back to English, which every later test compares against.
        fixtures::applyEnglishTexts();
        QCOMPARE(w->LabelHelpErase->text(), QStringLiteral("Delete or restores the selected image"));
    }

    void designValues()
    {
        TestServices services;
        QVERIFY(showList([&](WBildList& w) {
            QCOMPARE(w.windowTitle(), QStringLiteral("List of images"));
            QVERIFY(w.isModal());
            QVERIFY(!w.windowFlags().testFlag(Qt::WindowCloseButtonHint));
            QVERIFY(!w.windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
            QVERIFY(!w.windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
            QCOMPARE(w.size(), QSize(263, 351));
            // Equal minimum and maximum sizes make the dialog's size fixed.
            QCOMPARE(w.minimumSize(), w.maximumSize());
            // Centred on a 1920 by 1200 screen: (1920 - 263) / 2 = 828 and (1200 - 351) / 2 = 424.
            QCOMPARE(w.pos(), QPoint((1920 - 263) / 2, (1200 - 351) / 2));

            QCOMPARE(w.LabelHelp->geometry(), QRect(119, 16, 124, 87));
            QCOMPARE(w.LabelHelp->text(), QStringLiteral("Click in column V to fix visibility of the image."));
            QVERIFY(w.LabelHelp->wordWrap());
            QCOMPARE(w.PBOk->geometry(), QRect(123, 115, 120, 21));
            QCOMPARE(w.PBOk->text(), QStringLiteral("Ok"));
            // OK is the default button, which is why Return confirms in the tests below.
            QVERIFY(w.PBOk->isDefault());
            QCOMPARE(w.PBCancel->geometry(), QRect(123, 164, 120, 21));
            QCOMPARE(w.PBCancel->text(), QStringLiteral("Cancel"));
            QCOMPARE(w.PBDelete->geometry(), QRect(123, 212, 120, 20));
            // Delete and its help stay hidden until an added picture is selected.
            QVERIFY(w.PBDelete->isHidden());
            QCOMPARE(w.LabelHelpErase->geometry(), QRect(119, 244, 121, 87));
            QVERIFY(w.LabelHelpErase->isHidden());
            QCOMPARE(w.LabelHelpErase->text(), QStringLiteral("Delete or restores the selected image"));

            // The list: 87 wide where the scroll bar leaves both columns whole, wider by what a
            // broader scroll bar takes.
            const int scrollBar = w.LBPict->verticalScrollBar()->sizeHint().width();
            // Worked: with a 12-pixel scroll bar, 25 + 50 + 12 = 87; with a 16-pixel one the list
            // is 91 wide. Its right edge, 22 + width - 1, must still stay left of the help label
            // at x 119.
            QCOMPARE(w.LBPict->geometry(), QRect(22, 16, std::max(87, 25 + 50 + scrollBar), 315));
            QVERIFY2(w.LBPict->geometry().right() < w.LabelHelp->x(), "the list runs under the help text");
            QCOMPARE(w.LBPict->frameShape(), QFrame::NoFrame);
            QCOMPARE(w.LBPict->columnCount(), 2);
            QCOMPARE(w.LBPict->columnWidth(0), 25);
            QCOMPARE(w.LBPict->columnWidth(1), 50);
            QCOMPARE(w.LBPict->horizontalHeaderItem(0)->text(), QStringLiteral("V"));
            QCOMPARE(w.LBPict->horizontalHeaderItem(1)->text(), QStringLiteral("   I"));
            QCOMPARE(w.LBPict->horizontalHeader()->sectionResizeMode(0), QHeaderView::Fixed);
            // One row per character, built-ins and added pictures alike.
            QCOMPARE(w.LBPict->rowCount(), kBuiltIns + kAdded);
            for (int r = 0; r < w.LBPict->rowCount(); ++r)
                QCOMPARE(w.LBPict->rowHeight(r), 50);
            QVERIFY(w.LBPict->showGrid());
            QCOMPARE(w.LBPict->selectionMode(), QAbstractItemView::SingleSelection);
            QCOMPARE(w.LBPict->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
            QVERIFY(w.LBPict->selectionModel()->selectedRows().isEmpty());
            // Nothing is selected on opening, and ChoosenPersonnage is -1 to match.
            QCOMPARE(w.ChoosenPersonnage, -1);
            // Cancel ends the modal loop, so ShowModal returns.
            QTest::mouseClick(w.PBCancel, Qt::LeftButton);
        }));
    }

    void thePictureColumnIsWholeBesideTheScrollBar()
    {
        TestServices services;
        QVERIFY(showList([&](WBildList& w) {
            // 20 rows of 50 pixels make 1000, far taller than the 315-pixel list.
            QVERIFY2(w.LBPict->verticalScrollBar()->isVisible(), "20 rows of 50 need the scroll bar");
            // The picture column must end inside the viewport, not run under the scroll bar.
            QVERIFY2(w.LBPict->columnViewportPosition(1) + 50 <= w.LBPict->viewport()->width(),
                     qPrintable(QStringLiteral("column from %1, viewport %2 wide")
                                    .arg(w.LBPict->columnViewportPosition(1))
                                    .arg(w.LBPict->viewport()->width())));
            // Every row's thumbnail, the last one included, drawn at its cell's corner at its size.
            for (const int row : {0, kBuiltIns + kAdded - 1}) {
                const QRect cell = pictureCell(w, row);
                QVERIFY(w.LBPict->viewport()->rect().contains(cell));
                const QImage shown = listImage(w);
                // The thumbnail is drawn unscaled at its cell's top-left, so point p of the cell
                // equals point p of SmallPict; (47, 25) and (25, 47) probe near the right and
                // bottom of the 50-pixel cell.
                const QImage& thumbnail = characters().at(row)->SmallPict;
                for (const QPoint& p : {QPoint(25, 25), QPoint(47, 25), QPoint(25, 47), QPoint(2, 2)})
                    QCOMPARE(shown.pixel(cell.topLeft() + p), thumbnail.pixel(p));
            }
        }));
    }

    void clickingAnAddedPictureOffersDeleteAndRestore()
    {
        TestServices services;
        // The first added picture, row 18.
        const int added = kBuiltIns;
        QVERIFY(showList([&](WBildList& w) {
            clickPicture(w, added);
            QVERIFY(w.LBPict->selectionModel()->isRowSelected(added, {}));
            QCOMPARE(w.ChoosenPersonnage, added);
            QVERIFY(w.PBDelete->isVisible());
            QCOMPARE(w.PBDelete->text(), QStringLiteral("Delete"));
            QVERIFY(w.LabelHelpErase->isVisible());
            // The selection shows, on the check box and round the thumbnail.
            QRect cell = pictureCell(w, added);
            QImage shown = listImage(w);
            // x 1 lies in the check-box column, so the highlight must span the whole row, not only
            // the thumbnail.
            QVERIFY2(isHighlight(w, shown.pixel(1, cell.center().y())), "no selection on the check-box side");
            QVERIFY2(isHighlight(w, shown.pixel(cell.left() + 1, cell.center().y())), "no selection on the picture");

            // Delete toggles: the first click clears the row's IsNotDeleted entry and shows the
            // deleted image in place of the thumbnail; the second click restores both.
            QTest::mouseClick(w.PBDelete, Qt::LeftButton);
            QCOMPARE(w.PBDelete->text(), QStringLiteral("Restore"));
            QVERIFY(!w.IsNotDeleted.at(added));
            // A copy of the deleted image, whose centre is compared with the cell's centre.
            const QImage deleted = *ImageDeleted();
            shown = listImage(w);
            QCOMPARE(shown.pixel(cell.topLeft() + QPoint(25, 25)), deleted.pixel(25, 25));
            QTest::mouseClick(w.PBDelete, Qt::LeftButton);
            QCOMPARE(w.PBDelete->text(), QStringLiteral("Delete"));
            shown = listImage(w);
            QCOMPARE(shown.pixel(cell.topLeft() + QPoint(25, 25)),
                     characters().at(added)->SmallPict.pixel(25, 25));

            // The visibility box of that row changes only the box.
            QVERIFY(w.rowVisible(added));
            // Clicking column 0 toggles visibility but keeps the selection and the Delete button.
            clickCheckBox(w, added);
            QVERIFY(!w.rowVisible(added));
            QVERIFY(w.PBDelete->isVisible());
            QCOMPARE(w.ChoosenPersonnage, added);

            // A built-in character is selected, and offers nothing.
            clickPicture(w, 2);
            QVERIFY(w.LBPict->selectionModel()->isRowSelected(2, {}));
            QVERIFY(w.PBDelete->isHidden());
            QVERIFY(w.LabelHelpErase->isHidden());
            QTest::mouseClick(w.PBCancel, Qt::LeftButton);
        }));
        // After Cancel, IsOk is false and the row hidden during the showing is still visible on
        // its character, so nothing was applied.
        QVERIFY(!WBildList::instance()->IsOk);
        QVERIFY(characters().at(added)->IsVisible);
    }

    void okAppliesTheRows()
    {
        TestServices services;
        // The second added picture, which must survive while the first is deleted.
        const std::shared_ptr<TPersonnage> kept = characters().last();
        QVERIFY(showList([&](WBildList& w) {
            // Hides built-in row 1, then marks the first added picture deleted.
            clickCheckBox(w, 1);
            clickPicture(w, kBuiltIns);
            QTest::mouseClick(w.PBDelete, Qt::LeftButton);
            QTest::mouseClick(w.PBOk, Qt::LeftButton);
        }));
        QVERIFY(WBildList::instance()->IsOk);
        // OK removes the marked character: 20 - 1 = 19, and the kept one is now last.
        QCOMPARE(int(characters().size()), kBuiltIns + 1);
        QCOMPARE(characters().last(), kept);
        QVERIFY(!characters().at(1)->IsVisible);
        // OK sets both flags once a picture was removed.
        QVERIFY(WBildList::instance()->SomePictAreDelete);
        QVERIFY(GameGlobals::PictDataChanged);
    }

    // Several pictures marked, side by side and apart: OK removes every one of them.
    void okRemovesEveryMarkedPicture()
    {
        TestServices services;
        // Two more added pictures make the added rows 18 to 21.
        characters().append(std::make_shared<TPersonnage>(flat(50, 60, QColor(90, 200, 20)), 980, 700, false, false));
        characters().append(std::make_shared<TPersonnage>(flat(70, 60, QColor(200, 20, 160)), 990, 700, false, false));
        // Row 20 is the only added row left unmarked.
        const std::shared_ptr<TPersonnage> kept = characters().at(kBuiltIns + 2);
        QVERIFY(showList([&](WBildList& w) {
            // Marks rows 18 and 19 side by side and row 21 past the unmarked one; after OK, 22 - 3
            // = 19 characters remain, with row 20's character last.
            for (int row : {kBuiltIns, kBuiltIns + 1, kBuiltIns + 3}) {
                clickPicture(w, row);
                QTest::mouseClick(w.PBDelete, Qt::LeftButton);
            }
            QTest::mouseClick(w.PBOk, Qt::LeftButton);
        }));
        QVERIFY(WBildList::instance()->IsOk);
        QCOMPARE(int(characters().size()), kBuiltIns + 1);
        QCOMPARE(characters().last(), kept);
        QVERIFY(GameGlobals::PictDataChanged);
    }

    void cancelDropsEverythingAndTheNextShowingStartsClean()
    {
        TestServices services;
        QVERIFY(showList([&](WBildList& w) {
            clickCheckBox(w, 1);
            clickPicture(w, kBuiltIns + 1);
            QTest::mouseClick(w.PBDelete, Qt::LeftButton);
            // Escape acts as Cancel.
            QTest::keyClick(w.LBPict, Qt::Key_Escape);
        }));
        QVERIFY(!WBildList::instance()->IsOk);
        // All 20 characters and row 1's visibility stay as they were, and the picture data is not
        // flagged as changed.
        QCOMPARE(int(characters().size()), kBuiltIns + kAdded);
        QVERIFY(characters().at(1)->IsVisible);
        QVERIFY(!GameGlobals::PictDataChanged);
        // The second showing must rebuild its rows from the characters rather than keep the
        // cancelled marks, selection or Delete button.
        QVERIFY(showList([&](WBildList& w) {
            QVERIFY(w.rowVisible(1));
            QVERIFY(w.IsNotDeleted.at(kBuiltIns + 1));
            QCOMPARE(w.ChoosenPersonnage, -1);
            QVERIFY(w.PBDelete->isHidden());
            QVERIFY(w.LBPict->selectionModel()->selectedRows().isEmpty());
            // Return confirms.
            QTest::keyClick(w.LBPict, Qt::Key_Return);
        }));
        QVERIFY(WBildList::instance()->IsOk);
        // OK with nothing changed leaves PictDataChanged false.
        QVERIFY(!GameGlobals::PictDataChanged);
    }

    // A showing ended with Cancel leaves the focus there; Return at the next is still OK.
    void returnIsOkAfterACancel()
    {
        TestServices services;
        // A first showing closed with Cancel, which can leave the focus on the Cancel button.
        QVERIFY(showList([&](WBildList& w) { QTest::mouseClick(w.PBCancel, Qt::LeftButton); }));
        QVERIFY(!WBildList::instance()->IsOk);
        QVERIFY(showList([&](WBildList& w) {
            // Return goes to whichever widget has the focus, or to the dialog when none has it;
            // either way it must end in OK, the default button.
            QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : &w;
            QTest::keyClick(target, Qt::Key_Return);
        }));
        QVERIFY(WBildList::instance()->IsOk);
    }

    void comingBackToTheFrontKeepsWhatWasChanged()
    {
        TestServices services;
        QVERIFY(showList([&](WBildList& w) {
            clickCheckBox(w, 3);
            clickPicture(w, kBuiltIns);
            QTest::mouseClick(w.PBDelete, Qt::LeftButton);
            // Sends WindowActivate to the dialog and every child, as bringing the window back to
            // the front does; none of them may reset the rows.
            QList<QWidget*> everyWidget = w.findChildren<QWidget*>();
            everyWidget.append(&w);
            for (QWidget* widget : std::as_const(everyWidget)) {
                QEvent activate(QEvent::WindowActivate);
                QApplication::sendEvent(widget, &activate);
            }
            // The hidden box of row 3, the deleted mark and the Restore state all outlast the
            // activation.
            QVERIFY(!w.rowVisible(3));
            QVERIFY(!w.IsNotDeleted.at(kBuiltIns));
            QCOMPARE(w.PBDelete->text(), QStringLiteral("Restore"));
            QVERIFY(w.PBDelete->isVisible());
            QTest::mouseClick(w.PBOk, Qt::LeftButton);
        }));
        QVERIFY(!characters().at(3)->IsVisible);
        // OK then applies them: row 3's character hidden and one picture removed, 20 - 1 = 19.
        QCOMPARE(int(characters().size()), kBuiltIns + kAdded - 1);
    }

    void theArrowCursorOverTheList()
    {
        TestServices services;
        // Starts from a cross, so an arrow can only come from entering the list.
        platform::MouseCursor::set(QCursor(Qt::CrossCursor));
        QVERIFY(showList([&](WBildList& w) {
            // Entering the dialog at (30, 30) must apply an arrow cursor, which shows up last in
            // the services' cursor record.
            QEnterEvent enter(QPointF(30, 30), QPointF(30, 30), w.mapToGlobal(QPointF(30, 30)));
            QApplication::sendEvent(&w, &enter);
            QVERIFY(!services.cursors.applied.isEmpty());
            QCOMPARE(services.cursors.applied.last().shape(), Qt::ArrowCursor);
        }));
    }
};

// QTEST_MAIN creates a QApplication, which the dialog's widgets need.
QTEST_MAIN(TestImageList)
#include "tst_imagelist.moc"
