/*
 * Drives the main menu commands from start to finish on the shared main window: show-images mode,
 * quitting, adding a picture, the image list and the other handlers. Each test builds a World,
 * which clears module state, points the preference and data files into a scratch folder, refits
 * the window with three built-in characters and installs the menu handlers. Its destructor clears
 * the static dialog hooks and the characters, so no test sees another's state. Dialogs are
 * answered by hook lambdas, and picture decoding finishes beside the event loop, so the tests poll
 * ChoosingAPicture with a timeout of twice the decoder's wall limit. Results are read from
 * GameGlobals flags, menu item state, files on disk and the fake message and cursor services.
 */
#include "board/BoardCanvas.h"
#include "board/GameGlobals.h"
#include "board/MW.h"
#include "board/NotBuildInData.h"
#include "board/TOverRing.h"
#include "board/TPersonnage.h"
#include "board/TRing.h"
#include "common/UILanguage.h"
#include "common/UITexts.h"
#include "controls/CEditNum.h"
#include "controls/CombiEditNumStd.h"
#include "dialogs/AboutDlg.h"
#include "dialogs/PrefsDlg.h"
#include "pictures/PicList.h"
#include "pictures/PictureChooser.h"
#include "pictures/PictureDecoderProcess.h"
#include "pictures/PictureTypes.h"
#include "pictures/WBildList.h"
#include "pictures/WChooseThePage.h"
#include "pictures/WLoadInfos.h"
#include "pictures/WSelectPicture.h"
#include "platform/Conversions.h"
#include "platform/MouseCursor.h"
#include "shell/App.h"
#include "shell/AppMain.h"
#include "shell/LanguageListeners.h"
#include "shell/MainMenuBar.h"
#include "shell/MenuHandlers.h"
#include "update/ModUpdate.h"

#include "BoardFixtures.h"
#include "PictureFixtures.h"
#include "ScratchDir.h"
#include "TestServices.h"
#include "WhenShown.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDeadlineTimer>
#include <QFile>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cstring>

namespace {

// A picture choice to its end: the file is read beside the event loop.
std::optional<QImage> chosenPicture()
{
    // The callback fills the optional only when the choice ends with a picture. Events are
    // processed in 20 ms slices until ChoosingAPicture turns false or twice the decoder's wall
    // limit runs out, so a stuck decode gives an empty result and does not hang the test.
    std::optional<QImage> picture;
    ChooseAPicture([&](const std::optional<QImage>& chosen) { picture = chosen; });
    QDeadlineTimer deadline(PictureDecoderProcess::limits().wallMilliseconds * 2);
    while (ChoosingAPicture() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return picture;
}

} // namespace

namespace {

// Number of built-in characters World puts on the board. Indexes from this value on are added
// characters, which the image list may delete.
constexpr int kBuiltIns = 3;

using BoardFixtures::gradientBoard;

using fixtures::flat;

QAction* item(const char* name)
{
    // Looks an action up by its object name in the shared menu bar; the install test expects a
    // null result for an item the bar lacks.
    return MainMenuBar::instance()->item(QString::fromLatin1(name));
}

QStringList fileLines(const QString& path)
{
    QFile f(path);
    // A missing or unreadable file gives an empty list, which addedCountLine turns into its marker
    // text.
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
}

// The value written after the added-pictures label of the preferences file.
QString addedCountLine(const QString& prefFile)
{
    const QStringList lines = fileLines(prefFile);
    const qsizetype at = lines.indexOf(QStringLiteral("Personnages not BuildIn"));
    // The label must be followed by a line. For example, lines "Personnages not BuildIn" then "1"
    // give "1", while a file without the label, or one ending on it, gives "<missing>" so a
    // comparison fails with a readable value.
    return at >= 0 && at + 1 < lines.size() ? lines.at(at + 1) : QStringLiteral("<missing>");
}

// One test's world: fakes, a fresh application object with its files in a temporary folder,
// the main window fitted to a generated board with a few built-in characters, and the menu
// handlers installed.
struct World {
    // Members are built in this order and destroyed in reverse, so the fake services exist before
    // App and outlive it, and the scratch folder outlives the App that writes into it.
    TestServices services;
    fixtures::ScratchDir dir;
    App app;

    World()
    {
        // Module state left by an earlier test is cleared before any global here is set; the
        // destructor clears it again on the way out.
        ResetModules();
        InstallLanguageListeners();
        RegisterPictureTypes();
        ApplyLanguage();
        // Both files live in this test's own scratch folder, so prefsWritten and dataWritten see
        // only what this test wrote.
        app.PrefFile = dir.filePath(QStringLiteral("MacPrefsQuorvelle.txt"));
        app.NotBuildInDataFile = dir.filePath(QStringLiteral("NotBuildInData"));
        GameGlobals::DefaultDelta = 30;
        GameGlobals::RingCursor = QCursor(Qt::CrossCursor);
        auto over = std::make_shared<TOverRing>(0, 0, 128, 128, false, true);
        GameGlobals::MyOverRing = over;

        MW* w = window();
        w->resize(800, 600);
        // The window is resized and refitted before the ring is made, so the board geometry the
        // commands read matches an 800 by 600 window.
        w->DoResize();
        w->myRing = std::make_shared<TRing>(w);
        // The ring gets a blank image the same 128 by 128 size as the overlay ring made above.
        w->myRing->Create(QImage(128, 128, QImage::Format_ARGB32_Premultiplied));
        w->myPersonnage.clear();
        const QColor colours[kBuiltIns] = {Qt::red, Qt::green, Qt::blue};
        // The three built-ins are 80 by 60 flat fills in red, green and blue, placed at 500,400,
        // 800,500 and 1100,600 by the 300 and 100 steps of the loop.
        for (int i = 0; i < kBuiltIns; ++i)
            w->myPersonnage.append(
                std::make_shared<TPersonnage>(flat(80, 60, colours[i]), 500 + 300 * i, 400 + 100 * i, true, false));
        // Kept equal to the number of characters just appended, so the list holds only built-ins
        // until a test adds more.
        GameGlobals::NbBuildInPict = kBuiltIns;
        // Play mode, as start-up leaves it.
        MainMenuBar::instance()->setChecked(QStringLiteral("MenuShowImage"), false);
        // Handlers are installed only after the show-images item is unchecked, so every command
        // starts from play mode.
        InstallMenuHandlers();
    }

    ~World()
    {
        // The hooks are static, and their lambdas capture the test's locals, so each is cleared
        // before those locals go out of scope with the test.
        PictureOpenDialogHook = nullptr;
        WSelectPicture::ShowModalHook = nullptr;
        WSelectPicture::ColorDialogHook = nullptr;
        WChooseThePage::ShowModalHook = nullptr;
        WBildList::ShowModalHook = nullptr;
        window()->myPersonnage.clear();
        window()->myRing.reset();
        // instanceIfExists avoids creating the loading window only to hide it; a window left
        // visible would show up in the next test's visibility checks.
        if (WLoadInfos* w = WLoadInfos::instanceIfExists())
            w->hide();
        ResetModules();
    }

    static MW* window() { return MW::instance(); }
    QString prefFile() const { return app.PrefFile; }
    QString dataFile() const { return app.NotBuildInDataFile; }
    bool prefsWritten() const { return QFile::exists(app.PrefFile); }
    bool dataWritten() const { return QFile::exists(app.NotBuildInDataFile); }
    // Removing both files lets a test check that a later save step writes nothing, since any write
    // would make them exist again.
    void forgetFiles() const
    {
        QFile::remove(app.PrefFile);
        QFile::remove(app.NotBuildInDataFile);
    }

    // An added character, as the data file would have given it.
    void addAddedCharacter(const QColor& c = QColor(200, 100, 50))
    {
        window()->myPersonnage.append(std::make_shared<TPersonnage>(flat(60, 60, c), 900, 700, false, false));
        // The added count is everything past the built-ins: one added character gives 4 minus 3,
        // that is 1.
        GameGlobals::NbAddedPict = int(window()->myPersonnage.size()) - kBuiltIns;
    }

    QString writePng(const QString& name, bool withTransparency) const
    {
        // A 64 by 48 image in one opaque colour. With transparency the 10 by 10 top-left corner
        // gets alpha 0, the only alpha the transparency scan counts.
        QImage img(64, 48, QImage::Format_ARGB32);
        img.fill(QColor(30, 160, 90));
        if (withTransparency) {
            for (int y = 0; y < 10; ++y)
                for (int x = 0; x < 10; ++x)
                    img.setPixel(x, y, qRgba(0, 0, 0, 0));
        }
        const QString path = dir.filePath(name);
        img.save(path, "PNG");
        return path;
    }

    QString writeJpeg(const QString& name) const
    {
        const QString path = dir.filePath(name);
        // A JPEG has no alpha channel, so this picture never carries a mask.
        gradientBoard(64, 48).save(path, "JPEG");
        return path;
    }

    // A PDF whose pages are flat fills of the given colours.
    QString writePdf(const QString& name, const QList<QColor>& pages) const
    {
        const QString path = dir.filePath(name);
        fixtures::writePdf(path, pages);
        return path;
    }

    QString writeBytes(const QString& name, const QByteArray& bytes) const { return dir.write(name, bytes); }
};

// An icon family file with one 16 x 16 member whose mask is missing.
QByteArray bareIconFamily()
{
    // Each of the three channels (256 bytes) as two runs of 128.
    QByteArray rle;
    // Six runs of two bytes each make 12 bytes of run data.
    for (int run = 0; run < 6; ++run)
        rle.append("\xFD\x40", 2);
    const auto block = [](const char* type, const QByteArray& payload) {
        // The size field counts the 8-byte header (4-byte type, 4-byte size) plus the payload,
        // written high byte first: the 12-byte run data gives 20 for the inner block, and that
        // block as payload gives 28 for the outer one.
        const quint32 n = quint32(8 + payload.size());
        return QByteArray(type, 4).append(char(n >> 24)).append(char(n >> 16)).append(char(n >> 8)).append(char(n))
            + payload;
    };
    return block("icns", block("is32", rle));
}

bool showImageChecked()
{
    // The tests compare this checked state and the caption below with ImagesShown, which the
    // show-images command switches.
    return item("MenuShowImage")->isChecked();
}

QString showImageCaption()
{
    return item("MenuShowImage")->text();
}

} // namespace

class TestCommands : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The board picture and the menu bar are set once on the shared window; each World later
    // resizes and refits that window but keeps both.
    void initTestCase()
    {
        InstallLanguageListeners();
        RegisterPictureTypes();
        MW* w = MW::instance();
        w->setBoardPicture(gradientBoard(2000, 1400));
        w->setMenuBar(MainMenuBar::instance()->createBar());
    }

    void cleanupTestCase()
    {
        // The dialog singletons are destroyed after every test has run, and the main window last
        // of all.
        WBildList::destroyInstance();
        WSelectPicture::destroyInstance();
        WChooseThePage::destroyInstance();
        WLoadInfos::destroyInstance();
        MW::destroyInstance();
    }

    // --- Show-images mode -------------------------------------------------------------

    void showImagesTwiceReturnsToTheStart()
    {
        World world;
        MW* mw = MW::instance();
        // Hiding character 1 lets the checks below tell that hidden characters get no thumbnail.
        mw->myPersonnage.at(1)->IsVisible = false;
        QVERIFY(!GameGlobals::ImagesShown);
        item("MenuShowImage")->trigger();
        QVERIFY(GameGlobals::ImagesShown);
        QVERIFY(showImageChecked());
        QCOMPARE(showImageCaption(), QStringLiteral("Hide All images"));
        // Every visible character's thumbnail, at its hiding place.
        QVERIFY(mw->Cnvs->thumbnailShown(0));
        QVERIFY2(!mw->Cnvs->thumbnailShown(1), "a hidden character shows no thumbnail");
        QVERIFY(mw->Cnvs->thumbnailShown(2));

        item("MenuShowImage")->trigger();
        QVERIFY(!GameGlobals::ImagesShown);
        QVERIFY(!showImageChecked());
        QCOMPARE(showImageCaption(), QStringLiteral("Show All Images"));
        for (int i = 0; i < kBuiltIns; ++i)
            QVERIFY(!mw->Cnvs->thumbnailShown(i));
        // Back in play mode, the last cursor the fake cursor service received must be the arrow.
        QCOMPARE(platform::MouseCursor::same(world.services.cursors.applied.last(), QCursor(Qt::ArrowCursor)), true);
        QVERIFY2(!world.prefsWritten() && !world.dataWritten(), "nothing was moved, nothing is written");
    }

    void hidingWithoutAChangeWritesNothing()
    {
        World world;
        // Two hides in a row with no change pending must write neither file and show no message.
        world.app.DoHideAllImages();
        world.app.DoHideAllImages();
        QVERIFY(!world.prefsWritten());
        QVERIFY(!world.dataWritten());
        QVERIFY(world.services.messages.shown.isEmpty());
    }

    void aChangeThenHidingWritesEachFileOnce_data()
    {
        QTest::addColumn<bool>("moved");
        QTest::addColumn<bool>("listChanged");
        QTest::newRow("a hiding place moved") << true << false;
        QTest::newRow("the image list changed something") << false << true;
        QTest::newRow("both") << true << true;
    }
    void aChangeThenHidingWritesEachFileOnce()
    {
        QFETCH(bool, moved);
        QFETCH(bool, listChanged);
        World world;
        world.addAddedCharacter();
        item("MenuShowImage")->trigger();
        QVERIFY2(!world.prefsWritten(), "showing the images saves nothing");
        // Each row sets one or both change flags directly; either flag alone must be enough for
        // leaving the mode to write both files.
        GameGlobals::PositionsChanged = moved;
        GameGlobals::PictDataChanged = listChanged;

        item("MenuShowImage")->trigger();
        QVERIFY(world.prefsWritten());
        QVERIFY(world.dataWritten());
        // One added character, so the data file holds one record.
        QCOMPARE(NotBuildInDataCount(world.dataFile()), 1);
        // Successful writes clear both flags, which is why the second hide below has nothing to
        // save.
        QVERIFY(!GameGlobals::PositionsChanged && !GameGlobals::PictDataChanged);

        // The image list hides the images a second time: nothing is left to save.
        world.forgetFiles();
        world.app.DoHideAllImages();
        QVERIFY(!world.prefsWritten());
        QVERIFY(!world.dataWritten());
    }

    void theCountWrittenWithThePreferencesIsTheCountOfAddedPictures()
    {
        World world;
        world.addAddedCharacter();
        GameGlobals::NbAddedPict = 5; // stale
        GameGlobals::PositionsChanged = true;
        world.app.DoHideAllImages();
        // The count saved is worked out again from the list, 4 characters minus 3 built-ins giving
        // 1, and the global is corrected to match instead of the stale 5 being written.
        QCOMPARE(addedCountLine(world.prefFile()), QStringLiteral("1"));
        QCOMPARE(GameGlobals::NbAddedPict, 1);
    }

    // --- Closing ------------------------------------------------------------------------

    void quittingAfterAMoveSaves_data()
    {
        QTest::addColumn<bool>("moved");
        QTest::newRow("after a move") << true;
        QTest::newRow("without a move") << false;
    }
    void quittingAfterAMoveSaves()
    {
        QFETCH(bool, moved);
        World world;
        GameGlobals::PositionsChanged = moved;
        // DoClose returns false in both rows and always sets Quitter and QuitDone; the files are
        // written only when a move is pending.
        QCOMPARE(world.app.DoClose(), false);
        QCOMPARE(world.prefsWritten(), moved);
        QCOMPARE(world.dataWritten(), moved);
        QVERIFY(world.app.Quitter);
        QVERIFY(world.app.QuitDone);
        QVERIFY(!GameGlobals::PositionsChanged);
    }

    void quitItemAndWindowCloseSaveOnce()
    {
        World world;
        GameGlobals::PositionsChanged = true;
        item("FileQuit")->trigger();
        QVERIFY(world.prefsWritten());
        QVERIFY(world.dataWritten());
        QVERIFY(world.app.QuitDone);

        world.forgetFiles();
        QCloseEvent close;
        // A close event sent after the quit item must still be accepted, and since the change was
        // already saved it writes nothing.
        QCoreApplication::sendEvent(MW::instance(), &close);
        QVERIFY2(close.isAccepted(), "a close request is never refused");
        QVERIFY2(!world.prefsWritten() && !world.dataWritten(), "the second close request saves nothing");
    }

    void anUnwritableFolderStillLetsTheProgramQuit()
    {
        World world;
        // A plain file where the folder should be: nothing can be created below it.
        const QString blocker = world.writeBytes(QStringLiteral("not-a-folder"), "x");
        // Paths below a plain file cannot be created, so both writes fail while the quit goes on.
        world.app.PrefFile = blocker + QStringLiteral("/MacPrefsQuorvelle.txt");
        world.app.NotBuildInDataFile = blocker + QStringLiteral("/NotBuildInData");
        world.addAddedCharacter();
        GameGlobals::PositionsChanged = true;

        // The quit item inside a running event loop: the loop must end, with success.
        QTimer::singleShot(0, item("FileQuit"), &QAction::trigger);
        // Only guards against a hang; the result is the loop's exit code.
        QTimer::singleShot(60000, [] { QCoreApplication::exit(2); });
        // The quit item fires once exec has started, so it runs inside the loop and must end it;
        // the 60 s guard would end it with 2 instead of 0.
        const int status = QApplication::exec();
        QCOMPARE(status, 0);
        QVERIFY(world.app.QuitDone);
        // The flag is cleared even though the writes failed, so the quit does not keep trying to
        // save.
        QVERIFY(!GameGlobals::PositionsChanged);
        QVERIFY2(world.services.messages.shown.size() >= 1, "the failed writes are reported");
        // Saving must not have turned the blocking file into a folder.
        QVERIFY(!QFileInfo(blocker).isDir());
    }

    void aPreferencesPathThatIsAFolderStillLetsTheProgramQuit()
    {
        World world;
        // A folder at the preferences path makes that one write fail, while the data file path
        // stays usable.
        QVERIFY(QDir(world.dir.path()).mkpath(QStringLiteral("MacPrefsQuorvelle.txt")));
        GameGlobals::PositionsChanged = true;
        QCOMPARE(world.app.Event_CancelClose(), false);
        QVERIFY(world.app.QuitDone);
        QVERIFY(QFileInfo(world.prefFile()).isDir());
        QVERIFY2(!world.services.messages.shown.isEmpty(), "the failed write is reported");
        // The data file is still written.
        QVERIFY(world.dataWritten());
    }

    // --- Adding a picture ---------------------------------------------------------------

    void addingAPictureMakesOneCharacterAtTheCentre_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("hasMask");
        QTest::newRow("opaque JPEG") << "jpeg" << false;
        QTest::newRow("PNG with a transparent corner") << "png-clear" << true;
        QTest::newRow("PNG without transparency") << "png-opaque" << false;
    }
    void addingAPictureMakesOneCharacterAtTheCentre()
    {
        QFETCH(QString, kind);
        QFETCH(bool, hasMask);
        World world;
        // The jpeg row writes a JPEG; the other rows write a PNG with or without the transparent
        // corner.
        const QString path = kind == QLatin1String("jpeg") ? world.writeJpeg(QStringLiteral("photo.jpg"))
                                                           : world.writePng(QStringLiteral("sticker.png"),
                                                                            kind == QLatin1String("png-clear"));
        PictureOpenRequest asked;
        // The hook answers the open dialog: it records the request so the title, prompt and filter
        // can be checked, and returns the file as the user's choice.
        PictureOpenDialogHook = [&](const PictureOpenRequest& r) {
            asked = r;
            return path;
        };
        const QColor framing(10, 20, 30);
        // The framing dialog must start with a white border. The hook changes the colour and
        // presses OK, so the new character's background must be the changed colour.
        WSelectPicture::ShowModalHook = [&](WSelectPicture& w) {
            QCOMPARE(w.BordureColor, QColor(255, 255, 255));
            QVERIFY(!w.P.isNull());
            w.BordureColor = framing;
            w.PBOk_Action();
        };
        MW* mw = MW::instance();
        const int before = int(mw->myPersonnage.size());

        item("MenuAddImage")->trigger();
        // The file is read beside the event loop.
        QTRY_VERIFY_WITH_TIMEOUT(!ChoosingAPicture(), PictureDecoderProcess::limits().wallMilliseconds * 2);

        QCOMPARE(asked.title, QStringLiteral("Choice of image"));
        QCOMPARE(asked.prompt, QStringLiteral("Select a picture"));
        QVERIFY(asked.nameFilter.startsWith(QStringLiteral("Pictures")));
        QCOMPARE(int(mw->myPersonnage.size()), before + 1);
        const TPersonnage& p = *mw->myPersonnage.last();
        QVERIFY(!p.IsBuildIn);
        QVERIFY(p.IsVisible && p.IsNotDeleted);
        QCOMPARE(p.BgkColor, framing);
        QCOMPARE(p.HasAMask, hasMask);
        QCOMPARE(p.Pict.hasAlphaChannel(), hasMask);
        // Framed into 400 pixels on its long side.
        QCOMPARE(std::max(p.Pict.width(), p.Pict.height()), 400);
        // The expected hiding place is the canvas centre in board coordinates: the board offset
        // plus the scale times half the canvas size, rounded with platform::toInt.
        const int cx = platform::toInt(mw->Bgkx + mw->Scale * (mw->Cnvs->width() / 2.0));
        const int cy = platform::toInt(mw->Bgky + mw->Scale * (mw->Cnvs->height() / 2.0));
        QCOMPARE(p.Xmid, cx);
        QCOMPARE(p.Ymid, cy);

        // An add saves at once: the count line reads 1, the data file holds one record and the
        // folder of the picture is remembered.
        QCOMPARE(GameGlobals::NbAddedPict, 1);
        QCOMPARE(addedCountLine(world.prefFile()), QStringLiteral("1"));
        QCOMPARE(NotBuildInDataCount(world.dataFile()), 1);
        QCOMPARE(GameGlobals::LastPictFolder.path(), QFileInfo(path).absolutePath());

        // After an add the program is in show-images mode, with the menu item checked and its
        // caption set to hide.
        QVERIFY(GameGlobals::ImagesShown);
        QVERIFY(showImageChecked());
        QCOMPARE(showImageCaption(), QStringLiteral("Hide All images"));
        // Only the new character's thumbnail is on the board.
        for (int i = 0; i < before; ++i)
            QVERIFY2(!mw->Cnvs->thumbnailShown(i), qPrintable(QStringLiteral("thumbnail %1 shown").arg(i)));
        // The new character, at index before, is the only one whose thumbnail is on the board.
        QVERIFY(mw->Cnvs->thumbnailShown(before));
        // When the add ends, the loading window is hidden and the overlay ring stays hidden.
        QVERIFY(!WLoadInfos::instance()->isVisible());
        QVERIFY(GameGlobals::MyOverRing->Hiden);
        QVERIFY(world.services.messages.shown.isEmpty());
    }

    // Two pictures added one after the other hide at the same centre; only the second is drawn,
    // and a drag there moves the second, not the one hidden under it.
    void draggingTheNewPictureMovesIt()
    {
        World world;
        MW* mw = MW::instance();
        // The window must be shown and exposed for the simulated mouse events to reach the canvas,
        // and it is refitted after showing so the canvas size is the one on screen.
        mw->show();
        QVERIFY(QTest::qWaitForWindowExposed(mw));
        mw->DoResize();
        const QString path = world.writeJpeg(QStringLiteral("photo.jpg"));
        PictureOpenDialogHook = [&](const PictureOpenRequest&) { return path; };
        WSelectPicture::ShowModalHook = [](WSelectPicture& w) { w.PBOk_Action(); };
        // Each file is read beside the event loop.
        item("MenuAddImage")->trigger();
        // Each add is waited for before the next one starts, since only one picture choice runs at
        // a time.
        QTRY_VERIFY_WITH_TIMEOUT(!ChoosingAPicture(), PictureDecoderProcess::limits().wallMilliseconds * 2);
        item("MenuAddImage")->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(!ChoosingAPicture(), PictureDecoderProcess::limits().wallMilliseconds * 2);
        QCOMPARE(int(mw->myPersonnage.size()), kBuiltIns + 2);
        const TPersonnage& first = *mw->myPersonnage.at(kBuiltIns);
        const TPersonnage& second = *mw->myPersonnage.at(kBuiltIns + 1);
        QCOMPARE(QPoint(first.Xmid, first.Ymid), QPoint(second.Xmid, second.Ymid));
        const QPoint firstPlace(first.Xmid, first.Ymid);
        QVERIFY(!mw->Cnvs->thumbnailShown(kBuiltIns));
        QVERIFY(mw->Cnvs->thumbnailShown(kBuiltIns + 1));

        // The press is at the canvas centre, where both hiding places lie, and the release is 120
        // pixels left and 60 down from it.
        const QPoint centre(mw->Cnvs->width() / 2, mw->Cnvs->height() / 2);
        const QPoint to = centre + QPoint(-120, 60);
        QTest::mouseMove(mw->Cnvs, centre);
        QTest::mousePress(mw->Cnvs, Qt::LeftButton, {}, centre);
        QTest::mouseMove(mw->Cnvs, to);
        QTest::mouseRelease(mw->Cnvs, Qt::LeftButton, {}, to);

        // The first added character, hidden under the second, must keep its place.
        QCOMPARE(QPoint(first.Xmid, first.Ymid), firstPlace);
        QVERIFY2(QPoint(second.Xmid, second.Ymid) != firstPlace, "the new picture stayed");
        // The dragged thumbnail is drawn at the character's saved small-picture position, and its
        // 50 by 50 square contains the release point.
        QCOMPARE(mw->Cnvs->thumbnailPos(kBuiltIns + 1), QPoint(second.OldSmallPictX, second.OldSmallPictY));
        QVERIFY(QRect(mw->Cnvs->thumbnailPos(kBuiltIns + 1), QSize(50, 50)).contains(to));
        QVERIFY(!mw->Cnvs->thumbnailShown(kBuiltIns));
        QVERIFY(GameGlobals::PositionsChanged);
        mw->hide();
    }

    void anAddedPictureIsReadBackFromTheDataFile()
    {
        World world;
        const QString path = world.writePng(QStringLiteral("sticker.png"), true);
        PictureOpenDialogHook = [&](const PictureOpenRequest&) { return path; };
        WSelectPicture::ShowModalHook = [](WSelectPicture& w) {
            w.BordureColor = QColor(1, 2, 3);
            w.PBOk_Action();
        };
        item("MenuAddImage")->trigger();
        // The file is read beside the event loop.
        QTRY_VERIFY_WITH_TIMEOUT(!ChoosingAPicture(), PictureDecoderProcess::limits().wallMilliseconds * 2);
        const TPersonnage& added = *MW::instance()->myPersonnage.last();

        QList<std::shared_ptr<TPersonnage>> readBack;
        // The reader state is reset before each read-back, as every read-back test here does.
        ResetNotBuildInDataState();
        ReadNotBuildInData(readBack, world.dataFile());
        QCOMPARE(readBack.size(), 1);
        QCOMPARE(readBack.first()->Xmid, added.Xmid);
        QCOMPARE(readBack.first()->Ymid, added.Ymid);
        QCOMPARE(readBack.first()->BgkColor, QColor(1, 2, 3));
        // A PNG with a transparent corner is saved with its mask, and the reader gives the mask
        // flag back.
        QCOMPARE(readBack.first()->HasAMask, true);
    }

    void aFailedWriteAfterAddingKeepsWhatIsPending_data()
    {
        QTest::addColumn<bool>("prefsFail");
        QTest::addColumn<bool>("dataFails");
        QTest::newRow("both written") << false << false;
        QTest::newRow("preferences not written") << true << false;
        QTest::newRow("data file not written") << false << true;
        QTest::newRow("neither written") << true << true;
    }
    void aFailedWriteAfterAddingKeepsWhatIsPending()
    {
        QFETCH(bool, prefsFail);
        QFETCH(bool, dataFails);
        World world;
        world.addAddedCharacter();
        // A move and an image-list change, not saved yet.
        MW* mw = MW::instance();
        // The first added character is moved to 777,555 so the final read-back can show that the
        // pending move was kept and saved later.
        mw->myPersonnage.at(kBuiltIns)->AdjustPos(777, 555);
        GameGlobals::PositionsChanged = true;
        GameGlobals::PictDataChanged = true;
        // A folder where a file should be: that file cannot be written.
        if (prefsFail)
            QVERIFY(QDir(world.dir.path()).mkpath(QFileInfo(world.prefFile()).fileName()));
        // A folder made with the file's name sits where that file should go, so only the chosen
        // writes fail.
        if (dataFails)
            QVERIFY(QDir(world.dir.path()).mkpath(QFileInfo(world.dataFile()).fileName()));
        const QString path = world.writePng(QStringLiteral("sticker.png"), false);
        PictureOpenDialogHook = [&](const PictureOpenRequest&) { return path; };
        WSelectPicture::ShowModalHook = [](WSelectPicture& w) { w.PBOk_Action(); };

        item("MenuAddImage")->trigger();
        // The file is read beside the event loop.
        QTRY_VERIFY_WITH_TIMEOUT(!ChoosingAPicture(), PictureDecoderProcess::limits().wallMilliseconds * 2);

        QCOMPARE(int(mw->myPersonnage.size()), kBuiltIns + 2);
        // Both flags are cleared and no message is shown only when both writes succeed; any
        // failure keeps both flags set.
        const bool saved = !prefsFail && !dataFails;
        QCOMPARE(world.services.messages.shown.isEmpty(), saved);
        QCOMPARE(GameGlobals::PositionsChanged, !saved);
        QCOMPARE(GameGlobals::PictDataChanged, !saved);
        if (saved)
            return;

        // Once the files can be written, leaving show-images mode saves everything.
        QVERIFY(QDir(world.prefFile()).removeRecursively() || !prefsFail);
        QVERIFY(QDir(world.dataFile()).removeRecursively() || !dataFails);
        QVERIFY(GameGlobals::ImagesShown);
        item("MenuShowImage")->trigger();
        QVERIFY(!GameGlobals::PositionsChanged && !GameGlobals::PictDataChanged);
        // Two added characters are counted: the one World added and the new picture.
        QCOMPARE(addedCountLine(world.prefFile()), QStringLiteral("2"));
        QList<std::shared_ptr<TPersonnage>> readBack;
        ResetNotBuildInDataState();
        ReadNotBuildInData(readBack, world.dataFile());
        QCOMPARE(readBack.size(), 2);
        // The first record is the character moved before the failed save, so its pending position
        // reached the file.
        QCOMPARE(QPoint(readBack.first()->Xmid, readBack.first()->Ymid), QPoint(777, 555));
    }

    void cancellingOrFailingChangesNothing_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("message");
        QTest::newRow("open dialog cancelled") << "cancel-open" << "";
        QTest::newRow("framing cancelled") << "cancel-framing" << "";
        // The unreadable row writes 200 identical bytes, which no reader accepts, and expects a
        // read error naming the file.
        QTest::newRow("file no reader opens") << "unreadable" << "Read error.noise.png";
        QTest::newRow("page chooser cancelled") << "cancel-page" << "";
        QTest::newRow("icon family without a complete member") << "bare-icons" << "The file bare.icns contains no image.";
    }
    void cancellingOrFailingChangesNothing()
    {
        QFETCH(QString, how);
        QFETCH(QString, message);
        World world;
        world.addAddedCharacter();
        QString path;
        if (how == QLatin1String("unreadable"))
            path = world.writeBytes(QStringLiteral("noise.png"), QByteArray(200, '\x5A'));
        else if (how == QLatin1String("bare-icons"))
            path = world.writeBytes(QStringLiteral("bare.icns"), bareIconFamily());
        else if (how == QLatin1String("cancel-page"))
            path = world.writePdf(QStringLiteral("pages.pdf"), {Qt::red, Qt::green});
        else if (how != QLatin1String("cancel-open"))
            path = world.writeJpeg(QStringLiteral("photo.jpg"));
        // Each row chooses its file: noise, an incomplete icon family, a two-page PDF or a JPEG.
        // The cancel-open row leaves the path empty, which the hook returns as no choice.
        PictureOpenDialogHook = [&](const PictureOpenRequest&) { return path; };
        // Both hooks cancel. The page chooser appears only for the PDF row, and the framing dialog
        // only once a picture has been read.
        WChooseThePage::ShowModalHook = [](WChooseThePage& w) { w.PBCancel_Action(); };
        bool framed = false;
        WSelectPicture::ShowModalHook = [&](WSelectPicture& w) {
            framed = true;
            w.PBCancel_Action();
        };
        MW* mw = MW::instance();
        const int before = int(mw->myPersonnage.size());
        // Without the importer an icon file is read as an icon family only.
        PictureTypes::QuickTimePresent = how != QLatin1String("bare-icons");
        // What an earlier add left; only a picture that was read and chosen replaces it.
        const QString earlierFolder = world.dir.filePath(QStringLiteral("earlier"));
        QVERIFY(QDir().mkpath(earlierFolder));
        GameGlobals::LastPictFolder = platform::FileItem(earlierFolder);
        GameGlobals::KeepTransparency = true;
        GameGlobals::AddedPictName = QStringLiteral("earlier.png");
        // Whether the loading window is up while a message box is.
        struct WatchingMessages : FakeMessageService {
            bool loadingUp = false;
            int show(const QString& text, int style, const QString& title) override
            {
                loadingUp = WLoadInfos::instanceIfExists() && WLoadInfos::instanceIfExists()->isVisible();
                return FakeMessageService::show(text, style, title);
            }
        } messages;
        platform::MessageService::install(&messages);

        item("MenuAddImage")->trigger();
        // The file is read beside the event loop.
        QTRY_VERIFY_WITH_TIMEOUT(!ChoosingAPicture(), PictureDecoderProcess::limits().wallMilliseconds * 2);
        // The importer flag and the world's message fake are put back before any check can fail,
        // so later tests start from the usual state.
        PictureTypes::QuickTimePresent = true;
        platform::MessageService::install(&world.services.messages);
        const bool loadingUp = messages.loadingUp;
        // The recorded messages are copied into the world's fake, so the checks below read a
        // single list.
        world.services.messages.shown = messages.shown;

        // Only the framing-cancelled row got as far as choosing a read picture. There the folder,
        // the transparency flag (false for a JPEG) and the name are updated and the preferences
        // written, but no character is added.
        const bool chosen = how == QLatin1String("cancel-framing");
        QCOMPARE(GameGlobals::LastPictFolder.path(), chosen ? world.dir.path() : earlierFolder);
        QCOMPARE(GameGlobals::KeepTransparency, !chosen);
        QCOMPARE(GameGlobals::AddedPictName, chosen ? QStringLiteral("photo.jpg") : QStringLiteral("earlier.png"));
        QCOMPARE(world.prefsWritten(), chosen);
        // A message about the file comes while the loading window still says which file it is.
        QCOMPARE(loadingUp, !message.isEmpty());

        QCOMPARE(int(mw->myPersonnage.size()), before);
        // Still 1, the count World's added character gave; no failed or cancelled add changes it.
        QCOMPARE(GameGlobals::NbAddedPict, 1);
        QVERIFY(!GameGlobals::ImagesShown);
        QVERIFY(!showImageChecked());
        QVERIFY2(!world.dataWritten(), "nothing added, nothing written");
        QCOMPARE(framed, how == QLatin1String("cancel-framing"));
        QVERIFY(!WLoadInfos::instanceIfExists() || !WLoadInfos::instanceIfExists()->isVisible());
        // The overlay ring stays hidden whatever happened.
        QVERIFY(GameGlobals::MyOverRing->Hiden);
        // Cancelling shows no message; each read failure shows exactly one message, with the
        // expected text.
        if (message.isEmpty()) {
            QVERIFY(world.services.messages.shown.isEmpty());
        } else {
            QCOMPARE(world.services.messages.shown.size(), 1);
            QCOMPARE(world.services.messages.shown.first().text, message);
        }
    }

    void aFileOfSeveralPagesGivesThePageChosen()
    {
        World world;
        const QString path = world.writePdf(QStringLiteral("three.pdf"), {Qt::red, Qt::green, Qt::blue});
        PictureOpenDialogHook = [&](const PictureOpenRequest&) { return path; };
        int offered = 0;
        WChooseThePage::ShowModalHook = [&](WChooseThePage& w) {
            // The number of pages offered is read while the chooser is open: three for this PDF.
            offered = GameGlobals::ChosenPicList->Count();
            QCOMPARE(w.windowTitle(), QStringLiteral("Séletion de page"));
            // Entering 2 selects the blue page, the third, so the field counts pages from 0.
            w.CombiEditNumStd1->EditNumC()->setText(QStringLiteral("2"));
            QCOMPARE(w.page, 2);
            // The page is rendered when it is asked for.
            QTRY_VERIFY_WITH_TIMEOUT(!w.Pict.isNull(), PictureDecoderProcess::limits().wallMilliseconds);
            w.PBOk_Action();
        };
        std::optional<QImage> picture;
        ChooseAPicture([&](const std::optional<QImage>& chosen) { picture = chosen; });
        QTRY_VERIFY_WITH_TIMEOUT(!ChoosingAPicture(), PictureDecoderProcess::limits().wallMilliseconds * 2);
        QVERIFY(picture.has_value());
        QCOMPARE(offered, 3);
        const QColor middle = picture->pixelColor(picture->width() / 2, picture->height() / 2);
        QVERIFY2(middle.blue() > 200 && middle.red() < 50 && middle.green() < 50,
                 qPrintable(QStringLiteral("page 3 is blue, got %1").arg(middle.name())));
        QVERIFY2(!GameGlobals::KeepTransparency, "a PDF is opaque");
        // Choosing a picture writes the preferences even though nothing is added here.
        QVERIFY(world.prefsWritten());
    }

    void aVeryThinPageStillShowsInThePageChooser_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::newRow("far wider than high") << 4000 << 2;
        QTest::newRow("far higher than wide") << 2 << 4000;
    }
    void aVeryThinPageStillShowsInThePageChooser()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        World world;
        // A page list built by hand, with the very thin page first so the chooser draws it when it
        // opens.
        auto pages = std::make_shared<PicList>(QStringLiteral("PDF"));
        pages->Add(flat(width, height, Qt::red));
        pages->Add(flat(100, 100, Qt::blue));
        GameGlobals::ChosenPicList = pages;
        bool redShown = false;
        WChooseThePage::ShowModalHook = [&](WChooseThePage& w) {
            const QImage shown = w.Cnvs->pixmap().toImage();
            // The canvas is scanned until one strongly red, low-green pixel is found, which shows
            // the thin first page was drawn at least one pixel wide and high.
            for (int y = 0; y < shown.height() && !redShown; ++y)
                for (int x = 0; x < shown.width() && !redShown; ++x)
                    redShown = shown.pixelColor(x, y).red() > 200 && shown.pixelColor(x, y).green() < 60;
            w.PBCancel_Action();
        };
        WChooseThePage::instance()->ShowModal();
        QVERIFY2(redShown, "the first page left no trace on the canvas");
        // Cancelling leaves the chooser's IsOk false.
        QVERIFY(!WChooseThePage::instance()->IsOk);
    }

    // The open dialog starts where the last picture came from, also after a restart.
    void theOpenDialogStartsInTheLastPictureFolder()
    {
        World world;
        const QString folder = world.dir.filePath(QStringLiteral("pictures/2024"));
        QVERIFY(QDir().mkpath(folder));
        QImage img(64, 48, QImage::Format_RGB32);
        img.fill(Qt::darkCyan);
        const QString path = folder + QStringLiteral("/photo.jpg");
        QVERIFY(img.save(path, "JPEG"));
        QStringList startedIn;
        PictureOpenDialogHook = [&](const PictureOpenRequest& r) {
            startedIn << r.folder;
            // The first dialog returns the JPEG, and every later one returns an empty path, that
            // is, a cancelled choice.
            return startedIn.size() == 1 ? path : QString();
        };
        QVERIFY(chosenPicture().has_value());
        // The second dialog is cancelled, but it must already start in the folder of the first
        // picture.
        QVERIFY(!chosenPicture().has_value());
        QCOMPARE(startedIn.size(), 2);
        QCOMPARE(startedIn.at(1), folder);
        QVERIFY2(startedIn.at(0) != folder, "the first dialog already knew the folder");

        // The folder is in the preferences the add wrote: a new start reads it back.
        GameGlobals::LastPictFolder = platform::FileItem();
        // The remembered folder is cleared and the preferences the first choice wrote are read
        // back, so the third dialog must start in that folder again.
        world.app.ReadPreferences();
        QVERIFY(!chosenPicture().has_value());
        QCOMPARE(startedIn.last(), folder);
    }

    // While the picture's transparency is looked for, the loading window says so.
    void theMaskLineShowsDuringTheScan_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("line");
        QTest::newRow("a PNG is scanned") << "png" << "Verifying the existence of a mask...";
        QTest::newRow("a JPEG is not") << "jpeg" << "";
    }
    void theMaskLineShowsDuringTheScan()
    {
        QFETCH(QString, kind);
        QFETCH(QString, line);
        World world;
        const QString path = kind == QLatin1String("png") ? world.writePng(QStringLiteral("sticker.png"), false)
                                                          : world.writeJpeg(QStringLiteral("photo.jpg"));
        PictureOpenDialogHook = [&](const PictureOpenRequest&) { return path; };
        WLoadInfos* loading = WLoadInfos::instance();
        // What the label shows each time it is painted while the window is up.
        struct Painted : QObject {
            // Texts are collected in paint order; returning false lets the label paint as usual,
            // so the filter only watches.
            QStringList texts;
            bool eventFilter(QObject* o, QEvent* e) override
            {
                if (e->type() == QEvent::Paint)
                    texts << static_cast<QLabel*>(o)->text();
                return false;
            }
        } painted;
        loading->LabelLookForMask->installEventFilter(&painted);
        // The label is watched only while this one choice runs.
        QVERIFY(chosenPicture().has_value());
        loading->LabelLookForMask->removeEventFilter(&painted);
        // For a JPEG every painted text is empty; for a PNG the mask line must be among them. The
        // joined texts go into the failure message.
        if (line.isEmpty())
            QVERIFY2(painted.texts.join(QString()).isEmpty(), qPrintable(painted.texts.join(QLatin1Char('|'))));
        else
            QVERIFY2(painted.texts.contains(line), qPrintable(painted.texts.join(QLatin1Char('|'))));
    }

    // Only a pixel that lets everything through is transparent.
    void onlyFullyTransparentPixelsCount_data()
    {
        QTest::addColumn<int>("alpha");
        QTest::addColumn<bool>("transparent");
        QTest::newRow("alpha 0") << 0 << true;
        QTest::newRow("alpha 1") << 1 << false;
        QTest::newRow("alpha 128") << 128 << false;
        QTest::newRow("alpha 254") << 254 << false;
        QTest::newRow("opaque") << 255 << false;
    }
    void onlyFullyTransparentPixelsCount()
    {
        QFETCH(int, alpha);
        QFETCH(bool, transparent);
        QImage img(20, 10, QImage::Format_ARGB32);
        img.fill(QColor(30, 160, 90));
        // A single pixel at 13,7 carries the row's alpha; only alpha 0 may count as transparent.
        img.setPixel(13, 7, qRgba(30, 160, 90, alpha));
        QCOMPARE(HasTransparentPixel(img), transparent);
        // The answer must be the same for the premultiplied format and for the byte-ordered RGBA
        // format.
        QCOMPARE(HasTransparentPixel(img.convertToFormat(QImage::Format_ARGB32_Premultiplied)), transparent);
        QCOMPARE(HasTransparentPixel(img.convertToFormat(QImage::Format_RGBA8888)), transparent);
        // Below the first strip of rows another kind is converted in.
        QImage tall(20, 300, QImage::Format_RGBA8888);
        // The marked pixel is at row 290 of 300, far below the first strip of rows.
        tall.fill(QColor(30, 160, 90));
        tall.setPixel(13, 290, qRgba(30, 160, 90, alpha));
        QCOMPARE(HasTransparentPixel(tall), transparent);
    }

    // A large opaque picture with a mask (as a GIF comes) is looked at where it lies: looking
    // costs nothing near its size.
    void lookingForTransparencyCopiesNothing()
    {
        QImage large(4000, 3000, QImage::Format_ARGB32_Premultiplied);
        large.fill(QColor(30, 160, 90));
        // The loading window is created and a first scan is run before measuring, so one-time
        // setup does not count toward the peak.
        WLoadInfos::instance();
        QVERIFY(!HasTransparentPixel(large));
        // The process's peak resident size, set back to what it holds now, then read after.
        const auto statusField = [](const char* name) {
            QFile status(QStringLiteral("/proc/self/status"));
            if (!status.open(QIODevice::ReadOnly))
                return qint64(-1);
            for (const QByteArray& line : status.readAll().split('\n'))
                if (line.startsWith(name))
                    return line.mid(qsizetype(std::strlen(name))).trimmed().split(' ').constFirst().toLongLong() * 1024;
            return qint64(-1);
        };
        QFile clear(QStringLiteral("/proc/self/clear_refs"));
        QVERIFY(clear.open(QIODevice::WriteOnly));
        // The whole one-byte write must succeed, or the peak would not have been reset before the
        // measured scan.
        QCOMPARE(clear.write("5"), qint64(1));
        clear.close();
        const qint64 before = statusField("VmRSS:");
        QVERIFY(before > 0);
        QVERIFY(!HasTransparentPixel(large));
        const qint64 peak = statusField("VmHWM:");
        // The picture is 48 MB.
        QVERIFY2(peak - before < qint64(8) << 20, qPrintable(QStringLiteral("%1 MB more").arg((peak - before) >> 20)));
    }

    // The name the picture would be kept under: its last extension replaced by the kind kept.
    void theAddedPictureIsNamedAfterItsFile_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("withTransparency");
        QTest::addColumn<QString>("name");
        QTest::newRow("JPEG") << "photo.jpg" << false << "photo.jpg";
        QTest::newRow("PNG with transparency") << "sticker.png" << true << "sticker.png";
        QTest::newRow("PNG without transparency") << "sticker.png" << false << "sticker.jpg";
        QTest::newRow("two dots: only the last extension goes") << "my.holiday.png" << true << "my.holiday.png";
        QTest::newRow("two dots, opaque") << "my.holiday.png" << false << "my.holiday.jpg";
    }
    void theAddedPictureIsNamedAfterItsFile()
    {
        QFETCH(QString, file);
        QFETCH(bool, withTransparency);
        QFETCH(QString, name);
        World world;
        // Files ending in .jpg are written as JPEGs, all others as PNGs with or without the
        // transparent corner.
        const QString path = file.endsWith(QLatin1String(".jpg")) ? world.writeJpeg(file)
                                                                  : world.writePng(file, withTransparency);
        PictureOpenDialogHook = [&](const PictureOpenRequest&) { return path; };
        GameGlobals::AddedPictName = QStringLiteral("before");
        QVERIFY(chosenPicture().has_value());
        // KeepTransparency follows whether a transparent pixel was found, and a picture kept
        // without it is named with a jpg extension.
        QCOMPARE(GameGlobals::KeepTransparency, withTransparency);
        QCOMPARE(GameGlobals::AddedPictName, name);
    }

    void opaqueExtensions_data()
    {
        QTest::addColumn<QString>("ext");
        QTest::addColumn<bool>("opaque");
        QTest::newRow("jpg") << "jpg" << true;
        QTest::newRow("JPEG in capitals") << "JPEG" << true;
        QTest::newRow("pdf") << "pdf" << true;
        // A match anywhere inside the extension counts, as this row expects, and case is ignored,
        // as the capitals row expects.
        QTest::newRow("containing jp2") << "xjp2x" << true;
        QTest::newRow("png") << "png" << false;
        QTest::newRow("gif") << "gif" << false;
        QTest::newRow("tiff") << "tiff" << false;
        QTest::newRow("empty") << "" << false;
    }
    void opaqueExtensions()
    {
        QFETCH(QString, ext);
        QFETCH(bool, opaque);
        QCOMPARE(IsOpaqueExtension(ext), opaque);
    }

    // --- The image list -----------------------------------------------------------------

    void theImageListLeavesShowImagesModeAndEndsWithTheRingCursor_data()
    {
        QTest::addColumn<bool>("confirm");
        QTest::newRow("confirmed") << true;
        QTest::newRow("cancelled") << false;
    }
    void theImageListLeavesShowImagesModeAndEndsWithTheRingCursor()
    {
        QFETCH(bool, confirm);
        World world;
        item("MenuShowImage")->trigger();
        QVERIFY(GameGlobals::ImagesShown);
        int rows = -1;
        WBildList::ShowModalHook = [&](WBildList& w) {
            // The row count is read when the list opens: one row for each built-in character.
            rows = w.LBPict->rowCount();
            QCOMPARE(w.windowTitle(), QStringLiteral("List of images"));
            if (confirm)
                w.PBOk_Action();
            else
                w.PBCancel_Action();
        };
        item("MenuImageList")->trigger();
        QCOMPARE(rows, kBuiltIns);
        QCOMPARE(WBildList::instance()->IsOk, confirm);
        QVERIFY(!GameGlobals::ImagesShown);
        QVERIFY(!showImageChecked());
        QCOMPARE(showImageCaption(), QStringLiteral("Show All Images"));
        QVERIFY(GameGlobals::MyOverRing->Hiden);
        // The list ends by applying the ring cursor that World set up as the cross, whether it was
        // confirmed or cancelled.
        QCOMPARE(world.services.cursors.applied.last().shape(), Qt::CrossCursor);
        QVERIFY2(!world.prefsWritten(), "no change, nothing written");
    }

    void confirmingAChangeInTheImageListSavesIt()
    {
        World world;
        world.addAddedCharacter();
        world.addAddedCharacter(QColor(10, 200, 10));
        const std::shared_ptr<TPersonnage> kept = MW::instance()->myPersonnage.last();
        WBildList::ShowModalHook = [](WBildList& w) {
            // Row 0 is hidden, then the first added row is selected and deleted; after the delete
            // the button offers to restore it.
            w.setRowVisible(0, false);
            // The first added picture: its delete button appears and marks it.
            w.LBPict_CellClick(kBuiltIns, 1);
            QVERIFY(!w.PBDelete->isHidden());
            QCOMPARE(w.PBDelete->text(), QStringLiteral("Delete"));
            w.PBDelete_Action();
            QCOMPARE(w.PBDelete->text(), QStringLiteral("Restore"));
            w.PBOk_Action();
        };
        item("MenuImageList")->trigger();

        MW* mw = MW::instance();
        QCOMPARE(int(mw->myPersonnage.size()), kBuiltIns + 1);
        // The second added character survives and stays last.
        QCOMPARE(mw->myPersonnage.last(), kept);
        // The hidden flag set in the list is kept for the first built-in.
        QVERIFY(!mw->myPersonnage.first()->IsVisible);
        QVERIFY(WBildList::instance()->SomePictAreDelete);
        QVERIFY2(world.prefsWritten() && world.dataWritten(), "a confirmed change is saved at once");
        QCOMPARE(addedCountLine(world.prefFile()), QStringLiteral("1"));
        QCOMPARE(NotBuildInDataCount(world.dataFile()), 1);
        QCOMPARE(GameGlobals::NbAddedPict, 1);
        QVERIFY(!GameGlobals::PictDataChanged);

        // And quitting afterwards has nothing left to write.
        world.forgetFiles();
        // With the files forgotten, quitting after the saved list change has nothing left to
        // write.
        world.app.DoClose();
        QVERIFY(!world.prefsWritten());
    }

    void aCharacterThatCameMarkedDeletedLeavesTheFilesToo()
    {
        World world;
        world.addAddedCharacter();
        world.addAddedCharacter(QColor(10, 200, 10));
        // As a data-file record carrying the deleted mark gives it.
        MW* mw = MW::instance();
        // The character arrives already marked deleted; confirming the list without any click must
        // still remove it from the list and from both files.
        mw->myPersonnage.at(kBuiltIns)->IsNotDeleted = false;
        const std::shared_ptr<TPersonnage> kept = mw->myPersonnage.last();
        WBildList::ShowModalHook = [](WBildList& w) { w.PBOk_Action(); };
        item("MenuImageList")->trigger();

        QCOMPARE(int(mw->myPersonnage.size()), kBuiltIns + 1);
        QCOMPARE(mw->myPersonnage.last(), kept);
        QVERIFY2(world.prefsWritten() && world.dataWritten(), "the removal reached neither file");
        QCOMPARE(addedCountLine(world.prefFile()), QStringLiteral("1"));
        QCOMPARE(NotBuildInDataCount(world.dataFile()), 1);
        QCOMPARE(GameGlobals::NbAddedPict, 1);
    }

    void cancellingTheImageListKeepsEverything()
    {
        World world;
        world.addAddedCharacter();
        WBildList::ShowModalHook = [](WBildList& w) {
            // The same kinds of edit as in the confirmed test, then Cancel: none of them may
            // stick, and nothing is written.
            w.setRowVisible(1, false);
            w.LBPict_CellClick(kBuiltIns, 1);
            w.PBDelete_Action();
            w.PBCancel_Action();
        };
        item("MenuImageList")->trigger();
        MW* mw = MW::instance();
        QCOMPARE(int(mw->myPersonnage.size()), kBuiltIns + 1);
        QVERIFY(mw->myPersonnage.at(1)->IsVisible);
        QVERIFY(mw->myPersonnage.last()->IsNotDeleted);
        QVERIFY(!GameGlobals::PictDataChanged);
        QVERIFY(!world.prefsWritten());
        QVERIFY(!world.dataWritten());
    }

    // The save after a confirmed list fails: the deletion stays pending, and the quit writes it.
    void aFailedSaveAfterTheImageListKeepsTheDeletionPending()
    {
        World world;
        world.addAddedCharacter();
        world.addAddedCharacter(QColor(10, 200, 10));
        const std::shared_ptr<TPersonnage> kept = MW::instance()->myPersonnage.last();
        // A folder where the data file should be: it cannot be written.
        QVERIFY(QDir(world.dir.path()).mkpath(QFileInfo(world.dataFile()).fileName()));
        // WhenShown runs the lambda once the real list window is shown, so the clicks go through
        // its widgets and not through the action methods.
        WhenShown<WBildList> inside([](WBildList& w) {
            QTableWidgetItem* cell = w.LBPict->item(kBuiltIns, 1);
            w.LBPict->scrollToItem(cell);
            // The cell is scrolled into view first, so a click at its rectangle's centre hits it.
            QTest::mouseClick(w.LBPict->viewport(), Qt::LeftButton, {}, w.LBPict->visualItemRect(cell).center());
            QTest::mouseClick(w.PBDelete, Qt::LeftButton);
            QTest::mouseClick(w.PBOk, Qt::LeftButton);
        });
        item("MenuImageList")->trigger();
        QVERIFY(inside.ran());
        QCOMPARE(int(MW::instance()->myPersonnage.size()), kBuiltIns + 1);
        QCOMPARE(MW::instance()->myPersonnage.last(), kept);
        QVERIFY2(!world.services.messages.shown.isEmpty(), "the failed write is reported");
        QVERIFY2(GameGlobals::PictDataChanged, "the failed save forgot the deletion");

        // Once the file can be written, quitting saves the list's change.
        QVERIFY(QDir(world.dataFile()).removeRecursively());
        // With the blocking folder removed and both files forgotten, the quit must write both
        // files afresh with the pending deletion.
        world.forgetFiles();
        world.app.DoClose();
        QVERIFY(world.prefsWritten() && world.dataWritten());
        QCOMPARE(addedCountLine(world.prefFile()), QStringLiteral("1"));
        QCOMPARE(NotBuildInDataCount(world.dataFile()), 1);
        QVERIFY(!GameGlobals::PictDataChanged && !GameGlobals::PositionsChanged);
    }

    void aBuiltInCharacterCannotBeDeleted()
    {
        World world;
        WBildList::ShowModalHook = [](WBildList& w) {
            // Selecting a built-in row keeps the delete button and its help label hidden.
            w.LBPict_CellClick(0, 1);
            QVERIFY(w.PBDelete->isHidden());
            QVERIFY(w.LabelHelpErase->isHidden());
            // Even when asked directly.
            w.ChoosenPersonnage = 0;
            // Forcing the selection to a built-in and calling the delete action directly must
            // still remove nothing.
            w.PBDelete_Action();
            w.PBOk_Action();
        };
        item("MenuImageList")->trigger();
        QCOMPARE(int(MW::instance()->myPersonnage.size()), kBuiltIns);
        QVERIFY(!GameGlobals::PictDataChanged);
    }

    // --- The other commands -------------------------------------------------------------

    void handlerResults_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("result");
        QTest::newRow("preferences") << "AidePreferences" << false;
        QTest::newRow("about") << "AideApropos" << true;
        QTest::newRow("print options") << "FilePrtOptions" << false;
        QTest::newRow("help") << "AideHelp" << true;
        QTest::newRow("show or hide tools") << "MenuShowHideTools" << false;
        QTest::newRow("check for update") << "MenuCheckUpdate" << true;
        QTest::newRow("image list") << "MenuImageList" << true;
        QTest::newRow("show images") << "MenuShowImage" << true;
        QTest::newRow("add a picture") << "MenuAddImage" << true;
        QTest::newRow("new game") << "MenuNewGame" << true;
    }
    void handlerResults()
    {
        QFETCH(QString, name);
        QFETCH(bool, result);
        World world;
        PictureOpenDialogHook = [](const PictureOpenRequest&) { return QString(); };
        WBildList::ShowModalHook = [](WBildList& w) { w.PBCancel_Action(); };
        // The two dialogs without a test hook are closed from inside their own modal loop. The
        // timer goes with this test, so it cannot fire in a later one.
        QTimer closer;
        // The timer fires once the modal loop of whichever dialog the handler opened is running,
        // and closes that dialog.
        closer.setSingleShot(true);
        connect(&closer, &QTimer::timeout, [] {
            if (AboutDlg::instance()->isVisible())
                AboutDlg::instance()->reject();
            if (PrefsDlg::instance()->isVisible())
                PrefsDlg::instance()->PBCancel_Action();
        });
        closer.start(0);
        App& a = world.app;
        // Each handler is called through a member pointer so its bool result can be read, which
        // triggering the menu item would discard.
        const QHash<QString, bool (App::*)()> handlers{
            {QStringLiteral("AidePreferences"), &App::_AidePreferences_Action},
            {QStringLiteral("AideApropos"), &App::_AideApropos_Action},
            {QStringLiteral("FilePrtOptions"), &App::_FilePrtOptions_Action},
            {QStringLiteral("AideHelp"), &App::_AideHelp_Action},
            {QStringLiteral("MenuShowHideTools"), &App::_MenuShowHideTools_Action},
            {QStringLiteral("MenuCheckUpdate"), &App::_MenuCheckUpdate_Action},
            {QStringLiteral("MenuImageList"), &App::_MenuImageList_Action},
            {QStringLiteral("MenuShowImage"), &App::_MenuShowImage_Action},
            {QStringLiteral("MenuAddImage"), &App::_MenuAddImage_Action},
            {QStringLiteral("MenuNewGame"), &App::_MenuNewGame_Action},
        };
        QVERIFY(handlers.contains(name));
        QCOMPARE((a.*handlers.value(name))(), result);
        // Whatever dialog the handler opened must be closed again before the test ends.
        QVERIFY(!AboutDlg::instance()->isVisible());
        QVERIFY(!PrefsDlg::instance()->isVisible());
    }

    void aboutShowsTheBoxWithTheStandardPointer()
    {
        World world;
        // The test starts from the ring cursor, so the check can see the About box switch to the
        // arrow.
        platform::MouseCursor::set(GameGlobals::RingCursor);
        bool shown = false;
        QTimer closer;
        closer.setSingleShot(true);
        connect(&closer, &QTimer::timeout, [&] {
            shown = AboutDlg::instance()->isVisible();
            AboutDlg::instance()->reject();
        });
        closer.start(0);
        item("AideApropos")->trigger();
        QVERIFY2(shown, "the About box was shown modally");
        QCOMPARE(world.services.cursors.applied.last().shape(), Qt::ArrowCursor);
    }

    void installingTwiceBindsEachItemOnce()
    {
        World world;
        // Installed twice more on top of World's install; each item must still run its handler
        // once per trigger.
        InstallMenuHandlers();
        InstallMenuHandlers();
        item("MenuShowImage")->trigger();
        QVERIFY2(GameGlobals::ImagesShown, "a double binding would switch the mode on and off again");
        item("MenuCheckUpdate")->trigger();
        // One message from the update check: a double binding would have shown two.
        QCOMPARE(world.services.messages.shown.size(), 1);
        QVERIFY2(!MainMenuBar::instance()->item(QStringLiteral("FilePrtOptions")),
                 "the menu bar has no print-options item; installing skipped it");
    }

    void newGameStartsAfresh()
    {
        World world;
        GameGlobals::ApplausePlayed = true;
        // Every character is marked discovered and the applause marked played; a new game must
        // clear both.
        for (const auto& p : std::as_const(MW::instance()->myPersonnage))
            p->Discovered = true;
        item("MenuNewGame")->trigger();
        QVERIFY(!GameGlobals::ApplausePlayed);
        for (const auto& p : std::as_const(MW::instance()->myPersonnage))
            QVERIFY(!p->Discovered);
    }

    void checkForUpdateSaysWhyItCannot_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<bool>("connected");
        QTest::addColumn<QString>("text");
        QTest::newRow("English, offline")
            << 0 << false << "You are not connected to a network.\nYou cannot check for update...";
        QTest::newRow("French, offline")
            << 1 << false << "Vous n'êtes pas connectés à un réseau.\nVous ne pouvez vérifier les mises à jour...";
        QTest::newRow("German, offline")
            << 2 << false << "Sie sind nicht mit einem Netzwerk verbunden sind.\nSie können nicht nach Updates suchen...";
        QTest::newRow("English, online") << 0 << true << "Failed to initialize Sparkle";
        QTest::newRow("French, online") << 1 << true << "Echec à l'initialisation de Sparkle";
        QTest::newRow("German, online") << 2 << true << "Fehler bei der Initialisierung von Sparkle";
    }
    void checkForUpdateSaysWhyItCannot()
    {
        QFETCH(int, language);
        QFETCH(bool, connected);
        QFETCH(QString, text);
        World world;
        Langage = language;
        ApplyLanguage();
        // The fake network decides the case: offline gives the not-connected message, online gives
        // the message that the updater could not start.
        world.services.environment.net.connected = connected;
        world.services.environment.net.interfaces = {{QStringLiteral("eth0"), QStringLiteral("192.168.4.7"),
                                                      QStringLiteral("aa:bb:cc:dd:ee:ff"),
                                                      QStringLiteral("255.255.255.0")}};
        // The address is cleared first, so the check below shows whether the network information
        // was read again.
        world.app.IPAdress.clear();
        item("MenuCheckUpdate")->trigger();
        QCOMPARE(world.services.messages.shown.size(), 1);
        QCOMPARE(world.services.messages.shown.first().text, text);
        QCOMPARE(world.services.messages.shown.first().style, 0);
        // Online, the network information is read again before the message.
        QCOMPARE(world.app.IPAdress, connected ? QStringLiteral("192.168.4.7") : QString());
        // Langage is global, so it is set back to English and reapplied for the tests and rows
        // that follow.
        Langage = 0;
        ApplyLanguage();
    }
};

QTEST_MAIN(TestCommands)
#include "tst_commands.moc"
