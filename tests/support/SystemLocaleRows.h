#pragma once

#include <QString>
#include <QTest>

// Rows of a system locale (a German, a French and an English one) with each UI language, and the
// decimal separator the system's numbers are written with: the UI language has no say in it,
// although Qt's default locale follows the UI language. Columns "system" (a locale name),
// "language" (0 English, 1 French, 2 German) and "separator".
inline void addSystemLocaleRows()
{
    QTest::addColumn<QString>("system");
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("separator");
    const char* const languages[] = {"English", "French", "German"};
    const struct {
        const char* name;
        const char* separator;
    } systems[] = {{"de_DE", ","}, {"fr_FR", ","}, {"en_US", "."}};
    for (const auto& system : systems) {
        for (int language = 0; language < 3; ++language)
            QTest::addRow("%s system, %s UI", system.name, languages[language])
                << QString::fromLatin1(system.name) << language << QString::fromLatin1(system.separator);
    }
}
