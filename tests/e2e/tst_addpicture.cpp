// Adding a picture through the program's own menu item, with the framing window in its real modal
// loop driven by the mouse: a PNG with a transparent corner is cropped, given a background colour
// with the pipette, and becomes a character of the cropped picture's shape that keeps its
// transparency, also after a restart.
#include "board/GameGlobals.h"
#include "board/MW.h"
#include "board/TPersonnage.h"
#include "pictures/ColorRectangle.h"
#include "pictures/CropSelection.h"
#include "pictures/FramingCanvas.h"
#include "pictures/PictureChooser.h"
#include "pictures/PictureDecoderProcess.h"
#include "pictures/WSelectPicture.h"
#include "shell/MainMenuBar.h"
#include "shell/MenuHandlers.h"

#include "MouseDriver.h"
#include "StartUpRun.h"
#include "TestServices.h"

#include <QAction>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>

using namespace mouse;

namespace {

// 200 x 100: the left half opaque blue; the right half transparent above, yellow below.
QImage sticker()
{
    QImage img(200, 100, QImage::Format_ARGB32);
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 200; ++x)
            img.setPixel(x, y, x < 100 ? qRgb(0, 0, 255) : (y < 50 ? qRgba(0, 0, 0, 0) : qRgb(255, 255, 0)));
    return img;
}

class Run : public StartUpRun {
public:
    Run(TestServices& services, const QString& prefsFolder)
        : StartUpRun(services, prefsFolder, {QPoint(10, 10), {}, [] { InstallMenuHandlers(); }})
    {
    }
};

} // namespace

class TestAddPicture : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void cleanup() { PictureOpenDialogHook = nullptr; }

    void aCroppedPictureWithTransparencyBecomesACharacter()
    {
        TestServices services;
        QTemporaryDir prefs;
        QTemporaryDir pictures;
        const QString path = pictures.filePath(QStringLiteral("sticker.png"));
        QVERIFY(sticker().save(path, "PNG"));

        QSize cropped;
        QRect shownBefore;
        {
            Run run(services, prefs.path());
            MW* w = MW::instance();
            const qsizetype before = w->myPersonnage.size();
            PictureOpenDialogHook = [&](const PictureOpenRequest&) { return path; };
            when([] { return WSelectPicture::instanceIfExists() && WSelectPicture::instanceIfExists()->isVisible(); },
                 [&] {
                     WSelectPicture& s = *WSelectPicture::instanceIfExists();
                     shownBefore = {CropSelection::ShownLeft, CropSelection::ShownTop, CropSelection::ShownWidth,
                                    CropSelection::ShownHeight};
                     // The background colour from the blue half.
                     click(s.BBBordure);
                     press(s.Cnvs, QPoint(50, 200));
                     release(s.Cnvs, QPoint(50, 200));
                     // Frame the left three quarters of the picture's width.
                     click(s.BBCrop);
                     press(s.Cnvs, QPoint(395, 295));
                     dragTo(s.Cnvs, QPoint(250, 295));
                     dragTo(s.Cnvs, QPoint(295, 295));
                     release(s.Cnvs, QPoint(295, 295));
                     click(s.BBCrop);
                     cropped = s.P.size();
                     click(s.PBOk);
                 });
            MainMenuBar::instance()->item(QStringLiteral("MenuAddImage"))->trigger();
            // The file is read beside the event loop.
            QTRY_VERIFY_WITH_TIMEOUT(!ChoosingAPicture(), PictureDecoderProcess::limits().wallMilliseconds * 2);

            QVERIFY(GameGlobals::KeepTransparency);
            QCOMPARE(shownBefore, QRect(0, 100, 400, 200));
            QCOMPARE(cropped, QSize(150, 100));
            QCOMPARE(w->myPersonnage.size(), before + 1);
            const TPersonnage& added = *w->myPersonnage.last();
            QVERIFY(!added.IsBuildIn);
            QCOMPARE(added.BgkColor, QColor(0, 0, 255));
            QVERIFY(added.HasAMask);
            // The cropped picture's 3:2 shape at the framing window's 400 pixels.
            QCOMPARE(added.Pict.size(), QSize(400, 266));
            QCOMPARE(added.Pict.pixel(50, 50), qRgb(0, 0, 255));
            QCOMPARE(qAlpha(added.Pict.pixel(350, 50)), 0);
            QCOMPARE(added.Pict.pixel(350, 200), qRgb(255, 255, 0));
            QCOMPARE(GameGlobals::NbAddedPict, 1);
            QVERIFY(services.messages.shown.isEmpty());
        }

        // The data file gives it back as it was made.
        Run run(services, prefs.path());
        const TPersonnage& again = *MW::instance()->myPersonnage.last();
        QVERIFY(!again.IsBuildIn);
        QVERIFY(again.HasAMask);
        QCOMPARE(again.Pict.size(), QSize(400, 266));
        QCOMPARE(qAlpha(again.Pict.pixel(350, 50)), 0);
        QCOMPARE(again.BgkColor, QColor(0, 0, 255));
    }
};

QTEST_MAIN(TestAddPicture)
#include "tst_addpicture.moc"
