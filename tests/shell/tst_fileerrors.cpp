#include "board/MW.h"
#include "common/UILanguage.h"
#include "common/UITexts.h"
#include "dialogs/AboutDlg.h"
#include "dialogs/PrefsDlg.h"
#include "dialogs/RecentsModule.h"
#include "platform/MessageService.h"
#include "shell/App.h"
#include "shell/LanguageListeners.h"
#include "shell/MainMenuBar.h"

#include "TestServices.h"

#include <QApplication>
#include <QFile>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <cerrno>

class TestFileErrors : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { InstallLanguageListeners(); }

    void cleanupTestCase()
    {
        MW::destroyInstance();
        MainMenuBar::destroyInstance();
        PrefsDlg::destroyInstance();
        AboutDlg::destroyInstance();
    }

    void theMessageForEachCodeAndLanguage_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("title");
        const QString n = QStringLiteral("N.txt");
        struct Lang {
            const char* name;
            const char* title;
            const char* texts[6];
            const char* rw;
            const char* unknown;
        };
        const Lang langs[] = {
            {"English",
             "Warning !",
             {"Destination does not exist.", "File not found.", "Access denied.", "Out of memory.", "File in use.",
              "Invalid name or file already exist."},
             "Error Read/Write. file: ",
             "Unknown error I/O "},
            {"French",
             "Attention !",
             {"La destination n'existe pas.", "Fichier introuvable.", "Accès non autorisé.", "Mémoire insuffisante.",
              "Fichier en cours d'utilisation.", "Nom incorrect ou le fichier existe déjà."},
             "Erreur Lecture/Ecriture. Fichier: ",
             "Erreur inconnue E/S "},
            {"German",
             "Warnung !",
             {"Das Ziel ist nicht vorhanden.", "Datei nicht gefunden.", "Zugriff verweigert.",
              "Nicht genügend Speicher.", "Datei wird verwendet.", "Ungültiger Name oder die Datei bereits vorhanden."},
             "Fehler Lesen/Schreiben. Datei: ",
             "Unbekannter Fehler I / O"},
        };
        for (int l = 0; l < 3; ++l) {
            const Lang& lang = langs[l];
            const QString title = QString::fromUtf8(lang.title);
            for (int c = 100; c <= 105; ++c)
                QTest::addRow("%s %d", lang.name, c)
                    << l << c << n + QStringLiteral("\n") + QString::fromUtf8(lang.texts[c - 100]) << title;
            for (int c : {5, -5, 99, 106, 1000 + ENETDOWN}) {
                QTest::addRow("%s %d", lang.name, c)
                    << l << c
                    << QString::fromUtf8(lang.rw) + n + QStringLiteral("\n") + QString::fromUtf8(lang.unknown)
                           + QStringLiteral(" (%1).").arg(c)
                    << title;
            }
        }
    }
    void theMessageForEachCodeAndLanguage()
    {
        QFETCH(int, language);
        QFETCH(int, code);
        QFETCH(QString, text);
        QFETCH(QString, title);
        TestServices services;
        App a;
        Langage = language;
        ApplyLanguage();
        platform::FileItem f(QStringLiteral("/some/folder/N.txt"));
        f.setLastErrorCode(code);
        QVERIFY(!a.AfficheFileError(f));
        QCOMPARE(services.messages.shown.size(), 1);
        QCOMPARE(services.messages.shown.first().text, text);
        QCOMPARE(services.messages.shown.first().style, 48);
        QCOMPARE(services.messages.shown.first().title, title);
    }

    void theUnknownErrorHasTheBlanksOfItsLanguage()
    {
        TestServices services;
        App a;
        platform::FileItem f(QStringLiteral("N"));
        f.setLastErrorCode(5);
        Langage = 0;
        ApplyLanguage();
        a.AfficheFileError(f);
        Langage = 2;
        ApplyLanguage();
        a.AfficheFileError(f);
        QVERIFY(services.messages.shown.at(0).text.endsWith(QLatin1String("I/O  (5).")));
        QVERIFY(services.messages.shown.at(1).text.endsWith(QLatin1String("I / O (5).")));
    }

    void noErrorShowsNothing()
    {
        TestServices services;
        App a;
        ApplyLanguage();
        platform::FileItem f(QStringLiteral("/x"));
        QVERIFY(a.AfficheFileError(f));
        QVERIFY(a.AfficheFileError(f, 101));
        QVERIFY(services.messages.shown.isEmpty());
    }

    void theAcceptedCodeCountsAsSuccess()
    {
        TestServices services;
        App a;
        Langage = 0;
        ApplyLanguage();
        platform::FileItem f(QStringLiteral("/x/y.txt"));
        f.setLastErrorCode(101);
        QVERIFY(a.AfficheFileError(f, 101));
        QVERIFY(services.messages.shown.isEmpty());
        QVERIFY(!a.AfficheFileError(f, 102));
        QCOMPARE(services.messages.shown.size(), 1);
        QCOMPARE(services.messages.shown.first().text, QStringLiteral("y.txt\nFile not found."));
    }

    void aRealFailureReportsItsMeaning()
    {
        TestServices services;
        App a;
        Langage = 0;
        ApplyLanguage();
        QTemporaryDir dir;
        // Creating a folder under a plain file fails with "destination does not exist".
        QFile plain(dir.filePath(QStringLiteral("plain")));
        QVERIFY(plain.open(QIODevice::WriteOnly));
        plain.close();
        platform::FileItem under(dir.filePath(QStringLiteral("plain/sub")));
        QVERIFY(!under.createFolder());
        QVERIFY(!a.AfficheFileError(under));
        QCOMPARE(services.messages.shown.size(), 1);
        QCOMPARE(services.messages.shown.first().text, QStringLiteral("sub\nDestination does not exist."));
    }

    void anExistingFileIsAnnouncedInFrenchWhateverTheLanguage_data()
    {
        QTest::addColumn<int>("language");
        QTest::newRow("English") << 0;
        QTest::newRow("German") << 2;
    }
    void anExistingFileIsAnnouncedInFrenchWhateverTheLanguage()
    {
        QFETCH(int, language);
        TestServices services;
        App a;
        Langage = language;
        ApplyLanguage();
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("x.png"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        a.ReadThisFile(platform::FileItem(path));
        QCOMPARE(services.messages.shown.size(), 1);
        QCOMPARE(services.messages.shown.first().text, QStringLiteral("Ouverture de x.png"));
        QCOMPARE(services.messages.shown.first().style, 0);
        QVERIFY(services.messages.shown.first().title.isEmpty());
    }

    void aMissingFileLeavesTheRecentsAndIsReported()
    {
        TestServices services;
        QTemporaryDir prefs;
        App a;
        a.PrefFile = prefs.filePath(QStringLiteral("MacPrefsQuorvelle.txt"));
        Langage = 0;
        ApplyLanguage();
        QTemporaryDir dir;
        const QString folderName = QFileInfo(dir.path()).fileName();
        QStandardItemModel& list = MW::instance()->LBRecents;
        list.clear();
        list.setColumnCount(2);
        for (const QString& key : {QStringLiteral("b:z.png"), folderName + QStringLiteral(":x.png"),
                                   QStringLiteral("a:y.png")})
            list.appendRow({new QStandardItem(key), new QStandardItem(QStringLiteral("/p/") + key)});
        RecentsModule::NbRecents = 3;

        a.ReadThisFile(platform::FileItem(dir.filePath(QStringLiteral("x.png"))));
        QCOMPARE(list.rowCount(), 2);
        QCOMPARE(RecentsModule::NbRecents, 2);
        QCOMPARE(list.item(0, 0)->text(), QStringLiteral("a:y.png"));
        QCOMPARE(list.item(1, 0)->text(), QStringLiteral("b:z.png"));
        QCOMPARE(services.messages.shown.size(), 1);
        QCOMPARE(services.messages.shown.first().text, QStringLiteral("File not found. (x.png)."));
        QVERIFY(QFile::exists(a.PrefFile));
        // The submenu lists what is left.
        QMenu* recent = MainMenuBar::instance()->menu(QStringLiteral("MenuRecent"));
        QVERIFY(recent);
        QCOMPARE(MainMenuBar::instance()->menu(QStringLiteral("FichierMenu"))->actions().at(1), recent->menuAction());
        QCOMPARE(recent->actions().first()->text(), QStringLiteral("a:y.png"));
        QVERIFY2(!MW::instance()->PBOpenRecents->isHidden(), "recent files left: their button shows");

        // A missing file that is not in the list still writes the preferences and is reported.
        QFile::remove(a.PrefFile);
        a.ReadThisFile(platform::FileItem(dir.filePath(QStringLiteral("other.png"))));
        QCOMPARE(list.rowCount(), 2);
        QVERIFY(QFile::exists(a.PrefFile));
        QCOMPARE(services.messages.shown.size(), 2);
        QCOMPARE(services.messages.shown.last().text, QStringLiteral("File not found. (other.png)."));

        // Removing the last one takes the submenu and the button away.
        list.removeRow(1);
        RecentsModule::NbRecents = 1;
        a.ReadThisFile(platform::FileItem(QFileInfo(dir.path()).dir().filePath(QStringLiteral("a/y.png"))));
        QCOMPARE(list.rowCount(), 0);
        QCOMPARE(RecentsModule::NbRecents, 0);
        QVERIFY(!MainMenuBar::instance()->menu(QStringLiteral("MenuRecent")));
        QVERIFY2(MW::instance()->PBOpenRecents->isHidden(), "no recent file left: the button hides");
        list.clear();
        RecentsModule::NbRecents = 0;
    }

    void aFileNameIsShownAsPlainText()
    {
        // The real message box, closed by the test as soon as it shows.
        App a;
        Langage = 0;
        ApplyLanguage();
        platform::MessageService::install(nullptr);
        QString shownText;
        Qt::TextFormat format = Qt::AutoText;
        QTimer::singleShot(0, this, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            shownText = box->text();
            format = box->textFormat();
            box->accept();
        });
        platform::FileItem f(QStringLiteral("/tmp/<b>bold&amp;<i>.png"));
        f.setLastErrorCode(102);
        a.AfficheFileError(f);
        QCOMPARE(format, Qt::PlainText);
        QCOMPARE(shownText, QStringLiteral("<b>bold&amp;<i>.png\nAccess denied."));
    }
};

QTEST_MAIN(TestFileErrors)
#include "tst_fileerrors.moc"
