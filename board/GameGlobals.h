#pragma once

#include "platform/FileItem.h"
#include "platform/LazyCursor.h"
#include "platform/ModuleState.h"

#include <QCursor>
#include <QList>
#include <QString>
#include <functional>
#include <memory>

class BoardView;
class TVignette;
class TOverRing;
class PicList;

// The game module: the shared game state, read and written by name from the shell, the board
// and the picture library.
namespace GameGlobals {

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

// A window's share of the game texts.
using TextsHook = std::function<void(const GameTexts&)>;

// Every variable of the module with its initial value. The rest of the program reaches each one
// by its own name (the references below); reset() assigns a fresh State, so none is forgotten.
struct State {
    // Settings and saved places
    int Difficulty = 0;
    bool ShowResults = true;
    int VignetteX = 0;
    int VignetteY = 0;
    platform::FileItem LastPictFolder;
    int NbAddedPict = 0;
    QList<bool> ListePersonnagesVisible;

    // Sizes taken from the screen at start-up
    int DefaultDelta = 0;
    int LoupeWidth = 0;
    int LoupeHeight = 0;
    int VignetteIconHeight = 0;
    int VignetteTextSize = 0;

    // Game objects
    std::shared_ptr<TVignette> MyVignette;
    std::shared_ptr<TOverRing> MyOverRing;
    platform::LazyCursor RingCursor;
    platform::LazyCursor FoundRingCursor;

    // Play state
    bool ImagesShown = false;
    bool PositionsChanged = false;
    bool PictDataChanged = false;
    bool ApplausePlayed = false;
    bool DraggingLoupe = false;
    bool DraggingVignette = false;
    int DragStartX = 0;
    int DragStartY = 0;
    int NbBuildInPict = 0;

    // The part of the board picture the window shows, in picture pixels
    int VisibleXmin = 0;
    int VisibleYmin = 0;
    int VisibleWidth = 0;
    int VisibleHeight = 0;

    // Added-pictures data file and picture library
    int PictDataVersion = 0;
    std::shared_ptr<PicList> ChosenPicList;
    bool KeepTransparency = false;
    QString AddedPictName;

    // Game texts, set by SetImageTexts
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
    QString StrPictDataFailed;
    QString StrPictReadError;
    QString StrDelete;
    QString StrRestore;
    QString StrLevelOfDifficulty;

    // Where SetImageTexts hands the captions of the framing window and the image list. Each
    // window's owner installs its hook; an empty hook is skipped.
    TextsHook SelectPictureTextsHook;
    TextsHook BildListTextsHook;
};

inline platform::ModuleState<State> state;

inline int& Difficulty = state.Difficulty;
inline bool& ShowResults = state.ShowResults;
inline int& VignetteX = state.VignetteX;
inline int& VignetteY = state.VignetteY;
inline platform::FileItem& LastPictFolder = state.LastPictFolder;
inline int& NbAddedPict = state.NbAddedPict;
inline QList<bool>& ListePersonnagesVisible = state.ListePersonnagesVisible;
inline int& DefaultDelta = state.DefaultDelta;
inline int& LoupeWidth = state.LoupeWidth;
inline int& LoupeHeight = state.LoupeHeight;
inline int& VignetteIconHeight = state.VignetteIconHeight;
inline int& VignetteTextSize = state.VignetteTextSize;
inline std::shared_ptr<TVignette>& MyVignette = state.MyVignette;
inline std::shared_ptr<TOverRing>& MyOverRing = state.MyOverRing;
inline platform::LazyCursor& RingCursor = state.RingCursor;
inline platform::LazyCursor& FoundRingCursor = state.FoundRingCursor;
inline bool& ImagesShown = state.ImagesShown;
inline bool& PositionsChanged = state.PositionsChanged;
inline bool& PictDataChanged = state.PictDataChanged;
inline bool& ApplausePlayed = state.ApplausePlayed;
inline bool& DraggingLoupe = state.DraggingLoupe;
inline bool& DraggingVignette = state.DraggingVignette;
inline int& DragStartX = state.DragStartX;
inline int& DragStartY = state.DragStartY;
inline int& NbBuildInPict = state.NbBuildInPict;
inline int& VisibleXmin = state.VisibleXmin;
inline int& VisibleYmin = state.VisibleYmin;
inline int& VisibleWidth = state.VisibleWidth;
inline int& VisibleHeight = state.VisibleHeight;
inline int& PictDataVersion = state.PictDataVersion;
inline std::shared_ptr<PicList>& ChosenPicList = state.ChosenPicList;
inline bool& KeepTransparency = state.KeepTransparency;
inline QString& AddedPictName = state.AddedPictName;
inline QString& StrYouDiscovered = state.StrYouDiscovered;
inline QString& StrPictureNoun = state.StrPictureNoun;
inline QString& StrThereAreStill = state.StrThereAreStill;
inline QString& StrToDiscover = state.StrToDiscover;
inline QString& StrAllDiscovered = state.StrAllDiscovered;
inline QString& StrListOfImages = state.StrListOfImages;
inline QString& StrClickColumnV = state.StrClickColumnV;
inline QString& StrHideAllImages = state.StrHideAllImages;
inline QString& StrShowAllImages = state.StrShowAllImages;
inline QString& StrSelectAPicture = state.StrSelectAPicture;
inline QString& StrChoiceOfImage = state.StrChoiceOfImage;
inline QString& StrReadingPicture = state.StrReadingPicture;
inline QString& StrTheFile = state.StrTheFile;
inline QString& StrContainsNoImage = state.StrContainsNoImage;
inline QString& StrLookForMask = state.StrLookForMask;
inline QString& StrChooseThePage = state.StrChooseThePage;
inline QString& StrPictDataFailed = state.StrPictDataFailed;
inline QString& StrPictReadError = state.StrPictReadError;
inline QString& StrDelete = state.StrDelete;
inline QString& StrRestore = state.StrRestore;
inline QString& StrLevelOfDifficulty = state.StrLevelOfDifficulty;
inline TextsHook& SelectPictureTextsHook = state.SelectPictureTextsHook;
inline TextsHook& BildListTextsHook = state.BildListTextsHook;

// Puts every variable back to its initial value (for tests).
void reset();

} // namespace GameGlobals

// The game's share of the language routine: sets the game texts for Langage and the captions
// of the board's menu items; without a board (the window is not made yet) only the texts.
void SetImageTexts(const BoardView* board);
