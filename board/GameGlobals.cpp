#include "board/GameGlobals.h"

namespace GameGlobals {

void reset()
{
    Difficulty = 0;
    ShowResults = true;
    VignetteX = 0;
    VignetteY = 0;
    LastPictFolder = {};
    NbAddedPict = 0;
    ListePersonnagesVisible.clear();
    DefaultDelta = 0;
    LoupeWidth = 0;
    LoupeHeight = 0;
    VignetteIconHeight = 0;
    VignetteTextSize = 0;
    MyVignette.reset();
    MyOverRing.reset();
    RingCursor = QCursor();
    FoundRingCursor = QCursor();
    ImagesShown = false;
    PositionsChanged = false;
    PictDataChanged = false;
    ApplausePlayed = false;
    DraggingLoupe = false;
    DraggingVignette = false;
    DragStartX = 0;
    DragStartY = 0;
    NbBuildInPict = 0;
    VisibleXmin = 0;
    VisibleYmin = 0;
    VisibleWidth = 0;
    VisibleHeight = 0;
    PictDataVersion = 0;
    ChosenPicList.reset();
    KeepTransparency = false;
    AddedPictName.clear();
    for (QString* s : {&StrYouDiscovered, &StrPictureNoun, &StrThereAreStill, &StrToDiscover, &StrAllDiscovered,
                       &StrListOfImages, &StrClickColumnV, &StrHideAllImages, &StrShowAllImages,
                       &StrSelectAPicture, &StrChoiceOfImage, &StrReadingPicture, &StrTheFile,
                       &StrContainsNoImage, &StrLookForMask, &StrChooseThePage, &StrPictDataFailed,
                       &StrPictReadError, &StrDelete, &StrRestore, &StrLevelOfDifficulty})
        s->clear();
}

} // namespace GameGlobals

void SetImageTexts() {}
