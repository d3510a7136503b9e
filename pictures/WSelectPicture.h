#pragma once

#include "board/TPicture.h"
#include "pictures/ModalWindow.h"

#include <QColor>
#include <QImage>
#include <functional>

class QLabel;
class QToolButton;

namespace GameGlobals {
struct GameTexts;
}

// The framing window: shows the chosen picture fitted into a 400 × 400 square over the
// background colour, and on OK makes the picture the new character is built from. One instance,
// created hidden on first use.
class WSelectPicture : public ModalWindow<WSelectPicture> {
    Q_OBJECT

public:
    // Answers instead of the colour dialog when set (tests); an invalid colour is a cancel.
    static inline std::function<QColor(const QColor& start)> ColorDialogHook;

    // The picture to frame, set by the caller before showing.
    QImage P;
    // Made by OK: the framed picture at its shown size, with its mask when the transparency is kept.
    TPicture ResultPicture;
    // The background colour, white at each showing.
    QColor BordureColor{0xFF, 0xFF, 0xFF};
    // Where the picture is shown in the canvas.
    int ShownLeft = 0;
    int ShownTop = 0;
    int ShownWidth = 0;
    int ShownHeight = 0;

    QLabel* Cnvs = nullptr;
    QToolButton* BBCrop = nullptr;
    QToolButton* BBBordure = nullptr;
    QToolButton* RectBordure = nullptr;

    // Prepares the window for P and shows it modally; returns once OK or Cancel hid it.
    void ShowModal();
    // Fits P into the canvas over the background colour.
    void ShowPicture();
    void RectBordure_Action();
    void PBOk_Action();
    // The title and help tags of a language.
    void applyTexts(const GameGlobals::GameTexts& texts);

protected:
    // Cancel, the close box and Escape drop the picture as OK does.
    void reject() override;

private:
    friend class SingleInstance<WSelectPicture>;
    WSelectPicture();
    void Init();
    void showBordureColor();
};
