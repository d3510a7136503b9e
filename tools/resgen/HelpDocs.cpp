// The help document in each UI language: how to play, add pictures, use the image list and the
// preferences. Written as HTML and laid out on A4 pages.
#include "Resgen.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QTextDocument>
#include <cstdio>

namespace resgen {

namespace {

const char* const kStyle = R"(
<style>
 body { font-family: 'DejaVu Sans', 'Liberation Sans', sans-serif; font-size: 10.5pt; }
 h1 { color: #1d4f8c; font-size: 22pt; }
 h2 { color: #1d4f8c; font-size: 14pt; margin-top: 16px; }
 td { padding: 3px 8px; }
 .key { font-weight: bold; }
</style>)";

const char* const kEnglish = R"(
<h1>Quorvelle help</h1>
<p><i>A hide-and-seek game in a fairy-tale castle, for young players learning to use the mouse or the trackpad.</i></p>

<h2>1. The game</h2>
<p>A large picture of a castle, with its towers, walls, forests and lake, fills the screen. Eighteen characters are
hidden in it: fairies, a princess, a queen, three witches, two dwarves, a dragon, a monster, a warthog, a donkey and
more. Your task is to find every one of them.</p>
<p>The mouse pointer is a golden <b>ring</b> with a small cross. Move it slowly over the picture. The round
<b>magnifier</b> (the loupe) shows, enlarged, what lies under the ring.</p>
<ul>
<li>At difficulty level <b>0</b>, when the ring passes over a hiding place the magnifier shows the character in a red
frame, a short tick sounds and the character counts as discovered.</li>
<li>At difficulty level <b>1</b>, passing over a character only turns the magnifier's frame red and puts a crown in
the ring. Click to reveal the character and count it.</li>
<li>At either level, a click on a character reveals it and counts it.</li>
</ul>
<p>Each discovered character is marked on the castle by its small round picture at its hiding place. The
<b>score thumbnail</b> in the corner tells how many characters you have found and how many remain. When all are found,
the crowd applauds. Choose <span class="key">File &gt; New game</span> (Cmd+N) to hide everything again and start
over.</p>
<p>You can move the magnifier and the score thumbnail: drag them with the mouse. Their places are remembered for the
next game.</p>

<h2>2. Adding your own pictures</h2>
<p>Any picture can become a new character: a photo of the family, a drawing, a pet. Choose
<span class="key">Tools &gt; Add a picture...</span> (Cmd+P) and pick a file. JPEG, PNG, TIFF, GIF, BMP, PDF,
Photoshop, PICT, JPEG 2000 and icon files can be read. While the file is read, a small window shows its name. When a
file holds several pages or images, choose the one you want.</p>
<p>The <b>framing and background colour</b> window then shows the picture:</p>
<ul>
<li>Press the <b>crop</b> button and draw a frame around the part you want to keep; press it again to apply it.</li>
<li>Press the <b>pipette</b> button and click in the picture to take its background colour, or click the colour
rectangle to choose a colour in the colour dialog. This colour fills the magnifier and the round thumbnail behind the
character.</li>
<li>Press <b>Ok</b> to add the character, or <b>Cancel</b> to add nothing.</li>
</ul>
<p>The new character is placed at the centre of the view, and the game shows all pictures. Drag its round thumbnail to
the hiding place you like best.</p>

<h2>3. Showing the pictures and moving hiding places</h2>
<p><span class="key">Tools &gt; Show All Images</span> (Cmd+S) shows every character's thumbnail at its hiding place.
In this mode, drag a thumbnail to give the character a new hiding place. Choose <span class="key">Hide All
images</span> to go back to the game; new places are saved.</p>

<h2>4. The image list</h2>
<p><span class="key">Tools &gt; List of images</span> (Cmd+L) lists every character with its picture.</p>
<ul>
<li>Click in column <b>V</b> to choose whether a character takes part in the game. Hidden characters are not counted.</li>
<li>Select a picture you added and press <b>Delete</b> to remove it, or <b>Restore</b> to keep it after all. The
built-in characters can be hidden but not deleted.</li>
<li><b>Ok</b> applies your choices; <b>Cancel</b> forgets them.</li>
</ul>

<h2>5. Preferences</h2>
<p><span class="key">Help &gt; Preferences...</span> (Cmd+,) opens the preferences:</p>
<table>
<tr><td><b>Langage choice</b></td><td>Automatic (the system's language), English, French or German. The texts change at once.</td></tr>
<tr><td><b>Level of difficulty</b></td><td>0: the ring reveals characters by passing over them. 1: only a click reveals them.</td></tr>
<tr><td><b>Show your results</b></td><td>Shows or hides the score thumbnail.</td></tr>
<tr><td><b>Updates</b></td><td>Whether to look for a new version at start.</td></tr>
</table>
<p>The preferences, the places of the magnifier, the score thumbnail and the hiding places, and your added pictures are
kept in your preferences folder and come back at the next start.</p>

<h2>6. More</h2>
<ul>
<li><span class="key">Help &gt; Quorvelle help...</span> (F1) opens this document.</li>
<li><span class="key">Help &gt; About Quorvelle...</span> shows the version and the web site.</li>
<li><span class="key">Check Update</span> looks for a new version now.</li>
</ul>
<p>Have fun!</p>
)";

const char* const kFrench = R"(
<h1>Aide de Quorvelle</h1>
<p><i>Un jeu de cache-cache dans un château de conte de fées, pour les petits qui apprennent à se servir de la souris
ou du trackpad.</i></p>

<h2>1. Le jeu</h2>
<p>Une grande image de château, avec ses tours, ses murailles, ses forêts et son lac, remplit l'écran. Dix-huit
personnages s'y cachent : des fées, une princesse, une reine, trois sorcières, deux nains, un dragon, un monstre, un
phacochère, un âne et d'autres encore. Il faut tous les retrouver.</p>
<p>Le pointeur de la souris est un <b>anneau</b> doré marqué d'une petite croix. Déplacez-le lentement sur l'image. La
<b>loupe</b> ronde montre, agrandi, ce qui se trouve sous l'anneau.</p>
<ul>
<li>Au niveau de difficulté <b>0</b>, quand l'anneau passe sur une cachette, la loupe montre le personnage dans un
cadre rouge, un petit tic-tac retentit et le personnage compte comme découvert.</li>
<li>Au niveau de difficulté <b>1</b>, le passage sur un personnage rend seulement rouge le cadre de la loupe et fait
apparaître une couronne dans l'anneau. Cliquez pour découvrir le personnage et le compter.</li>
<li>À chaque niveau, un clic sur un personnage le découvre et le compte.</li>
</ul>
<p>Chaque personnage découvert est marqué sur le château par sa petite image ronde, à sa cachette. La <b>vignette des
résultats</b> indique combien de personnages vous avez trouvés et combien il en reste. Quand tous sont trouvés, la foule
applaudit. Choisissez <span class="key">Fichier &gt; Nouveau jeu</span> (Cmd+N) pour tout cacher à nouveau et
recommencer.</p>
<p>Vous pouvez déplacer la loupe et la vignette des résultats en les faisant glisser avec la souris. Leurs places sont
conservées pour la partie suivante.</p>

<h2>2. Ajouter vos images</h2>
<p>Toute image peut devenir un nouveau personnage : une photo de famille, un dessin, un animal. Choisissez
<span class="key">Outils &gt; Ajouter une image...</span> (Cmd+P) et sélectionnez un fichier. Les fichiers JPEG, PNG,
TIFF, GIF, BMP, PDF, Photoshop, PICT, JPEG 2000 et icônes sont lus. Pendant la lecture, une petite fenêtre affiche le
nom du fichier. Si le fichier contient plusieurs pages ou images, choisissez celle qui vous plaît.</p>
<p>La fenêtre <b>Cadrage et couleur du fond</b> montre alors l'image :</p>
<ul>
<li>Appuyez sur le bouton de <b>recadrage</b> et tracez un cadre autour de la partie à garder ; appuyez à nouveau pour
l'appliquer.</li>
<li>Appuyez sur le bouton <b>pipette</b> et cliquez dans l'image pour prendre sa couleur de fond, ou cliquez sur le
rectangle de couleur pour choisir une couleur. Cette couleur remplit la loupe et la vignette ronde derrière le
personnage.</li>
<li><b>Ok</b> ajoute le personnage, <b>Annuler</b> n'ajoute rien.</li>
</ul>
<p>Le nouveau personnage est placé au centre de la vue, et le jeu montre toutes les images. Faites glisser sa vignette
ronde jusqu'à la cachette de votre choix.</p>

<h2>3. Montrer les images et déplacer les cachettes</h2>
<p><span class="key">Outils &gt; Montrer toutes les images</span> (Cmd+S) affiche la vignette de chaque personnage à
sa cachette. Dans ce mode, faites glisser une vignette pour donner au personnage une nouvelle cachette. Choisissez
<span class="key">Cacher toutes les images</span> pour revenir au jeu ; les nouvelles places sont enregistrées.</p>

<h2>4. La liste des images</h2>
<p><span class="key">Outils &gt; Liste des images</span> (Cmd+L) présente chaque personnage avec son image.</p>
<ul>
<li>Cliquez dans la colonne <b>V</b> pour choisir si un personnage participe au jeu. Les personnages masqués ne sont pas
comptés.</li>
<li>Sélectionnez une image que vous avez ajoutée et appuyez sur <b>Effacer</b> pour la retirer, ou sur <b>Restaurer</b>
pour la garder. Les personnages fournis avec le jeu peuvent être masqués mais pas effacés.</li>
<li><b>Ok</b> applique vos choix ; <b>Annuler</b> les oublie.</li>
</ul>

<h2>5. Préférences</h2>
<p><span class="key">Aide &gt; Préférences...</span> (Cmd+,) ouvre les préférences :</p>
<table>
<tr><td><b>Choix du langage</b></td><td>Automatique (la langue du système), anglais, français ou allemand. Les textes changent aussitôt.</td></tr>
<tr><td><b>Niveau de difficulté</b></td><td>0 : l'anneau découvre les personnages en passant dessus. 1 : seul un clic les découvre.</td></tr>
<tr><td><b>Montrer vos résultats</b></td><td>Affiche ou cache la vignette des résultats.</td></tr>
<tr><td><b>Mises à jour</b></td><td>Chercher ou non une nouvelle version au démarrage.</td></tr>
</table>
<p>Les préférences, les places de la loupe, de la vignette et des cachettes, ainsi que vos images ajoutées, sont gardées
dans votre dossier de préférences et reviennent au démarrage suivant.</p>

<h2>6. Encore</h2>
<ul>
<li><span class="key">Aide &gt; Aide de Quorvelle...</span> (F1) ouvre ce document.</li>
<li><span class="key">Aide &gt; À propos de Quorvelle...</span> montre la version et le site web.</li>
<li><span class="key">Check Update</span> cherche tout de suite une nouvelle version.</li>
</ul>
<p>Amusez-vous bien !</p>
)";

const char* const kGerman = R"(
<h1>Hilfe Quorvelle</h1>
<p><i>Ein Versteckspiel in einem Märchenschloss, für Kinder, die den Umgang mit der Maus oder dem Trackpad lernen.</i></p>

<h2>1. Das Spiel</h2>
<p>Ein großes Bild eines Schlosses mit Türmen, Mauern, Wäldern und einem See füllt den Bildschirm. Achtzehn Figuren
sind darin versteckt: Feen, eine Prinzessin, eine Königin, drei Hexen, zwei Zwerge, ein Drache, ein Monster, ein
Warzenschwein, ein Esel und weitere. Finde sie alle!</p>
<p>Der Mauszeiger ist ein goldener <b>Ring</b> mit einem kleinen Kreuz. Bewege ihn langsam über das Bild. Die runde
<b>Lupe</b> zeigt vergrößert, was unter dem Ring liegt.</p>
<ul>
<li>Im Schwierigkeitsgrad <b>0</b> zeigt die Lupe die Figur in einem roten Rahmen, sobald der Ring über ein Versteck
fährt; ein kurzes Ticken ertönt, und die Figur zählt als entdeckt.</li>
<li>Im Schwierigkeitsgrad <b>1</b> färbt sich beim Überfahren nur der Rahmen der Lupe rot, und im Ring erscheint eine
Krone. Klicke, um die Figur aufzudecken und zu zählen.</li>
<li>In beiden Stufen deckt ein Klick auf eine Figur sie auf und zählt sie.</li>
</ul>
<p>Jede entdeckte Figur wird im Schloss durch ihr kleines rundes Bild an ihrem Versteck markiert. Das
<b>Ergebnisfenster</b> in der Ecke zeigt, wie viele Figuren gefunden sind und wie viele noch fehlen. Sind alle
gefunden, applaudiert das Publikum. Mit <span class="key">Ablage &gt; Neues Spiel</span> (Cmd+N) wird alles wieder
versteckt, und das Spiel beginnt von vorn.</p>
<p>Lupe und Ergebnisfenster lassen sich mit der Maus verschieben. Ihre Plätze bleiben für das nächste Spiel
erhalten.</p>

<h2>2. Eigene Bilder hinzufügen</h2>
<p>Jedes Bild kann eine neue Figur werden: ein Familienfoto, eine Zeichnung, ein Haustier. Wähle
<span class="key">Werkzeuge &gt; Ein Bild hinzufügen...</span> (Cmd+P) und eine Datei. Gelesen werden JPEG, PNG, TIFF,
GIF, BMP, PDF, Photoshop, PICT, JPEG 2000 und Symboldateien. Während des Lesens zeigt ein kleines Fenster den
Dateinamen. Enthält die Datei mehrere Seiten oder Bilder, wähle eines aus.</p>
<p>Danach zeigt das Fenster <b>Rahmung und Hintergrundfarbe</b> das Bild:</p>
<ul>
<li>Drücke die Taste <b>Zuschneiden</b> und ziehe einen Rahmen um den Teil, der bleiben soll; drücke sie erneut, um ihn
anzuwenden.</li>
<li>Drücke die <b>Pipette</b> und klicke ins Bild, um seine Hintergrundfarbe aufzunehmen, oder klicke auf das
Farbfeld, um eine Farbe zu wählen. Diese Farbe füllt die Lupe und das runde Vorschaubild hinter der Figur.</li>
<li><b>Ok</b> fügt die Figur hinzu, <b>Abbrechen</b> fügt nichts hinzu.</li>
</ul>
<p>Die neue Figur wird in die Mitte der Ansicht gesetzt, und das Spiel zeigt alle Bilder. Ziehe ihr rundes
Vorschaubild an das Versteck, das dir am besten gefällt.</p>

<h2>3. Bilder anzeigen und Verstecke verschieben</h2>
<p><span class="key">Werkzeuge &gt; Alle Bilder anzeigen</span> (Cmd+S) zeigt das Vorschaubild jeder Figur an ihrem
Versteck. In dieser Ansicht verschiebst du ein Vorschaubild, um der Figur ein neues Versteck zu geben. Mit
<span class="key">Ausblenden Alle Bilder</span> geht es zurück zum Spiel; die neuen Plätze werden gespeichert.</p>

<h2>4. Die Bilderliste</h2>
<p><span class="key">Werkzeuge &gt; Liste der Abbildungen</span> (Cmd+L) zeigt jede Figur mit ihrem Bild.</p>
<ul>
<li>Klicke in die Spalte <b>V</b>, um festzulegen, ob eine Figur mitspielt. Ausgeblendete Figuren werden nicht
gezählt.</li>
<li>Wähle ein selbst hinzugefügtes Bild und drücke <b>Löschen</b>, um es zu entfernen, oder <b>Wiederherstellen</b>,
um es doch zu behalten. Die mitgelieferten Figuren lassen sich ausblenden, aber nicht löschen.</li>
<li><b>Ok</b> übernimmt die Auswahl; <b>Abbrechen</b> verwirft sie.</li>
</ul>

<h2>5. Einstellungen</h2>
<p><span class="key">Hilfe &gt; Einstellungen ...</span> (Cmd+,) öffnet die Einstellungen:</p>
<table>
<tr><td><b>Auswahl der Sprache</b></td><td>Automatik (die Sprache des Systems), Englisch, Französisch oder Deutsch. Die Texte wechseln sofort.</td></tr>
<tr><td><b>Schwierigkeitsgrad</b></td><td>0: Der Ring deckt Figuren beim Überfahren auf. 1: Nur ein Klick deckt sie auf.</td></tr>
<tr><td><b>Zeigen Sie Ihre Ergebnisse</b></td><td>Zeigt oder verbirgt das Ergebnisfenster.</td></tr>
<tr><td><b>Aktualisierung</b></td><td>Ob beim Start nach einer neuen Version gesucht wird.</td></tr>
</table>
<p>Die Einstellungen, die Plätze von Lupe, Ergebnisfenster und Verstecken sowie deine hinzugefügten Bilder werden in
deinem Einstellungsordner aufbewahrt und sind beim nächsten Start wieder da.</p>

<h2>6. Weiteres</h2>
<ul>
<li><span class="key">Hilfe &gt; Hilfe Quorvelle...</span> (F1) öffnet dieses Dokument.</li>
<li><span class="key">Hilfe &gt; Über Quorvelle...</span> zeigt die Version und die Webseite.</li>
<li><span class="key">Check Update</span> sucht sofort nach einer neuen Version.</li>
</ul>
<p>Viel Spaß!</p>
)";

bool writeDocument(const QString& path, const QString& title, const char* body)
{
    QPdfWriter writer(path);
    writer.setTitle(title);
    writer.setCreator(QStringLiteral("Quorvelle"));
    writer.setResolution(300);
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(18, 18, 18, 18),
                                     QPageLayout::Millimeter));
    QTextDocument doc;
    doc.setDocumentMargin(0);
    doc.setHtml(QString::fromUtf8(kStyle) + QString::fromUtf8(body));
    doc.print(&writer);
    std::printf("wrote %s\n", qPrintable(path));
    return true;
}

} // namespace

bool writeHelpDocuments(const QString& folder)
{
    const QString base = folder + QStringLiteral("/MacHelpQuorvelle");
    bool ok = writeDocument(base + QStringLiteral("English.pdf"), QStringLiteral("Quorvelle help"), kEnglish);
    ok = writeDocument(base + QStringLiteral("French.pdf"), QStringLiteral("Aide de Quorvelle"), kFrench) && ok;
    ok = writeDocument(base + QStringLiteral("German.pdf"), QStringLiteral("Hilfe Quorvelle"), kGerman) && ok;
    return ok;
}

} // namespace resgen
