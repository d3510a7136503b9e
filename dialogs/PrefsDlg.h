#pragma once

#include "platform/SingleInstance.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QSpinBox;

// The preferences dialog: UI language, update check at start, difficulty and the score
// thumbnail. One instance, created hidden on first use.
class PrefsDlg : public QDialog, public SingleInstance<PrefsDlg> {
    Q_OBJECT

public:

    // Set false by the caller before showing; OK sets it true, Cancel false.
    bool Ok = false;
    // Shown when the dialog opens; OK stores the controls' values back.
    int DifficultyLevel = 0;
    bool ShowResultsVignette = true;

    QPushButton* PBOk = nullptr;
    QPushButton* PBCancel = nullptr;
    QComboBox* PPLangage = nullptr;
    QLabel* STLangage = nullptr;
    QCheckBox* CBUpdAtStart = nullptr;
    QCheckBox* CBShowResults = nullptr;
    QLabel* STDifficulty = nullptr;
    QSpinBox* EFDifficulty = nullptr;

    // Shows the dialog modally; returns once OK or Cancel has hidden it.
    void ShowModal();
    // Fills the controls from the current values and texts.
    void Init();
    // The user picked a row of the language popup.
    void PPLangage_Change(int row);
    // Applies the language to every text and to the dialog's own.
    void FixeLangage();
    // The dialog's share of a change of language: the OK and Cancel captions. Makes the dialog
    // (hidden) when there is none yet.
    static void SetLanguageTexts();
    void PBOk_Action();
    void PBCancel_Action();

protected:
    void showEvent(QShowEvent* event) override;
    void reject() override;

private:
    friend class SingleInstance<PrefsDlg>;
    PrefsDlg();
};

// Refills the preferences dialog's language popup (automatic, English, French, German, in the
// current language) and selects the current choice. Refilling never changes the language.
void InitPPLangage();
