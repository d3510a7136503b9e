/*
 * Tests SetImageTexts, which for Langage 0, 1 and 2 fills the GameGlobals texts in English, French
 * and German. It also writes the captions of menu items it finds by object name. Any other index
 * keeps the texts but still rewrites the captions and rebuilds the score thumbnail. The tests also
 * check that every GameTexts member is set in every language, and that a missing window, menu bar
 * or thumbnail makes nothing fail. init and cleanup reset the game and close the board around each
 * test.
 */
#include "board/GameGlobals.h"
#include "board/MW.h"
#include "board/TVignette.h"
#include "common/UILanguage.h"

#include "BoardFixtures.h"
#include "TestServices.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QSet>
#include <QTest>
#include <iterator>

// The game texts in the three languages, and what SetImageTexts does with them.
class TestGameTexts : public QObject {
    Q_OBJECT

private:
    // A stand-in menu bar with the items the texts go to, named as the real one names them.
    QMenuBar* installMenuBar()
    {
        auto* bar = new QMenuBar;
        QMenu* tools = bar->addMenu(QStringLiteral("Tools"));
        tools->setObjectName(QStringLiteral("MenuTools"));
        for (const char* name : {"MenuAddImage", "MenuShowImage", "MenuImageList", "MenuNewGame"})
            tools->addAction(QString())->setObjectName(QLatin1String(name));
        // MW::instance() creates the window here, so SetImageTexts later finds it through
        // instanceIfExists.
        MW::instance()->setMenuBar(bar);
        return bar;
    }

private Q_SLOTS:
    void init() { BoardFixtures::resetGame(); }
    void cleanup() { BoardFixtures::closeBoard(); }

    void textsOfEachLanguage_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("youDiscovered");
        QTest::addColumn<QString>("pictureNoun");
        QTest::addColumn<QString>("containsNoImage");
        QTest::addColumn<QString>("chooseThePage");
        QTest::addColumn<QString>("clickColumnV");
        QTest::addColumn<QString>("levelOfDifficulty");
        QTest::addColumn<QString>("newGame");
        QTest::addColumn<QString>("addImage");
        // The blanks at the ends, as in " picture", belong to the texts and are compared exactly,
        // as are the spellings.
        QTest::newRow("English") << 0 << "Well ! you have discovered " << " picture" << " contains no image."
                                 << "Choose the page" << "Click in column V to fix visibility of the image."
                                 << "Level of difficulty" << "New game" << "Add a picture...";
        QTest::newRow("French") << 1 << "Bien ! vous avez découvert " << " image" << " ne contient pas d'image."
                                << "Choissez la page"
                                << "Cliquez dans la colonne V pour fixer la visibilité de l'image."
                                << "Niveau de difficulté" << "Nouveau jeu" << "Ajouter une image...";
        QTest::newRow("German") << 2 << "Na, haben Sie entdeckt, " << " Bild" << " enthält keine Bild."
                                << "Wählen Sie die Seite"
                                << "Klicken Sie in der Spalte V zum Befestigen Sichtbarkeit des Bildes."
                                << "Schwierigkeitsgrad" << "Neues Spiel" << "Ein Bild hinzufügen...";
    }

    void textsOfEachLanguage()
    {
        QFETCH(int, language);
        installMenuBar();
        Langage = language;
        SetImageTexts(MW::instanceIfExists());
        QTEST(GameGlobals::StrYouDiscovered, "youDiscovered");
        QTEST(GameGlobals::StrPictureNoun, "pictureNoun");
        QTEST(GameGlobals::StrContainsNoImage, "containsNoImage");
        QTEST(GameGlobals::StrChooseThePage, "chooseThePage");
        QTEST(GameGlobals::StrClickColumnV, "clickColumnV");
        QTEST(GameGlobals::StrLevelOfDifficulty, "levelOfDifficulty");
        QTEST(MW::instance()->MenuNewGame()->text(), "newGame");
        QTEST(MW::instance()->MenuAddImage()->text(), "addImage");
        // The image-list item takes its caption from StrListOfImages rather than a fixed text.
        QCOMPARE(MW::instance()->MenuImageList()->text(), GameGlobals::StrListOfImages);
    }

    void everyTextIsSetInEveryLanguage()
    {
        using T = GameGlobals::GameTexts;
        // Every member, so that a text left out of a language's column is caught.
        static constexpr QString T::*kMembers[] = {
            &T::MenuNewGameCaption, &T::StrYouDiscovered, &T::StrPictureNoun, &T::StrThereAreStill,
            &T::StrToDiscover, &T::StrAllDiscovered, &T::StrListOfImages, &T::StrClickColumnV,
            &T::StrHideAllImages, &T::StrShowAllImages, &T::StrSelectAPicture, &T::StrChoiceOfImage,
            &T::StrReadingPicture, &T::StrTheFile, &T::StrContainsNoImage, &T::StrLookForMask,
            &T::StrChooseThePage, &T::MenuAddImageCaption, &T::BBCropHelp, &T::BBBordureHelp,
            &T::RectBordureHelp, &T::SelectPictureTitle, &T::StrPictDataFailed, &T::StrPictReadError,
            &T::StrDelete, &T::StrRestore, &T::LabelHelpEraseText, &T::StrLevelOfDifficulty,
            &T::CBShowResultsCaption,
        };
        // A member added to the texts must be added to the list above.
        static_assert(sizeof(T) == std::size(kMembers) * sizeof(QString));
        // A default probe gives each member its own address, so 29 distinct addresses prove no
        // member is listed twice; together with the size check, each is listed once.
        const T probe;
        QSet<const QString*> distinct;
        for (QString T::*member : kMembers)
            distinct.insert(&(probe.*member));
        QCOMPARE(distinct.size(), qsizetype(std::size(kMembers)));

        const auto& table = GameGlobals::gameTexts();
        // Every language row of the table, whatever their count, must have no empty text.
        for (std::size_t language = 0; language < table.size(); ++language) {
            for (std::size_t row = 0; row < std::size(kMembers); ++row)
                QVERIFY2(!(table[language].*kMembers[row]).isEmpty(),
                         qPrintable(QStringLiteral("language %1 row %2").arg(language).arg(row)));
        }
    }

    void theBlanksInsideTheTextsStay()
    {
        // French texts with blanks at their ends, which must come through exactly.
        Langage = 1;
        SetImageTexts(MW::instanceIfExists());
        QCOMPARE(GameGlobals::StrReadingPicture, QStringLiteral("Lecture de l'image "));
        QCOMPARE(GameGlobals::StrTheFile, QStringLiteral("Le fichier "));
        QCOMPARE(GameGlobals::StrThereAreStill, QStringLiteral("Il en reste encore "));
        QCOMPARE(GameGlobals::StrToDiscover, QStringLiteral(" à découvrir !"));
        QCOMPARE(GameGlobals::StrAllDiscovered, QStringLiteral("Bravo, vous avez découvert toutes les images !"));
    }

    void theShowImageCaptionFollowsTheMode_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<QString>("caption");
        // ImagesShown picks the caption: false gives the Show text, true the Hide text, compared
        // letter for letter.
        QTest::newRow("English, play") << 0 << false << "Show All Images";
        QTest::newRow("English, shown") << 0 << true << "Hide All images";
        QTest::newRow("German, play") << 2 << false << "Alle Bilder anzeigen";
        QTest::newRow("German, shown") << 2 << true << "Ausblenden Alle Bilder";
    }

    void theShowImageCaptionFollowsTheMode()
    {
        QFETCH(int, language);
        QFETCH(bool, shown);
        installMenuBar();
        Langage = language;
        GameGlobals::ImagesShown = shown;
        SetImageTexts(MW::instanceIfExists());
        QTEST(MW::instance()->MenuShowImage()->text(), "caption");
    }

    void anotherLanguageIndexKeepsTheTextsButStillRebuildsTheThumbnail()
    {
        installMenuBar();
        Langage = 2;
        SetImageTexts(MW::instanceIfExists());
        // The thumbnail is made only after the German call, so its picture can come only from the
        // call with index 7.
        GameGlobals::MyVignette = std::make_shared<TVignette>(MW::instanceIfExists());
        Langage = 7;
        GameGlobals::ImagesShown = true;
        SetImageTexts(MW::instanceIfExists());
        // Index 7 leaves the German texts, but the captions are still written, the show-image one
        // following ImagesShown = true.
        QCOMPARE(GameGlobals::StrDelete, QStringLiteral("Löschen"));
        QCOMPARE(MW::instance()->MenuImageList()->text(), QStringLiteral("Liste der Abbildungen"));
        QCOMPARE(MW::instance()->MenuShowImage()->text(), QStringLiteral("Ausblenden Alle Bilder"));
        QVERIFY(!GameGlobals::MyVignette->Pict.isNull());
    }

    void withoutThumbnailMenuBarOrWindowNothingFails()
    {
        // Without a window SetImageTexts gets nullptr, sets the texts, and creates no window.
        QVERIFY(!MW::instanceIfExists());
        SetImageTexts(MW::instanceIfExists());
        QVERIFY(!MW::instanceIfExists());
        QCOMPARE(GameGlobals::StrRestore, QStringLiteral("Restore"));
        // A window without a menu bar.
        MW::instance();
        SetImageTexts(MW::instanceIfExists());
        QCOMPARE(GameGlobals::StrDelete, QStringLiteral("Delete"));
    }

    void theWindowsCaptionsAreKeptWithTheTexts()
    {
        Langage = 2;
        SetImageTexts(MW::instanceIfExists());
        // A reference to the shared texts, so the checks after the second call read what is
        // current.
        const GameGlobals::GameTexts& t = GameGlobals::Texts;
        QCOMPARE(t.SelectPictureTitle + QLatin1Char('|') + t.BBCropHelp + QLatin1Char('|') + t.BBBordureHelp +
                     QLatin1Char('|') + t.RectBordureHelp,
                 QStringLiteral("Rahmung und Hintergrundfarbe|Bild zuschneiden|Auswählen in dem Bild, die "
                                "Hintergrundfarbe|Wählen Sie die Hintergrundfarbe"));
        QCOMPARE(t.LabelHelpEraseText, QStringLiteral("Löscht oder setzt das ausgewählte Bild"));
        QCOMPARE(t.CBShowResultsCaption, QStringLiteral("Zeigen Sie Ihre Ergebnisse"));

        // Another language index keeps them.
        Langage = 5;
        SetImageTexts(MW::instanceIfExists());
        QCOMPARE(t.SelectPictureTitle, QStringLiteral("Rahmung und Hintergrundfarbe"));
        QCOMPARE(t.LabelHelpEraseText, QStringLiteral("Löscht oder setzt das ausgewählte Bild"));
    }

    void applyingTheSameLanguageTwiceGivesTheSameTexts()
    {
        // A thumbnail with no parent window.
        GameGlobals::MyVignette = std::make_shared<TVignette>();
        Langage = 1;
        SetImageTexts(MW::instanceIfExists());
        const QString before = GameGlobals::StrClickColumnV;
        const int width = GameGlobals::MyVignette->Width;
        SetImageTexts(MW::instanceIfExists());
        QCOMPARE(GameGlobals::StrClickColumnV, before);
        // Applying the same language again changes neither the texts nor the thumbnail's width.
        QCOMPARE(GameGlobals::MyVignette->Width, width);
    }
};

QTEST_MAIN(TestGameTexts)
#include "tst_gametexts.moc"
