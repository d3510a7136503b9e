// The application object's menu commands, show-images mode and closing.
#include "shell/App.h"

#include "board/BoardCanvas.h"
#include "board/GameGlobals.h"
#include "board/MW.h"
#include "board/NotBuildInData.h"
#include "board/TOverRing.h"
#include "board/TPersonnage.h"
#include "board/TRing.h"
#include "dialogs/AboutDlg.h"
#include "pictures/PictureChooser.h"
#include "pictures/WBildList.h"
#include "pictures/WLoadInfos.h"
#include "pictures/WSelectPicture.h"
#include "platform/MouseCursor.h"
#include "shell/MainMenuBar.h"
#include "shell/MenuHandlers.h"
#include "update/ModUpdate.h"

#include <QCoreApplication>
#include <memory>

namespace {

void setShowImageItem(bool shown)
{
    MainMenuBar* bar = MainMenuBar::instance();
    const QString name = QStringLiteral("MenuShowImage");
    bar->setCaption(name, shown ? GameGlobals::StrHideAllImages : GameGlobals::StrShowAllImages);
    bar->setChecked(name, shown);
}

void hideOverRing()
{
    if (TOverRing* over = GameGlobals::MyOverRing.get()) {
        over->Hiden = true;
        over->Hide();
    }
}

void hideRing(MW& window)
{
    if (window.myRing)
        window.myRing->Hide();
}

void standardPointer()
{
    platform::MouseCursor::set(QCursor(Qt::ArrowCursor));
}

} // namespace

bool App::_AidePreferences_Action()
{
    DoPrefs();
    return false;
}

bool App::_AideApropos_Action()
{
    standardPointer();
    AboutDlg::instance()->ShowModal();
    return true;
}

bool App::_FilePrtOptions_Action()
{
    PrinterSetUp();
    return false;
}

bool App::_AideHelp_Action()
{
    DoHelp();
    return true;
}

bool App::_MenuShowHideTools_Action()
{
    return false;
}

bool App::_MenuCheckUpdate_Action()
{
    CheckUpdateFromMenu();
    return true;
}

bool App::_MenuImageList_Action()
{
    if (GameGlobals::ImagesShown)
        GameGlobals::ImagesShown = false;
    DoHideAllImages();
    hideOverRing();
    standardPointer();
    WBildList* list = WBildList::instance();
    list->ShowModal();
    // A confirmed change is written now, or it would be lost at quit.
    if (list->IsOk)
        SaveGameIfChanged();
    platform::MouseCursor::set(GameGlobals::RingCursor);
    return true;
}

bool App::_MenuShowImage_Action()
{
    const bool wasShown = GameGlobals::ImagesShown;
    GameGlobals::ImagesShown = !wasShown;
    if (wasShown)
        DoHideAllImages();
    else
        DoShowAllImages();
    return true;
}

bool App::_MenuAddImage_Action()
{
    // One picture at a time: the one being read goes on.
    if (ChoosingAPicture())
        return true;
    hideOverRing();
    ChooseAPicture([this](const std::optional<QImage>& chosen) { AddChosenPicture(chosen); });
    return true;
}

void App::AddChosenPicture(const std::optional<QImage>& chosen)
{
    using namespace GameGlobals;
    if (WLoadInfos* loading = WLoadInfos::instanceIfExists())
        loading->Hide();
    if (!chosen)
        return;

    WSelectPicture* framing = WSelectPicture::instance();
    framing->P = *chosen;
    framing->ShowModal();
    if (!framing->IsOk || framing->ResultPicture.Pict.isNull())
        return;

    // The hiding place is the centre of the board as the window shows it.
    MW* window = MW::instance();
    const QPoint centre = window->mapping().toBoard(window->Cnvs->width() / 2.0, window->Cnvs->height() / 2.0);
    const int x = centre.x();
    const int y = centre.y();
    auto character = std::make_shared<TPersonnage>(framing->ResultPicture.Pict, x, y, framing->BordureColor, false,
                                                   framing->ResultPicture.HasAMask);
    window->myPersonnage.append(character);
    const int index = int(window->myPersonnage.size()) - 1;
    NbAddedPict = std::max(0, index - NbBuildInPict + 1);
    const bool prefsWritten = WritePreferences();
    const bool dataWritten = WriteNotBuildInData(window->myPersonnage, NotBuildInDataFile);
    if (prefsWritten && dataWritten) {
        // Both files now hold everything, earlier moves and list changes included.
        PositionsChanged = false;
        PictDataChanged = false;
    } else {
        // A failed write (already reported) keeps what is pending, and the new picture joins it,
        // so the next save (leaving show-images mode, closing) tries again.
        PictDataChanged = true;
    }

    ImagesShown = true;
    hideRing(*window);
    setShowImageItem(true);
    window->DoResize();
    window->update();
    window->ShowAllImages(index);
}

bool App::_MenuNewGame_Action()
{
    MW::instance()->Initialize();
    return true;
}

void App::DoShowAllImages()
{
    MW* window = MW::instance();
    hideRing(*window);
    setShowImageItem(true);
    window->DoResize();
    window->update();
    window->ShowAllImages();
}

void App::DoHideAllImages()
{
    SaveGameIfChanged();
    MW* window = MW::instance();
    window->DoResize();
    window->update();
    setShowImageItem(false);
    standardPointer();
}

bool App::DoClose()
{
    SaveGameIfChanged();
    Quitter = true;
    // The quit has tried its save: a failure is not reported a second time on the way out.
    GameGlobals::PositionsChanged = false;
    GameGlobals::PictDataChanged = false;
    QuitDone = true;
    requestQuit();
    return false;
}

void App::requestQuit()
{
    if (m_quitting)
        return;
    m_quitting = true;
    QCoreApplication::quit();
    m_quitting = false;
}
