/*
 * Tests the recent-files feature: its texts in each language, the "open a recent file" submenu
 * that RebuildRecentMenu puts into the File menu, FindRecent, how a chosen entry reaches the
 * application and how missing files are dropped, and the WRecents window with its popup, context
 * menu and erase confirmation. The list lives in MW's model, with one row per file: a folder:file
 * key in column 0 and the full path in column 1. RecentsModule::NbRecents must match the row
 * count, which addRows keeps true. The ReadingLink installed in init records every path handed
 * back through AppLink. init also empties the list, hides the board's button, rebuilds a bare File
 * menu and forces English before each test.
 */
#include "board/MW.h"
#include "common/AppLink.h"
#include "common/UILanguage.h"
#include "common/UITexts.h"
#include "dialogs/AboutDlg.h"
#include "dialogs/PrefsDlg.h"
#include "dialogs/RecentsModule.h"
#include "dialogs/SubMenu.h"
#include "dialogs/WRecents.h"
#include "shell/App.h"
#include "shell/AppMain.h"
#include "shell/LanguageListeners.h"
#include "shell/MainMenuBar.h"

#include "TestServices.h"

#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

// Records the files handed back to the application.
class ReadingLink : public AppLink {
public:
    // Records only the path, in order, so tests can compare the whole sequence of files read.
    void readThisFile(const platform::FileItem& file) override { read.append(file.path()); }
    QStringList read;
};

QMenu* fileMenu()
{
    // Looks the menu up by object name on the current menu bar.
    return MainMenuBar::instance()->menu(QStringLiteral("FichierMenu"));
}

QStandardItemModel& list()
{
    // Returns the model itself, so changes made here are what the recent-files code sees.
    return MW::instance()->LBRecents;
}

// Puts rows into the list as the recent-files code would find them: key, then path.
void addRows(const QList<QPair<QString, QString>>& rows)
{
    for (const auto& [key, path] : rows)
        list().appendRow({new QStandardItem(key), new QStandardItem(path)});
    // Keeps the count in step with the model, since the code under test reads NbRecents rather
    // than counting rows.
    RecentsModule::NbRecents = int(list().rowCount());
}

// Keys follow the folder:file form: the parent folder name, a colon, then the file name.
const QList<QPair<QString, QString>> kThree = {
    {QStringLiteral("Photos:cat.png"), QStringLiteral("/home/p/Photos/cat.png")},
    {QStringLiteral("Desktop:dog.jpg"), QStringLiteral("/home/p/Desktop/dog.jpg")},
    {QStringLiteral("Scans:map.pdf"), QStringLiteral("/home/p/Scans/map.pdf")},
};

QStringList keys()
{
    QStringList k;
    // Reads column 0, the keys, top to bottom.
    for (int r = 0; r < list().rowCount(); ++r)
        k << list().item(r, 0)->text();
    return k;
}

} // namespace

class TestRecents : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        m_link.read.clear();
        // Installed before ResetModules so no handed-back file can be lost.
        AppLink::install(&m_link);
        ResetModules();
        InstallLanguageListeners();
        // Empties the shared model left by the previous test.
        list().removeRows(0, list().rowCount());
        // Hidden so each test can tell whether a rebuild showed the button.
        MW::instance()->PBOpenRecents->hide();
        // Each test starts from the File menu's own two items.
        MainMenuBar::destroyInstance();
        // English and not automatic, so the expected captions are the English ones.
        Langage = 0;
        AutoLangage = false;
        ApplyLanguage();
    }

    void cleanup()
    {
        // Cleared at the end of each test so later code does not report to the link.
        AppLink::install(nullptr);
        if (WRecents* w = WRecents::instanceIfExists())
            w->hide();
    }

    void cleanupTestCase()
    {
        WRecents::destroyInstance();
        PrefsDlg::destroyInstance();
        AboutDlg::destroyInstance();
        MW::destroyInstance();
        MainMenuBar::destroyInstance();
    }

    void theTextsInEachLanguage_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<QStringList>("texts");
        QTest::newRow("English") << 0
                                 << QStringList{"Erase this item", "Open a recent file", "Recent files list",
                                                "Erase the recent files list",
                                                "You really want to delete the list of recent files ?"};
        QTest::newRow("French") << 1
                                << QStringList{"Effacer cet élément", "Ouvrir un fichier récent",
                                               "Liste des fichiers récents", "Efface la liste des fichiers récents",
                                               "Vous voulez vraiment effacer la liste des fichiers récents ?"};
        // German takes its translation for four texts but keeps the English erase-item text and an
        // English word in the erase-list text.
        QTest::newRow("German keeps the English erase item")
            << 2
            << QStringList{"Erase this item", "Letzte Datei öffnen", "Neueste Dateien Liste",
                           "Erase den letzten Dateilisten",
                           "Sie wollen wirklich die Liste der zuletzt geöffneten Dateien löschen?"};
    }
    void theTextsInEachLanguage()
    {
        QFETCH(int, language);
        QFETCH(QStringList, texts);
        using namespace RecentsModule;
        Langage = language;
        ApplyRecentsLanguage();
        const QStringList shown = {StrEraseItem, StrOpenRecent, StrRecentList, StrEraseRecents, StrEraseQuestion};
        QCOMPARE(shown, texts);
        // Another index leaves them all.
        Langage = 3;
        ApplyRecentsLanguage();
        QCOMPARE((QStringList{StrEraseItem, StrOpenRecent, StrRecentList, StrEraseRecents, StrEraseQuestion}), texts);
    }

    void anEmptyListHasNoSubmenuAndNoButton()
    {
        // With no rows, rebuilding adds nothing to the File menu's two items.
        RebuildRecentMenu();
        QCOMPARE(fileMenu()->actions().size(), 2);
        QVERIFY(!RecentsModule::MenuRecent);
        QVERIFY(MW::instance()->PBOpenRecents->isHidden());
    }

    void theSubmenuListsTheEntriesThenSeparatorAndErase()
    {
        TestServices services;
        addRows(kThree);
        // Rebuilding twice must replace the submenu rather than add a second one: still three File
        // items and five entries.
        for (int rebuild = 0; rebuild < 2; ++rebuild) {
            RebuildRecentMenu();
            QMenu* recent = RecentsModule::MenuRecent;
            QVERIFY(recent);
            const QList<QAction*> fileItems = fileMenu()->actions();
            QCOMPARE(fileItems.size(), 3);
            // The submenu sits between the File menu's two own items.
            QCOMPARE(fileItems.at(1), recent->menuAction());
            QCOMPARE(recent->title(), QStringLiteral("Open a recent file"));
            QCOMPARE(MainMenuBar::instance()->menu(QStringLiteral("MenuRecent")), recent);

            const QList<QAction*> items = recent->actions();
            QCOMPARE(items.size(), 5);
            for (int i = 0; i < 3; ++i) {
                QCOMPARE(items.at(i)->text(), kThree.at(i).first);
                // Tags run from 1: entries 1 to 3, the separator 4 and the erase item 5, so n
                // entries give the separator n+1 and the erase item n+2.
                QCOMPARE(qobject_cast<SubMenu*>(items.at(i))->Tag(), i + 1);
                QVERIFY(!items.at(i)->isSeparator());
            }
            QVERIFY(items.at(3)->isSeparator());
            QCOMPARE(qobject_cast<SubMenu*>(items.at(3))->Tag(), 4);
            QCOMPARE(items.at(4)->text(), QStringLiteral("Erase the recent files list"));
            QCOMPARE(qobject_cast<SubMenu*>(items.at(4))->Tag(), 5);
            QVERIFY(!MW::instance()->PBOpenRecents->isHidden());
        }
        QVERIFY(services.messages.shown.isEmpty());
    }

    void withoutAFileMenuTheParentIsNil()
    {
        TestServices services;
        addRows(kThree);
        // Without a menu bar there is no File menu to hang the submenu on.
        MainMenuBar::destroyInstance();
        RebuildRecentMenu();
        QVERIFY(!RecentsModule::MenuRecent);
        QCOMPARE(services.messages.shown.size(), 1);
        QCOMPARE(services.messages.shown.first().text, QStringLiteral("parent is nil!"));
        // The button follows the list, not the menu, so it is shown anyway.
        QVERIFY(!MW::instance()->PBOpenRecents->isHidden());
    }

    void findRecentSaysTrueWhenTheKeyIsNotThere_data()
    {
        QTest::addColumn<bool>("filled");
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("absent");
        QTest::addColumn<int>("index");
        // found starts at 99 so each row proves FindRecent writes it: -1 when absent, else the
        // row. The last row shows the comparison is case-sensitive.
        QTest::newRow("empty list") << false << "Photos:cat.png" << true << -1;
        QTest::newRow("first row") << true << "Photos:cat.png" << false << 0;
        QTest::newRow("last row") << true << "Scans:map.pdf" << false << 2;
        QTest::newRow("unknown key") << true << "Scans:other.pdf" << true << -1;
        QTest::newRow("another case") << true << "photos:cat.png" << true << -1;
    }
    void findRecentSaysTrueWhenTheKeyIsNotThere()
    {
        QFETCH(bool, filled);
        QFETCH(QString, key);
        QFETCH(bool, absent);
        QFETCH(int, index);
        if (filled)
            addRows(kThree);
        int found = 99;
        QCOMPARE(FindRecent(key, found), absent);
        QCOMPARE(found, index);
    }

    void aChosenEntryGoesBackToTheApplication()
    {
        addRows(kThree);
        // Two more rows, a relative path and an empty one, become entries 3 and 4.
        addRows({{QStringLiteral("x:relative"), QStringLiteral("relative/x")}, {QStringLiteral("y:empty"), QString()}});
        RebuildRecentMenu();
        const QList<QAction*> items = RecentsModule::MenuRecent->actions();
        // The second entry hands back the second row's full path.
        items.at(1)->trigger();
        QCOMPARE(m_link.read, QStringList{QStringLiteral("/home/p/Desktop/dog.jpg")});
        // A path that names no file does nothing.
        items.at(3)->trigger();
        items.at(4)->trigger();
        QCOMPARE(m_link.read.size(), 1);
        QVERIFY(!qobject_cast<SubMenu*>(items.at(0))->Event_Action());
    }

    // Needs a real App with a temporary preferences file, because removing a missing file saves
    // the list.
    void aChosenFileIsReadAndAMissingOneRemoved()
    {
        TestServices services;
        QTemporaryDir dir;
        App app;
        app.PrefFile = dir.filePath(QStringLiteral("MacPrefsQuorvelle.txt"));
        ApplyLanguage();
        // Keys are built from the temporary directory's own name, in the folder:file form.
        const QString folder = QFileInfo(dir.path()).fileName();
        const QString present = dir.filePath(QStringLiteral("here.png"));
        QFile f(present);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        addRows({{folder + QStringLiteral(":here.png"), present},
                 {folder + QStringLiteral(":gone.png"), dir.filePath(QStringLiteral("gone.png"))}});
        RebuildRecentMenu();

        // The file exists: one message and the list unchanged.
        RecentsModule::MenuRecent->actions().at(0)->trigger();
        QCOMPARE(services.messages.shown.size(), 1);
        QCOMPARE(services.messages.shown.last().text, QStringLiteral("Ouverture de here.png"));
        QCOMPARE(list().rowCount(), 2);

        // The file is gone: a not-found message, its row removed, the preferences written and the
        // submenu rebuilt to one entry plus separator and erase (3).
        RecentsModule::MenuRecent->actions().at(1)->trigger();
        QCOMPARE(services.messages.shown.size(), 2);
        QCOMPARE(services.messages.shown.last().text, QStringLiteral("File not found. (gone.png)."));
        QCOMPARE(keys(), QStringList{folder + QStringLiteral(":here.png")});
        QCOMPARE(RecentsModule::NbRecents, 1);
        QVERIFY(QFile::exists(app.PrefFile));
        QCOMPARE(RecentsModule::MenuRecent->actions().size(), 3);
        QCOMPARE(RecentsModule::MenuRecent->actions().at(0)->text(), folder + QStringLiteral(":here.png"));
        QCOMPARE(fileMenu()->actions().size(), 3);
    }

    void removingAMissingFile()
    {
        addRows(kThree);
        RebuildRecentMenu();
        QMenu* before = RecentsModule::MenuRecent;
        // Not in the list: nothing changes, not even the menu.
        RemoveMissingRecent(platform::FileItem(QStringLiteral("/home/p/Photos/other.png")));
        QCOMPARE(RecentsModule::MenuRecent, before);
        QCOMPARE(RecentsModule::NbRecents, 3);

        // In the list: gone, the rest sorted.
        RemoveMissingRecent(platform::FileItem(QStringLiteral("/elsewhere/Photos/cat.png")));
        QCOMPARE(keys(), (QStringList{QStringLiteral("Desktop:dog.jpg"), QStringLiteral("Scans:map.pdf")}));
        QCOMPARE(RecentsModule::NbRecents, 2);
        // Two entries plus separator and erase.
        QCOMPARE(RecentsModule::MenuRecent->actions().size(), 4);

        // The last one: no submenu, no button.
        list().removeRow(1);
        RecentsModule::NbRecents = 1;
        RemoveMissingRecent(platform::FileItem(QStringLiteral("/x/Desktop/dog.jpg")));
        QCOMPARE(RecentsModule::NbRecents, 0);
        QVERIFY(!RecentsModule::MenuRecent);
        QCOMPARE(fileMenu()->actions().size(), 2);
        QVERIFY(MW::instance()->PBOpenRecents->isHidden());
    }

    void theWindowSitsOverTheBoardAndListsTheFiles()
    {
        addRows(kThree);
        // With the board 1000 wide at x 0, a 300-wide window centred over it starts at
        // (1000-300)/2 = 350.
        MW::instance()->setGeometry(0, 30, 1000, 700);
        WRecents* w = WRecents::instance();
        w->show();
        QCOMPARE(w->geometry(), QRect(350, 78, 300, 94));
        QCOMPARE(w->windowTitle(), QStringLiteral("Fichiers récents"));
        QCOMPARE(w->PBErase->text(), QStringLiteral("Erase the recent files list"));
        QCOMPARE(w->PBErase->geometry(), QRect(20, 14, 260, 16));
        QCOMPARE(w->PPRecents->geometry(), QRect(20, 39, 260, 20));
        // A heading row and then the three keys.
        QCOMPARE(w->PPRecents->count(), 4);
        QCOMPARE(w->PPRecents->itemText(0), QStringLiteral("Recent files list"));
        for (int i = 0; i < 3; ++i)
            QCOMPARE(w->PPRecents->itemText(i + 1), kThree.at(i).first);
        QCOMPARE(w->PPRecents->currentIndex(), 0);
        // CanChange is true once the window has finished filling the popup.
        QVERIFY(w->CanChange);
        QVERIFY2(w->PBErase->sizeHint().width() <= w->PBErase->width(), "the erase caption fits");
        QCOMPARE(w->palette().color(QPalette::Window), QColor(Qt::black));
    }

    void choosingInTheWindow_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<QStringList>("read");
        // Selecting the heading opens nothing; in both rows the window hides.
        QTest::newRow("the heading opens nothing") << 0 << QStringList{};
        QTest::newRow("an entry") << 3 << QStringList{QStringLiteral("/home/p/Scans/map.pdf")};
    }
    void choosingInTheWindow()
    {
        QFETCH(int, row);
        QFETCH(QStringList, read);
        addRows(kThree);
        WRecents* w = WRecents::instance();
        w->show();
        w->PPRecents->setCurrentIndex(row);
        // Emitted by hand because setCurrentIndex does not emit activated.
        Q_EMIT w->PPRecents->activated(row);
        QCOMPARE(m_link.read, read);
        QVERIFY(!w->isVisible());
    }

    void aChoiceWhileTheWindowFillsItselfCountsForNothing()
    {
        addRows(kThree);
        WRecents* w = WRecents::instance();
        w->show();
        // Imitates the window refilling its popup: a change now must be ignored and leave the
        // window open.
        w->CanChange = false;
        w->PPRecents_Change(1);
        QVERIFY(m_link.read.isEmpty());
        QVERIFY(w->isVisible());
    }

    void theContextMenuErasesTheChosenEntry()
    {
        addRows(kThree);
        RebuildRecentMenu();
        WRecents* w = WRecents::instance();
        w->show();
        QMenu none;
        // With the heading selected no item is offered and the call returns false.
        QVERIFY(!w->PPRecents_ConstructContextualMenu(&none, 5, 5));
        QVERIFY(none.actions().isEmpty());

        // Popup row 2 is the list's second entry, "Desktop:dog.jpg".
        w->PPRecents->setCurrentIndex(2);
        QMenu menu;
        QVERIFY(w->PPRecents_ConstructContextualMenu(&menu, 5, 5));
        QCOMPARE(menu.actions().size(), 1);
        QAction* erase = menu.actions().first();
        QCOMPARE(erase->text(), QStringLiteral("Erase this item: Desktop:dog.jpg"));
        QCOMPARE(erase->data().toString(), QStringLiteral("del"));
        erase->trigger();
        QCOMPARE(keys(), (QStringList{QStringLiteral("Photos:cat.png"), QStringLiteral("Scans:map.pdf")}));
        // The submenu is rebuilt (two entries plus two) and the popup refilled (heading plus two).
        QCOMPARE(RecentsModule::MenuRecent->actions().size(), 4);
        QCOMPARE(w->PPRecents->count(), 3);
        QVERIFY(m_link.read.isEmpty());
    }

    void eraseAsksFirst_data()
    {
        QTest::addColumn<bool>("fromWindow");
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("title");
        // 6 is the yes answer and 7 the no (see the yes test below). Only the submenu passes a
        // title.
        QTest::newRow("submenu, yes") << false << 6 << "Erase the recent files list";
        QTest::newRow("submenu, no") << false << 7 << "Erase the recent files list";
        QTest::newRow("window, yes") << true << 6 << "";
        QTest::newRow("window, no") << true << 7 << "";
    }
    void eraseAsksFirst()
    {
        QFETCH(bool, fromWindow);
        QFETCH(int, answer);
        QFETCH(QString, title);
        TestServices services;
        services.messages.yesNoAnswer = answer;
        addRows(kThree);
        RebuildRecentMenu();
        WRecents* w = WRecents::instance();
        if (fromWindow) {
            w->show();
            w->PBErase->click();
        } else {
            // Action 4 of the submenu is the erase item for three entries.
            RecentsModule::MenuRecent->actions().at(4)->trigger();
        }
        QCOMPARE(services.messages.shown.size(), 1);
        const FakeMessageService::Shown& asked = services.messages.shown.first();
        QCOMPARE(asked.text, QStringLiteral("You really want to delete the list of recent files ?"));
        QCOMPARE(asked.style, 52);
        QCOMPARE(asked.title, title);
        // A yes empties the list, the count, the submenu and the button; a no leaves all three
        // rows.
        const bool yes = answer == 6;
        QCOMPARE(list().rowCount(), yes ? 0 : 3);
        QCOMPARE(RecentsModule::NbRecents, yes ? 0 : 3);
        QCOMPARE(bool(RecentsModule::MenuRecent), !yes);
        QCOMPARE(fileMenu()->actions().size(), yes ? 2 : 3);
        QCOMPARE(MW::instance()->PBOpenRecents->isHidden(), yes);
        // The window hides after an erase and stays open after a no.
        if (fromWindow)
            QCOMPARE(w->isVisible(), !yes);
        QVERIFY(m_link.read.isEmpty());
    }

    void theBoardsButtonOpensTheWindowModally()
    {
        addRows(kThree);
        RebuildRecentMenu();
        bool shownModal = false;
        // Runs inside the modal loop the button starts; choosing row 1 picks the first file.
        QTimer::singleShot(0, this, [&] {
            WRecents* w = WRecents::instance();
            shownModal = w->isVisible() && w->isModal();
            w->PPRecents->setCurrentIndex(1);
            Q_EMIT w->PPRecents->activated(1);
        });
        // Closes the window if the choice never arrives, so the click can return.
        QTimer::singleShot(2000, WRecents::instance(), &QWidget::hide);
        MW::instance()->PBOpenRecents->click();
        QVERIFY(shownModal);
        QCOMPARE(m_link.read, QStringList{QStringLiteral("/home/p/Photos/cat.png")});
    }

private:
    // Lives for the whole run, so the pointer given to AppLink::install stays valid between init
    // and cleanup.
    ReadingLink m_link;
};

// Creates the application object and runs each private slot as a test.
QTEST_MAIN(TestRecents)
#include "tst_recents.moc"
