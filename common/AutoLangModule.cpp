#include "common/AutoLangModule.h"

#include "common/TextValue.h"
#include "common/UILanguage.h"
#include "common/UITexts.h"
#include "dialogs/PrefsDlg.h"
#include "platform/Environment.h"

#include <QComboBox>
#include <QSignalBlocker>

namespace AutoLangModule {

QString kAutoLangage(const QString& language)
{
    if (language.isEmpty())
        return platform::Environment::instance().systemLanguageDigit();
    return platform::SystemEnvironment::languageDigit(language);
}

} // namespace AutoLangModule

int SystemLangage()
{
    const int index = TextValue::IntegerOf(AutoLangModule::kAutoLangage());
    return index >= 0 && index <= 2 ? index : 0;
}

int GetAutoLangage()
{
    AutoLangage = true;
    return SystemLangage();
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
