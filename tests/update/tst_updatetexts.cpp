/*
 * Checks that applying a language sets every update-module text to its English, French or German
 * string. It compares each row of a fixed table with a reader lambda that fetches that text from
 * wherever it lives: a window title, a button caption, a module global or the menu caption. Each
 * test sets the global Langage and calls ApplyLanguage. init installs SetUpdateTexts as the only
 * language-notice listener, and cleanup clears it, closes the module, drops the menu bar and
 * resets module state, so no test sees another's windows or texts. Other tests cover out-of-range
 * indexes, hidden windows and one LanguageChange per window per change.
 */
#include "TestServices.h"
#include "common/LanguageNotice.h"
#include "common/UILanguage.h"
#include "common/UITexts.h"
#include "dialogs/AboutDlg.h"
#include "dialogs/PrefsDlg.h"
#include "platform/ModuleState.h"
#include "shell/LanguageListeners.h"
#include "shell/MainMenuBar.h"
#include "update/ModUpdate.h"
#include "update/UpdateDlg.h"
#include "update/WEventLog.h"
#include "update/WLoadUpdate.h"
#include "update/appcast/UpdateWindow.h"
#include "update/appcast/UpdaterTexts.h"

#include <QPushButton>
#include <QTest>
#include <functional>

namespace {

// One expected text: the name that current() looks up, and its strings indexed by language, with 0
// English, 1 French and 2 German, as the rows below are laid out.
struct TextRow {
    const char* name;
    // Stored as UTF-8 literals; wrongTexts reads them with fromUtf8 so the accented letters
    // compare equal to the QString texts.
    const char* texts[3];
};

// Every text and caption of the update module, in English, French and German.
const TextRow kTexts[] = {
    {"WLoadUpdate.PBGo", {"Download the update", "Télécharger la mise à jour", "Laden Sie das Update"}},
    {"WLoadUpdate.PBUpdate", {"Do update", "Faire la mise à jour", "Zur Aktualisierung"}},
    {"WLoadUpdate", {"Downloading", "Téléchargement", "Herunterladen"}},
    {"MsgInitFailed",
     {"Failed to initialize Sparkle", "Echec à l'initialisation de Sparkle", "Fehler bei der Initialisierung von Sparkle"}},
    {"MenuCheckUpdate", {"Check for update", "Vérifier les mises à jour", "Nach Updates suchen"}},
    {"CBUpdAtStartCaption",
     {"Check for updates at start", "Vérifier les mises à jour au démarrage", "Nach Updates beim Start"}},
    {"MsgNotConnected",
     {"You are not connected to a network.\nYou cannot check for update...",
      "Vous n'êtes pas connectés à un réseau.\nVous ne pouvez vérifier les mises à jour...",
      "Sie sind nicht mit einem Netzwerk verbunden sind.\nSie können nicht nach Updates suchen..."}},
    {"UpdateDlg", {"Checking update", "Vérification des mises à jour", "Update-Prüfung aus"}},
    {"UpdateDlg.PBOk", {"Ok", "Ok", "Ok"}},
    {"UpdateDlg.PBYes", {"Yes", "Oui", "Ja"}},
    {"UpdateDlg.PBNo", {"No", "Non", "Nein"}},
    {"UpdateDlg.PBAbort", {"Abort", "Abandonner", "Aufgeben"}},
    {"MsgVersionsBadFormat",
     {"Warging ! The version numbers", "Attention ! Les numéros de version", "Achtung! Die Versionsnummern"}},
    {"MsgNotWellFormatted", {" are not well formatted", " ne sont pas correctement formatés", " nicht korrekt formatiert"}},
    {"MsgOr", {" or ", " ou ", " oder "}},
    {"WEventLog", {"Events Log", "Registre des événements", "Bericht der Ereignisse"}},
    {"MsgSearching",
     {"Please wait, searching for updates on the web...", "Patientez SVP, recherche des mises à jour sur le web...",
      "Bitte warten, Suche nach Updates im Internet..."}},
    {"MsgResearchAt", {"Research at:", "La recherche à l'adresse:", "Die Forschung an:"}},
    {"MsgUnsuccessful",
     {"is unsuccessful. Do you want to continue ?", "est infructueuse. Voulez-vous continuer ?",
      "fehlgeschlagen ist. Wollen Sie fortfahren ?"}},
    {"MsgDescriptionFile", {"The description file:", "Le fichier de description:", "Die Beschreibungsdatei:"}},
    {"MsgNotFoundSuffix", {" was not found.", " n'a pas été trouvé.", " wurde nicht gefunden."}},
    {"MsgDownloadFailed",
     {"Warning ! Download is not successfull", "Attention ! Le téléchargement n'est pas réussi",
      "Achtung! Der Download ist nicht erfolgreich"}},
    {"MsgDownloadOk", {"Download is successfull", "Le téléchargement est réussi", "Der Download ist erfolgreich"}},
};

// Where each named text can be read back.
QString current(const QString& name)
{
    using namespace ModUpdate;
    // Each reader is a lambda, so nothing is read and no instance() is called until its own name
    // is looked up.
    const QHash<QString, std::function<QString()>> read{
        {QStringLiteral("WLoadUpdate.PBGo"), [] { return WLoadUpdate::instance()->PBGo->text(); }},
        {QStringLiteral("WLoadUpdate.PBUpdate"), [] { return WLoadUpdate::instance()->PBUpdate->text(); }},
        {QStringLiteral("WLoadUpdate"), [] { return WLoadUpdate::instance()->windowTitle(); }},
        {QStringLiteral("MsgInitFailed"), [] { return MsgInitFailed; }},
        {QStringLiteral("MenuCheckUpdate"),
         [] { return MainMenuBar::instance()->caption(QStringLiteral("MenuCheckUpdate")); }},
        {QStringLiteral("CBUpdAtStartCaption"), [] { return Texts.CBUpdAtStartCaption; }},
        {QStringLiteral("MsgNotConnected"), [] { return MsgNotConnected; }},
        {QStringLiteral("UpdateDlg"), [] { return UpdateDlg::instance()->windowTitle(); }},
        {QStringLiteral("UpdateDlg.PBOk"), [] { return UpdateDlg::instance()->PBOk->text(); }},
        {QStringLiteral("UpdateDlg.PBYes"), [] { return UpdateDlg::instance()->PBYes->text(); }},
        {QStringLiteral("UpdateDlg.PBNo"), [] { return UpdateDlg::instance()->PBNo->text(); }},
        {QStringLiteral("UpdateDlg.PBAbort"), [] { return UpdateDlg::instance()->PBAbort->text(); }},
        {QStringLiteral("MsgVersionsBadFormat"), [] { return MsgVersionsBadFormat; }},
        {QStringLiteral("MsgNotWellFormatted"), [] { return MsgNotWellFormatted; }},
        {QStringLiteral("MsgOr"), [] { return MsgOr; }},
        {QStringLiteral("WEventLog"), [] { return WEventLog::instance()->windowTitle(); }},
        {QStringLiteral("MsgSearching"), [] { return MsgSearching; }},
        {QStringLiteral("MsgResearchAt"), [] { return MsgResearchAt; }},
        {QStringLiteral("MsgUnsuccessful"), [] { return MsgUnsuccessful; }},
        {QStringLiteral("MsgDescriptionFile"), [] { return MsgDescriptionFile; }},
        {QStringLiteral("MsgNotFoundSuffix"), [] { return MsgNotFoundSuffix; }},
        {QStringLiteral("MsgDownloadFailed"), [] { return MsgDownloadFailed; }},
        {QStringLiteral("MsgDownloadOk"), [] { return MsgDownloadOk; }},
    };
    // A name with no reader yields a marker string that matches no table text, so wrongTexts
    // reports that name instead of passing it.
    return read.contains(name) ? read.value(name)() : QStringLiteral("<no reader for %1>").arg(name);
}

// Names whose text differs from the language's column.
QStringList wrongTexts(int language)
{
    // The language must be 0, 1 or 2, because it indexes texts[3] directly.
    QStringList wrong;
    for (const TextRow& row : kTexts) {
        const QString name = QString::fromLatin1(row.name);
        // For example, after Langage = 1 any row whose current text is not its French column is
        // listed by name, and the list becomes the failure message.
        if (current(name) != QString::fromUtf8(row.texts[language]))
            wrong << name;
    }
    return wrong;
}

// Counts the LanguageChange events each watched object takes.
class LanguageChanges : public QObject {
public:
    // Keyed by the watched object; value() gives 0 for an object that took no LanguageChange.
    QHash<QObject*, int> counts;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::LanguageChange)
            ++counts[watched];
        // Returning false lets every event go on to the window, so counting does not change how
        // the windows handle it.
        return false;
    }
};

} // namespace

class TestUpdateTexts : public QObject {
    Q_OBJECT

private:
    // Made fresh in init and deleted in cleanup; it holds the message boxes and environment that
    // the tests inspect.
    TestServices* services_ = nullptr;

private Q_SLOTS:
    // A change of language runs as in the program: the module's texts from the notice, then one
    // LanguageChange to every window.
    void init()
    {
        services_ = new TestServices;
        // The menu bar exists before any language is applied, so its own caption is the starting
        // one, as anOutOfRangeLanguageFirst… checks.
        MainMenuBar::instance();
        // Clearing first leaves SetUpdateTexts as the only listener, so each ApplyLanguage sets
        // the module texts exactly once.
        LanguageNotice::clear();
        LanguageNotice::listen(&SetUpdateTexts);
    }
    void cleanup()
    {
        // Undoes init so the next test starts with no listener, no module windows, no menu bar and
        // the module state reset.
        LanguageNotice::clear();
        ModUpdate::close();
        MainMenuBar::destroyInstance();
        platform::ResetModuleStates();
        delete services_;
    }

    // Each row gives the column index that the test applies and then checks.
    void eachLanguageSetsEveryText_data()
    {
        QTest::addColumn<int>("language");
        QTest::newRow("English") << 0;
        QTest::newRow("French") << 1;
        QTest::newRow("German") << 2;
    }
    void eachLanguageSetsEveryText()
    {
        QFETCH(int, language);
        // ApplyLanguage reads the global Langage, so it must be set first.
        Langage = language;
        ApplyLanguage();
        QStringList wrong = wrongTexts(language);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QLatin1Char(' '))));
        // Twice gives the same.
        ApplyLanguage();
        wrong = wrongTexts(language);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QLatin1Char(' '))));
        // The windows it captions are made, and stay hidden.
        for (QWidget* w : {static_cast<QWidget*>(WLoadUpdate::instanceIfExists()),
                           static_cast<QWidget*>(UpdateDlg::instanceIfExists()),
                           static_cast<QWidget*>(WEventLog::instanceIfExists())}) {
            // instanceIfExists returns null for a window that was never made, so a valid language
            // must have made all three.
            QVERIFY(w);
            QVERIFY(!w->isVisible());
        }
        // Setting the texts must not show any message box.
        QVERIFY(services_->messages.shown.isEmpty());
    }

    void switchingLanguagesLeavesNoTextOfTheOther()
    {
        // Going German then English shows that no German text survives the switch;
        // MsgDescriptionFile is one sample, and the full check follows.
        Langage = 2;
        ApplyLanguage();
        QCOMPARE(ModUpdate::MsgDescriptionFile, QStringLiteral("Die Beschreibungsdatei:"));
        Langage = 0;
        ApplyLanguage();
        QCOMPARE(ModUpdate::MsgDescriptionFile, QStringLiteral("The description file:"));
        const QStringList wrong = wrongTexts(0);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QLatin1Char(' '))));
    }

    void theUpdateWindowsTextsFollowAndStayOnAnotherIndex()
    {
        Langage = 2;
        ApplyLanguage();
        QCOMPARE(ModUpdate::state.WindowTexts.later, QStringLiteral("Später"));
        // Index 3 has no column, yet the updater window keeps its German text rather than going
        // blank or back to English.
        Langage = 3;
        ApplyLanguage();
        QCOMPARE(ModUpdate::state.WindowTexts.later, QStringLiteral("Später"));
        // The one reset puts them back to English too.
        platform::ResetModuleStates();
        QCOMPARE(ModUpdate::state.WindowTexts.later, QStringLiteral("Later"));
    }

    void anOutOfRangeLanguageChangesNothing_data()
    {
        QTest::addColumn<int>("language");
        // Rows for one past the end, a negative index and one far beyond the table.
        QTest::newRow("3") << 3;
        QTest::newRow("-1") << -1;
        QTest::newRow("1000") << 1000;
    }
    void anOutOfRangeLanguageChangesNothing()
    {
        QFETCH(int, language);
        // French is applied first, so the check shows that the out-of-range apply left every
        // French text in place.
        Langage = 1;
        ApplyLanguage();
        Langage = language;
        ApplyLanguage();
        const QStringList wrong = wrongTexts(1);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QLatin1Char(' '))));
    }

    void anOutOfRangeLanguageFirstLeavesTextsEmptyAndMakesNoWindow()
    {
        // An out-of-range index as the first language sets no text and makes none of the three
        // windows.
        Langage = 3;
        ApplyLanguage();
        QVERIFY(ModUpdate::MsgInitFailed.isEmpty());
        QVERIFY(ModUpdate::MsgNotConnected.isEmpty());
        QVERIFY(ModUpdate::MsgDownloadOk.isEmpty());
        QVERIFY(!WLoadUpdate::instanceIfExists());
        QVERIFY(!UpdateDlg::instanceIfExists());
        QVERIFY(!WEventLog::instanceIfExists());
        // The menu keeps the caption the menu bar gave it.
        QCOMPARE(MainMenuBar::instance()->caption(QStringLiteral("MenuCheckUpdate")), QStringLiteral("Check Update"));
        // With no text, the messages are empty boxes.
        services_->environment.net.connected = false;
        CheckUpdateFromMenu();
        QCOMPARE(services_->messages.shown.size(), 1);
        QVERIFY(services_->messages.shown.first().text.isEmpty());
    }

    // With the program's own listeners, each update window, the updater's own included, takes one
    // LanguageChange per change of language, whatever Qt posts on the way.
    void eachWindowTakesOneLanguageChangePerChange()
    {
        // The program's listeners are installed first, so the LanguageChange traffic is the
        // program's own and not the test's.
        InstallLanguageListeners();
        Langage = 0;
        ApplyLanguage();
        const QList<QWidget*> windows = {WLoadUpdate::instance(), UpdateDlg::instance(), WEventLog::instance(),
                                         UpdateWindow::instance()};
        // The filter goes on after the first apply, so the initial English setup is not counted.
        LanguageChanges changes;
        for (QWidget* w : windows)
            w->installEventFilter(&changes);
        // Each step is a real change from the previous language, ending back at English.
        for (int language : {1, 2, 0}) {
            // Cleared per step, so a count of 1 means exactly one event for this change.
            changes.counts.clear();
            Langage = language;
            ApplyLanguage();
            // Flushes the LanguageChange events that Qt posted, so a late duplicate would be
            // counted now and show as 2.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
            for (QWidget* w : windows)
                QVERIFY2(changes.counts.value(w) == 1, qPrintable(QStringLiteral("%1 took %2 in language %3")
                                                                      .arg(QString::fromLatin1(w->metaObject()->className()))
                                                                      .arg(changes.counts.value(w))
                                                                      .arg(language)));
            // The texts must also match after each change, not only the event count.
            const QStringList wrong = wrongTexts(language);
            QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QLatin1Char(' '))));
        }
        // cleanup does not destroy these windows, so the test does it so that later tests do not
        // start with them.
        UpdateWindow::destroyInstance();
        AboutDlg::destroyInstance();
        PrefsDlg::destroyInstance();
    }

    void theWindowsKeepTheirOtherDesignTexts()
    {
        // Before any language is applied, the windows show their design-time titles.
        QCOMPARE(UpdateDlg::instance()->windowTitle(), QStringLiteral("Checking update"));
        QCOMPARE(WLoadUpdate::instance()->windowTitle(), QStringLiteral("Sans_titre"));
        QCOMPARE(WEventLog::instance()->windowTitle(), QStringLiteral("Eventlog"));
        Langage = 1;
        ApplyLanguage();
        QCOMPARE(UpdateDlg::instance()->windowTitle(), QStringLiteral("Vérification des mises à jour"));
        // Applying a language changes captions only: hidden buttons stay hidden and the default
        // button stays default.
        QVERIFY(UpdateDlg::instance()->PBAbort->isHidden());
        QVERIFY(WLoadUpdate::instance()->PBUpdate->isHidden());
        QVERIFY(WLoadUpdate::instance()->PBGo->isDefault());
    }
};

// Builds the application and runs each private slot; the moc include is needed because the
// Q_OBJECT class is defined in this .cpp.
QTEST_MAIN(TestUpdateTexts)
#include "tst_updatetexts.moc"
