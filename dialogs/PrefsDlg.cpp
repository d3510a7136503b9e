#include "dialogs/PrefsDlg.h"

#include "board/GameGlobals.h"
#include "common/AutoLangModule.h"
#include "common/UILanguage.h"
#include "common/UITexts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>



PrefsDlg::PrefsDlg()
{
    setModal(true);
    resize(460, 200);

    CBUpdAtStart = new QCheckBox(this);
    CBUpdAtStart->setObjectName(QStringLiteral("CBUpdAtStart"));
    CBUpdAtStart->setGeometry(45, 14, 306, 20);
    STLangage = new QLabel(this);
    STLangage->setObjectName(QStringLiteral("STLangage"));
    STLangage->setGeometry(116, 44, 143, 20);
    PPLangage = new QComboBox(this);
    PPLangage->setObjectName(QStringLiteral("PPLangage"));
    PPLangage->setGeometry(128, 68, 120, 21);
    STDifficulty = new QLabel(this);
    STDifficulty->setGeometry(92, 99, 150, 20);
    EFDifficulty = new QSpinBox(this);
    EFDifficulty->setObjectName(QStringLiteral("CombiEditNumStd1"));
    EFDifficulty->setRange(0, 1);
    EFDifficulty->setGeometry(250, 99, 50, 20);
    CBShowResults = new QCheckBox(this);
    CBShowResults->setObjectName(QStringLiteral("CBShowResults"));
    CBShowResults->setGeometry(92, 129, 192, 20);
    PBOk = new QPushButton(this);
    PBOk->setObjectName(QStringLiteral("PBOk"));
    PBOk->setGeometry(132, 155, 80, 21);
    PBOk->setDefault(true);
    PBCancel = new QPushButton(this);
    PBCancel->setObjectName(QStringLiteral("PBCancel"));
    PBCancel->setGeometry(308, 155, 80, 21);

    // Only a choice of the user changes the language, never a refill of the popup.
    connect(PPLangage, &QComboBox::activated, this, &PrefsDlg::PPLangage_Change);
    connect(PBOk, &QPushButton::clicked, this, &PrefsDlg::PBOk_Action);
    connect(PBCancel, &QPushButton::clicked, this, &PrefsDlg::PBCancel_Action);
}

void PrefsDlg::ShowModal()
{
    exec();
}

void PrefsDlg::Init()
{
    InitPPLangage();
    setWindowTitle(UITexts::PrefsTitle);
    STLangage->setText(UITexts::LangageChoiceLabel);
    STDifficulty->setText(GameGlobals::StrLevelOfDifficulty);
    EFDifficulty->setValue(qBound(0, DifficultyLevel, 1));
    CBShowResults->setChecked(ShowResultsVignette);
}

void PrefsDlg::PPLangage_Change(int row)
{
    if (row < 0)
        return;
    if (row == 0) {
        AutoLangage = true;
        Langage = SystemLangage();
    } else {
        AutoLangage = false;
        Langage = row - 1;
    }
    FixeLangage();
}

void PrefsDlg::FixeLangage()
{
    ApplyLanguage();
    setWindowTitle(UITexts::PrefsTitle);
    STLangage->setText(UITexts::LangageChoiceLabel);
    STDifficulty->setText(GameGlobals::StrLevelOfDifficulty);
}

void PrefsDlg::SetLanguageTexts()
{
    PrefsDlg* dlg = instance();
    dlg->PBOk->setText(UITexts::OkCaption);
    dlg->PBCancel->setText(UITexts::CancelCaption);
}

void PrefsDlg::PBOk_Action()
{
    Ok = true;
    DifficultyLevel = EFDifficulty->value();
    ShowResultsVignette = CBShowResults->isChecked();
    QDialog::accept();
}

void PrefsDlg::PBCancel_Action()
{
    Ok = false;
    QDialog::reject();
}

void PrefsDlg::reject()
{
    // Escape and the window's close button count as Cancel.
    Ok = false;
    QDialog::reject();
}

void PrefsDlg::showEvent(QShowEvent* event)
{
    Init();
    QDialog::showEvent(event);
}

void InitPPLangage()
{
    QComboBox* popup = PrefsDlg::instance()->PPLangage;
    // Only the user's choice changes the language; filling the popup must not.
    const QSignalBlocker blocker(popup);
    popup->clear();
    popup->addItem(UITexts::LangNameAutomatic);
    popup->addItem(UITexts::LangNameEnglish);
    popup->addItem(UITexts::LangNameFrench);
    popup->addItem(UITexts::LangNameGerman);
    const int row = AutoLangage ? 0 : Langage + 1;
    popup->setCurrentIndex(row >= 0 && row < popup->count() ? row : -1);
}
