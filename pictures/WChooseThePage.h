#pragma once

#include <QDialog>
#include <QImage>
#include <functional>

class QLabel;
class QPushButton;
class QSpinBox;

// The page chooser for a file that holds several pictures: shows the pictures of
// GameGlobals::ChosenPicList one at a time and keeps the one chosen. One instance, created hidden
// on first use.
class WChooseThePage : public QDialog {
    Q_OBJECT

public:
    static WChooseThePage* instance();
    static void destroyInstance();

    // Answers instead of the modal loop when set (tests): it gets the prepared window and
    // ends it with PBOk_Action or PBCancel_Action.
    static inline std::function<void(WChooseThePage&)> ShowModalHook;

    bool IsOk = false;
    // The chosen page, from 0.
    int page = 0;
    QImage Pict;

    QLabel* Cnvs = nullptr;
    QLabel* STPage = nullptr;
    QSpinBox* EFPage = nullptr;
    QPushButton* PBOk = nullptr;
    QPushButton* PBCancel = nullptr;

    // Prepares the window for the current list and shows it modally.
    void ShowModal();
    void CValueChanged(int value);
    void PBOk_Action();
    void PBCancel_Action();

protected:
    void reject() override;

private:
    WChooseThePage();
    void Init();
    void AjustePicture();
};
