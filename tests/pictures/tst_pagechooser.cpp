// The page chooser, driven as a player drives it: mouse clicks and keys on its own widgets inside
// its modal loop, on PDFs of 2 and 300 pages made here, read whole or by the page.
#include "board/GameGlobals.h"
#include "controls/CEditNum.h"
#include "controls/CombiEditNumStd.h"
#include "controls/STText.h"
#include "controls/UpDownArrows.h"
#include "pictures/DocumentPages.h"
#include "pictures/PicList.h"
#include "pictures/PictureChooser.h"
#include "pictures/PictureDecoderProcess.h"
#include "pictures/PictureReaders.h"
#include "pictures/PictureTypes.h"
#include "pictures/WChooseThePage.h"
#include "platform/Conversions.h"

#include "FakeDocument.h"
#include "OwnChildren.h"
#include "PictureFixtures.h"
#include "ReaderFixtures.h"
#include "TestServices.h"
#include "WhenShown.h"
#include "WindowFixtures.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QHash>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

namespace {

constexpr QRgb kGrey = 0xFFC0C0C0;

CEditNum* field(WChooseThePage& w)
{
    return w.CombiEditNumStd1->EditNumC();
}

// Puts the caret at the end of the field with a click, as a player starts typing.
void clickIntoField(WChooseThePage& w)
{
    QTest::mouseClick(field(w), Qt::LeftButton, {}, field(w)->rect().center());
    QTest::keyClick(field(w), Qt::Key_End);
}

void emptyField(WChooseThePage& w)
{
    clickIntoField(w);
    while (!field(w)->text().isEmpty())
        QTest::keyClick(field(w), Qt::Key_Backspace);
}

void clickUp(WChooseThePage& w)
{
    QTest::mouseClick(w.CombiEditNumStd1->ArrowUDC()->upButton(), Qt::LeftButton);
}

void clickDown(WChooseThePage& w)
{
    QTest::mouseClick(w.CombiEditNumStd1->ArrowUDC()->downButton(), Qt::LeftButton);
}

QImage canvas(const WChooseThePage& w)
{
    return w.Cnvs->pixmap().toImage().convertToFormat(QImage::Format_RGB32);
}

// The page the window holds and the one its canvas shows are both `page` of the list.
bool shows(WChooseThePage& w, int page)
{
    const PicList* list = GameGlobals::ChosenPicList.get();
    if (!list || w.page != page || w.Pict.isNull() || w.Pict.cacheKey() != list->Get(page).cacheKey())
        return false;
    const QImage shown = canvas(w);
    return shown.pixel(shown.width() / 2, shown.height() / 2) == w.Pict.pixel(w.Pict.width() / 2, w.Pict.height() / 2);
}

using fixtures::flat;

// The colour of each page of the PDFs made here.
QColor pageColour(int page)
{
    return QColor::fromHsv(page * 7 % 360, 255, page % 2 ? 140 : 250);
}

QRgb centreOf(const QImage& image)
{
    return image.pixel(image.width() / 2, image.height() / 2);
}

bool near(QRgb a, QColor b)
{
    return std::abs(qRed(a) - b.red()) <= 2 && std::abs(qGreen(a) - b.green()) <= 2
        && std::abs(qBlue(a) - b.blue()) <= 2;
}

// How many of the processes this one started are stopped (held spares).
qsizetype stoppedChildren()
{
    qsizetype stopped = 0;
    for (qint64 pid : fixtures::ownChildren()) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        if (line.mid(line.lastIndexOf(')') + 2, 1) == "T")
            ++stopped;
    }
    return stopped;
}

using fixtures::fakeDocument;
using fixtures::fakePageColour;

} // namespace

class TestPageChooser : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QHash<int, std::shared_ptr<PicList>> m_read;

    // A PDF of `pages` pages of 100 x 80 points, each of its own colour.
    QString pdfOf(int pages)
    {
        const QString path = m_dir.filePath(QStringLiteral("pages%1.pdf").arg(pages));
        if (!QFile::exists(path)) {
            QList<QColor> colours;
            for (int i = 0; i < pages; ++i)
                colours.append(pageColour(i));
            if (!fixtures::writePdf(path, colours))
                return {};
        }
        return path;
    }

    // The same read whole, in the test, as the chosen list.
    void loadPdf(int pages)
    {
        const QString path = pdfOf(pages);
        QVERIFY(!path.isEmpty());
        // Read once per length: the lists are only read from.
        std::shared_ptr<PicList>& read = m_read[pages];
        if (!read)
            read = LoadPicList(platform::FileItem(path), fixtures::FreshBudget());
        GameGlobals::ChosenPicList = read;
        QVERIFY(GameGlobals::ChosenPicList);
        QCOMPARE(GameGlobals::ChosenPicList->Count(), pages);
    }

    static void useList(const QList<QImage>& pictures)
    {
        auto list = std::make_shared<PicList>(QStringLiteral("PDF"));
        for (const QImage& p : pictures)
            list->Add(p);
        GameGlobals::ChosenPicList = list;
    }

    // Shows the chooser modally and runs the script inside its loop.
    static bool choose(const std::function<void(WChooseThePage&)>& script)
    {
        WhenShown<WChooseThePage> inside(script);
        WChooseThePage::instance()->ShowModal();
        return inside.ran();
    }

private Q_SLOTS:
    void initTestCase()
    {
        fixtures::applyEnglishTexts();
        RegisterPictureTypes();
        RegisterPictureTypes2();
    }

    void cleanupTestCase() { WChooseThePage::destroyInstance(); }

    void cleanup()
    {
        GameGlobals::ChosenPicList.reset();
        PictureOpenDialogHook = nullptr;
        WChooseThePage::instance()->SetPages(nullptr);
        // The processes a test ended are reaped from the event loop: the next counts its own.
        QTRY_VERIFY(fixtures::ownChildren().isEmpty());
    }

    void designAndLayout_data()
    {
        QTest::addColumn<int>("pages");
        QTest::newRow("2 pages") << 2;
        QTest::newRow("300 pages") << 300;
    }
    void designAndLayout()
    {
        QFETCH(int, pages);
        TestServices services;
        loadPdf(pages);
        QVERIFY(choose([&](WChooseThePage& w) {
            QCOMPARE(w.windowTitle(), QStringLiteral("Séletion de page"));
            QVERIFY(w.isModal());
            QVERIFY(w.windowFlags().testFlag(Qt::WindowCloseButtonHint));
            QVERIFY(w.windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
            QVERIFY(!w.windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
            QCOMPARE(w.minimumSize(), QSize(64, 64));
            QCOMPARE(w.maximumSize(), QSize(32000, 32000));
            QCOMPARE(w.width(), 487);
            QCOMPARE(w.Cnvs->geometry(), QRect(20, 14, 447, 437));

            // The control centred under the canvas, the buttons under it, the window below them.
            const CombiEditNumStd* c = w.CombiEditNumStd1;
            QCOMPARE(c->y(), 14 + 437 + 10);
            QCOMPARE(c->x(), platform::toInt(20 + (447 - c->width()) / 2.0));
            QVERIFY2(c->STTextC()->y() < c->EditNumC()->y(), "the caption sits above the field");
            QCOMPARE(c->STTextC()->ST()->text(), QStringLiteral("Choose the page"));
            QVERIFY(c->STTextC()->isVisible() && c->EditNumC()->isVisible() && c->ArrowUDC()->isVisible());
            const int buttonsTop = c->y() + c->height() + 10;
            QCOMPARE(w.PBOk->geometry(), QRect(20, buttonsTop, 120, 21));
            QCOMPARE(w.PBCancel->geometry(), QRect(347, buttonsTop, 120, 21));
            QCOMPARE(w.height(), buttonsTop + 21 + 20);
            QCOMPARE(w.PBOk->text(), QStringLiteral("Ok"));
            QVERIFY(w.PBOk->isDefault());
            QCOMPARE(w.PBCancel->text(), QStringLiteral("Cancel"));
            QVERIFY(!w.PBCancel->isDefault());

            QCOMPARE(field(w)->text(), QStringLiteral("0"));
            QVERIFY(shows(w, 0));
            QTest::mouseClick(w.PBCancel, Qt::LeftButton);
        }));
        QVERIFY(services.messages.shown.isEmpty());
    }

    void thePlayerMayResizeIt()
    {
        TestServices services;
        loadPdf(2);
        QVERIFY(choose([&](WChooseThePage& w) {
            const QRect control = w.CombiEditNumStd1->geometry();
            w.resize(700, 800);
            QCOMPARE(w.size(), QSize(700, 800));
            // Everything keeps its place from the top left.
            QCOMPARE(w.Cnvs->geometry(), QRect(20, 14, 447, 437));
            QCOMPARE(w.CombiEditNumStd1->geometry(), control);
            w.resize(487, w.height());
        }));
    }

    void typingReplacesThePageNumberAtOnce()
    {
        // The field has the keys and its number is selected when the window comes up.
        TestServices services;
        loadPdf(300);
        QVERIFY(choose([&](WChooseThePage& w) {
            QCOMPARE(w.focusWidget(), field(w));
            QTest::keyClicks(w.focusWidget(), QStringLiteral("12"));
            QCOMPARE(field(w)->text(), QStringLiteral("12"));
            QVERIFY(shows(w, 12));
            QTest::keyClick(w.focusWidget(), Qt::Key_Return);
        }));
        QVERIFY(WChooseThePage::instance()->IsOk);
        QCOMPARE(WChooseThePage::instance()->page, 12);
    }

    void typingAPageShowsItAtOnce_data()
    {
        QTest::addColumn<int>("pages");
        QTest::addColumn<QString>("typed");
        QTest::newRow("2 pages: 1") << 2 << "1";
        QTest::newRow("300 pages: 150") << 300 << "150";
        QTest::newRow("300 pages: 299") << 300 << "299";
        QTest::newRow("300 pages: 7") << 300 << "7";
    }
    void typingAPageShowsItAtOnce()
    {
        QFETCH(int, pages);
        QFETCH(QString, typed);
        TestServices services;
        loadPdf(pages);
        QVERIFY(choose([&](WChooseThePage& w) {
            emptyField(w);
            // An empty field reads 0: still the first page.
            QVERIFY(shows(w, 0));
            for (qsizetype n = 1; n <= typed.size(); ++n) {
                QTest::keyClick(field(w), typed.at(n - 1).toLatin1());
                QVERIFY2(shows(w, typed.left(n).toInt()), qPrintable(typed.left(n)));
            }
            QTest::mouseClick(w.PBOk, Qt::LeftButton);
        }));
        QVERIFY(WChooseThePage::instance()->IsOk);
        QCOMPARE(WChooseThePage::instance()->page, typed.toInt());
        QVERIFY(!WChooseThePage::instance()->isVisible());
        QVERIFY(services.messages.shown.isEmpty());
    }

    void theArrowsStepThroughThePages_data()
    {
        QTest::addColumn<int>("pages");
        QTest::addColumn<QString>("clicks");
        QTest::addColumn<QList<int>>("shown");
        QTest::newRow("300 pages") << 300 << "uuud" << QList<int>{1, 2, 3, 2};
        QTest::newRow("2 pages: held at the last") << 2 << "uuu" << QList<int>{1, 1, 1};
        QTest::newRow("held at the first") << 2 << "dud" << QList<int>{0, 1, 0};
    }
    void theArrowsStepThroughThePages()
    {
        QFETCH(int, pages);
        QFETCH(QString, clicks);
        QFETCH(QList<int>, shown);
        TestServices services;
        loadPdf(pages);
        QVERIFY(choose([&](WChooseThePage& w) {
            for (qsizetype i = 0; i < clicks.size(); ++i) {
                clicks.at(i) == u'u' ? clickUp(w) : clickDown(w);
                QCOMPARE(field(w)->text(), QString::number(shown.at(i)));
                QVERIFY2(shows(w, shown.at(i)), qPrintable(QStringLiteral("after click %1").arg(i + 1)));
            }
            QTest::mouseClick(w.PBOk, Qt::LeftButton);
        }));
        QVERIFY(WChooseThePage::instance()->IsOk);
        QCOMPARE(WChooseThePage::instance()->page, shown.last());
        QVERIFY2(services.messages.shown.isEmpty(), "the arrows stop at the bounds without a message");
    }

    // The keyboard's arrows in the field step as the arrow buttons do.
    void theKeyboardArrowsStepThroughThePages()
    {
        TestServices services;
        useList({flat(40, 30, Qt::red), flat(30, 40, Qt::green), flat(50, 50, Qt::blue)});
        QVERIFY(choose([&](WChooseThePage& w) {
            QCOMPARE(w.focusWidget(), field(w));
            const QList<std::pair<Qt::Key, int>> steps{
                {Qt::Key_Up, 1}, {Qt::Key_Up, 2}, {Qt::Key_Up, 2}, {Qt::Key_Down, 1}};
            for (const auto& [key, page] : steps) {
                QTest::keyClick(w.focusWidget(), key);
                QCOMPARE(field(w)->text(), QString::number(page));
                QVERIFY2(shows(w, page), qPrintable(QStringLiteral("page %1").arg(page)));
            }
            QTest::keyClick(w.focusWidget(), Qt::Key_Return);
        }));
        QVERIFY(WChooseThePage::instance()->IsOk);
        QCOMPARE(WChooseThePage::instance()->page, 1);
        QVERIFY(services.messages.shown.isEmpty());
    }

    // Whatever ended the last showing, Return at the next one takes the page shown.
    void returnIsOkAfterACancel()
    {
        TestServices services;
        useList({flat(40, 30, Qt::red), flat(30, 40, Qt::green)});
        QVERIFY(choose([&](WChooseThePage& w) { QTest::mouseClick(w.PBCancel, Qt::LeftButton); }));
        QVERIFY(!WChooseThePage::instance()->IsOk);
        QVERIFY(choose([&](WChooseThePage& w) {
            QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : &w;
            QTest::keyClick(target, Qt::Key_Return);
        }));
        QVERIFY(WChooseThePage::instance()->IsOk);
        QCOMPARE(WChooseThePage::instance()->page, 0);
    }

    void aPageOutOfRangeIsRefusedAndThePageKept_data()
    {
        QTest::addColumn<int>("pages");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("kept");
        QTest::newRow("2 pages: 5") << 2 << "5" << "The value (5) is greater than the maximum allowed (1)" << 0;
        QTest::newRow("2 pages: -1") << 2 << "-1" << "The value (-1) is less than the minimum allowed (0)" << 0;
        QTest::newRow("300 pages: 300") << 300 << "300" << "The value (300) is greater than the maximum allowed (299)"
                                        << 30;
        QTest::newRow("beyond any page number") << 300 << "99999999999"
                                                << "The value (2147483647) is greater than the maximum allowed (299)"
                                                << 99;
        QTest::newRow("a sign alone") << 2 << "-" << "" << 0;
    }
    void aPageOutOfRangeIsRefusedAndThePageKept()
    {
        QFETCH(int, pages);
        QFETCH(QString, typed);
        QFETCH(QString, message);
        QFETCH(int, kept);
        TestServices services;
        loadPdf(pages);
        QVERIFY(choose([&](WChooseThePage& w) {
            emptyField(w);
            QTest::keyClicks(field(w), typed);
            QCOMPARE(field(w)->text(), typed);
            // A message at each keystroke that goes beyond a bound; the last names the whole text.
            if (message.isEmpty()) {
                QVERIFY(services.messages.shown.isEmpty());
            } else {
                QVERIFY(!services.messages.shown.isEmpty());
                QCOMPARE(services.messages.shown.last().text, message);
                QCOMPARE(field(w)->palette().color(QPalette::Text), QColor(Qt::red));
            }
            QVERIFY(shows(w, kept));
            QTest::mouseClick(w.PBOk, Qt::LeftButton);
        }));
        QVERIFY(WChooseThePage::instance()->IsOk);
        QCOMPARE(WChooseThePage::instance()->page, kept);
    }

    void returnTakesThePageShown()
    {
        TestServices services;
        loadPdf(2);
        QVERIFY(choose([&](WChooseThePage& w) {
            emptyField(w);
            QTest::keyClick(field(w), '1');
            QTest::keyClick(field(w), Qt::Key_Return);
        }));
        QVERIFY(WChooseThePage::instance()->IsOk);
        QCOMPARE(WChooseThePage::instance()->page, 1);
    }

    void everyOtherEndReturnsNothing_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("Cancel") << "cancel";
        QTest::newRow("close box") << "close";
        QTest::newRow("Escape") << "escape";
    }
    void everyOtherEndReturnsNothing()
    {
        QFETCH(QString, how);
        TestServices services;
        loadPdf(2);
        bool ended = false;
        QVERIFY(choose([&](WChooseThePage& w) {
            clickUp(w);
            QVERIFY(shows(w, 1));
            if (how == QLatin1String("cancel"))
                QTest::mouseClick(w.PBCancel, Qt::LeftButton);
            else if (how == QLatin1String("close"))
                w.close();
            else
                QTest::keyClick(field(w), Qt::Key_Escape);
            ended = !w.isVisible();
        }));
        QVERIFY2(ended, "the window stayed up");
        QVERIFY(!WChooseThePage::instance()->IsOk);
    }

    void aLaterShowingStartsAtTheFirstPageAndFollowsTheArrows()
    {
        // The first showing ends on page 1; in the next one, one click up shows page 1 again and
        // OK takes it.
        TestServices services;
        loadPdf(2);
        QVERIFY(choose([&](WChooseThePage& w) {
            clickUp(w);
            QTest::mouseClick(w.PBOk, Qt::LeftButton);
        }));
        QCOMPARE(WChooseThePage::instance()->page, 1);
        QVERIFY(choose([&](WChooseThePage& w) {
            QCOMPARE(field(w)->text(), QStringLiteral("0"));
            QVERIFY(shows(w, 0));
            clickUp(w);
            QCOMPARE(field(w)->text(), QStringLiteral("1"));
            QVERIFY(shows(w, 1));
            QTest::mouseClick(w.PBOk, Qt::LeftButton);
        }));
        QVERIFY(WChooseThePage::instance()->IsOk);
        QCOMPARE(WChooseThePage::instance()->page, 1);
    }

    void comingBackToTheFrontKeepsThePage()
    {
        TestServices services;
        loadPdf(300);
        QVERIFY(choose([&](WChooseThePage& w) {
            emptyField(w);
            QTest::keyClicks(field(w), QStringLiteral("42"));
            QVERIFY(shows(w, 42));
            // As after a message box or a visit to another program: every widget of the window is
            // activated again.
            QTest::keyClick(field(w), '9');
            QCOMPARE(services.messages.shown.size(), 1);
            QList<QWidget*> everyWidget = w.findChildren<QWidget*>();
            everyWidget.append(&w);
            for (QWidget* widget : std::as_const(everyWidget)) {
                QEvent activate(QEvent::WindowActivate);
                QApplication::sendEvent(widget, &activate);
            }
            QCOMPARE(field(w)->text(), QStringLiteral("429"));
            QVERIFY(shows(w, 42));
            QTest::keyClick(field(w), Qt::Key_Backspace);
            QVERIFY(shows(w, 42));
            QTest::mouseClick(w.PBOk, Qt::LeftButton);
        }));
        QCOMPARE(WChooseThePage::instance()->page, 42);
    }

    void aNewListIsShownFromItsFirstPage()
    {
        TestServices services;
        loadPdf(300);
        QVERIFY(choose([&](WChooseThePage& w) {
            emptyField(w);
            QTest::keyClicks(field(w), QStringLiteral("12"));
            QTest::mouseClick(w.PBOk, Qt::LeftButton);
        }));
        loadPdf(2);
        QVERIFY(choose([&](WChooseThePage& w) {
            QVERIFY(shows(w, 0));
            emptyField(w);
            QTest::keyClick(field(w), '2');
            QCOMPARE(services.messages.shown.size(), 1);
            QCOMPARE(services.messages.shown.first().text,
                     QStringLiteral("The value (2) is greater than the maximum allowed (1)"));
            QVERIFY(shows(w, 0));
        }));
        QVERIFY(!WChooseThePage::instance()->IsOk);
    }

    void eachPageIsFittedOnGrey_data()
    {
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<QRect>("shown");
        QTest::newRow("wider: full width, centred vertically") << QSize(800, 200) << QRect(0, 163, 447, 111);
        QTest::newRow("taller: full height, centred across") << QSize(100, 400) << QRect(169, 0, 109, 437);
        QTest::newRow("the canvas's own ratio: full height") << QSize(894, 874) << QRect(0, 0, 447, 437);
        QTest::newRow("an icon is scaled up") << QSize(32, 32) << QRect(5, 0, 437, 437);
        QTest::newRow("a line of a page") << QSize(4000, 2) << QRect(0, 218, 447, 1);
    }
    void eachPageIsFittedOnGrey()
    {
        QFETCH(QSize, picture);
        QFETCH(QRect, shown);
        TestServices services;
        useList({flat(picture.width(), picture.height(), Qt::red), flat(10, 10, Qt::blue)});
        QVERIFY(choose([&](WChooseThePage& w) {
            const QImage c = canvas(w);
            QCOMPARE(c.size(), QSize(447, 437));
            for (const QPoint& in : {shown.topLeft(), shown.bottomRight(), shown.center()})
                QCOMPARE(QColor(c.pixel(in)), QColor(Qt::red));
            const QPoint outside[] = {shown.topLeft() - QPoint(1, 0), shown.topLeft() - QPoint(0, 1),
                                      shown.bottomRight() + QPoint(1, 0), shown.bottomRight() + QPoint(0, 1)};
            for (const QPoint& out : outside) {
                if (c.rect().contains(out))
                    QCOMPARE(c.pixel(out), kGrey);
            }
        }));
    }

    void aNewPageLeavesNoTraceOfTheLastOne()
    {
        TestServices services;
        useList({flat(800, 200, Qt::red), flat(100, 400, Qt::blue)});
        QVERIFY(choose([&](WChooseThePage& w) {
            QCOMPARE(QColor(canvas(w).pixel(10, 218)), QColor(Qt::red));
            clickUp(w);
            QCOMPARE(canvas(w).pixel(10, 218), kGrey);
            QCOMPARE(QColor(canvas(w).pixel(223, 218)), QColor(Qt::blue));
        }));
    }

    // A long document chosen as a player does: the chooser opens with the first page while the
    // other pages are not rendered, the page typed is rendered in the decoding process and
    // shown, and only the page chosen is kept.
    void theTypedPageOfALongDocumentIsShown()
    {
        TestServices services;
        const QString path = pdfOf(300);
        QVERIFY(!path.isEmpty());
        PictureOpenDialogHook = [&](const PictureOpenRequest&) { return path; };
        bool ran = false;
        WhenShown<WChooseThePage> inside([&](WChooseThePage& w) {
            ran = true;
            const PicList* list = GameGlobals::ChosenPicList.get();
            QVERIFY(list && list->IsDocument());
            QCOMPARE(list->Count(), 300);
            QCOMPARE(list->HeldPage(), 0);
            QVERIFY(near(centreOf(canvas(w)), pageColour(0)));
            // Each keystroke asks for a page; the last one asked for is the one shown.
            emptyField(w);
            QTest::keyClicks(field(w), QStringLiteral("150"));
            QCOMPARE(w.page, 150);
            QTRY_VERIFY_WITH_TIMEOUT(shows(w, 150), PictureDecoderProcess::DeadlineMilliseconds);
            QVERIFY(near(centreOf(canvas(w)), pageColour(150)));
            QVERIFY(near(centreOf(w.Pict), pageColour(150)));
            QCOMPARE(w.Pict.size(), QSize(100, 80));
            // The process that rendered it renders the next page too.
            const QList<qint64> serving = fixtures::ownChildren();
            clickDown(w);
            QTRY_VERIFY_WITH_TIMEOUT(shows(w, 149), PictureDecoderProcess::DeadlineMilliseconds);
            QVERIFY(near(centreOf(canvas(w)), pageColour(149)));
            QCOMPARE(fixtures::ownChildren(), serving);
            QTest::mouseClick(w.PBOk, Qt::LeftButton);
        });
        std::optional<QImage> chosen;
        bool answered = false;
        ChooseAPicture([&](const std::optional<QImage>& p) {
            answered = true;
            chosen = p;
        });
        QDeadlineTimer deadline(4 * PictureDecoderProcess::DeadlineMilliseconds);
        while (ChoosingAPicture() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QVERIFY(ran);
        QVERIFY(answered);
        QVERIFY(chosen.has_value());
        QVERIFY(near(centreOf(*chosen), pageColour(149)));
        // The list keeps the page chosen and no other.
        const PicList* list = GameGlobals::ChosenPicList.get();
        QCOMPARE(list->HeldPage(), 149);
        QVERIFY(list->Get(150).isNull());
        QVERIFY(list->Get(0).isNull());
        QVERIFY(services.messages.shown.isEmpty());
    }

    // A page whose decoding process dies gives the read error; the chooser goes back to the page
    // it showed, and the player may step on or leave.
    void aPageWhoseDecoderDiesIsAReadError_data()
    {
        QTest::addColumn<bool>("stepOn");
        QTest::newRow("then another page") << true;
        QTest::newRow("then Cancel") << false;
    }
    void aPageWhoseDecoderDiesIsAReadError()
    {
        QFETCH(bool, stepOn);
        TestServices services;
        const QString path = m_dir.filePath(QStringLiteral("dies.pdf"));
        // What the fake decoder is to do, in place of a document.
        QVERIFY(fixtures::writeFile(path, "document 300 crash 5"));
        GameGlobals::ChosenPicList = fakeDocument(300);
        DocumentPages pages(GameGlobals::ChosenPicList, platform::FileItem(path), QStringLiteral(QUORVELLE_FAKE_DECODER),
                            PictureDecoderProcess::limits());
        WChooseThePage::instance()->SetPages(&pages);
        QVERIFY(choose([&](WChooseThePage& w) {
            emptyField(w);
            QTest::keyClick(field(w), '5');
            QTRY_COMPARE_WITH_TIMEOUT(services.messages.shown.size(), 1, PictureDecoderProcess::DeadlineMilliseconds);
            QCOMPARE(services.messages.shown.first().text, QStringLiteral("Read error.dies.pdf"));
            QVERIFY(w.isVisible());
            // Back to the page shown before, the field too.
            QCOMPARE(w.page, 0);
            QCOMPARE(field(w)->text(), QStringLiteral("0"));
            QTRY_VERIFY_WITH_TIMEOUT(shows(w, 0), PictureDecoderProcess::DeadlineMilliseconds);
            if (!stepOn) {
                QTest::mouseClick(w.PBCancel, Qt::LeftButton);
                return;
            }
            clickUp(w);
            QTRY_VERIFY_WITH_TIMEOUT(shows(w, 1), PictureDecoderProcess::DeadlineMilliseconds);
            QCOMPARE(centreOf(canvas(w)), fakePageColour(1));
            QTest::mouseClick(w.PBOk, Qt::LeftButton);
        }));
        QCOMPARE(WChooseThePage::instance()->IsOk, stepOn);
        if (stepOn)
            QCOMPARE(WChooseThePage::instance()->page, 1);
        QCOMPARE(services.messages.shown.size(), 1);
    }

    // A page still rendering when the player asks for another never shows: the later one does,
    // and OK pressed before it arrives takes it.
    void theLastRequestWins()
    {
        TestServices services;
        const QString path = m_dir.filePath(QStringLiteral("slow.pdf"));
        QVERIFY(fixtures::writeFile(path, "document 300 slow 1 slow 3"));
        GameGlobals::ChosenPicList = fakeDocument(300);
        DocumentPages pages(GameGlobals::ChosenPicList, platform::FileItem(path), QStringLiteral(QUORVELLE_FAKE_DECODER),
                            PictureDecoderProcess::limits());
        QSignalSpy arrived(&pages, &DocumentPages::pageReady);
        WChooseThePage::instance()->SetPages(&pages);
        QVERIFY(choose([&](WChooseThePage& w) {
            clickUp(w);
            QCOMPARE(pages.pending(), 1);
            const QList<qint64> renderingOne = fixtures::ownChildren();
            clickUp(w);
            QCOMPARE(pages.pending(), 2);
            // The process rendering page 1 is ended, and reaped from the event loop: page 1 can
            // never come.
            const auto ended = [&] {
                QList<qint64> gone;
                const QList<qint64> now = fixtures::ownChildren();
                for (qint64 pid : renderingOne) {
                    if (!now.contains(pid))
                        gone.append(pid);
                }
                return gone;
            };
            QTRY_COMPARE(ended().size(), 1);
            QTRY_VERIFY_WITH_TIMEOUT(shows(w, 2), PictureDecoderProcess::DeadlineMilliseconds);
            QVERIFY(shows(w, 2));
            QCOMPARE(centreOf(canvas(w)), fakePageColour(2));
            QCOMPARE(arrived.size(), 1);
            QCOMPARE(arrived.first().first().toInt(), 2);
            // OK before the page asked for has come: it is taken when it comes.
            clickUp(w);
            QTest::mouseClick(w.PBOk, Qt::LeftButton);
            QVERIFY(w.isVisible());
            QVERIFY(!w.IsOk);
            QTRY_VERIFY_WITH_TIMEOUT(!w.isVisible(), PictureDecoderProcess::DeadlineMilliseconds);
        }));
        QVERIFY(WChooseThePage::instance()->IsOk);
        QCOMPARE(WChooseThePage::instance()->page, 3);
        QCOMPARE(GameGlobals::ChosenPicList->Get(3).pixel(0, 0), fakePageColour(3));
        QVERIFY(services.messages.shown.isEmpty());
    }

    // Pages typed one after another are rendered by one process that stays: the same two
    // processes (the one rendering and the spare) before and after, each page its own.
    void pagesOneAfterAnotherAreRenderedByOneProcess()
    {
        TestServices services;
        const QString path = m_dir.filePath(QStringLiteral("served.pdf"));
        QVERIFY(fixtures::writeFile(path, "document 300"));
        const QList<qint64> before = fixtures::ownChildren();
        GameGlobals::ChosenPicList = fakeDocument(300);
        DocumentPages pages(GameGlobals::ChosenPicList, platform::FileItem(path), QStringLiteral(QUORVELLE_FAKE_DECODER),
                            PictureDecoderProcess::limits());
        WChooseThePage::instance()->SetPages(&pages);
        QVERIFY(choose([&](WChooseThePage& w) {
            QList<qint64> serving;
            // Each key shows its page before the next one is typed (a key while a page renders
            // ends its process: the last request wins).
            const auto key = [&](int k) {
                QTest::keyClick(field(w), Qt::Key(k));
                QTRY_VERIFY_WITH_TIMEOUT(shows(w, w.page), PictureDecoderProcess::DeadlineMilliseconds);
            };
            for (const char* typed : {"5", "17", "250", "3"}) {
                clickIntoField(w);
                while (!field(w)->text().isEmpty())
                    key(Qt::Key_Backspace);
                for (const char* digit = typed; *digit; ++digit)
                    key(*digit);
                const int page = QByteArray(typed).toInt();
                QVERIFY(shows(w, page));
                QCOMPARE(centreOf(canvas(w)), fakePageColour(page));
                if (serving.isEmpty())
                    serving = fixtures::ownChildren();
                QCOMPARE(serving.size(), before.size() + 2);
                QCOMPARE(fixtures::ownChildren(), serving);
                // The spare, held while the page rendered, goes on once it is in.
                QCOMPARE(stoppedChildren(), 0);
            }
            clickUp(w);
            QTRY_VERIFY_WITH_TIMEOUT(shows(w, 4), PictureDecoderProcess::DeadlineMilliseconds);
            QCOMPARE(centreOf(canvas(w)), fakePageColour(4));
            QCOMPARE(fixtures::ownChildren(), serving);
            QTest::mouseClick(w.PBOk, Qt::LeftButton);
        }));
        QVERIFY(WChooseThePage::instance()->IsOk);
        QCOMPARE(WChooseThePage::instance()->page, 4);
        QVERIFY(services.messages.shown.isEmpty());
    }

    // A process that answers what it was not asked, more than its buffer holds, nonsense, or
    // nothing in time, or writes past its buffer, gives the read error; it is ended, and the next page comes from a fresh
    // one while the chooser stays usable.
    void aServerThatMisbehavesIsAReadError_data()
    {
        QTest::addColumn<QByteArray>("how");
        QTest::addColumn<int>("wallMs");
        QTest::newRow("a size beyond the buffer") << QByteArray("oversize") << 15000;
        QTest::newRow("a write beyond the buffer") << QByteArray("beyond") << 15000;
        QTest::newRow("another page handed back") << QByteArray("other") << 15000;
        QTest::newRow("said to be another page") << QByteArray("stale") << 15000;
        QTest::newRow("nonsense on the socket") << QByteArray("garbage") << 15000;
        QTest::newRow("junk for the page") << QByteArray("junk") << 15000;
        QTest::newRow("killed mid-page") << QByteArray("crash") << 15000;
        // Room enough for the fresh one to start and answer on a loaded machine.
        QTest::newRow("past the deadline") << QByteArray("stuck") << 8000;
    }
    void aServerThatMisbehavesIsAReadError()
    {
        QFETCH(QByteArray, how);
        QFETCH(int, wallMs);
        TestServices services;
        const QString path = m_dir.filePath(QStringLiteral("bad.pdf"));
        QVERIFY(fixtures::writeFile(path, "document 300 " + how + " 5"));
        const QList<qint64> before = fixtures::ownChildren();
        GameGlobals::ChosenPicList = fakeDocument(300);
        platform::ChildLimits limits = PictureDecoderProcess::limits();
        limits.wallMilliseconds = wallMs;
        DocumentPages pages(GameGlobals::ChosenPicList, platform::FileItem(path), QStringLiteral(QUORVELLE_FAKE_DECODER),
                            limits);
        WChooseThePage::instance()->SetPages(&pages);
        QVERIFY(choose([&](WChooseThePage& w) {
            // The spare started ahead is the one asked for page 5.
            const QList<qint64> first = fixtures::ownChildren();
            QCOMPARE(first.size(), before.size() + 1);
            emptyField(w);
            QTest::keyClick(field(w), '5');
            QTRY_COMPARE_WITH_TIMEOUT(services.messages.shown.size(), 1, PictureDecoderProcess::DeadlineMilliseconds);
            QCOMPARE(services.messages.shown.first().text, QStringLiteral("Read error.bad.pdf"));
            QVERIFY(w.isVisible());
            QCOMPARE(w.page, 0);
            QTRY_VERIFY_WITH_TIMEOUT(shows(w, 0), PictureDecoderProcess::DeadlineMilliseconds);
            // The one that misbehaved is gone, not even a zombie (reaped from the event loop).
            for (qint64 pid : first) {
                if (!before.contains(pid))
                    QTRY_VERIFY(!fixtures::ownChildren().contains(pid));
            }
            clickUp(w);
            QTRY_VERIFY_WITH_TIMEOUT(shows(w, 1), PictureDecoderProcess::DeadlineMilliseconds);
            QCOMPARE(centreOf(canvas(w)), fakePageColour(1));
            QTest::mouseClick(w.PBOk, Qt::LeftButton);
        }));
        QVERIFY(WChooseThePage::instance()->IsOk);
        QCOMPARE(WChooseThePage::instance()->page, 1);
        QCOMPARE(services.messages.shown.size(), 1);
    }

    // CPU time counts over a process's life: a server that has used much of it is replaced
    // before a page could run it out, and the pages still come.
    void aServerThatUsedItsCpuTimeIsReplaced()
    {
        TestServices services;
        const QString path = m_dir.filePath(QStringLiteral("busy.pdf"));
        QVERIFY(fixtures::writeFile(path, "document 300 spin 2"));
        GameGlobals::ChosenPicList = fakeDocument(300);
        platform::ChildLimits limits = PictureDecoderProcess::limits();
        // Room for the server's start and page 1 beside page 2's 2.5 s, however slow the start
        // is on a loaded machine under the sanitizers.
        limits.cpuSeconds = 4;
        DocumentPages pages(GameGlobals::ChosenPicList, platform::FileItem(path), QStringLiteral(QUORVELLE_FAKE_DECODER),
                            limits);
        WChooseThePage::instance()->SetPages(&pages);
        QVERIFY(choose([&](WChooseThePage& w) {
            clickUp(w);
            QTRY_VERIFY_WITH_TIMEOUT(shows(w, 1), PictureDecoderProcess::DeadlineMilliseconds);
            const QList<qint64> light = fixtures::ownChildren();
            // Page 2 takes more than half of the server's CPU seconds: shown, and its server
            // ended; the spare is left.
            clickUp(w);
            QTRY_VERIFY_WITH_TIMEOUT(shows(w, 2), PictureDecoderProcess::DeadlineMilliseconds);
            QCOMPARE(centreOf(canvas(w)), fakePageColour(2));
            QTRY_COMPARE(fixtures::ownChildren().size(), light.size() - 1);
            const QList<qint64> left = fixtures::ownChildren();
            for (qint64 pid : left)
                QVERIFY(light.contains(pid));
            // The spare takes over, and a new spare starts.
            clickUp(w);
            QTRY_VERIFY_WITH_TIMEOUT(shows(w, 3), PictureDecoderProcess::DeadlineMilliseconds);
            QCOMPARE(centreOf(canvas(w)), fakePageColour(3));
            const QList<qint64> after = fixtures::ownChildren();
            QCOMPARE(after.size(), light.size());
            for (qint64 pid : light)
                QCOMPARE(after.contains(pid), left.contains(pid));
            QTest::mouseClick(w.PBOk, Qt::LeftButton);
        }));
        QCOMPARE(WChooseThePage::instance()->page, 3);
        QVERIFY(services.messages.shown.isEmpty());
    }

    // The chooser left while a page renders: its process, and the one started ahead of the next
    // request, are ended with the pages, and nothing of them is left.
    void leavingWhileAPageRendersLeavesNoProcess()
    {
        TestServices services;
        const QString path = m_dir.filePath(QStringLiteral("slower.pdf"));
        QVERIFY(fixtures::writeFile(path, "document 300 slow 1"));
        const QList<qint64> before = fixtures::ownChildren();
        GameGlobals::ChosenPicList = fakeDocument(300);
        {
            DocumentPages pages(GameGlobals::ChosenPicList, platform::FileItem(path),
                                QStringLiteral(QUORVELLE_FAKE_DECODER), PictureDecoderProcess::limits());
            WChooseThePage::instance()->SetPages(&pages);
            QVERIFY(choose([&](WChooseThePage& w) {
                clickUp(w);
                QCOMPARE(pages.pending(), 1);
                // The page rendering and the next child waiting, held meanwhile.
                QCOMPARE(fixtures::ownChildren().size(), before.size() + 2);
                // Held for as long as the page renders, which its deadline bounds.
                QTRY_COMPARE_WITH_TIMEOUT(stoppedChildren(), 1, PictureDecoderProcess::DeadlineMilliseconds);
                QTest::mouseClick(w.PBCancel, Qt::LeftButton);
            }));
            QVERIFY(!WChooseThePage::instance()->IsOk);
        }
        QTRY_COMPARE(fixtures::ownChildren(), before);
        QVERIFY(services.messages.shown.isEmpty());
    }
};

QTEST_MAIN(TestPageChooser)
#include "tst_pagechooser.moc"
