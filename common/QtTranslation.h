#pragma once

#include <QString>

// Qt's own texts in the UI language: the buttons and labels of the standard dialogs (file,
// colour) and of the message boxes come from Qt's qtbase translation, French or German; English
// needs none. The default locale, in which Qt writes dates, numbers and sizes, follows too.
class QtTranslation {
public:
    // Puts Qt's translation for langage (0 English, 1 French, 2 German) in place of the one in
    // use; any other value changes nothing. Qt's own notice of the change is held back: the
    // caller sends one LanguageChange to each window afterwards. When the translation cannot be
    // read, Qt speaks English. The default locale is langage's in any case. Says whether Qt now
    // speaks langage.
    static bool use(int langage);
    // The language Qt's texts are in: 0 English (no translation in use), 1 French, 2 German.
    static int langage();
    // The folder Qt's translations are read from.
    static QString folder();
};
