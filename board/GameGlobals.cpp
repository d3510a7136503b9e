/*
 * Holds the game's texts in English, French and German and puts the chosen language into effect.
 * gameTexts builds the table once and hands out the same instance on each call. SetImageTexts
 * passes that table to UILanguage::applyTexts, which fills the shared Texts, then renames the
 * board's menu items through BoardView::menuItem and rebuilds the score thumbnail if one exists.
 * With a null board, only the texts are applied and the thumbnail is rebuilt.
 */
#include "board/GameGlobals.h"

#include "board/BoardView.h"
#include "board/TVignette.h"
#include "common/UILanguage.h"

#include <QAction>
#include <QLoggingCategory>
#include <exception>

// Messages of this category at warning level and above are on by default; debug and info output
// stays off unless logging rules enable it.
Q_LOGGING_CATEGORY(lcGameTexts, "quorvelle.board.texts", QtWarningMsg)

namespace GameGlobals {

// The table is a function-local static, so it is built on the first call, its initialisation is
// thread-safe by the language's rules, and every caller shares that one instance.
const UILanguage::Table<GameTexts>& gameTexts()
{
    // Each inner brace list fills one GameTexts in member order, so a string's position alone
    // decides its field: the first string of a column is MenuNewGameCaption, the eighteenth
    // MenuAddImageCaption and the last CBShowResultsCaption. A new field needs a string at the
    // same position in all three columns, or every later field shifts.
    static const UILanguage::Table<GameTexts> table{{
        {
            QStringLiteral("New game"),
            QStringLiteral("Well ! you have discovered "),
            QStringLiteral(" picture"),
            QStringLiteral("There are still "),
            QStringLiteral(" to discover !"),
            QStringLiteral("Congratulations, you've discovered all pictures !"),
            QStringLiteral("List of images"),
            QStringLiteral("Click in column V to fix visibility of the image."),
            QStringLiteral("Hide All images"),
            QStringLiteral("Show All Images"),
            QStringLiteral("Select a picture"),
            QStringLiteral("Choice of image"),
            QStringLiteral("Reading picture "),
            QStringLiteral("The file "),
            QStringLiteral(" contains no image."),
            QStringLiteral("Verifying the existence of a mask..."),
            QStringLiteral("Choose the page"),
            QStringLiteral("Add a picture..."),
            QStringLiteral("Crop image"),
            QStringLiteral("Select in the image the background color"),
            QStringLiteral("Select the background color"),
            QStringLiteral("Framing and background color"),
            QStringLiteral("Failed to make binary data of the picture."),
            QStringLiteral("Read error of the binary image."),
            QStringLiteral("Delete"),
            QStringLiteral("Restore"),
            QStringLiteral("Delete or restores the selected image"),
            QStringLiteral("Level of difficulty"),
            QStringLiteral("Show your results"),
        },
        {
            QStringLiteral("Nouveau jeu"),
            QStringLiteral("Bien ! vous avez découvert "),
            QStringLiteral(" image"),
            QStringLiteral("Il en reste encore "),
            QStringLiteral(" à découvrir !"),
            QStringLiteral("Bravo, vous avez découvert toutes les images !"),
            QStringLiteral("Liste des images"),
            QStringLiteral("Cliquez dans la colonne V pour fixer la visibilité de l'image."),
            QStringLiteral("Cacher toutes les images"),
            QStringLiteral("Montrer toutes les images"),
            QStringLiteral("Choisissez une image"),
            QStringLiteral("Choix d'image"),
            QStringLiteral("Lecture de l'image "),
            QStringLiteral("Le fichier "),
            QStringLiteral(" ne contient pas d'image."),
            QStringLiteral("Vérification de l'existence d'un masque..."),
            QStringLiteral("Choissez la page"),
            QStringLiteral("Ajouter une image..."),
            QStringLiteral("Recadrer l'image"),
            QStringLiteral("Sélectionner dans l'image la couleur du fond"),
            QStringLiteral("Sélectionnez la couleur du fond"),
            QStringLiteral("Cadrage et couleur du fond"),
            QStringLiteral("Impossible de produire les données binaires de l'image."),
            QStringLiteral("Erreur de lecture de l'image binaire."),
            QStringLiteral("Effacer"),
            QStringLiteral("Restaurer"),
            QStringLiteral("Efface ou restaure l'image sélectionnée"),
            QStringLiteral("Niveau de difficulté"),
            QStringLiteral("Montrer vos résultats"),
        },
        {
            QStringLiteral("Neues Spiel"),
            QStringLiteral("Na, haben Sie entdeckt, "),
            QStringLiteral(" Bild"),
            QStringLiteral("Es gibt immer noch "),
            QStringLiteral(" zu entdecken !"),
            QStringLiteral("Herzlichen Glückwunsch, Sie haben alle Bilder entdeckt !"),
            QStringLiteral("Liste der Abbildungen"),
            QStringLiteral("Klicken Sie in der Spalte V zum Befestigen Sichtbarkeit des Bildes."),
            QStringLiteral("Ausblenden Alle Bilder"),
            QStringLiteral("Alle Bilder anzeigen"),
            QStringLiteral("Wählen Sie ein Bild"),
            QStringLiteral("Wahl des Bildes"),
            QStringLiteral("Lesen des Bildes "),
            QStringLiteral("Die Datei "),
            QStringLiteral(" enthält keine Bild."),
            QStringLiteral("Überprüfung des Vorhandenseins einer Maske..."),
            QStringLiteral("Wählen Sie die Seite"),
            QStringLiteral("Ein Bild hinzufügen..."),
            QStringLiteral("Bild zuschneiden"),
            QStringLiteral("Auswählen in dem Bild, die Hintergrundfarbe"),
            QStringLiteral("Wählen Sie die Hintergrundfarbe"),
            QStringLiteral("Rahmung und Hintergrundfarbe"),
            QStringLiteral("Fehler beim binären Daten des Bildes zu machen."),
            QStringLiteral("Lesefehler des binären Bildes."),
            QStringLiteral("Löschen"),
            QStringLiteral("Wiederherstellen"),
            QStringLiteral("Löscht oder setzt das ausgewählte Bild"),
            QStringLiteral("Schwierigkeitsgrad"),
            QStringLiteral("Zeigen Sie Ihre Ergebnisse"),
        },
    }};
    return table;
}

} // namespace GameGlobals

namespace {

// The null check is needed because menuItem returns nullptr for a name the board has no item for;
// such an item is skipped without notice.
void setCaption(QAction* item, const QString& text)
{
    if (item)
        item->setText(text);
}

} // namespace

// The texts and the first captions are set inside the try, and the show/hide caption and the
// thumbnail outside it. A throw from applyTexts or a menu item therefore still leaves that caption
// set and the thumbnail rebuilt.
void SetImageTexts(const BoardView* board)
{
    using namespace GameGlobals;
    // A failing menu must not keep the score thumbnail from being rebuilt.
    try {
        // The windows take their share from Texts when ApplyLanguage tells them of the change.
        if (UILanguage::applyTexts(Texts, gameTexts()) && board) {
            // These two captions change only when applyTexts returns true and a board exists;
            // otherwise they keep their current text.
            setCaption(board->menuItem(QStringLiteral("MenuNewGame")), Texts.MenuNewGameCaption);
            setCaption(board->menuItem(QStringLiteral("MenuAddImage")), Texts.MenuAddImageCaption);
        }
        // Unlike the two above, this caption is set whenever a board exists, whatever applyTexts
        // returned, from the StrListOfImages now held in Texts.
        if (board)
            setCaption(board->menuItem(QStringLiteral("MenuImageList")), StrListOfImages);
    } catch (const std::exception& e) {
        // Both handlers log and swallow the failure without rethrowing, so the caller never sees
        // an exception from the try block.
        qCWarning(lcGameTexts) << "game texts:" << e.what();
    } catch (...) {
        qCWarning(lcGameTexts) << "game texts: unknown failure";
    }
    // The caption names the action a click would take: with ImagesShown true it offers
    // StrHideAllImages, with false StrShowAllImages.
    if (board)
        setCaption(board->menuItem(QStringLiteral("MenuShowImage")), ImagesShown ? StrHideAllImages : StrShowAllImages);
    // The thumbnail does not exist before start-up creates it.
    if (MyVignette)
        MyVignette->Create();
}
