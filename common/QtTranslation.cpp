#include "common/QtTranslation.h"

#include "common/UILanguage.h"
#include "platform/Environment.h"
#include "platform/ModuleState.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QLoggingCategory>
#include <QTranslator>
#include <memory>

Q_LOGGING_CATEGORY(lcQtTranslation, "quorvelle.common.language", QtWarningMsg)

namespace {

// Holds back the LanguageChange that Qt sends the application when a translator comes or goes:
// the application would post one more to every window, after the one the language change sends.
class QuietTranslatorChange : public QObject {
public:
    QuietTranslatorChange()
    {
        if (QCoreApplication* app = QCoreApplication::instance())
            app->installEventFilter(this);
    }
    ~QuietTranslatorChange() override
    {
        if (QCoreApplication* app = QCoreApplication::instance())
            app->removeEventFilter(this);
    }
    QuietTranslatorChange(const QuietTranslatorChange&) = delete;
    QuietTranslatorChange& operator=(const QuietTranslatorChange&) = delete;

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        return watched == QCoreApplication::instance() && event->type() == QEvent::LanguageChange;
    }
};

struct Removal {
    void operator()(QTranslator* translator) const
    {
        // At the program's end the application may be gone, and its translators with it.
        if (QCoreApplication::instance()) {
            const QuietTranslatorChange quiet;
            QCoreApplication::removeTranslator(translator);
        }
        delete translator;
    }
};

// The default locale goes back to the system's with the translation it came with.
struct LocaleRestore {
    void operator()(QLocale* locale) const
    {
        QLocale::setDefault(QLocale::system());
        delete locale;
    }
};

struct State {
    std::unique_ptr<QTranslator, Removal> translator;
    int langage = 0;
    std::unique_ptr<QLocale, LocaleRestore> locale;
};

platform::ModuleState<State> state;

// Per UI language: the suffix of Qt's translation (English needs none) and the locale's language.
struct QtLanguage {
    const char* suffix;
    QLocale::Language language;
};

const UILanguage::Table<QtLanguage> kQtLanguages = {{
    {nullptr, QLocale::English},
    {"fr", QLocale::French},
    {"de", QLocale::German},
}};

// Dates, numbers and sizes that Qt writes (the file dialog's columns among them) in the UI
// language: the system's own conventions when it speaks that language, else the language's own.
void useLocaleOf(QLocale::Language language)
{
    const QLocale system = platform::Environment::instance().systemLocale();
    state.locale.reset(new QLocale(system.language() == language ? system : QLocale(language)));
    QLocale::setDefault(*state.locale);
}

} // namespace

bool QtTranslation::use(int langage)
{
    if (langage < 0 || langage >= int(kQtLanguages.size()))
        return false;
    const QtLanguage& wanted = kQtLanguages[size_t(langage)];
    useLocaleOf(wanted.language);
    if (langage == state.langage)
        return true;
    std::unique_ptr<QTranslator, Removal> next;
    if (wanted.suffix && QCoreApplication::instance()) {
        next.reset(new QTranslator);
        const QString name = QStringLiteral("qtbase_") + QLatin1String(wanted.suffix);
        if (!next->load(name, folder())) {
            qCWarning(lcQtTranslation) << "Qt's translation" << name << "was not found in" << folder();
            next.reset();
        } else {
            const QuietTranslatorChange quiet;
            QCoreApplication::installTranslator(next.get());
        }
    }
    state.translator = std::move(next);
    state.langage = state.translator || !wanted.suffix ? langage : 0;
    return state.langage == langage;
}

int QtTranslation::langage()
{
    return state.langage;
}

QString QtTranslation::folder()
{
    return QLibraryInfo::path(QLibraryInfo::TranslationsPath);
}
