#pragma once

#include "pictures/ModalWindow.h"

#include <QImage>

class QLabel;
class QSpinBox;

// The page chooser for a file that holds several pictures: shows the pictures of
// GameGlobals::ChosenPicList one at a time and keeps the one chosen. One instance, created hidden
// on first use.
class WChooseThePage : public ModalWindow<WChooseThePage> {
    Q_OBJECT

public:
    // The chosen page, from 0.
    int page = 0;
    QImage Pict;

    QLabel* Cnvs = nullptr;
    QLabel* STPage = nullptr;
    QSpinBox* EFPage = nullptr;

    // Prepares the window for the current list and shows it modally.
    void ShowModal();
    void CValueChanged(int value);
    void PBOk_Action();

private:
    friend class SingleInstance<WChooseThePage>;
    WChooseThePage();
    void Init();
    void AjustePicture();
};
