#include "board/GameGlobals.h"
#include "common/AutoLangModule.h"
#include "common/QtTranslation.h"
#include "common/UILanguage.h"
#include "common/UITexts.h"
#include "dialogs/AboutDlg.h"
#include "dialogs/PrefsDlg.h"
#include "dialogs/RecentsModule.h"
#include "pictures/PictureChooser.h"
#include "platform/MessageService.h"
#include "shell/AppMain.h"
#include "shell/LanguageListeners.h"
#include "shell/MainMenuBar.h"
#include "update/ModUpdate.h"
#include "update/UpdateDlg.h"
#include "update/WEventLog.h"
#include "update/WLoadUpdate.h"

#include "MouseDriver.h"
#include "TestServices.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QHash>
#include <QLabel>
#include <QListView>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>
#include <algorithm>

namespace {

// The entries of a list that its view shows cut, each with the width it needs and has.
QString cutEntries(const QListView& view)
{
    QString cut;
    for (int r = 0; r < view.model()->rowCount(); ++r) {
        const QModelIndex i = view.model()->index(r, 0);
        const int needed = view.sizeHintForIndex(i).width();
        if (needed > view.viewport()->width())
            cut += QStringLiteral("\"%1\" needs %2 of %3; ").arg(i.data().toString()).arg(needed).arg(view.viewport()->width());
    }
    return cut;
}

struct TextRow {
    const char* name;
    const char* english;
    const char* french;
    const char* german;
};

// Every language text the routine sets, with its three values.
const TextRow kTexts[] = {
    {"WarningTitle", "Warning", "Attention", "Warnung"},
    {"MsgReadError", "Read error.", "Erreur de lecture.", "Fehler beim Lesen."},
    {"MsgDestinationMissing", "Destination does not exist.", "La destination n'existe pas.",
     "Das Ziel ist nicht vorhanden."},
    {"MsgFileNotFound", "File not found.", "Fichier introuvable.", "Datei nicht gefunden."},
    {"MsgAccessDenied", "Access denied.", "Accès non autorisé.", "Zugriff verweigert."},
    {"MsgOutOfMemory", "Out of memory.", "Mémoire insuffisante.", "Nicht genügend Speicher."},
    {"MsgFileInUse", "File in use.", "Fichier en cours d'utilisation.", "Datei wird verwendet."},
    {"MsgInvalidName", "Invalid name or file already exist.", "Nom incorrect ou le fichier existe déjà.",
     "Ungültiger Name oder die Datei bereits vorhanden."},
    {"MsgReadWriteError", "Error Read/Write. file: ", "Erreur Lecture/Ecriture. Fichier: ",
     "Fehler Lesen/Schreiben. Datei: "},
    {"MsgUnknownIOError", "Unknown error I/O ", "Erreur inconnue E/S ", "Unbekannter Fehler I / O"},
    {"MsgFatalError", "You are the victim of a near fatal mistake...",
     "Vous êtes victime d'une erreur presque fatale...", "Sie sind das Opfer einer beinahe tödlichen Fehler..."},
    {"WelcomeText", "Wellcome in", "Bienvenue dans", "Willkommen"},
    {"ClickToStartText", "Click in the window to start...", "Cliquez dans la fenêtre pour démarrer...",
     "Klicken Sie im Fenster zu starten ..."},
    {"MsgHelpNotFound", "Unable to find file ", "Impossible de trouver le fichier ", "Datei nicht gefunden "},
    {"MsgTryWeb", "Try to locate the file on the web.", "Essai pour localiser le fichier sur le web.",
     "Versuch, um die Datei auf dem Web."},
    {"LangNameAutomatic", "Automatic", "Automatique", "Automatik"},
    {"LangNameEnglish", "English", "Anglais", "Englisch"},
    {"LangNameFrench", "French", "Français", "Französisch"},
    {"LangNameGerman", "German", "Allemand", "Deutsch"},
    {"LangageChoiceLabel", "Langage choice", "Choix du langage", "Auswahl der Sprache"},
    {"PrefsTitle", "Preferences", "Préférences", "Einstellungen"},
    {"AboutPrefix", "About ", "À propos de ", "Über "},
    {"VersionPrefix", "Version ", "Version ", "Version "},
    {"LocalIPCaption", "Local IP adress", "Adresse IP locale", "lokale IP-Adresse"},
    {"UpdateHint", "For updates, visit the site:", "Pour les mises à jour visiter le site:",
     "Für die Aktualisierung besuchen der Website:"},
    {"AboutText",
     "     Quorvelle is a game for kids, useful for learning to use the mouse  or trackpad.\n"
     "     Type F1 for access to the help file.\n"
     "     Modification date: April 27, 2014\n"
     "         Creation date: October 15, 2012",
     "     Quorvelle est un jeu pour les petits, utile pour apprendre à utiliser la souris ou le trackpad.\n"
     "     Tapez F1 pour accéder au fichier d'aide.\n"
     "     Date de modification: 27 avril 2014\n"
     "         Date de création: 15 octobre 2012",
     "   Quorvelle ist ein Spiel für Kinder, nützlich für das Lernen, um die Maus oder TrackPad zu benutzen.\n"
     "   Geben Sie F1 für Zugriff in der Hilfe.\n"
     "\n"
     "   Datum der Änderung: 27. April 2014\n"
     "     Erstellungsdatum: 15. Oktober 2012"},
    {"OkCaption", "Ok", "Ok", "Ok"},
    {"CancelCaption", "Cancel", "Annuler", "Abbrechen"},
    {"HelpFileName", "MacHelpQuorvelleEnglish.pdf", "MacHelpQuorvelleFrench.pdf", "MacHelpQuorvelleGerman.pdf"},
    {"HelpWebURLPath", "/Contents/Quorvelle/MacHelpQuorvelleEnglish.pdf",
     "/Contents/Quorvelle/MacHelpQuorvelleFrench.pdf", "/Contents/Quorvelle/MacHelpQuorvelleGerman.pdf"},
    // Menu captions
    {"FichierMenu", "File", "&Fichier", "Ablage"},
    {"EditMenu", "Edit", "Édition", "Bearbeiten"},
    {"EditUndo", "Undo", "Annuler", "Widerrufen"},
    {"EditCut", "Cut", "Couper", "Ausschneiden"},
    {"EditCopy", "Copy", "Copier", "Kopieren"},
    {"EditPaste", "Paste", "Coller", "Einsetzen"},
    {"EditEffacer", "Clear", "Effacer", "Löschen"},
    {"EditSelectAll", "Select All", "Tout Sélectionner", "Alles auswählen"},
    {"AideMenu", "Help", "Aide", "Hilfe"},
    {"MenuTools", "Tools", "Outils", "Werkzeuge"},
    {"MenuShowHideTools", "Show tools", "Montrer les outils", "Werkzeugepalette einblenden"},
    {"AideApropos", "About Quorvelle...", "À propos de Quorvelle...", "Über Quorvelle..."},
    {"AidePreferences", "Preferences...", "Préférences...", "Einstellungen ..."},
    {"AideHelp", "Quorvelle help...", "Aide de Quorvelle...", "Hilfe Quorvelle..."},
    {"MenuCheckUpdate", "Check for update", "Vérifier les mises à jour", "Nach Updates suchen"},
    {"FileQuit", "Quitter", "Quitter", "Quitter"},
    {"UntitledMenu0", "-", "-", "-"},
    // Labels and buttons the routine sets directly
    {"AboutDlg.STemailTo", "Suggestions and comments, write to:", "Suggestions et remarques, écrivez à:",
     "Anregungen und Anmerkungen schreiben Sie bitte an:"},
    {"PrefsDlg.PBOk", "Ok", "Ok", "Ok"},
    {"PrefsDlg.PBCancel", "Cancel", "Annuler", "Abbrechen"},
    {"PrefsDlg.CBUpdAtStart", "Check for updates at start", "Vérifier les mises à jour au démarrage",
     "Nach Updates beim Start"},
    // Recent-files texts
    {"StrEraseItem", "Erase this item", "Effacer cet élément", "Erase this item"},
    {"StrOpenRecent", "Open a recent file", "Ouvrir un fichier récent", "Letzte Datei öffnen"},
    {"StrRecentList", "Recent files list", "Liste des fichiers récents", "Neueste Dateien Liste"},
    {"StrEraseRecents", "Erase the recent files list", "Efface la liste des fichiers récents",
     "Erase den letzten Dateilisten"},
    {"StrEraseQuestion", "You really want to delete the list of recent files ?",
     "Vous voulez vraiment effacer la liste des fichiers récents ?",
     "Sie wollen wirklich die Liste der zuletzt geöffneten Dateien löschen?"},
};

QString current(const QString& name)
{
    using namespace UITexts;
    const QHash<QString, const QString*> texts = {
        {QStringLiteral("WarningTitle"), &WarningTitle},
        {QStringLiteral("MsgReadError"), &MsgReadError},
        {QStringLiteral("MsgDestinationMissing"), &MsgDestinationMissing},
        {QStringLiteral("MsgFileNotFound"), &MsgFileNotFound},
        {QStringLiteral("MsgAccessDenied"), &MsgAccessDenied},
        {QStringLiteral("MsgOutOfMemory"), &MsgOutOfMemory},
        {QStringLiteral("MsgFileInUse"), &MsgFileInUse},
        {QStringLiteral("MsgInvalidName"), &MsgInvalidName},
        {QStringLiteral("MsgReadWriteError"), &MsgReadWriteError},
        {QStringLiteral("MsgUnknownIOError"), &MsgUnknownIOError},
        {QStringLiteral("MsgFatalError"), &MsgFatalError},
        {QStringLiteral("WelcomeText"), &WelcomeText},
        {QStringLiteral("ClickToStartText"), &ClickToStartText},
        {QStringLiteral("MsgHelpNotFound"), &MsgHelpNotFound},
        {QStringLiteral("MsgTryWeb"), &MsgTryWeb},
        {QStringLiteral("LangNameAutomatic"), &LangNameAutomatic},
        {QStringLiteral("LangNameEnglish"), &LangNameEnglish},
        {QStringLiteral("LangNameFrench"), &LangNameFrench},
        {QStringLiteral("LangNameGerman"), &LangNameGerman},
        {QStringLiteral("LangageChoiceLabel"), &LangageChoiceLabel},
        {QStringLiteral("PrefsTitle"), &PrefsTitle},
        {QStringLiteral("AboutPrefix"), &AboutPrefix},
        {QStringLiteral("VersionPrefix"), &VersionPrefix},
        {QStringLiteral("LocalIPCaption"), &LocalIPCaption},
        {QStringLiteral("UpdateHint"), &UpdateHint},
        {QStringLiteral("AboutText"), &AboutText},
        {QStringLiteral("OkCaption"), &OkCaption},
        {QStringLiteral("CancelCaption"), &CancelCaption},
        {QStringLiteral("HelpFileName"), &HelpFileName},
        {QStringLiteral("StrEraseItem"), &RecentsModule::StrEraseItem},
        {QStringLiteral("StrOpenRecent"), &RecentsModule::StrOpenRecent},
        {QStringLiteral("StrRecentList"), &RecentsModule::StrRecentList},
        {QStringLiteral("StrEraseRecents"), &RecentsModule::StrEraseRecents},
        {QStringLiteral("StrEraseQuestion"), &RecentsModule::StrEraseQuestion},
    };
    if (const QString* text = texts.value(name))
        return *text;
    if (name == QLatin1String("HelpWebURLPath"))
        return HelpWebURL.startsWith(MakerWebSite) ? HelpWebURL.mid(MakerWebSite.size()) : HelpWebURL;
    if (name == QLatin1String("AboutDlg.STemailTo"))
        return AboutDlg::instance()->STemailTo->text();
    if (name == QLatin1String("PrefsDlg.PBOk"))
        return PrefsDlg::instance()->PBOk->text();
    if (name == QLatin1String("PrefsDlg.PBCancel"))
        return PrefsDlg::instance()->PBCancel->text();
    if (name == QLatin1String("PrefsDlg.CBUpdAtStart"))
        return PrefsDlg::instance()->CBUpdAtStart->text();
    QAction* item = MainMenuBar::instance()->item(name);
    return item ? MainMenuBar::instance()->caption(name) : QStringLiteral("<no item %1>").arg(name);
}

QString expected(const TextRow& row, int language)
{
    return QString::fromUtf8(language == 0 ? row.english : language == 1 ? row.french : row.german);
}

// Every row that differs from its expected value, one per line.
QString mismatches(int language)
{
    QStringList out;
    for (const TextRow& row : kTexts) {
        const QString name = QString::fromLatin1(row.name);
        if (current(name) != expected(row, language))
            out.append(QStringLiteral("%1: got \"%2\", want \"%3\"").arg(name, current(name), expected(row, language)));
    }
    return out.join(QLatin1Char('\n'));
}

// The words of Qt's own that a standard dialog shows: its labels (those with a name) and its
// buttons, in the dialog's order.
QStringList qtWords(const QDialog& dialog)
{
    QStringList words;
    for (const char* name : {"lookInLabel", "fileTypeLabel"}) {
        if (const auto* label = dialog.findChild<QLabel*>(QLatin1String(name)))
            words.append(label->text());
    }
    if (const auto* buttons = dialog.findChild<QDialogButtonBox*>())
        for (const QAbstractButton* b : buttons->buttons())
            words.append(b->text());
    return words;
}

// Counts the LanguageChange events each window receives.
class LanguageChangeCount : public QObject {
public:
    LanguageChangeCount() { qApp->installEventFilter(this); }
    ~LanguageChangeCount() override { qApp->removeEventFilter(this); }
    LanguageChangeCount(const LanguageChangeCount&) = delete;
    LanguageChangeCount& operator=(const LanguageChangeCount&) = delete;

    QHash<const QObject*, int> counts;
    int application = 0;

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::LanguageChange) {
            if (watched == qApp)
                ++application;
            else
                ++counts[watched];
        }
        return false;
    }
};

} // namespace

class TestLanguage : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { InstallLanguageListeners(); }

    void init()
    {
        ResetModules();
        InstallLanguageListeners();
        MainMenuBar::destroyInstance();
        PrefsDlg::destroyInstance();
        AboutDlg::destroyInstance();
    }

    void cleanupTestCase()
    {
        MainMenuBar::destroyInstance();
        PrefsDlg::destroyInstance();
        AboutDlg::destroyInstance();
    }

    void everyTextAndCaptionInEachLanguage_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("text");
        const char* languages[] = {"English", "French", "German"};
        for (int language = 0; language < 3; ++language) {
            for (const TextRow& row : kTexts)
                QTest::addRow("%s %s", languages[language], row.name)
                    << language << QString::fromLatin1(row.name) << expected(row, language);
        }
    }
    void everyTextAndCaptionInEachLanguage()
    {
        QFETCH(int, language);
        QFETCH(QString, name);
        QFETCH(QString, text);
        Langage = language;
        ApplyLanguage();
        QCOMPARE(current(name), text);
    }

    void theCommonValuesAreSetForEveryLanguage()
    {
        for (int language : {0, 1, 2, 5}) {
            Langage = language;
            ApplyLanguage();
            QCOMPARE(UITexts::ProductName, QStringLiteral("Quorvelle"));
            QCOMPARE(UITexts::YesResult, 6);
            QCOMPARE(UITexts::ButtonHeight, 21);
            QCOMPARE(UITexts::WebIndexURL, UITexts::MakerWebSite + QStringLiteral("/index.html"));
            QVERIFY(UITexts::WebIndexURL.startsWith(QLatin1String("https://")));
            QVERIFY(UITexts::MailToURL.startsWith(QLatin1String("mailto:")));
            QVERIFY(!UITexts::CopyrightText.isEmpty());
            QCOMPARE(AboutDlg::instance()->STmailName->text(), UITexts::ContactName);
        }
    }

    void frenchThenEnglishThenFrenchLeavesNothingOfTheOtherLanguage()
    {
        Langage = 1;
        ApplyLanguage();
        Langage = 0;
        ApplyLanguage();
        QString wrong = mismatches(0);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
        Langage = 1;
        ApplyLanguage();
        wrong = mismatches(1);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
    }

    void applyingTwiceDoesNotExtendTheHelpNamesTwice()
    {
        Langage = 2;
        ApplyLanguage();
        ApplyLanguage();
        QCOMPARE(UITexts::HelpFileName, QStringLiteral("MacHelpQuorvelleGerman.pdf"));
        QCOMPARE(UITexts::HelpWebURL,
                 UITexts::MakerWebSite + QStringLiteral("/Contents/Quorvelle/MacHelpQuorvelleGerman.pdf"));
    }

    void anOutOfRangeLanguageChangesNoText_data()
    {
        QTest::addColumn<int>("language");
        QTest::newRow("3") << 3;
        QTest::newRow("-1") << -1;
        QTest::newRow("7") << 7;
    }
    void anOutOfRangeLanguageChangesNoText()
    {
        QFETCH(int, language);
        Langage = 1;
        ApplyLanguage();
        Langage = language;
        ApplyLanguage();
        // The help names belong to the common part: reset, then not extended.
        QCOMPARE(UITexts::HelpFileName, QStringLiteral("MacHelp"));
        QVERIFY(UITexts::HelpWebURL.endsWith(QLatin1String("/MacHelp")));
        QStringList wrong;
        for (const TextRow& row : kTexts) {
            const QString name = QString::fromLatin1(row.name);
            if (name.startsWith(QLatin1String("Help")))
                continue;
            if (current(name) != expected(row, 1))
                wrong.append(name);
        }
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QLatin1Char(' '))));
    }

    void anOutOfRangeLanguageAtTheFirstCallLeavesTheTextsEmpty()
    {
        Langage = 3;
        ApplyLanguage();
        QVERIFY(UITexts::WarningTitle.isEmpty());
        QVERIFY(UITexts::UpdateHint.isEmpty());
        QVERIFY(UITexts::AboutText.isEmpty());
        QCOMPARE(UITexts::HelpFileName, QStringLiteral("MacHelp"));
        QCOMPARE(UITexts::ButtonHeight, 21);
        QVERIFY(PrefsDlg::instance()->PBOk->text().isEmpty());
        QVERIFY(PrefsDlg::instance()->PBCancel->text().isEmpty());
        // The menu keeps its built captions.
        QCOMPARE(MainMenuBar::instance()->caption(QStringLiteral("AideHelp")), QStringLiteral("Aide de Tessavondrel..."));
    }

    void theFirstCallMakesTheWindowsHidden()
    {
        ApplyLanguage();
        QVERIFY(!PrefsDlg::instance()->isVisible());
        QVERIFY(!AboutDlg::instance()->isVisible());
        QVERIFY(MainMenuBar::instanceIfExists());
    }

    void qtsOwnTextsFollowTheLanguage_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<QStringList>("fileDialog");
        QTest::addColumn<QStringList>("messageBox");
        QTest::addColumn<QStringList>("colourDialog");
        QTest::newRow("English") << 0 << QStringList{"Look in:", "Files of type:", "&Open", "Cancel"}
                                 << QStringList{"&Yes", "&No"} << QStringList{"OK", "Cancel"};
        QTest::newRow("French") << 1 << QStringList{"Voir dans :", "Fichiers de type :", "&Ouvrir", "Annuler"}
                                << QStringList{"&Oui", "&Non"} << QStringList{"OK", "Annuler"};
        QTest::newRow("German") << 2 << QStringList{"Suchen in:", "Dateien des Typs:", "&Öffnen", "Abbrechen"}
                                << QStringList{"&Ja", "&Nein"} << QStringList{"OK", "Abbrechen"};
    }
    void qtsOwnTextsFollowTheLanguage()
    {
        QFETCH(int, language);
        QFETCH(QStringList, fileDialog);
        QFETCH(QStringList, messageBox);
        QFETCH(QStringList, colourDialog);
        TestServices services;
        // From another language, so that a translation is replaced (or taken away for English).
        Langage = (language + 1) % 3;
        ApplyLanguage();
        Langage = language;
        ApplyLanguage();
        QCOMPARE(QtTranslation::langage(), language);

        // The picture chooser's own dialog, as the game opens it.
        QStringList fileWords;
        mouse::whenModal<QFileDialog>([&](QFileDialog& d) {
            QVERIFY(d.testOption(QFileDialog::DontUseNativeDialog));
            fileWords = qtWords(d);
            d.reject();
        });
        bool done = false;
        ChooseAPicture([&](const std::optional<QImage>& picture) {
            QVERIFY(!picture);
            done = true;
        });
        QVERIFY(done);
        QCOMPARE(fileWords, fileDialog);

        // A yes-or-no question, through the real message service.
        QStringList boxWords;
        mouse::whenModal<QMessageBox>([&](QMessageBox& box) {
            for (const QAbstractButton* b : box.buttons())
                boxWords.append(b->text());
            box.reject();
        });
        platform::MessageService::fallback().show(QStringLiteral("?"), platform::MessageService::StyleWarningYesNo,
                                                  QStringLiteral("t"));
        boxWords.sort();
        messageBox.sort();
        QCOMPARE(boxWords, messageBox);

        QStringList colourWords;
        mouse::whenModal<QColorDialog>([&](QColorDialog& d) {
            colourWords = qtWords(d);
            d.reject();
        });
        QColorDialog::getColor(Qt::red, nullptr, QStringLiteral("Select a Color"));
        QCOMPARE(colourWords, colourDialog);
    }

    void anOpenFileDialogChangesLanguageWithTheGame()
    {
        TestServices services;
        Langage = 1;
        ApplyLanguage();
        QStringList french;
        QStringList german;
        QStringList english;
        mouse::whenModal<QFileDialog>([&](QFileDialog& d) {
            french = qtWords(d);
            Langage = 2;
            ApplyLanguage();
            german = qtWords(d);
            Langage = 0;
            ApplyLanguage();
            english = qtWords(d);
            d.reject();
        });
        ChooseAPicture([](const std::optional<QImage>&) {});
        // Qt names the open button again without its shortcut letter.
        for (QStringList* words : {&french, &german, &english})
            words->replaceInStrings(QStringLiteral("&"), QString());
        QCOMPARE(french, (QStringList{"Voir dans :", "Fichiers de type :", "Ouvrir", "Annuler"}));
        QCOMPARE(german, (QStringList{"Suchen in:", "Dateien des Typs:", "Öffnen", "Abbrechen"}));
        QCOMPARE(english, (QStringList{"Look in:", "Files of type:", "Open", "Cancel"}));
    }

    // Dates, numbers and sizes that Qt writes follow the UI language, and go back to the
    // system's with the one reset.
    void theDefaultLocaleFollowsTheLanguage()
    {
        const QLocale::Language system = QLocale::system().language();
        for (const auto& [langage, language] : {std::pair{1, QLocale::French}, std::pair{2, QLocale::German},
                                                 std::pair{0, QLocale::English}, std::pair{2, QLocale::German}}) {
            Langage = langage;
            ApplyLanguage();
            QCOMPARE(QLocale().language(), language);
        }
        QCOMPARE(QLocale().toString(1.5), QStringLiteral("1,5"));
        ResetModules();
        QCOMPARE(QLocale().language(), system);
    }

    // The open dialog's list in the game's language: the date and the size of a file, a folder's
    // type; and its columns whole in a dialog that takes a part of a big screen.
    void theOpenDialogsColumnsFollowTheLanguage_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("size");
        QTest::addColumn<QString>("folder");
        QTest::newRow("French") << 1 << QStringLiteral("13/12/2026 09:05") << QStringLiteral("1,50 Kio")
                                << QStringLiteral("Dossier");
        QTest::newRow("German") << 2 << QStringLiteral("13.12.26 09:05") << QStringLiteral("1,50 KiB")
                                << QStringLiteral("Ordner");
        QTest::newRow("English") << 0 << QStringLiteral("12/13/26 9:05 AM") << QStringLiteral("1.50 KiB")
                                 << QStringLiteral("Folder");
    }
    void theOpenDialogsColumnsFollowTheLanguage()
    {
        QFETCH(int, language);
        QFETCH(QString, date);
        QFETCH(QString, size);
        QFETCH(QString, folder);
        TestServices services;
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("A folder")));
        QFile file(dir.filePath(QStringLiteral("a picture with a long name.png")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(1536, 'x'));
        QVERIFY(file.flush());
        QVERIFY(file.setFileTime(QDateTime(QDate(2026, 12, 13), QTime(9, 5)), QFileDevice::FileModificationTime));
        file.close();
        GameGlobals::LastPictFolder = platform::FileItem(dir.path());
        Langage = language;
        ApplyLanguage();

        QStringList row;
        QString folderRow;
        QSize opened;
        QString cut;
        mouse::whenModal<QFileDialog>([&](QFileDialog& d) {
            opened = d.size();
            auto* list = d.findChild<QTreeView*>(QStringLiteral("treeView"));
            QVERIFY(list);
            QAbstractItemModel* model = list->model();
            const auto rowOf = [&](const QString& name) {
                const QModelIndex parent = list->rootIndex();
                for (int r = 0; r < model->rowCount(parent); ++r) {
                    if (model->index(r, 0, parent).data().toString() == name)
                        return r;
                }
                return -1;
            };
            QTRY_VERIFY(rowOf(QStringLiteral("a picture with a long name.png")) >= 0 && rowOf(QStringLiteral("A folder")) >= 0);
            const int r = rowOf(QStringLiteral("a picture with a long name.png"));
            for (int c = 0; c < 4; ++c)
                row.append(model->index(r, c, list->rootIndex()).data().toString());
            folderRow = model->index(rowOf(QStringLiteral("A folder")), 2, list->rootIndex()).data().toString();
            const QHeaderView* header = list->header();
            const QAbstractItemView* view = list;
            const auto cutColumns = [&] {
                QString found;
                int used = 0;
                for (int c = 0; c < 4; ++c) {
                    used += header->sectionSize(c);
                    if (header->sectionSize(c) < view->sizeHintForColumn(c))
                        found += QStringLiteral("column %1 is %2 wide for %3; ").arg(c).arg(header->sectionSize(c)).arg(view->sizeHintForColumn(c));
                }
                if (used > list->viewport()->width())
                    found += QStringLiteral("the columns take %1 of %2").arg(used).arg(list->viewport()->width());
                return found;
            };
            // The columns are fitted once the folder is read; cut says what stayed cut.
            static_cast<void>(QTest::qWaitFor([&] { return (cut = cutColumns()).isEmpty(); }));
            d.reject();
        });
        ChooseAPicture([](const std::optional<QImage>&) {});
        QCOMPARE(row.value(3), date);
        QCOMPARE(row.value(1), size);
        QCOMPARE(folderRow, folder);
        QVERIFY2(cut.isEmpty(), qPrintable(cut));
        // Three fifths of the 1920 x 1200 screen.
        QCOMPARE(opened, QSize(1152, 720));
    }

    // The places on the left ("Computer", the home folder) whole in each language, although Qt
    // keeps the width they had in the language before; at the dialog's size and at its smallest.
    void theOpenDialogsPlacesAreWholeInEachLanguage()
    {
        TestServices services;
        for (const int language : {0, 1, 2, 0}) {
            Langage = language;
            ApplyLanguage();
            QString cut;
            mouse::whenModal<QFileDialog>([&](QFileDialog& d) {
                auto* places = d.findChild<QListView*>(QStringLiteral("sidebar"));
                QVERIFY(places);
                cut = cutEntries(*places);
                const QSize smallest = d.minimumSizeHint();
                d.resize(smallest);
                if (!QTest::qWaitFor([&] { return d.size() == smallest; }))
                    cut += QStringLiteral("the dialog did not take its smallest size; ");
                cut += cutEntries(*places);
                d.reject();
            });
            ChooseAPicture([](const std::optional<QImage>&) {});
            QVERIFY2(cut.isEmpty(), qPrintable(QStringLiteral("language %1: ").arg(language) + cut));
        }
    }

    void theOpenDialogComesBackAtTheSizeItWasLeft()
    {
        TestServices services;
        QSize second;
        mouse::whenModal<QFileDialog>([&](QFileDialog& d) {
            d.resize(1000, 640);
            d.reject();
        });
        ChooseAPicture([](const std::optional<QImage>&) {});
        mouse::whenModal<QFileDialog>([&](QFileDialog& d) {
            second = d.size();
            d.reject();
        });
        ChooseAPicture([](const std::optional<QImage>&) {});
        QCOMPARE(second, QSize(1000, 640));
    }

    void anOutOfRangeLanguageKeepsQtsTexts()
    {
        Langage = 2;
        ApplyLanguage();
        Langage = 5;
        ApplyLanguage();
        QCOMPARE(QtTranslation::langage(), 2);
        QCOMPARE(QCoreApplication::translate("QFileDialog", "Look in:"), QStringLiteral("Suchen in:"));
        // The one reset takes Qt's translation away with the rest.
        ResetModules();
        QCOMPARE(QtTranslation::langage(), 0);
        QCOMPARE(QCoreApplication::translate("QFileDialog", "Look in:"), QStringLiteral("Look in:"));
    }

    void everyWindowGetsOneLanguageChangePerChange_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::newRow("English to French") << 0 << 1;
        QTest::newRow("French to German") << 1 << 2;
        QTest::newRow("German to English") << 2 << 0;
        QTest::newRow("the same again") << 1 << 1;
    }
    void everyWindowGetsOneLanguageChangePerChange()
    {
        QFETCH(int, from);
        QFETCH(int, to);
        TestServices services;
        Langage = from;
        ApplyLanguage();
        // Windows with a parent too: the menus and the language popup's list.
        PrefsDlg::instance()->PPLangage->showPopup();
        PrefsDlg::instance()->PPLangage->hidePopup();
        QWidgetList windows;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            // The update module sends its windows their own change (counted apart).
            if (w != WLoadUpdate::instanceIfExists() && w != UpdateDlg::instanceIfExists() &&
                w != WEventLog::instanceIfExists())
                windows.append(w);
        }
        QVERIFY(windows.contains(PrefsDlg::instance()));
        QVERIFY(windows.contains(AboutDlg::instance()));
        QVERIFY(std::any_of(windows.cbegin(), windows.cend(), [](const QWidget* w) { return w->parentWidget(); }));

        LanguageChangeCount count;
        Langage = to;
        ApplyLanguage();
        // Whatever Qt posted on the way arrives now.
        QCoreApplication::sendPostedEvents();
        QCOMPARE(count.application, 0);
        for (const QWidget* w : std::as_const(windows))
            QVERIFY2(count.counts.value(w) == 1,
                     qPrintable(QStringLiteral("%1 (%2) got %3")
                                    .arg(w->objectName(), QLatin1String(w->metaObject()->className()))
                                    .arg(count.counts.value(w))));
    }

    void theSystemLanguageGivesTheIndex_data()
    {
        QTest::addColumn<QString>("digit");
        QTest::addColumn<int>("index");
        QTest::newRow("English") << "0" << 0;
        QTest::newRow("French") << "1" << 1;
        QTest::newRow("German") << "2" << 2;
        QTest::newRow("no value") << "" << 0;
        QTest::newRow("not a number") << "x" << 0;
        QTest::newRow("out of range") << "7" << 0;
    }
    void theSystemLanguageGivesTheIndex()
    {
        QFETCH(QString, digit);
        QFETCH(int, index);
        TestServices services;
        services.environment.languageDigit = digit;
        AutoLangage = false;
        QCOMPARE(AutoLangModule::kAutoLangage(), digit);
        QCOMPARE(GetAutoLangage(), index);
        QVERIFY(AutoLangage);
    }

    void thePopupListsTheLanguagesAndSelectsTheCurrentOne_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<bool>("automatic");
        QTest::addColumn<int>("row");
        QTest::newRow("automatic, whatever the index") << 2 << true << 0;
        QTest::newRow("English") << 0 << false << 1;
        QTest::newRow("French") << 1 << false << 2;
        QTest::newRow("German") << 2 << false << 3;
        QTest::newRow("out of range selects nothing") << 9 << false << -1;
    }
    void thePopupListsTheLanguagesAndSelectsTheCurrentOne()
    {
        QFETCH(int, language);
        QFETCH(bool, automatic);
        QFETCH(int, row);
        TestServices services;
        services.environment.languageDigit = QStringLiteral("1");
        Langage = 1;
        ApplyLanguage();
        Langage = language;
        AutoLangage = automatic;
        InitPPLangage();
        const QComboBox* popup = PrefsDlg::instance()->PPLangage;
        QCOMPARE(popup->count(), 4);
        QCOMPARE(popup->itemText(0), QStringLiteral("Automatique"));
        QCOMPARE(popup->itemText(1), QStringLiteral("Anglais"));
        QCOMPARE(popup->itemText(2), QStringLiteral("Français"));
        QCOMPARE(popup->itemText(3), QStringLiteral("Allemand"));
        QCOMPARE(popup->currentIndex(), row);
        // Refilling changes neither the language nor its flag.
        QCOMPARE(Langage, language);
        QCOMPARE(AutoLangage, automatic);
        QCOMPARE(UITexts::WarningTitle, QStringLiteral("Attention"));
    }

    void openingTheDialogTwiceKeepsAFixedLanguage()
    {
        TestServices services;
        services.environment.languageDigit = QStringLiteral("0");
        Langage = 2;
        AutoLangage = false;
        ApplyLanguage();
        PrefsDlg* dlg = PrefsDlg::instance();
        for (int i = 0; i < 2; ++i) {
            dlg->show();
            dlg->hide();
        }
        QCOMPARE(Langage, 2);
        QVERIFY(!AutoLangage);
        QCOMPARE(dlg->PPLangage->currentIndex(), 3);
        QCOMPARE(dlg->windowTitle(), QStringLiteral("Einstellungen"));
    }

    void choosingInThePopupAppliesTheLanguageAtOnce_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("language");
        QTest::addColumn<bool>("automatic");
        QTest::addColumn<QString>("title");
        QTest::newRow("automatic takes the system's (French)") << 0 << 1 << true << "Préférences";
        QTest::newRow("English") << 1 << 0 << false << "Preferences";
        QTest::newRow("German") << 3 << 2 << false << "Einstellungen";
    }
    void choosingInThePopupAppliesTheLanguageAtOnce()
    {
        QFETCH(int, row);
        QFETCH(int, language);
        QFETCH(bool, automatic);
        QFETCH(QString, title);
        TestServices services;
        services.environment.languageDigit = QStringLiteral("1");
        Langage = 0;
        AutoLangage = !automatic;
        ApplyLanguage();
        PrefsDlg* dlg = PrefsDlg::instance();
        dlg->Init();
        dlg->PPLangage->setCurrentIndex(row);
        Q_EMIT dlg->PPLangage->activated(row);
        QCOMPARE(Langage, language);
        QCOMPARE(AutoLangage, automatic);
        QCOMPARE(dlg->windowTitle(), title);
        QCOMPARE(dlg->STLangage->text(), UITexts::LangageChoiceLabel);
        const QString wrong = mismatches(language);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
    }
};

QTEST_MAIN(TestLanguage)
#include "tst_language.moc"
