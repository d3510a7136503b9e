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
#include "dialogs/AboutDlg.h"
#include "dialogs/PrefsDlg.h"
#include "platform/Environment.h"
#include "platform/MessageService.h"
#include "platform/MouseCursor.h"
#include "shell/BoardPrefsLink.h"
#include "shell/MainMenuBar.h"
#include "shell/SplashScreen.h"
#include "update/ModUpdate.h"

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QTimer>
#include <QWindow>
#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QPainter>
#include <QPushButton>
#include <QUrl>

Q_DECLARE_LOGGING_CATEGORY(lcShell)

namespace {

QCursor cursorFrom(const BuiltInPicture& picture, int hotX, int hotY)
{
    if (!picture)
        return QCursor(Qt::ArrowCursor);
    return QCursor(QPixmap::fromImage(*picture), hotX, hotY);
}

// Builds the main window's link to the preferences: its place, the loupe's and the built-in
// characters' stored values.
class MainWindowPrefsLink final : public BoardPrefsLink {
public:
    int windowTop() override { return MW::instance()->geometry().top(); }
    int windowLeft() override { return MW::instance()->geometry().left(); }
    int loupeX() override { return MW::instance()->Xpos; }
    int loupeY() override { return MW::instance()->YPos; }
    void setLoupe(int x, int y) override
    {
        MW::instance()->Xpos = x;
        MW::instance()->YPos = y;
    }
    QList<Character> builtInCharacters() override
    {
        const MW* w = MW::instance();
        if (w->myPersonnage.isEmpty())
            return BoardPrefsLink::builtInCharacters();
        QList<Character> list;
        const int n = std::min<int>(GameGlobals::NbBuildInPict, int(w->myPersonnage.size()));
        for (int i = 0; i < n; ++i) {
            const TPersonnage& p = *w->myPersonnage.at(i);
            list.append({p.IsVisible, p.IsNotDeleted, p.Xmid, p.Ymid, p.BgkColor});
        }
        return list;
    }
};

MainWindowPrefsLink mainWindowLink;

// On X11 the window manager gives a window its final size when it maps it. The board is laid
// out on that size, not on the one asked for, or hiding places would be kept inside a region
// the player never sees. The window's first expose says it is mapped, its size already
// delivered; until then the loop runs without user input, bounded in case no expose comes.
class ExposeWait final : public QObject {
public:
    ExposeWait(QWindow* window, QEventLoop& loop) : m_window(window), m_loop(loop) { window->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_window && event->type() == QEvent::Expose && m_window->isExposed())
            m_loop.quit();
        return false;
    }

private:
    QWindow* m_window;
    QEventLoop& m_loop;
};

void waitForFinalSize(QWidget* w)
{
    QWindow* window = w->isVisible() ? w->windowHandle() : nullptr;
    if (!window || window->isExposed())
        return;
    QEventLoop loop;
    ExposeWait wait(window, loop);
    QTimer::singleShot(1000, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    // A resize queued with the expose is taken before the board is laid out.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

} // namespace

QString App::VersionText(int major, int minor, int bug, int build)
{
    return QStringLiteral("Version %1.%2.%3 (Build %4)").arg(major).arg(minor).arg(bug).arg(build);
}

QString App::VersionText()
{
    return VersionText(MajorVersion(), MinorVersion(), BugVersion(), NonReleaseVersion());
}

QString App::TitleText()
{
    return QStringLiteral("Quorvelle  ") + VersionText();
}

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
    prefs->resize(prefs->width(), prefs->PBOk->y() + prefs->PBOk->height() + 20);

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

    SplashScreen* splash = SplashScreen::instance();
    SplashScreen::setTextColor(splash->STSplash(), QColor(255, 255, 255));
    splash->STSplash()->setText(UITexts::WelcomeText + QLatin1Char('\n') + title + QStringLiteral(" !"));
    splash->STInfos()->setText(UITexts::ClickToStartText);
    SplashScreen::setTextColor(splash->STInfos(), QColor(255, 255, 255));
    if (BuiltInPicture icon = Icon128())
        splash->ImageWell1()->setPixmap(QPixmap::fromImage(*icon));
    splash->centreOnScreen();
    splash->show();
    splash->raise();
    splash->TimerSplash()->start();

    DefaultPrinter();
    GetNetworkInterface();
    w->setWindowTitle(title);
    menus->setVisible(QStringLiteral("MenuShowHideTools"), false);
    InitUpdater();

    UITexts::PickerCursor = cursorFrom(Tools_Picker(), 1, 30);
    RingCursor = cursorFrom(CursorRingCroix(), 64, 64);
    FoundRingCursor = cursorFrom(CursorRingCouronne(), 64, 64);

    waitForFinalSize(w);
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

void App::GetNetworkInterface()
{
    IPAdress = QStringLiteral("???.???.???.???");
    MACAdress = QStringLiteral("XX:XX:XX:XX:XX:XX");
    SubnetMask = QStringLiteral("XXX.XXX.XXX.0");
    platform::NetworkSnapshot snapshot;
    try {
        snapshot = platform::Environment::instance().network();
    } catch (const std::exception&) {
        snapshot = {};
    }
    if (snapshot.connected) {
        for (const platform::NetworkInterfaceInfo& iface : snapshot.interfaces) {
            if (iface.ipAddress.isEmpty() || iface.ipAddress == QLatin1String("0.0.0.0"))
                continue;
            IPAdress = iface.ipAddress;
            MACAdress = iface.macAddress;
            SubnetMask = iface.subnetMask;
            break;
        }
    }
    AboutDlg* about = AboutDlg::instance();
    about->STURL->setVisible(snapshot.connected);
    about->STUpdate->setVisible(snapshot.connected);
    about->hide();
}

void App::DoHelp()
{
    platform::Environment& env = platform::Environment::instance();
    const QString path = QDir(env.resourcesFolder()).filePath(QStringLiteral("Documentation Mac/") + UITexts::HelpFileName);
    if (!QFileInfo(path).isFile())
        qCWarning(lcShell).noquote() << "help: no document at" << path;
    else if (env.openUrl(QUrl::fromLocalFile(path)))
        return;
    else
        qCWarning(lcShell).noquote() << "help: could not open" << path << "with" << env.opener();
    platform::MsgBox(UITexts::MsgHelpNotFound + UITexts::HelpFileName + QStringLiteral(".\n") + UITexts::MsgTryWeb);
    env.openUrl(QUrl(UITexts::HelpWebURL));
}
