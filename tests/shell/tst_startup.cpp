/*
 * Runs the whole program start-up against a temporary preferences folder and fake services, then
 * checks what it leaves behind: first-start settings and preferences file, window and loupe
 * placement, built-in characters, menus and cursor, the splash text and its contrast over the
 * backdrop, and the hidden preferences dialog. Other tests run start-up twice on the same folder
 * to see that the loupe place, moved and added characters and a shortened visibility list come
 * back, and that a missing built-in resource or an unusable preferences folder is reported with
 * one message. ShownWindows records window Show events so the order and state of the first windows
 * can be checked.
 */
#include "board/GameGlobals.h"
#include "board/MW.h"
#include "board/NotBuildInData.h"
#include "board/BoardCanvas.h"
#include "board/ScreenSizes.h"
#include "board/TLoupe.h"
#include "board/TPersonnage.h"
#include "board/TVignette.h"
#include "dialogs/RecentsModule.h"
#include "shell/App.h"
#include "shell/AppMain.h"
#include "shell/BoardPrefsLink.h"
#include "common/BuiltInResources.h"
#include "shell/MainMenuBar.h"
#include "shell/SplashScreen.h"
#include "common/UILanguage.h"
#include "common/UITexts.h"
#include "dialogs/PrefsDlg.h"
#include "update/ModUpdate.h"

#include "StartUpRun.h"
#include "TestServices.h"

#include <QAction>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>

namespace {

// Start-up as most tests use it: the point (400, 300), an optional resources folder and no set-up
// callback.
class StartUp : public StartUpRun {
public:
    explicit StartUp(TestServices& services, const QString& prefsFolder, const QString& resources = {})
        : StartUpRun(services, prefsFolder, {QPoint(400, 300), resources, {}})
    {
    }
};

// Returns the file's lines read as UTF-8, or an empty list if it cannot be opened; the empty piece
// after a final newline is dropped, so "a\nb\n" gives two lines, matching the line counts the
// tests expect.
QStringList fileLines(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// The windows of the program as they are shown, each as it is at that moment.
class ShownWindows : public QObject {
public:
    // One record per Show event, copied at that moment since the window may change afterwards.
    struct Shown {
        QWidget* window;
        QString title;
        QRect geometry;
        // True only for the main window once its canvas holds a board and is taller than 1000 px,
        // which the tests take as the picture having been fitted.
        bool board;
        // True when the score thumbnail is on the board with a last total of 0, which the tests
        // take as its sample picture.
        bool sampleScore;
    };
    // Records in the order the Show events arrive.
    QList<Shown> shown;

    // A filter on the application object sees the events of every widget; the destructor removes
    // it so it does not outlive this object.
    ShownWindows() { qApp->installEventFilter(this); }
    ~ShownWindows() override { qApp->removeEventFilter(this); }
    // Not copyable: the filter is registered for this object's address.
    ShownWindows(const ShownWindows&) = delete;
    ShownWindows& operator=(const ShownWindows&) = delete;

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* w = qobject_cast<QWidget*>(watched);
        // Only top-level windows count; child widgets being shown are ignored.
        if (event->type() == QEvent::Show && w && w->isWindow()) {
            const MW* board = qobject_cast<const MW*>(w);
            const TVignette* score = GameGlobals::MyVignette.get();
            shown.append({w, w->windowTitle(), w->geometry(),
                          board && board->Cnvs->hasBoard() && board->Cnvs->geometry().height() > 1000,
                          board && score && score->isOnBoard() && score->LastNbrTotal == 0});
        }
        // Never consumes the event, so showing goes on as normal.
        return false;
    }
};

} // namespace

class TestStartUp : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void firstStartSetsEverythingUp()
    {
        TestServices services;
        QTemporaryDir prefs;
        StartUp run(services, prefs.path());
        App& a = app();
        MW* w = MW::instance();

        // A first start with an empty preferences folder raises no message.
        QCOMPARE(services.messages.shown.size(), 0);
        QCOMPARE(a.PrefVersion, 12);
        QCOMPARE(a.Longueur, 135.0);
        QCOMPARE(a.Orientation, 1);
        // Preferences and added-picture data both go into a subfolder made inside the given
        // preferences folder.
        QCOMPARE(a.PrefFile, prefs.filePath(QStringLiteral("Brandolfen/MacPrefsQuorvelle.txt")));
        QCOMPARE(a.NotBuildInDataFile, prefs.filePath(QStringLiteral("Brandolfen/NotBuildInData")));
        QVERIFY(AutoLangage);
        QCOMPARE(Langage, 0);
        QCOMPARE(GameGlobals::Difficulty, 0);
        QVERIFY(GameGlobals::ShowResults);
        QCOMPARE(GameGlobals::DefaultDelta, 30);

        QCOMPARE(GameGlobals::VignetteIconHeight, 128);
        QCOMPARE(GameGlobals::VignetteTextSize, 18);
        // The layout helper on its own, checked for a 1920 × 1200 screen.
        QCOMPARE(ScreenSizes::compute(1920, 1200).VignetteY, 978);
        // The fit then puts the score thumbnail 20 px above the board's bottom edge.
        QCOMPARE(GameGlobals::VignetteY + GameGlobals::MyVignette->Height, w->Cnvs->height() - 20);
        QCOMPARE(GameGlobals::LoupeWidth, 350);
        QCOMPARE(GameGlobals::LoupeHeight, 350);
        // The window's inside (a platform may add a frame around it).
        QCOMPARE(w->geometry().size(), QSize(1920, 1180));
        QCOMPARE(w->geometry().top(), 20);
        QCOMPARE(w->Xpos, 1565);
        QCOMPARE(w->YPos, 0);
        // The loupe takes the main window's Xpos and YPos.
        QCOMPARE(w->myLoupe->XPos, 1565);
        QCOMPARE(w->myLoupe->YPos, 0);

        // The preferences file written at the first start lists no character yet.
        const QStringList lines = fileLines(a.PrefFile);
        // 28 lines and no character blocks; the visibility test below shows the count at index 17
        // and 7 more lines per character.
        QCOMPARE(lines.size(), 28);
        // With no added picture, the data file is not written.
        QVERIFY(!QFile::exists(a.NotBuildInDataFile));

        // Each of the 18 built-in characters starts visible, built-in and not deleted, at the
        // place MW::builtInCharacters gives.
        QCOMPARE(GameGlobals::NbBuildInPict, 18);
        QCOMPARE(w->myPersonnage.size(), 18);
        const auto& builtIns = MW::builtInCharacters();
        for (int i = 0; i < 18; ++i) {
            const TPersonnage& p = *w->myPersonnage.at(i);
            QVERIFY(p.IsVisible && p.IsBuildIn && p.IsNotDeleted);
            QCOMPARE(p.Xmid, builtIns.at(i).x);
            QCOMPARE(p.Ymid, builtIns.at(i).y);
        }

        MainMenuBar* menus = MainMenuBar::instance();
        // Items are looked up by name: the new-game item shows, the tools item is hidden and the
        // show-images item is unchecked with the game's show-all caption.
        QVERIFY(menus->item(QStringLiteral("MenuNewGame"))->isVisible());
        QVERIFY(!menus->item(QStringLiteral("MenuShowHideTools"))->isVisible());
        QVERIFY(!menus->item(QStringLiteral("MenuShowImage"))->isChecked());
        QCOMPARE(menus->caption(QStringLiteral("MenuShowImage")), GameGlobals::StrShowAllImages);
        // The game texts reach the shared menu items through the main window.
        QCOMPARE(menus->caption(QStringLiteral("MenuImageList")), QStringLiteral("List of images"));
        QCOMPARE(menus->caption(QStringLiteral("MenuAddImage")), QStringLiteral("Add a picture..."));
        // The last cursor applied is the ring cursor, whose hot spot is (64, 64).
        QVERIFY(!services.cursors.applied.isEmpty());
        QVERIFY(platform::MouseCursor::same(services.cursors.applied.last(), GameGlobals::RingCursor));
        QCOMPARE(GameGlobals::RingCursor.get().hotSpot(), QPoint(64, 64));

        QCOMPARE(w->windowTitle(), QStringLiteral("Quorvelle  Version %1.%2.%3 (Build %4)")
                                       .arg(App::MajorVersion())
                                       .arg(App::MinorVersion())
                                       .arg(App::BugVersion())
                                       .arg(App::NonReleaseVersion()));
        // Start-up ends with the splash shown, its timer running, and its text the welcome line
        // above the window title followed by " !".
        SplashScreen* splash = SplashScreen::instance();
        QVERIFY(splash->isVisible());
        QVERIFY(splash->TimerSplash()->isActive());
        QCOMPARE(splash->STSplash()->text(), UITexts::WelcomeText + QLatin1Char('\n') + w->windowTitle() + " !");
        QCOMPARE(splash->backdrop().size(), QSize(500, 162));
        // The white welcome and version texts are readable: behind every pixel they paint, the built-in
        // backdrop is dark enough for large bold text (a contrast of at least 3 : 1 against white).
        const QImage backdrop = splash->backdrop().convertToFormat(QImage::Format_RGB32);
        const QImage shown = splash->grab().toImage().convertToFormat(QImage::Format_RGB32);
        QCOMPARE(shown.size(), backdrop.size());
        // Relative luminance of an sRGB colour: each channel is linearised, with 0.04045 splitting
        // the linear part from the power curve, then weighted 0.2126, 0.7152 and 0.0722, so white
        // gives 1.
        const auto luminance = [](QRgb c) {
            const auto linear = [](int v) {
                const double s = v / 255.0;
                return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
            };
            return 0.2126 * linear(qRed(c)) + 0.7152 * linear(qGreen(c)) + 0.0722 * linear(qBlue(c));
        };
        int textPixels = 0;
        int unreadable = 0;
        for (QLabel* label : {splash->STSplash(), splash->STInfos()}) {
            // Clipping each label to the backdrop keeps every pixel() call inside both images.
            const QRect r = label->geometry() & backdrop.rect();
            for (int y = r.top(); y <= r.bottom(); ++y)
                for (int x = r.left(); x <= r.right(); ++x) {
                    // A pixel counts as text only when the grab is at least 0.5 brighter in
                    // luminance than the bare backdrop there.
                    if (luminance(shown.pixel(x, y)) - luminance(backdrop.pixel(x, y)) < 0.5)
                        continue; // not a text pixel
                    ++textPixels;
                    // Contrast of white over the backdrop is (1 + 0.05) / (L + 0.05): L 0.2 gives
                    // 4.2 and is readable, L 0.35 gives 2.625 and is counted as unreadable.
                    if (1.05 / (luminance(backdrop.pixel(x, y)) + 0.05) < 3.0)
                        ++unreadable;
                }
        }
        // Enough text pixels must be found for the check to mean anything; the count is printed on
        // failure.
        QVERIFY2(textPixels > 500, qPrintable(QString::number(textPixels)));
        // At most 1 % of text pixels may lie on a light backdrop: 12 of 1200 passes, 13 does not.
        QVERIFY2(unreadable * 100 <= textPixels,
                 qPrintable(QStringLiteral("%1 of %2 text pixels lie on a light backdrop").arg(unreadable).arg(textPixels)));
        QCOMPARE(GameGlobals::MyVignette->LastNbrDec, 0);
        // The score's last total equals the 18 built-in characters.
        QCOMPARE(GameGlobals::MyVignette->LastNbrTotal, 18);

        // The preferences dialog, made hidden, has its button row placed and its height taken
        // from it; its own set-up lays it out anew when it is shown.
        const PrefsDlg* prefsDlg = PrefsDlg::instanceIfExists();
        QVERIFY(prefsDlg && !prefsDlg->isVisible());
        QCOMPARE(prefsDlg->PBOk->y(), 155);
        QCOMPARE(prefsDlg->PBCancel->y(), 155);
        // Height is the button row's top 155, plus the button height, plus a 20 px margin.
        QCOMPARE(prefsDlg->height(), 155 + prefsDlg->PBOk->height() + 20);
        QCOMPARE(prefsDlg->width(), 539);
    }

    // No window flashes empty or untitled at start: the first one shown is the board with its
    // title, its place and its fitted picture, and the splash comes over it.
    void theFirstWindowShownIsTheFinishedBoard()
    {
        TestServices services;
        QTemporaryDir prefs;
        // Made before start-up so it sees the very first window shown.
        ShownWindows windows;
        StartUp run(services, prefs.path());
        QVERIFY(!windows.shown.isEmpty());
        const ShownWindows::Shown first = windows.shown.first();
        QCOMPARE(first.window, static_cast<QWidget*>(MW::instance()));
        QCOMPARE(first.title, App::TitleText());
        QCOMPARE(first.geometry, QRect(0, 20, 1920, 1180));
        QVERIFY2(first.board, "the board was shown before its picture was fitted to it");
        QVERIFY2(!first.sampleScore, "the board was shown with the score box's sample picture");
        // Exactly two windows are shown: the board, then the splash over it.
        QCOMPARE(windows.shown.size(), 2);
        QCOMPARE(windows.shown.at(1).window, static_cast<QWidget*>(SplashScreen::instance()));
    }

    void storedLoupeAndAddedPicturesComeBack()
    {
        TestServices services;
        QTemporaryDir prefs;
        QImage added(120, 80, QImage::Format_RGB32);
        added.fill(Qt::magenta);
        {
            // The first run lives in this block, so it has ended before the second run reads the
            // same folder.
            StartUp run(services, prefs.path());
            MW* w = MW::instance();
            // Two added characters after the 18 built-ins, at indices 18 and 19, with different
            // background colours so they can be told apart on reload.
            w->myPersonnage.append(std::make_shared<TPersonnage>(added, 700, 600, QColor(10, 20, 30), false, false));
            w->myPersonnage.append(std::make_shared<TPersonnage>(added, 900, 650, QColor(40, 50, 60), false, false));
            // Moves built-in character 3 so its stored place can be checked after the restart.
            w->myPersonnage.at(3)->AdjustPos(1000, 1100);
            w->Xpos = 100;
            w->YPos = 200;
            // The added pictures and the preferences are written by separate calls, and both must
            // succeed.
            QVERIFY(WriteNotBuildInData(w->myPersonnage));
            QCOMPARE(GameGlobals::NbAddedPict, 2);
            QVERIFY(app().WritePreferences());
        }
        StartUp again(services, prefs.path());
        MW* w = MW::instance();
        // 18 built-ins plus the 2 added ones.
        QCOMPARE(w->myPersonnage.size(), 20);
        QCOMPARE(GameGlobals::NbAddedPict, 2);
        QCOMPARE(w->Xpos, 100);
        QCOMPARE(w->YPos, 200);
        QCOMPARE(w->myLoupe->XPos, 100);
        QCOMPARE(w->myLoupe->YPos, 200);
        QCOMPARE(w->myPersonnage.at(3)->Xmid, 1000);
        QCOMPARE(w->myPersonnage.at(3)->Ymid, 1100);
        // The first added character comes back with its kind, place, colour and picture size.
        const TPersonnage& first = *w->myPersonnage.at(18);
        QVERIFY(!first.IsBuildIn);
        QCOMPARE(first.Xmid, 700);
        QCOMPARE(first.BgkColor, QColor(10, 20, 30));
        QCOMPARE(first.Pict.size(), added.size());
        QCOMPARE(w->myPersonnage.at(19)->BgkColor, QColor(40, 50, 60));
        QCOMPARE(services.messages.shown.size(), 0);
    }

    void aShortVisibilityListAppliesToItsEntriesOnly()
    {
        TestServices services;
        QTemporaryDir prefs;
        {
            StartUp run(services, prefs.path());
            MW* w = MW::instance();
            // All 18 hidden and moved to (500 + i, 600 + i), so each stored value differs from the
            // built-in default.
            for (int i = 0; i < 18; ++i) {
                w->myPersonnage.at(i)->IsVisible = false;
                w->myPersonnage.at(i)->AdjustPos(500 + i, 600 + i);
            }
            QVERIFY(app().WritePreferences());
        }
        // Keep the blocks of the first 10 characters only (7 lines each after 18 header lines).
        const QString path = prefs.filePath(QStringLiteral("Brandolfen/MacPrefsQuorvelle.txt"));
        QStringList lines = fileLines(path);
        // 154 lines: the first-start file's 28 plus 7 × 18 character lines.
        QCOMPARE(lines.size(), 28 + 7 * 18);
        // Index 17 holds the number of character blocks that follow.
        QCOMPARE(lines.at(17), QStringLiteral("18"));
        lines[17] = QStringLiteral("10");
        lines.remove(18 + 7 * 10, 7 * 8);
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // Written back with a final newline, as the preferences file had it.
        f.write((lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
        f.close();

        StartUp again(services, prefs.path());
        MW* w = MW::instance();
        const auto& builtIns = MW::builtInCharacters();
        for (int i = 0; i < 18; ++i) {
            const TPersonnage& p = *w->myPersonnage.at(i);
            // Listed characters keep their stored hidden state and place; unlisted ones fall back
            // to visible at their built-in place.
            QCOMPARE(p.IsVisible, i >= 10);
            QCOMPARE(p.Xmid, i < 10 ? 500 + i : builtIns.at(i).x);
        }
    }

    void aMissingBuiltInFileIsNamedAndStartUpStops_data()
    {
        QTest::addColumn<QString>("systemLanguage");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("title");
        // The system language digit is a string; each row expects the message and title in that
        // language, with %1 filled by the resources folder.
        QTest::newRow("English") << "0" << "Quorvelle cannot start: these files are missing from %1:" << "Warning !";
        QTest::newRow("French") << "1" << "Quorvelle ne peut pas démarrer : ces fichiers manquent dans %1 :"
                                << "Attention !";
        QTest::newRow("German") << "2" << "Quorvelle kann nicht starten: Diese Dateien fehlen in %1:" << "Warnung !";
    }
    void aMissingBuiltInFileIsNamedAndStartUpStops()
    {
        QFETCH(QString, systemLanguage);
        QFETCH(QString, message);
        QFETCH(QString, title);
        TestServices services;
        QTemporaryDir prefs;
        QTemporaryDir resources;
        const QDir source(QStringLiteral(QUORVELLE_SOURCE_DIR "/resources"));
        // Copies every built-in resource except Dragon.jpg into a fresh folder, so exactly one
        // file is missing.
        for (const QString& name : BuiltInResources::fileNames()) {
            if (name != QLatin1String("Dragon.jpg"))
                QVERIFY(QFile::copy(source.filePath(name), resources.filePath(name)));
        }
        // The callback sets the fake system language digit for this row.
        StartUpRun run(services, prefs.path(),
                       {QPoint(400, 300), resources.path(),
                        [&] { services.environment.languageDigit = systemLanguage; }});
        QCOMPARE(services.messages.shown.size(), 1);
        const auto& shown = services.messages.shown.first();
        // The folder is shown with native separators, then one line per missing file.
        QCOMPARE(shown.text, message.arg(QDir::toNativeSeparators(resources.path())) + QStringLiteral("\nDragon.jpg"));
        QCOMPARE(shown.title, title);
        QCOMPARE(shown.style, 48);
        // Start-up stops: no splash and no characters.
        QVERIFY(!SplashScreen::instance()->isVisible());
        QVERIFY(MW::instance()->myPersonnage.isEmpty());
    }

    void anUncreatablePreferencesFolderIsReportedOnce()
    {
        TestServices services;
        QTemporaryDir root;
        // The preferences folder's place is taken by a file.
        QFile blocker(root.filePath(QStringLiteral("prefs")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        // A file's path given as the preferences folder, so the subfolder cannot be made inside
        // it.
        StartUp run(services, blocker.fileName());
        // Reported once, with the same message style 48 as the missing-file case.
        QCOMPARE(services.messages.shown.size(), 1);
        QCOMPARE(services.messages.shown.first().style, 48);
        QCOMPARE(services.messages.shown.first().text, QStringLiteral("Brandolfen\nDestination does not exist."));
        // Start-up goes on anyway and loads the 18 built-in characters.
        QCOMPARE(MW::instance()->myPersonnage.size(), 18);
    }
};

QTEST_MAIN(TestStartUp)
#include "tst_startup.moc"
