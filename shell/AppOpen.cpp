// The application object's start-up: the main window, preferences, splash screen and board.
#include "shell/App.h"

#include "board/BoardCanvas.h"
#include "board/GameGlobals.h"
#include "board/MW.h"
#include "board/NotBuildInData.h"
#include "board/ScreenSizes.h"
#include "board/TLoupe.h"
#include "board/TPersonnage.h"
#include "board/TRing.h"
#include "board/TVignette.h"
#include "common/AutoLangModule.h"
#include "common/BuiltInResources.h"
#include "common/UILanguage.h"
#include "common/UITexts.h"
#include "dialogs/PrefsDlg.h"
#include "platform/Environment.h"
#include "platform/MessageService.h"
#include "platform/MouseCursor.h"
#include "shell/ExposeWait.h"
#include "shell/MainMenuBar.h"
#include "shell/MainWindowPrefsLink.h"
#include "shell/SplashScreen.h"
#include "update/ModUpdate.h"

#include <QCoreApplication>
#include <QDir>
#include <QPainter>
#include <QPushButton>

namespace {

QCursor cursorFrom(const BuiltInPicture& picture, int hotX, int hotY)
{
    if (!picture)
        return QCursor(Qt::ArrowCursor);
    return QCursor(QPixmap::fromImage(*picture), hotX, hotY);
}

MainWindowPrefsLink mainWindowLink;

} // namespace

bool App::CheckBuiltInFiles()
{
    const QStringList missing = BuiltInResources::missingFiles();
    if (missing.isEmpty())
        return true;
    const QString folder = platform::Environment::instance().resourcesFolder();
    platform::MsgBox(UITexts::MsgMissingFiles.arg(QDir::toNativeSeparators(folder)) + QLatin1Char('\n')
                         + missing.join(QLatin1Char('\n')),
                     platform::MessageService::StyleWarning, UITexts::WarningTitle + QStringLiteral(" !"));
    return false;
}

void App::Event_Open()
{
    using namespace GameGlobals;
    platform::Environment& env = platform::Environment::instance();
    MW* w = MW::instance();
    MainMenuBar* menus = MainMenuBar::instance();

    UseGDIPlus = true;
    const QString title = TitleText();
    PrefVersion = 12;
    menus->setVisible(QStringLiteral("MenuTools"), true);

    if (BuiltInPicture dog = ADog())
        SetBgkPicture(*dog, SplashScreen::instance());

    // The main window's design: the board, the ring, the characters' pictures and the sounds.
    if (BuiltInPicture board = CastleNeuschwanstein())
        w->setBoardPicture(*board);
    if (BuiltInPicture ring = One_Ring_128x128())
        w->setRingPicture(*ring);
    w->setCharacterPictureProvider([](const QString& fileName) {
        const BuiltInPicture picture = BuiltInResources::pictureNamed(fileName);
        return picture ? *picture : QImage();
    });
    const BuiltInSound tick = tictacshutup__light();
    const BuiltInSound applause = applause_smallcrowd();
    if (tick && applause)
        w->setSounds(*tick, *applause);

    const QRect area = env.availableGeometry();
    WindowBarHeight = 20;
    w->setGeometry(area.left(), area.top() + WindowBarHeight, area.width(), area.height() - WindowBarHeight);

    PreferencesFileName = QStringLiteral("MacPrefsQuorvelle.txt");
    PrefsFolder = platform::FileItem(QDir(env.preferencesFolder()).filePath(QStringLiteral("Brandolfen")));
    const bool prefsFolderMade = PrefsFolder.createFolder();
    PrefFile = QDir(PrefsFolder.path()).filePath(PreferencesFileName);
    NotBuildInDataFile = QDir(PrefsFolder.path()).filePath(QStringLiteral("NotBuildInData"));

    DefaultLength = 135.0;
    Longueur = DefaultLength;
    Unit = 0;
    Orientation = 1;

    MyVignette = std::make_shared<TVignette>(w);
    MyVignette->setIcons(Icon128() ? *Icon128() : QImage(), SuperGuy() ? *SuperGuy() : QImage());
    Langage = GetAutoLangage();
    ApplyLanguage();
    // Nothing can be played without the bundled pictures and sounds: say which are missing, in
    // the user's language, and stop, rather than failing later with the generic message.
    if (!CheckBuiltInFiles()) {
        QCoreApplication::exit(2);
        return;
    }
    // Said once, in the user's language; without the folder there is nothing to read or write.
    if (!prefsFolderMade)
        AfficheFileError(PrefsFolder);

    PrefsDlg* prefs = PrefsDlg::instance();
    prefs->PBOk->move(prefs->PBOk->x(), 155);
    prefs->PBCancel->move(prefs->PBCancel->x(), prefs->PBOk->y());
    // The dialog keeps a fixed size (it is not resizable): its height is set as such.
    prefs->setFixedHeight(prefs->PBOk->y() + prefs->PBOk->height() + 20);

    ModUpdate::CheckAtStart = false;
    DefaultDelta = 30;
    ListePersonnagesVisible = QList<bool>(w->myPersonnage.size(), true);
    LastPictFolder = platform::FileItem(env.desktopFolder());
    NbAddedPict = 0;
    Difficulty = 0;
    ShowResults = true;

    const ScreenSizes sizes = ScreenSizes::compute(area.width(), area.height());
    sizes.apply();

    w->myLoupe = std::make_shared<TLoupe>(w);
    w->Xpos = w->width() - LoupeWidth - 5;
    w->YPos = 0;
    w->myLoupe->Create();
    DragStartX = w->myLoupe->XPos;
    DragStartY = w->myLoupe->YPos;

    BoardPrefsLink::install(&mainWindowLink);
    if (prefsFolderMade)
        ReadPreferences();
    w->myLoupe->XPos = w->Xpos;
    w->myLoupe->YPos = w->YPos;
    ApplyLanguage();

    // The first window the player sees is the board, titled and fitted, with the splash over it.
    w->setWindowTitle(title);
    w->DoResize();
    // The score box comes with the first count, not with its sample picture.
    if (MyVignette)
        MyVignette->takeOffBoard();
    w->show();
    ExposeWait::waitForFinalSize(w);

    SplashScreen* splash = SplashScreen::instance();
    SplashScreen::setTextColor(splash->STSplash(), QColor(255, 255, 255));
    splash->STSplash()->setText(UITexts::WelcomeText + QLatin1Char('\n') + title + QStringLiteral(" !"));
    splash->STInfos()->setText(UITexts::ClickToStartText);
    SplashScreen::setTextColor(splash->STInfos(), QColor(255, 255, 255));
    if (BuiltInPicture icon = Icon128())
        splash->ImageWell1()->setPixmap(QPixmap::fromImage(*icon));
    splash->centreOnScreen();
    splash->showOver(w);
    splash->TimerSplash()->start();

    DefaultPrinter();
    GetNetworkInterface();
    w->setWindowTitle(title);
    menus->setVisible(QStringLiteral("MenuShowHideTools"), false);
    InitUpdater();

    UITexts::PickerCursor = cursorFrom(Tools_Picker(), 1, 30);
    RingCursor = cursorFrom(CursorRingCroix(), 64, 64);
    FoundRingCursor = cursorFrom(CursorRingCouronne(), 64, 64);

    w->DoResize();
    w->InitPersonnages();

    for (int i = 0; i < NbBuildInPict && i < ListePersonnagesVisible.size() && i < w->myPersonnage.size(); ++i) {
        TPersonnage& p = *w->myPersonnage[i];
        p.IsVisible = ListePersonnagesVisible.at(i);
        // Older files keep a shorter colour or place list (or none): apply only what they hold.
        if (i < BgkColor.size())
            p.BgkColor = BgkColor.at(i);
        if (i < Xmid.size() && i < Ymid.size())
            p.AdjustPos(Xmid.at(i), Ymid.at(i));
    }

    if (NbAddedPict >= 1)
        ReadNotBuildInData(w->myPersonnage);
    for (int i = NbBuildInPict; i < w->myPersonnage.size(); ++i) {
        TPersonnage& p = *w->myPersonnage[i];
        p.AdjustPos(p.Xmid, p.Ymid);
    }

    PositionsChanged = false;
    ImagesShown = false;
    w->DoResize();
    menus->setCaption(QStringLiteral("MenuShowImage"), StrShowAllImages);
    menus->setChecked(QStringLiteral("MenuShowImage"), false);

    platform::MouseCursor::set(RingCursor);
    // The ring goes under the mouse in board-canvas coordinates (the menu bar sits above the
    // canvas inside the window).
    const QPoint mouse = w->Cnvs->mapFromGlobal(env.mousePosition());
    if (w->myRing)
        w->myRing->PosTo(mouse.x(), mouse.y());
    ApplausePlayed = false;
    menus->setVisible(QStringLiteral("MenuNewGame"), true);

    // The score thumbnail shows the real score from the start, not its sample picture.
    if (ShowResults && MyVignette) {
        int total = 0;
        for (const auto& p : w->myPersonnage)
            total += (p->IsVisible && p->IsNotDeleted) ? 1 : 0;
        MyVignette->ShowScore(0, total);
    }
}

void App::SetBgkPicture(const QImage& picture, QWidget* window)
{
    auto* splash = qobject_cast<SplashScreen*>(window);
    if (!splash || picture.isNull())
        return;
    const QSize size = window->size();
    const QRect source = SplashScreen::coverSource(picture.size(), size);
    QImage backdrop(size, QImage::Format_RGB32);
    backdrop.fill(Qt::black);
    QPainter p(&backdrop);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(QRect(QPoint(0, 0), size), picture, source);
    p.end();
    splash->setBackdrop(backdrop);
}
