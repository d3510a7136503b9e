#pragma once

#include <QString>

// The UI language that follows the system's.
namespace AutoLangModule {

// The index of the UI language for a language as text ("0" English, "1" French, "2" German),
// or the empty text for a language the program does not speak. The empty argument means the
// system's current language, which is what every caller passes.
QString kAutoLangage(const QString& language = {});

} // namespace AutoLangModule

// The system language's UI index: the number of kAutoLangage, 0 for anything that is not 0-2.
// Leaves AutoLangage alone.
int SystemLangage();
// The system language's UI index; also turns AutoLangage on.
int GetAutoLangage();
