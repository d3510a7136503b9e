#include "board/GameGlobals.h"
#include "shell/AppMain.h"
#include "shell/MainMenuBar.h"
#include "common/UITexts.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QWidget>

class TestMenuBar : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() { MainMenuBar::destroyInstance(); }
    void cleanupTestCase() { MainMenuBar::destroyInstance(); }

    void oneInstance()
    {
        MainMenuBar* bar = MainMenuBar::instance();
        QCOMPARE(MainMenuBar::instance(), bar);
        QCOMPARE(MainMenuBar::instanceIfExists(), bar);
    }

    void theMenusInOrder()
    {
        const QList<QMenu*>& menus = MainMenuBar::instance()->menus();
        QStringList names;
        QStringList captions;
        for (const QMenu* m : menus) {
            names.append(m->objectName());
            captions.append(m->title());
            QVERIFY(m->menuAction()->shortcut().isEmpty());
            QVERIFY(m->menuAction()->isVisible());
        }
        QCOMPARE(names, (QStringList{"FichierMenu", "EditMenu", "MenuTools", "AideMenu"}));
        QCOMPARE(captions, (QStringList{"&Fichier", "Édition", "Tools", "Aide"}));
    }

    void eachMenusItemsInOrder_data()
    {
        QTest::addColumn<QString>("menu");
        QTest::addColumn<QStringList>("items");
        // name|caption|shortcut|kind
        QTest::newRow("File") << "FichierMenu"
                              << QStringList{"MenuNewGame|Nouveau jeu|Ctrl+N|MenuItem",
                                             "FileQuit|Quitter|Ctrl+Q|QuitMenuItem"};
        QTest::newRow("Edit") << "EditMenu"
                              << QStringList{"EditUndo|Annuler|Ctrl+Z|MenuItem",
                                             "UntitledMenu1|-||MenuItem",
                                             "EditCut|Couper|Ctrl+X|MenuItem",
                                             "EditCopy|&Copier|Ctrl+C|MenuItem",
                                             "EditPaste|Coller|Ctrl+V|MenuItem",
                                             "EditEffacer|Effacer||MenuItem",
                                             "UntitledMenu0|-||MenuItem",
                                             "EditSelectAll|Tout Sélectionner|Ctrl+A|MenuItem"};
        QTest::newRow("Tools") << "MenuTools"
                               << QStringList{"MenuShowHideTools|Show tools||MenuItem",
                                              "MenuImageList|Liste des images|Ctrl+L|MenuItem",
                                              "MenuShowImage|Montrer les images|Ctrl+S|MenuItem",
                                              "MenuAddImage|Ajouter une image|Ctrl+P|MenuItem"};
        QTest::newRow("Help") << "AideMenu"
                              << QStringList{"AideHelp|Aide de Tessavondrel...|F1|MenuItem",
                                             "AidePreferences|Préférences...|Ctrl+,|PrefsMenuItem",
                                             "UntitledSeparator0|-||MenuItem",
                                             "AideApropos|À propos...|Ctrl+:|AppleMenuItem",
                                             "MenuCheckUpdate|Check Update|Ctrl+;|AppleMenuItem"};
    }
    void eachMenusItemsInOrder()
    {
        QFETCH(QString, menu);
        QFETCH(QStringList, items);
        MainMenuBar* bar = MainMenuBar::instance();
        QMenu* m = bar->menu(menu);
        QVERIFY(m);
        const QList<QAction*> actions = m->actions();
        QCOMPARE(actions.size(), items.size());
        for (int i = 0; i < items.size(); ++i) {
            const QStringList want = items.at(i).split(QLatin1Char('|'));
            QAction* a = actions.at(i);
            QCOMPARE(a->objectName(), want.at(0));
            QCOMPARE(bar->caption(want.at(0)), want.at(1));
            // A separator draws its line only, never its caption beside it.
            if (a->isSeparator())
                QVERIFY(a->text().isEmpty());
            else
                QCOMPARE(a->text(), want.at(1));
            QCOMPARE(a->shortcut(), QKeySequence(want.at(2), QKeySequence::PortableText));
            QCOMPARE(a->property("kind").toString(), want.at(3));
            QCOMPARE(a->isSeparator(), want.at(1) == QLatin1String("-"));
            QVERIFY(a->isVisible());
            QVERIFY(a->isEnabled());
            // Reached by name, wherever it sits.
            QCOMPARE(bar->item(want.at(0)), a);
        }
    }

    void theShortcutsAreRealKeys()
    {
        MainMenuBar* bar = MainMenuBar::instance();
        QCOMPARE(bar->item(QStringLiteral("MenuNewGame"))->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_N));
        QCOMPARE(bar->item(QStringLiteral("AidePreferences"))->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Comma));
        QCOMPARE(bar->item(QStringLiteral("AideApropos"))->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Colon));
        QCOMPARE(bar->item(QStringLiteral("MenuCheckUpdate"))->shortcut(),
                 QKeySequence(Qt::CTRL | Qt::Key_Semicolon));
        QCOMPARE(bar->item(QStringLiteral("AideHelp"))->shortcut(), QKeySequence(Qt::Key_F1));
    }

    void theItemKindsKeepTheirRoles()
    {
        MainMenuBar* bar = MainMenuBar::instance();
        QCOMPARE(bar->item(QStringLiteral("FileQuit"))->menuRole(), QAction::QuitRole);
        QCOMPARE(bar->item(QStringLiteral("AidePreferences"))->menuRole(), QAction::PreferencesRole);
        QCOMPARE(bar->item(QStringLiteral("AideApropos"))->menuRole(), QAction::AboutRole);
    }

    void aMissingNameGivesNothing()
    {
        MainMenuBar* bar = MainMenuBar::instance();
        QCOMPARE(bar->item(QStringLiteral("FilePrtOptions")), nullptr);
        QCOMPARE(bar->menu(QStringLiteral("FilePrtOptions")), nullptr);
        QCOMPARE(bar->item(QString()), nullptr);
        bar->setCaption(QStringLiteral("FilePrtOptions"), QStringLiteral("x"));
        bar->setVisible(QStringLiteral("FilePrtOptions"), false);
        bar->setChecked(QStringLiteral("FilePrtOptions"), true);
        QVERIFY(bar->caption(QStringLiteral("FilePrtOptions")).isEmpty());
    }

    void aMenuIsReachedByNameAsAnItem()
    {
        MainMenuBar* bar = MainMenuBar::instance();
        QCOMPARE(bar->item(QStringLiteral("MenuTools")), bar->menu(QStringLiteral("MenuTools"))->menuAction());
        bar->setVisible(QStringLiteral("MenuShowHideTools"), false);
        QVERIFY(!bar->item(QStringLiteral("MenuShowHideTools"))->isVisible());
        bar->setCaption(QStringLiteral("MenuTools"), QStringLiteral("Outils"));
        QCOMPARE(bar->menu(QStringLiteral("MenuTools"))->title(), QStringLiteral("Outils"));
    }

    void theShowImageCheckFollowsTheModeNotTheClick()
    {
        MainMenuBar* bar = MainMenuBar::instance();
        QAction* showImage = bar->item(QStringLiteral("MenuShowImage"));
        QVERIFY(showImage->isCheckable());
        QVERIFY(!showImage->isChecked());

        // Nothing bound: a click does not tick the item by itself.
        showImage->trigger();
        QVERIFY(!showImage->isChecked());

        // A command that switches the mode and sets the check from it, as the show-images
        // command does.
        ResetModules();
        connect(showImage, &QAction::triggered, this, [bar] {
            GameGlobals::ImagesShown = !GameGlobals::ImagesShown;
            bar->setChecked(QStringLiteral("MenuShowImage"), GameGlobals::ImagesShown);
        });
        for (int i = 1; i <= 3; ++i) {
            showImage->trigger();
            QCOMPARE(GameGlobals::ImagesShown, i % 2 == 1);
            QCOMPARE(showImage->isChecked(), GameGlobals::ImagesShown);
        }
    }

    void twoWindowsShowTheSameMenus()
    {
        MainMenuBar* bar = MainMenuBar::instance();
        QWidget first;
        QWidget second;
        QMenuBar* a = bar->createBar(&first);
        QMenuBar* b = bar->createBar(&second);
        QCOMPARE(a->actions().size(), 4);
        QCOMPARE(a->actions(), b->actions());
        QCOMPARE(a->actions().first(), bar->item(QStringLiteral("FichierMenu")));
        // A caption changed once shows in both.
        bar->setCaption(QStringLiteral("FichierMenu"), QStringLiteral("File"));
        QCOMPARE(a->actions().first()->text(), QStringLiteral("File"));
        QCOMPARE(b->actions().first()->text(), QStringLiteral("File"));
        // The windows may go before the menu bar, and the menu bar before the windows.
        MainMenuBar::destroyInstance();
        QVERIFY(a->actions().isEmpty());
    }
};

QTEST_MAIN(TestMenuBar)
#include "tst_menubar.moc"
