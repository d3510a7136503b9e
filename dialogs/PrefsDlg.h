#pragma once

#include "platform/SingleInstance.h"
#include "platform/WindowPlace.h"

#include <QDialog>

class CombiEditNumStd;
class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;

// The preferences dialog: UI language, update check at start, difficulty and the score
// thumbnail, beside the program icon. One instance, created hidden on first use; the caller
// (App.DoPrefs) fills the values in, shows it modally and takes them back after OK.
class PrefsDlg : public QDialog, public SingleInstance<PrefsDlg> {
    Q_OBJECT

public:
    // Properties, in their declared order.
    // Set false by the caller before showing; OK sets it true, Cancel false.
    bool Ok = false;
    // The application's reference length, unit and orientation, carried through unchanged.
    double Longueur = 0.0;
    bool MayChange = false;
    int Unit = 0;
    int Orientation = 0;
    bool InitWasStarted = false;
    // Shown when the dialog opens; OK stores the controls' values back.
    int DifficultyLevel = 0;
    bool ShowResultsVignette = false;

    // Controls, in tab order.
    QPushButton* PBOk = nullptr;
    QPushButton* PBCancel = nullptr;
    QComboBox* PPLangage = nullptr;
    QLabel* STLangage = nullptr;
    QLabel* ImageWell1 = nullptr;
    QCheckBox* CBUpdAtStart = nullptr;
    CombiEditNumStd* CombiEditNumStd1 = nullptr;
    QCheckBox* CBShowResults = nullptr;

    // Shows the dialog modally; returns once OK or Cancel has hidden it.
    void ShowModal();
    // The set-up of a showing: the values, the texts of the current language and the layout.
    void Init();
    // A later activation of the same showing (after a message box, say): texts and layout only,
    // so that what the player has entered stays.
    void Event_Activate();
    // The player picked a row of the language popup.
    void PPLangage_Change(int row);
    // Applies the chosen language to every text and to the dialog's own.
    void FixeLangage();
    void PBOk_Action();
    void PBCancel_Action();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;
    void reject() override;

private:
    friend class SingleInstance<PrefsDlg>;
    PrefsDlg();

    // Init's steps; the values only when withValues.
    void layOut(bool withValues);
    // Left of a control of that width, centred in the space left of the icon.
    int centredLeft(int width) const;
    // The title, the captions fitted to their widths.
    void setOwnTexts();
    // On a change of UI language: the OK and Cancel captions and the two check boxes' captions.
    void setLanguageTexts();

    // Init has run for the showing under way.
    bool m_setUp = false;
    WindowPlace m_place;
};

// Refills the preferences dialog's language popup (automatic, English, French, German, in the
// current language) and selects the current choice. Refilling never changes the language.
void InitPPLangage();
