// A whole game through the program's own start-up and menu items: find every character, hear the
// applause, start again, add a picture, move hiding places, quit, and find it all after a restart.
#include "board/BoardCanvas.h"
#include "board/GameGlobals.h"
#include "board/MW.h"
#include "board/NotBuildInData.h"
#include "board/TLoupe.h"
#include "board/TPersonnage.h"
#include "board/TVignette.h"
#include "common/BuiltInResources.h"
#include "common/UILanguage.h"
#include "common/UITexts.h"
#include "dialogs/PrefsDlg.h"
#include "dialogs/RecentsModule.h"
#include "pictures/PictureChooser.h"
#include "pictures/PictureDecoderProcess.h"
#include "pictures/WBildList.h"
#include "pictures/WChooseThePage.h"
#include "pictures/WLoadInfos.h"
#include "pictures/WSelectPicture.h"
#include "platform/Conversions.h"
#include "shell/App.h"
#include "shell/AppMain.h"
#include "shell/BoardPrefsLink.h"
#include "shell/MainMenuBar.h"
#include "shell/MenuHandlers.h"
#include "update/ModUpdate.h"

#include "StartUpRun.h"
#include "TestServices.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

const QString kTick = QStringLiteral("tictacshutup__light.wav");
const QString kApplause = QStringLiteral("applause_smallcrowd.wav");

QAction* item(const char* name)
{
    return MainMenuBar::instance()->item(QString::fromLatin1(name));
}

// The canvas point that shows a board-picture point.
QPoint canvasPointOf(int u, int v)
{
    const MW* w = MW::instance();
    return {platform::toInt((u - w->Bgkx) / w->Scale), platform::toInt((v - w->Bgky) / w->Scale)};
}

// Drags a character's thumbnail by (dx, dy) canvas pixels in show-images mode.
void dragThumbnail(int index, int dx, int dy)
{
    MW* w = MW::instance();
    const TPersonnage& p = *w->myPersonnage.at(index);
    const QPoint at = canvasPointOf(p.Xmid, p.Ymid);
    w->Cnvs_MouseMove(at.x(), at.y());
    QCOMPARE(w->SelectedImage, index);
    QVERIFY(w->Cnvs_MouseDown(at.x(), at.y()));
    w->Cnvs_MouseDrag(at.x() + dx / 2, at.y() + dy / 2);
    w->Cnvs_MouseDrag(at.x() + dx, at.y() + dy);
    w->Cnvs_MouseUp(at.x() + dx, at.y() + dy);
}

// Ticks or unticks "Show your results" in the preferences dialog, opened from the menu, and
// confirms.
void chooseShowResults(bool shown)
{
    QTimer::singleShot(0, [shown] {
        PrefsDlg* dlg = PrefsDlg::instance();
        dlg->CBShowResults->setChecked(shown);
        dlg->PBOk->click();
    });
    item("AidePreferences")->trigger();
}

QImage sticker(const QColor& colour = QColor(240, 180, 20))
{
    QImage img(120, 90, QImage::Format_ARGB32);
    img.fill(colour);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x)
            img.setPixel(x, y, qRgba(0, 0, 0, 0));
    return img;
}

} // namespace

class TestGame : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void cleanup()
    {
        PictureOpenDialogHook = nullptr;
        WSelectPicture::ShowModalHook = nullptr;
    }

    void aGameFromStartToRestart()
    {
        TestServices services;
        QTemporaryDir prefs;
        QTemporaryDir pictures;
        const QString picturePath = pictures.filePath(QStringLiteral("sticker.png"));
        QVERIFY(sticker().save(picturePath, "PNG"));
        const QColor framing(12, 34, 56);

        QPoint movedBuiltIn;
        QPoint movedAdded;
        {
            PlayerRun run(services, prefs.path());
            MW* w = MW::instance();
            QCOMPARE(w->myPersonnage.size(), 18);
            QVERIFY(!GameGlobals::ImagesShown);

            // Find every character by moving over its hiding place.
            for (int i = 0; i < 18; ++i) {
                const TPersonnage& p = *w->myPersonnage.at(i);
                const QPoint at = canvasPointOf(p.Xmid, p.Ymid);
                w->Cnvs_MouseMove(at.x(), at.y());
                QVERIFY2(p.Discovered, qPrintable(QStringLiteral("character %1 was not found at its place").arg(i)));
                QCOMPARE(services.sounds.count(kApplause), i == 17 ? 1 : 0);
            }
            QCOMPARE(services.sounds.count(kTick), 18);
            // Passing over them again neither ticks nor applauds.
            const TPersonnage& first = *w->myPersonnage.first();
            const QPoint again = canvasPointOf(first.Xmid, first.Ymid);
            w->Cnvs_MouseMove(again.x(), again.y());
            QCOMPARE(services.sounds.count(kTick), 18);
            QCOMPARE(services.sounds.count(kApplause), 1);

            // A new game: everything is to be found again.
            item("MenuNewGame")->trigger();
            for (const auto& p : std::as_const(w->myPersonnage))
                QVERIFY(!p->Discovered);
            QVERIFY(!GameGlobals::ApplausePlayed);

            // Move a built-in hiding place in show-images mode; leaving the mode saves it.
            item("MenuShowImage")->trigger();
            QVERIFY(GameGlobals::ImagesShown);
            const QPoint before(w->myPersonnage.at(3)->Xmid, w->myPersonnage.at(3)->Ymid);
            dragThumbnail(3, 120, 70);
            QVERIFY(GameGlobals::PositionsChanged);
            movedBuiltIn = QPoint(w->myPersonnage.at(3)->Xmid, w->myPersonnage.at(3)->Ymid);
            QVERIFY(movedBuiltIn != before);
            item("MenuShowImage")->trigger();
            QVERIFY(!GameGlobals::PositionsChanged);

            // Add a picture through the menu; the program is left in show-images mode.
            PictureOpenDialogHook = [&](const PictureOpenRequest&) { return picturePath; };
            WSelectPicture::ShowModalHook = [&](WSelectPicture& s) {
                s.BordureColor = framing;
                s.PBOk_Action();
            };
            item("MenuAddImage")->trigger();
            // The file is read beside the event loop.
            QTRY_VERIFY_WITH_TIMEOUT(!ChoosingAPicture(), PictureDecoderProcess::limits().wallMilliseconds * 2);
            QCOMPARE(w->myPersonnage.size(), 19);
            QCOMPARE(GameGlobals::NbAddedPict, 1);
            QVERIFY(GameGlobals::ImagesShown);
            QVERIFY(services.messages.shown.isEmpty());

            // Move it too, then quit: the quit saves the move.
            dragThumbnail(18, -200, 90);
            QVERIFY(GameGlobals::PositionsChanged);
            movedAdded = QPoint(w->myPersonnage.at(18)->Xmid, w->myPersonnage.at(18)->Ymid);
            item("FileQuit")->trigger();
            QVERIFY(app().QuitDone);
            QVERIFY(!GameGlobals::PositionsChanged);
        }

        // Start again from the same preferences folder.
        PlayerRun run(services, prefs.path());
        MW* w = MW::instance();
        QCOMPARE(services.messages.shown.size(), 0);
        QCOMPARE(GameGlobals::NbAddedPict, 1);
        QCOMPARE(w->myPersonnage.size(), 19);
        const TPersonnage& builtIn = *w->myPersonnage.at(3);
        QCOMPARE(QPoint(builtIn.Xmid, builtIn.Ymid), movedBuiltIn);
        const TPersonnage& added = *w->myPersonnage.at(18);
        QVERIFY(!added.IsBuildIn);
        QVERIFY(added.HasAMask);
        QCOMPARE(added.BgkColor, framing);
        QCOMPARE(QPoint(added.Xmid, added.Ymid), movedAdded);
        QCOMPARE(std::max(added.Pict.width(), added.Pict.height()), 400);

        // And the added picture is found like the others.
        const QPoint at = canvasPointOf(added.Xmid, added.Ymid);
        w->Cnvs_MouseMove(at.x(), at.y());
        QVERIFY(added.Discovered);
    }

    void theScoreBoxLeavesAndComesBackAtOnce()
    {
        TestServices services;
        QTemporaryDir prefs;
        PlayerRun run(services, prefs.path());
        MW* w = MW::instance();
        TVignette& v = *GameGlobals::MyVignette;
        const QRect box = v.rect();
        // Found characters whose marks lie away from the box, so the board under it is bare.
        QList<int> away;
        for (int i = 0; i < w->myPersonnage.size() && away.size() < 3; ++i) {
            const TPersonnage& p = *w->myPersonnage.at(i);
            const QPoint at = canvasPointOf(p.Xmid, p.Ymid);
            if (!QRect(at - QPoint(40, 40), QSize(80, 80)).intersects(box) && !w->myLoupe->rect().contains(at))
                away.append(i);
        }
        QCOMPARE(away.size(), 3);
        auto find = [&](int i) {
            const TPersonnage& p = *w->myPersonnage.at(i);
            const QPoint at = canvasPointOf(p.Xmid, p.Ymid);
            w->Cnvs_MouseMove(at.x(), at.y());
            QVERIFY(p.Discovered);
        };
        find(away.at(0));
        find(away.at(1));
        QVERIFY(v.isOnBoard());
        QCOMPARE(v.LastNbrDec, 2);
        const QColor boxColour(0x11, 0x3C, 0x1C);
        const QPoint inBox(box.center().x(), box.top() + 5);
        QCOMPARE(w->Cnvs->grab().toImage().pixelColor(inBox), boxColour);

        // Unticked: gone at once, the board shows again where it was. (The board's smooth build,
        // which repaints it all, is done first.)
        w->Cnvs->smoothBoard();
        w->Cnvs->resetDamageLog();
        chooseShowResults(false);
        QVERIFY(!GameGlobals::ShowResults);
        QVERIFY(!v.isOnBoard());
        QVERIFY(w->Cnvs->damageLog().region.contains(box));
        const QImage shown = w->Cnvs->grab().toImage().copy(box).convertToFormat(QImage::Format_RGB32);
        QCOMPARE(shown, w->Cnvs->capture(box).convertToFormat(QImage::Format_RGB32));

        // A find while it is off; ticked again, it shows that count at once.
        find(away.at(2));
        QCOMPARE(v.LastNbrDec, 2);
        w->Cnvs->resetDamageLog();
        chooseShowResults(true);
        QVERIFY(GameGlobals::ShowResults);
        QVERIFY(v.isOnBoard());
        QCOMPARE(v.LastNbrDec, 3);
        QCOMPARE(v.LastNbrTotal, 18);
        QVERIFY(w->Cnvs->damageLog().region.contains(v.rect()));
        QCOMPARE(w->Cnvs->grab().toImage().pixelColor(inBox), boxColour);
    }

    // In show-images mode the score box comes back alone: the found characters' thumbnails stay
    // where the player dropped them, even one dropped partly off the board.
    void inShowImagesModeTheScoreBoxComesBackAlone()
    {
        TestServices services;
        QTemporaryDir prefs;
        PlayerRun run(services, prefs.path());
        MW* w = MW::instance();
        TVignette& v = *GameGlobals::MyVignette;
        for (int i = 0; i < 3; ++i) {
            const TPersonnage& p = *w->myPersonnage.at(i);
            const QPoint at = canvasPointOf(p.Xmid, p.Ymid);
            w->Cnvs_MouseMove(at.x(), at.y());
            QVERIFY(p.Discovered);
        }
        item("MenuShowImage")->trigger();
        QVERIFY(GameGlobals::ImagesShown);
        // Dropped across the board's right edge: the hiding place stays on the board.
        const TPersonnage& dropped = *w->myPersonnage.at(1);
        const QPoint from(dropped.OldSmallPictX, dropped.OldSmallPictY);
        dragThumbnail(1, w->Cnvs->width() - 20 - from.x(), 0);
        QCOMPARE(QPoint(dropped.OldSmallPictX, dropped.OldSmallPictY), QPoint(w->Cnvs->width() - 20, from.y()));
        QList<QPoint> places;
        for (int i = 0; i < w->myPersonnage.size(); ++i)
            places.append(w->Cnvs->thumbnailPos(i));

        chooseShowResults(false);
        QVERIFY(!v.isOnBoard());
        w->Cnvs->resetDamageLog();
        chooseShowResults(true);
        QVERIFY(v.isOnBoard());
        QCOMPARE(v.LastNbrDec, 3);
        QCOMPARE(v.LastNbrTotal, 18);
        QVERIFY(GameGlobals::ImagesShown);
        for (int i = 0; i < w->myPersonnage.size(); ++i) {
            QVERIFY2(w->Cnvs->thumbnailShown(i), qPrintable(QString::number(i)));
            QCOMPARE(w->Cnvs->thumbnailPos(i), places.at(i));
        }
        QCOMPARE(QPoint(dropped.OldSmallPictX, dropped.OldSmallPictY), QPoint(w->Cnvs->width() - 20, from.y()));
        // Only the score box was drawn.
        QCOMPARE(w->Cnvs->damageLog().region.subtracted(v.rect()), QRegion());
    }

    void atDifficulty1ClicksFindTwoAddedPicturesLeftAtOnePlace()
    {
        TestServices services;
        QTemporaryDir prefs;
        QTemporaryDir pictures;
        PlayerRun run(services, prefs.path());
        MW* w = MW::instance();
        GameGlobals::Difficulty = 1;

        // Two pictures added and left where they were put: both at the view's centre.
        const QColor colours[] = {QColor(240, 180, 20), QColor(20, 120, 240)};
        for (const QColor& colour : colours) {
            const QString path = pictures.filePath(colour.name().mid(1) + QStringLiteral(".png"));
            QVERIFY(sticker(colour).save(path, "PNG"));
            PictureOpenDialogHook = [path](const PictureOpenRequest&) { return path; };
            WSelectPicture::ShowModalHook = [](WSelectPicture& s) { s.PBOk_Action(); };
            item("MenuAddImage")->trigger();
            QTRY_VERIFY_WITH_TIMEOUT(!ChoosingAPicture(), PictureDecoderProcess::limits().wallMilliseconds * 2);
        }
        QVERIFY(services.messages.shown.isEmpty());
        QCOMPARE(w->myPersonnage.size(), 20);
        const TPersonnage& first = *w->myPersonnage.at(18);
        const TPersonnage& second = *w->myPersonnage.at(19);
        QCOMPARE(QPoint(second.Xmid, second.Ymid), QPoint(first.Xmid, first.Ymid));
        item("MenuShowImage")->trigger();
        QVERIFY(!GameGlobals::ImagesShown);

        // The built-in characters first, each by a click on its place.
        for (int i = 0; i < 18; ++i) {
            const TPersonnage& p = *w->myPersonnage.at(i);
            const QPoint at = canvasPointOf(p.Xmid, p.Ymid);
            w->Event_MouseDown(at.x(), at.y());
            QVERIFY2(p.Discovered, qPrintable(QStringLiteral("character %1 was not found by a click").arg(i)));
        }
        QCOMPARE(services.sounds.count(kApplause), 0);

        // Then the two added ones, by clicks of the mouse on the same point of the board.
        const QPoint at = canvasPointOf(first.Xmid, first.Ymid);
        QVERIFY(!w->myLoupe->IsCursorInside(at.x(), at.y()));
        QTest::mouseClick(w->Cnvs, Qt::LeftButton, {}, at);
        QVERIFY(first.Discovered);
        QVERIFY(!second.Discovered);
        QTest::mouseClick(w->Cnvs, Qt::LeftButton, {}, at);
        QVERIFY(second.Discovered);
        QCOMPARE(services.sounds.count(kTick), 20);
        // The round is over.
        QCOMPARE(services.sounds.count(kApplause), 1);
        QCOMPARE(GameGlobals::MyVignette->LastNbrDec, 20);
        QCOMPARE(GameGlobals::MyVignette->LastNbrTotal, 20);
    }
};

QTEST_MAIN(TestGame)
#include "tst_game.moc"
