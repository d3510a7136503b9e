#pragma once

#include "common/UILanguage.h"
#include "platform/FileItem.h"
#include "platform/LazyCursor.h"
#include "platform/ModuleState.h"

#include <QCursor>
#include <QList>
#include <QString>
#include <memory>

class BoardView;
class TVignette;
class TOverRing;
class PicList;

// The game module: the shared game state, read and written by name from the shell, the board
// and the picture library.
namespace GameGlobals {

// One language's column of the game texts: the 21 text variables and the captions, help tags and
// titles that go to the menu bar and to the windows of the picture library and the dialogs, which
// read them from Texts when the language changes.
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

// The game texts in English, French and German.
const UILanguage::Table<GameTexts>& gameTexts();

// Every variable of the module with its initial value. The rest of the program reaches each one
// by its own name (the references below); platform::ResetModuleStates() assigns a fresh State, so
// none is forgotten.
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

    // The game texts of the language last applied, set by SetImageTexts
    GameTexts Texts;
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
inline QString& StrYouDiscovered = state.Texts.StrYouDiscovered;
inline QString& StrPictureNoun = state.Texts.StrPictureNoun;
inline QString& StrThereAreStill = state.Texts.StrThereAreStill;
inline QString& StrToDiscover = state.Texts.StrToDiscover;
inline QString& StrAllDiscovered = state.Texts.StrAllDiscovered;
inline QString& StrListOfImages = state.Texts.StrListOfImages;
inline QString& StrClickColumnV = state.Texts.StrClickColumnV;
inline QString& StrHideAllImages = state.Texts.StrHideAllImages;
inline QString& StrShowAllImages = state.Texts.StrShowAllImages;
inline QString& StrSelectAPicture = state.Texts.StrSelectAPicture;
inline QString& StrChoiceOfImage = state.Texts.StrChoiceOfImage;
inline QString& StrReadingPicture = state.Texts.StrReadingPicture;
inline QString& StrTheFile = state.Texts.StrTheFile;
inline QString& StrContainsNoImage = state.Texts.StrContainsNoImage;
inline QString& StrLookForMask = state.Texts.StrLookForMask;
inline QString& StrChooseThePage = state.Texts.StrChooseThePage;
inline QString& StrPictDataFailed = state.Texts.StrPictDataFailed;
inline QString& StrPictReadError = state.Texts.StrPictReadError;
inline QString& StrDelete = state.Texts.StrDelete;
inline QString& StrRestore = state.Texts.StrRestore;
inline QString& StrLevelOfDifficulty = state.Texts.StrLevelOfDifficulty;
inline GameTexts& Texts = state.Texts;

} // namespace GameGlobals

// The game's share of the language routine: sets the game texts for Langage and the captions
// of the board's menu items; without a board (the window is not made yet) only the texts.
void SetImageTexts(const BoardView* board);
