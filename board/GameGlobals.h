#pragma once

#include "platform/FileItem.h"

#include <QCursor>
#include <QList>
#include <QString>
#include <functional>
#include <memory>

class TVignette;
class TOverRing;
class PicList;

// The game module: the shared game state, read and written by name from the shell, the board
// and the picture library. reset() puts every variable back to its initial value (for tests).
namespace GameGlobals {

// Settings and saved places
inline int Difficulty = 0;
inline bool ShowResults = true;
inline int VignetteX = 0;
inline int VignetteY = 0;
inline platform::FileItem LastPictFolder;
inline int NbAddedPict = 0;
inline QList<bool> ListePersonnagesVisible;

// Sizes taken from the screen at start-up
inline int DefaultDelta = 0;
inline int LoupeWidth = 0;
inline int LoupeHeight = 0;
inline int VignetteIconHeight = 0;
inline int VignetteTextSize = 0;

// Game objects
inline std::shared_ptr<TVignette> MyVignette;
inline std::shared_ptr<TOverRing> MyOverRing;
inline QCursor RingCursor;
inline QCursor FoundRingCursor;

// Play state
inline bool ImagesShown = false;
inline bool PositionsChanged = false;
inline bool PictDataChanged = false;
inline bool ApplausePlayed = false;
inline bool DraggingLoupe = false;
inline bool DraggingVignette = false;
inline int DragStartX = 0;
inline int DragStartY = 0;
inline int NbBuildInPict = 0;

// The part of the board picture the window shows, in picture pixels
inline int VisibleXmin = 0;
inline int VisibleYmin = 0;
inline int VisibleWidth = 0;
inline int VisibleHeight = 0;

// Added-pictures data file and picture library
inline int PictDataVersion = 0;
inline std::shared_ptr<PicList> ChosenPicList;
inline bool KeepTransparency = false;
inline QString AddedPictName;

// Game texts, set by SetImageTexts
inline QString StrYouDiscovered;
inline QString StrPictureNoun;
inline QString StrThereAreStill;
inline QString StrToDiscover;
inline QString StrAllDiscovered;
inline QString StrListOfImages;
inline QString StrClickColumnV;
inline QString StrHideAllImages;
inline QString StrShowAllImages;
inline QString StrSelectAPicture;
inline QString StrChoiceOfImage;
inline QString StrReadingPicture;
inline QString StrTheFile;
inline QString StrContainsNoImage;
inline QString StrLookForMask;
inline QString StrChooseThePage;
inline QString StrPictDataFailed;
inline QString StrPictReadError;
inline QString StrDelete;
inline QString StrRestore;
inline QString StrLevelOfDifficulty;

// One language's column of the game texts: the 21 text variables and the captions, help tags and
// titles that go to the menu bar and to the windows of the picture library and the dialogs.
struct GameTexts {
    QString MenuNewGameCaption;
    QString StrYouDiscovered;
    QString StrPictureNoun;
    QString StrThereAreStill;
    QString StrToDiscover;
    QString StrAllDiscovered;
    QString StrListOfImages;
    QString StrClickColumnV;
    QString StrHideAllImages;
    QString StrShowAllImages;
    QString StrSelectAPicture;
    QString StrChoiceOfImage;
    QString StrReadingPicture;
    QString StrTheFile;
    QString StrContainsNoImage;
    QString StrLookForMask;
    QString StrChooseThePage;
    QString MenuAddImageCaption;
    QString BBCropHelp;
    QString BBBordureHelp;
    QString RectBordureHelp;
    QString SelectPictureTitle;
    QString StrPictDataFailed;
    QString StrPictReadError;
    QString StrDelete;
    QString StrRestore;
    QString LabelHelpEraseText;
    QString StrLevelOfDifficulty;
    QString CBShowResultsCaption;
};

// The texts of a UI language (0 English, 1 French, 2 German); nullptr for any other index.
const GameTexts* gameTextsFor(int langage);

// Where SetImageTexts hands the captions of the framing window, the image list and the
// preferences dialog. Each window's owner installs its hook; an empty hook is skipped.
inline std::function<void(const GameTexts&)> SelectPictureTextsHook;
inline std::function<void(const GameTexts&)> BildListTextsHook;
inline std::function<void(const GameTexts&)> PrefsDlgTextsHook;

void reset();

} // namespace GameGlobals

// The game's share of the language routine: sets the game texts for Langage.
void SetImageTexts();
