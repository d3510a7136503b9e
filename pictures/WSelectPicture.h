#pragma once

#include "board/TPicture.h"
#include "pictures/ModalWindow.h"

#include <QColor>
#include <QImage>
#include <functional>

class ColorRectangle;
class FramingCanvas;
class QToolButton;

// The framing window: shows the chosen picture fitted into a 400 × 400 canvas over the
// background colour, lets the player crop it with a frame and take the background colour with a
// pipette or from the colour dialog, and on OK makes the picture the new character is built from.
// One instance, created hidden on first use.
class WSelectPicture : public ModalWindow<WSelectPicture> {
    Q_OBJECT

public:
    // Answers instead of the colour dialog when set (tests); an invalid colour is a cancel.
    static inline std::function<QColor(const QColor& start)> ColorDialogHook;

    // The picture to frame, set by the caller before showing; replaced by each crop.
    QImage P;
    // The background colour, white at each showing.
    QColor BordureColor{0xFF, 0xFF, 0xFF};
    // The pipette is armed: the next press on the canvas takes the colour under the pointer.
    bool GetColorInside = false;
    // Made by OK: the framed picture at its shown size, with its mask when the transparency is kept.
    TPicture ResultPicture;

    FramingCanvas* Cnvs = nullptr;
    QToolButton* BBCrop = nullptr;
    QToolButton* BBBordure = nullptr;
    ColorRectangle* RectBordure = nullptr;

    // Prepares the window for P and shows it modally; returns once OK or Cancel hid it.
    void ShowModal();
    // Fits P into the canvas over the background colour.
    void ShowPicture();
    // Replaces P by the part under the frame and ends framing.
    void DoGetCrop();

    bool Cnvs_MouseDown(int x, int y);
    void Cnvs_MouseEnter();
    // `shift`: the Shift key as reported with the drag.
    void Cnvs_MouseDrag(int x, int y, bool shift);
    void Cnvs_MouseUp(int x, int y);
    void BBCrop_Action();
    void BBBordure_Action();
    bool RectBordure_MouseDown(int x, int y);
    void PBOk_Action();
    void Event_MouseEnter();

protected:
    // Cancel drops the picture and any frame in progress.
    void reject() override;
    void enterEvent(QEnterEvent* event) override;
    // Escape does nothing: only OK or Cancel ends a showing.
    void keyPressEvent(QKeyEvent* event) override;
    // A change of UI language sets the title and help tags again.
    void changeEvent(QEvent* event) override;

private:
    friend class SingleInstance<WSelectPicture>;
    WSelectPicture();
    void Init();
    // The title and help tags, from the game texts of the language last applied.
    void setLanguageTexts();
    // Lets go of the large pictures once the showing ends.
    void dropPictures();
};
