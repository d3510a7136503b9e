/*
 * Builds the preferences dialog at fixed design places and lays it out again, top to bottom, in
 * the current language at each showing. showEvent calls Init, which refills the language popup
 * through InitPPLangage, sets and fits the captions, and centres the controls in the strip left of
 * the icon. It also copies DifficultyLevel and ShowResultsVignette into the controls. A later
 * activation of the same showing redoes only the texts and the layout; m_setUp guards this, and
 * hideEvent clears it. Picking a popup row sets AutoLangage and Langage and applies the language
 * at once. OK copies the score box and the difficulty back and sets Ok, while Cancel and Escape
 * only set Ok false.
 */
#include "dialogs/PrefsDlg.h"

#include "board/GameGlobals.h"
#include "common/AutoLangModule.h"
#include "common/BuiltInResources.h"
#include "common/UILanguage.h"
#include "common/UITexts.h"
#include "controls/CombiEditNumStd.h"
#include "dialogs/DialogText.h"
#include "platform/Conversions.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QShowEvent>
#include <QSignalBlocker>

namespace {

// The popup's rows in the current language, in their order.
QStringList languageRowNames()
{
    // PPLangage_Change and InitPPLangage rely on this order: row 0 is automatic and row r is
    // Langage r − 1, so French is row 2 and Langage 1.
    return {UITexts::LangNameAutomatic, UITexts::LangNameEnglish, UITexts::LangNameFrench,
            UITexts::LangNameGerman};
}

// The design texts, replaced at run time.
constexpr const char* kDesignTitle = "Préférences";
// setOwnTexts replaces the label's text at every layout; the two check-box texts are replaced only
// by setLanguageTexts on a language change.
constexpr const char* kDesignLangage = "Choix du langage";
constexpr const char* kDesignUpdAtStart = "Sans_titre";
constexpr const char* kDesignShowResults = "Zeigen Sie Ihre Ergebnisse";

// The dialog's own texts, in English, French and German.
struct PrefsTexts {
    // Only the update box's caption is kept per language here; the score box's caption comes from
    // the game texts.
    QString CBUpdAtStartCaption;
};

const UILanguage::Table<PrefsTexts>& prefsTexts()
{
    // Built on the first call and kept from then on, one row per language in English, French,
    // German order.
    static const UILanguage::Table<PrefsTexts> table{{
        {.CBUpdAtStartCaption = QStringLiteral("Check for updates at start")},
        {.CBUpdAtStartCaption = QStringLiteral("Vérifier les mises à jour au démarrage")},
        {.CBUpdAtStartCaption = QStringLiteral("Nach Updates beim Start")},
    }};
    return table;
}

// Design size for the buttons, the popup and the language label; the check boxes are fitted with
// size 0 instead, which starts them from the application font.
constexpr int kTextSize = 11;
// Vertical space between stacked controls in layOut: a popup whose bottom is at 88 puts the
// difficulty control's top at 98.
constexpr int kGap = 10;
// FixeLangage puts the difficulty control this far below the popup.
constexpr int kGapAfterChoice = 20;

// Buttons get the design text size at once; the check boxes made below keep their font until
// setOwnTexts fits them.
QPushButton* button(QWidget* parent, const char* name, const char* text, const QRect& place)
{
    auto* b = new QPushButton(QString::fromUtf8(text), parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setGeometry(place);
    DialogText::setTextSize(b, kTextSize);
    return b;
}

QCheckBox* checkBox(QWidget* parent, const char* name, const char* text, const QRect& place)
{
    auto* c = new QCheckBox(QString::fromUtf8(text), parent);
    c->setObjectName(QString::fromLatin1(name));
    c->setGeometry(place);
    return c;
}

int bottom(const QWidget* w)
{
    return w->y() + w->height();
}

} // namespace

// The rectangles set here are only starting points: layOut keeps the buttons' x and the label's
// and popup's y, and recomputes the other coordinates at each showing.
PrefsDlg::PrefsDlg()
{
    setObjectName(QStringLiteral("PrefsDlg"));
    setModal(true);
    // A movable modal window without title-bar buttons.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setWindowTitle(QString::fromUtf8(kDesignTitle));
    // Only the width stays; each layOut sets the height to the OK button's bottom plus 20.
    setFixedSize(539, 282);

    // Created in tab order, so the OK button has the focus and Return presses it.
    PBOk = button(this, "PBOk", "Ok", QRect(132, 242, 80, 20));
    PBOk->setDefault(true);
    PBCancel = button(this, "PBCancel", "Cancel", QRect(308, 242, 80, 20));
    // Return is OK, also while Cancel has the focus.
    PBCancel->setAutoDefault(false);

    PPLangage = new QComboBox(this);
    PPLangage->setObjectName(QStringLiteral("PPLangage"));
    PPLangage->setGeometry(245, 68, 80, 20);
    DialogText::setTextSize(PPLangage, kTextSize);

    STLangage = new QLabel(QString::fromUtf8(kDesignLangage), this);
    STLangage->setObjectName(QStringLiteral("STLangage"));
    STLangage->setTextFormat(Qt::PlainText);
    STLangage->setAlignment(Qt::AlignCenter);
    STLangage->setGeometry(214, 44, 143, 20);

    ImageWell1 = new QLabel(this);
    ImageWell1->setObjectName(QStringLiteral("ImageWell1"));
    ImageWell1->setGeometry(376, 14, 128, 128);
    // Without the picture the well stays empty.
    if (const BuiltInPicture icon = Icon128())
        ImageWell1->setPixmap(QPixmap::fromImage(*icon));

    CBUpdAtStart = checkBox(this, "CBUpdAtStart", kDesignUpdAtStart, QRect(45, 14, 306, 20));

    CombiEditNumStd1 = new CombiEditNumStd(this);
    CombiEditNumStd1->setObjectName(QStringLiteral("CombiEditNumStd1"));
    CombiEditNumStd1->setGeometry(134, 137, 100, 50);
    // layOut sets both again at each showing, DispoLeg to 2.
    CombiEditNumStd1->DispoLeg = 0;
    CombiEditNumStd1->DispoArrow = 0;

    CBShowResults = checkBox(this, "CBShowResults", kDesignShowResults, QRect(104, 201, 192, 20));

    // Only a choice of the player changes the language, never a refill of the popup.
    connect(PPLangage, &QComboBox::activated, this, &PrefsDlg::PPLangage_Change);
    connect(PBOk, &QPushButton::clicked, this, &PrefsDlg::PBOk_Action);
    connect(PBCancel, &QPushButton::clicked, this, &PrefsDlg::PBCancel_Action);
}

void PrefsDlg::ShowModal()
{
    exec();
}

// Centres in the space between the window's left edge and the icon: with the icon at x 376 and a
// width of 120 the left is (376 − 120) / 2 = 128.
int PrefsDlg::centredLeft(int width) const
{
    return platform::toInt((ImageWell1->x() - width) / 2.0);
}

// The label is fitted from the design size and the check boxes from the application font, each
// shrinking to at most two thirds when its text is wider than the control.
void PrefsDlg::setOwnTexts()
{
    setWindowTitle(UITexts::PrefsTitle);
    STLangage->setText(UITexts::LangageChoiceLabel);
    DialogText::fitToWidth(STLangage, kTextSize);
    DialogText::fitToWidth(CBUpdAtStart, 0);
    DialogText::fitToWidth(CBShowResults, 0);
}

void PrefsDlg::Init()
{
    InitWasStarted = true;
    layOut(true);
    // From here on, activations of this showing redo the layout without touching the values;
    // hideEvent clears the flag.
    m_setUp = true;
}

void PrefsDlg::Event_Activate()
{
    // Before Init of the current showing, or after the hide, an activation changes nothing.
    if (m_setUp)
        layOut(false);
}

void PrefsDlg::layOut(bool withValues)
{
    // The popup is refilled first, in the current language and with its signals blocked, so
    // filling it cannot change the language.
    InitPPLangage();
    setOwnTexts();

    // The width is fixed before the popup is centred, so centredLeft sees its final width.
    PPLangage->resize(120, UITexts::ButtonHeight);
    STLangage->move(centredLeft(STLangage->width()), STLangage->y());
    PPLangage->move(centredLeft(PPLangage->width()), PPLangage->y());
    // The update box keeps its design top of 14 and is only centred.
    CBUpdAtStart->move(centredLeft(CBUpdAtStart->width()), 14);
    CBUpdAtStart->setVisible(true);

    CombiEditNumStd* difficulty = CombiEditNumStd1;
    difficulty->DispoLeg = 2;
    difficulty->DispoArrow = 0;
    difficulty->SetText(GameGlobals::StrLevelOfDifficulty);
    difficulty->Resize(1, 50);
    // Only the first layout of a showing copies values in, so a re-activation keeps what the
    // player has changed in the controls.
    if (withValues) {
        // The difficulty ranges over 0 and 1 in steps of 1.
        difficulty->SetMinValue(0);
        difficulty->SetMaxValue(1);
        difficulty->SetValue(DifficultyLevel);
        difficulty->SetStep(1);
    }
    // Stacked under the popup's current bottom, so this has to follow the popup's resize.
    difficulty->move(centredLeft(difficulty->width()), bottom(PPLangage) + kGap);

    CBShowResults->move(centredLeft(CBShowResults->width()), bottom(difficulty) + kGap);
    if (withValues)
        CBShowResults->setChecked(ShowResultsVignette);

    // OK goes kGap below the score box and Cancel shares its top; both take the shared button
    // height.
    PBOk->setGeometry(PBOk->x(), bottom(CBShowResults) + kGap, PBOk->width(), UITexts::ButtonHeight);
    PBCancel->setGeometry(PBCancel->x(), PBOk->y(), PBCancel->width(), UITexts::ButtonHeight);
    // The window height follows the button: an OK top of 240 with a height of 22 gives 240 + 22 +
    // 20 = 282.
    setFixedSize(width(), bottom(PBOk) + 20);
}

void PrefsDlg::PPLangage_Change(int row)
{
    // A negative row is ignored.
    if (row < 0)
        return;
    // Row 0 follows the system language; any other row fixes the language, German being row 3 and
    // Langage 2.
    if (row == 0) {
        AutoLangage = true;
        Langage = SystemLangage();
    } else {
        AutoLangage = false;
        Langage = row - 1;
    }
    // The choice takes effect here, before OK; PBCancel_Action leaves AutoLangage and Langage as
    // set.
    FixeLangage();
}

void PrefsDlg::FixeLangage()
{
    // setOwnTexts and the difficulty caption are read after ApplyLanguage, so they see whatever it
    // has switched.
    ApplyLanguage();
    setOwnTexts();
    // The popup's own rows keep their words until the next activation refills them.

    CombiEditNumStd* difficulty = CombiEditNumStd1;
    difficulty->SetText(GameGlobals::StrLevelOfDifficulty);
    difficulty->Resize(1, 50);
    // Unlike layOut, this puts the difficulty kGapAfterChoice (20) below the popup instead of kGap
    // (10) and moves nothing else; the next layOut brings it back to 10.
    difficulty->move(centredLeft(difficulty->width()), bottom(PPLangage) + kGapAfterChoice);
}

void PrefsDlg::setLanguageTexts()
{
    PBOk->setText(UITexts::OkCaption);
    PBCancel->setText(UITexts::CancelCaption);
    // When textsFor gives no row, the update box keeps its caption.
    if (const PrefsTexts* own = UILanguage::textsFor(prefsTexts()))
        CBUpdAtStart->setText(own->CBUpdAtStartCaption);
    // The score box's caption is one of the game texts.
    CBShowResults->setText(GameGlobals::Texts.CBShowResultsCaption);
}

void PrefsDlg::PBOk_Action()
{
    // Ok and both values are set before accept, so the caller can read them once exec returns.
    Ok = true;
    ShowResultsVignette = CBShowResults->isChecked();
    DifficultyLevel = platform::toInt(CombiEditNumStd1->GetValue());
    QDialog::accept();
}

void PrefsDlg::PBCancel_Action()
{
    Ok = false;
    // The base reject is named explicitly because the override below calls back into this method;
    // an unqualified reject() would recurse.
    QDialog::reject();
}

void PrefsDlg::reject()
{
    // Escape counts as Cancel.
    PBCancel_Action();
}

void PrefsDlg::showEvent(QShowEvent* event)
{
    // Every showing starts with a full Init, values included.
    Init();
    // Return presses OK at every showing, wherever the focus was left the last time.
    PBOk->setFocus();
    // Back where the player left it.
    if (!event->spontaneous())
        m_place.restore(*this);
    QDialog::showEvent(event);
}

void PrefsDlg::hideEvent(QHideEvent* event)
{
    m_place.keep(*this);
    // Cleared so that activations between showings do nothing and the next showing starts over
    // with Init's values.
    m_setUp = false;
    QDialog::hideEvent(event);
}

void PrefsDlg::changeEvent(QEvent* event)
{
    // Only gaining the activation relays the dialog out, not losing it; a LanguageChange event
    // sets the translated captions again.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        Event_Activate();
    else if (event->type() == QEvent::LanguageChange)
        setLanguageTexts();
    QDialog::changeEvent(event);
}

void InitPPLangage()
{
    // Reaches the dialog through PrefsDlg::instance(), so it works on the single instance whoever
    // calls it.
    QComboBox* popup = PrefsDlg::instance()->PPLangage;
    // Only the player's choice changes the language; filling the popup must not.
    const QSignalBlocker blocker(popup);
    popup->clear();
    popup->addItems(languageRowNames());
    // Automatic is row 0, otherwise Langage + 1: Langage 1 gives row 2. A Langage outside 0–2
    // gives a row out of range, which selects nothing (index −1).
    const int row = AutoLangage ? 0 : Langage + 1;
    popup->setCurrentIndex(row >= 0 && row < popup->count() ? row : -1);
}
