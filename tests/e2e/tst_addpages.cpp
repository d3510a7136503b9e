// Adding a picture from a file of several pages through the program's own start-up and menu item:
// the file chosen, the loading window, the page chooser driven by mouse clicks and keys, the
// framing window, and the new character made of the page chosen.
#include "board/GameGlobals.h"
#include "board/MW.h"
#include "board/TPersonnage.h"
#include "controls/CEditNum.h"
#include "controls/CombiEditNumStd.h"
#include "controls/UpDownArrows.h"
#include "pictures/PicList.h"
#include "pictures/PictureChooser.h"
#include "pictures/PictureDecoderProcess.h"
#include "pictures/WChooseThePage.h"
#include "pictures/WLoadInfos.h"
#include "pictures/WSelectPicture.h"
#include "shell/MainMenuBar.h"
#include "shell/MenuHandlers.h"

#include "PictureFixtures.h"
#include "StartUpRun.h"
#include "TestServices.h"
#include "WhenShown.h"

#include <QAction>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

namespace {

using fixtures::flat;

const QList<QImage>& pages()
{
    static const QList<QImage> all{flat(60, 40, Qt::red), flat(40, 60, Qt::green), flat(50, 50, Qt::blue)};
    return all;
}

} // namespace

class TestAddPages : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void cleanup()
    {
        PictureOpenDialogHook = nullptr;
        WSelectPicture::ShowModalHook = nullptr;
    }

    void aThreePageTiffGivesTheCharacterOfThePageChosen_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<bool>("byArrows");
        QTest::newRow("first page, as shown") << 0 << false;
        QTest::newRow("second page by the arrow") << 1 << true;
        QTest::newRow("third page typed") << 2 << false;
        QTest::newRow("third page by the arrows") << 2 << true;
    }
    void aThreePageTiffGivesTheCharacterOfThePageChosen()
    {
        QFETCH(int, page);
        QFETCH(bool, byArrows);
        TestServices services;
        QTemporaryDir prefs;
        QTemporaryDir pictures;
        const QString path = pictures.filePath(QStringLiteral("scan.tif"));
        QVERIFY(fixtures::writeFile(path, fixtures::tiffPages(pages(), false)));

        PlayerRun run(services, prefs.path());
        MW* mw = MW::instance();
        const qsizetype before = mw->myPersonnage.size();
        PictureOpenDialogHook = [&](const PictureOpenRequest&) { return path; };

        bool loadingUp = false;
        QString loadingLine;
        WhenShown<WChooseThePage> chooser([&](WChooseThePage& w) {
            const WLoadInfos* loading = WLoadInfos::instanceIfExists();
            loadingUp = loading && loading->isVisible() && loading->TimerInfos->isActive();
            loadingLine = loading ? loading->LabelInfos->text() : QString();
            QCOMPARE(GameGlobals::ChosenPicList->Count(), 3);
            CEditNum* field = w.CombiEditNumStd1->EditNumC();
            if (byArrows) {
                for (int i = 0; i < page; ++i)
                    QTest::mouseClick(w.CombiEditNumStd1->ArrowUDC()->upButton(), Qt::LeftButton);
            } else if (page > 0) {
                QTest::mouseClick(field, Qt::LeftButton, {}, field->rect().center());
                QTest::keyClick(field, Qt::Key_End);
                QTest::keyClick(field, Qt::Key_Backspace);
                QTest::keyClicks(field, QString::number(page));
            }
            QCOMPARE(w.page, page);
            // A page is rendered when it is asked for: OK takes it once it has come.
            QTest::mouseClick(w.PBOk, Qt::LeftButton);
            QTRY_VERIFY_WITH_TIMEOUT(!w.isVisible(), PictureDecoderProcess::limits().wallMilliseconds);
        });
        QImage framed;
        bool loadingGoneWhenFraming = false;
        WSelectPicture::ShowModalHook = [&](WSelectPicture& s) {
            loadingGoneWhenFraming = !WLoadInfos::instance()->isVisible();
            framed = s.P;
            s.PBOk_Action();
        };

        MainMenuBar::instance()->item(QStringLiteral("MenuAddImage"))->trigger();
        // The file is read beside the event loop.
        QTRY_VERIFY_WITH_TIMEOUT(!ChoosingAPicture(), PictureDecoderProcess::limits().wallMilliseconds * 2);

        QVERIFY2(chooser.ran(), "the page chooser did not open");
        QVERIFY2(loadingUp, "the loading window was not up, turning, behind the page chooser");
        QCOMPARE(loadingLine, QStringLiteral("Reading picture scan.tif"));
        QVERIFY(loadingGoneWhenFraming);
        QCOMPARE(framed.size(), pages().at(page).size());
        QCOMPARE(framed.pixel(5, 5), pages().at(page).pixel(0, 0));

        QCOMPARE(mw->myPersonnage.size(), before + 1);
        const TPersonnage& added = *mw->myPersonnage.last();
        QVERIFY(!added.IsBuildIn);
        const QSize size = pages().at(page).size().scaled(400, 400, Qt::KeepAspectRatio);
        QCOMPARE(std::max(added.Pict.width(), added.Pict.height()), 400);
        QVERIFY2(qAbs(added.Pict.width() - size.width()) <= 1 && qAbs(added.Pict.height() - size.height()) <= 1,
                 qPrintable(QStringLiteral("%1 x %2").arg(added.Pict.width()).arg(added.Pict.height())));
        QCOMPARE(QColor(added.Pict.pixel(added.Pict.width() / 2, added.Pict.height() / 2)),
                 QColor(pages().at(page).pixel(0, 0)));
        QVERIFY(services.messages.shown.isEmpty());
        QVERIFY(!WLoadInfos::instance()->isVisible());
    }
};

QTEST_MAIN(TestAddPages)
#include "tst_addpages.moc"
