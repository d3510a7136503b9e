/*
 * Turns the system's language into a UI language index, either as the text kAutoLangage returns or
 * as a number kept within 0 to 2.
 */
#include "common/AutoLangModule.h"

#include "common/TextValue.h"
#include "common/UILanguage.h"
#include "platform/Environment.h"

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
    // Anything outside 0-2, such as 5, falls back to 0, English.
    return index >= 0 && index <= 2 ? index : 0;
}

int GetAutoLangage()
{
    AutoLangage = true;
    return SystemLangage();
}
