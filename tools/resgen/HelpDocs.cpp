// The help document in each UI language, two A4 pages: how to play, add and frame pictures, use the
// image list and the preferences, and the keys and menus as the program shows them. Written as HTML.
#include "Resgen.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QTextDocument>
#include <cstdio>

namespace resgen {

namespace {

// This style block is prepended to each language's body in writeDocument. The key class used in
// the three bodies for menu paths and key names is defined here. The font list falls back to a
// generic sans-serif when neither named family is installed.
const char* const kStyle = R"(
<style>
 body { font-family: 'DejaVu Sans', 'Liberation Sans', sans-serif; font-size: 9.5pt; }
 h1 { color: #1d4f8c; font-size: 20pt; margin-top: 0; }
 h2 { color: #1d4f8c; font-size: 12.5pt; margin-top: 10px; margin-bottom: 4px; }
 p, li { margin-top: 2px; margin-bottom: 4px; }
 td { padding: 2px 8px; }
 .key { font-weight: bold; }
</style>)";

// The three bodies share the same six numbered sections in the same order, with the same key
// table. The menu names and shortcuts are plain text, and nothing in this file derives them, so
// any change must be made by hand in each of the three bodies.
const char* const kEnglish = R"(
<h1>Quorvelle help</h1>
<p><i>Hide-and-seek in a fairy-tale castle, for young players learning to use the mouse or the touchpad.</i></p>

<h2>1. Playing</h2>
<p>A large picture of a castle, with its towers, walls, forests and lake, fills the window. Eighteen characters
hide in it: fairies, princesses, a queen, witches, dwarfs, a dragon, a monster, a warthog and more. Find them
all!</p>
<p>The mouse pointer is a golden <b>ring</b> with a small cross. Move it slowly over the picture. The round
<b>magnifier</b> in the top right corner shows, enlarged, what the ring has just passed over.</p>
<ul>
<li>At level <b>0</b>, when the ring comes over a hiding place, the magnifier's frame turns red and shows the
character, a short tick sounds and the character counts as found.</li>
<li>At level <b>1</b>, the magnifier's frame only turns red and a crown appears in the ring: a character is
there, and a click reveals it.</li>
<li>At either level, a click on a character reveals it and counts it.</li>
</ul>
<p>Each character found is marked on the castle by its small round picture at its hiding place. The <b>score
thumbnail</b> in the bottom left corner tells how many you have found and how many are left; when all are found,
the crowd applauds. <span class="key">File &gt; New game</span> (Ctrl+N) hides them all again.</p>
<p>Drag the magnifier or the score thumbnail with the mouse to put it elsewhere; its place is kept for the next
time.</p>

<h2>2. Adding your own pictures</h2>
<p>Any picture can become a new character: a family photo, a drawing, a pet. Choose
<span class="key">Tools &gt; Add a picture...</span> (Ctrl+P) and pick a file: JPEG, PNG, TIFF, GIF, BMP, PDF,
Photoshop, PICT, JPEG 2000 and icon files are read. A small window shows the file's name while it is read. When
the file holds several pages or images, choose one in the window that shows them.</p>
<p>The <b>Framing and background color</b> window then shows the picture, with three controls under it:</p>
<ul>
<li><b>Crop</b>, the button on the left: a red frame appears over the picture. Drag its top-left or bottom-right
handle to resize it (hold Shift to keep it square), or drag inside it to move it; its place and size show in its
middle. Press the button again to keep only what is inside the frame. You can crop the result again.</li>
<li><b>Pipette</b>, the button in the middle: press it, then click in the picture to take the colour under the
pipette's tip as the background colour.</li>
<li><b>Colour square</b>, on the right: shows the background colour; click it to choose another one in the
colour dialog. The background colour fills the magnifier and the round thumbnail behind the character, and shows
through the transparent parts of a picture.</li>
</ul>
<p><b>Ok</b> adds the character (a frame not yet applied is applied first); <b>Cancel</b> adds nothing. The new
character is placed in the middle of the window and the game shows the pictures: drag its round thumbnail to the
hiding place you like, then choose <span class="key">Tools &gt; Hide All images</span> (Ctrl+S) to play.</p>

<h2>3. Showing the pictures and moving hiding places</h2>
<p><span class="key">Tools &gt; Show All Images</span> (Ctrl+S) shows every character's round thumbnail at its
hiding place. Drag a thumbnail to give its character a new hiding place. <span class="key">Tools &gt; Hide All
images</span> (Ctrl+S again) goes back to the game and saves the new places.</p>

<h2>4. The image list</h2>
<p><span class="key">Tools &gt; List of images</span> (Ctrl+L) lists every character with its picture.</p>
<ul>
<li>Tick or untick the box in column <b>V</b> to choose whether a character takes part in the game. Characters
left out are not counted.</li>
<li>Click the picture of a character you added: a <b>Delete</b> button appears. It marks the picture as deleted
(a red cross shows in the list); press it again, now called <b>Restore</b>, to keep the picture after all. The
eighteen characters of the game can be left out but not deleted.</li>
<li><b>Ok</b> applies your choices and removes the pictures marked as deleted; <b>Cancel</b> forgets them.</li>
</ul>

<h2>5. Preferences</h2>
<p><span class="key">Help &gt; Preferences...</span> (Ctrl+,) opens the preferences:</p>
<table>
<tr><td><b>Check for updates at start</b></td><td>Look for a new version each time the game starts.</td></tr>
<tr><td><b>Langage choice</b></td><td>Automatic (the language of your desktop), English, French or German. The texts change at once.</td></tr>
<tr><td><b>Level of difficulty</b></td><td>0: the ring reveals the characters. 1: the ring only shows where they are; a click reveals them.</td></tr>
<tr><td><b>Show your results</b></td><td>Shows or hides the score thumbnail.</td></tr>
</table>
<p><b>Ok</b> keeps the settings; <b>Cancel</b> goes back to the language you had. The settings, the places of the
magnifier, of the score thumbnail and of the hiding places, and the pictures you added are kept in the folder
<i>.config/Brandolfen</i> of your home folder, and come back at the next start.</p>

<h2>6. Keys and menus</h2>
<table>
<tr><td class="key">F1</td><td>Help &gt; Quorvelle help...</td><td>this document</td></tr>
<tr><td class="key">Ctrl+N</td><td>File &gt; New game</td><td>hide all the characters again</td></tr>
<tr><td class="key">Ctrl+Q</td><td>File &gt; Quitter</td><td>end the game</td></tr>
<tr><td class="key">Ctrl+P</td><td>Tools &gt; Add a picture...</td><td>make a new character</td></tr>
<tr><td class="key">Ctrl+S</td><td>Tools &gt; Show All Images, Hide All images</td><td>see and move the hiding places</td></tr>
<tr><td class="key">Ctrl+L</td><td>Tools &gt; List of images</td><td>choose, delete or restore characters</td></tr>
<tr><td class="key">Ctrl+,</td><td>Help &gt; Preferences...</td><td>language, level, score thumbnail, updates</td></tr>
<tr><td class="key">Ctrl+:</td><td>Help &gt; About Quorvelle...</td><td>the version and the web site</td></tr>
<tr><td class="key">Ctrl+;</td><td>Help &gt; Check for update</td><td>look for a new version now</td></tr>
</table>
<p>Have fun!</p>
)";

// The accented letters reach QString::fromUtf8 in writeDocument as the bytes the compiler stores
// in a narrow string literal. Both the source file and the compiler's execution character set must
// therefore be UTF-8 for them to come out right.
const char* const kFrench = R"(
<h1>Aide de Quorvelle</h1>
<p><i>Un jeu de cache-cache dans un château de conte de fées, pour les petits qui apprennent à se servir de la
souris ou du pavé tactile.</i></p>

<h2>1. Jouer</h2>
<p>Une grande image de château, avec ses tours, ses murailles, ses forêts et son lac, remplit la fenêtre.
Dix-huit personnages s'y cachent : des fées, des princesses, une reine, des sorcières, des nains, un dragon, un
monstre, un phacochère et d'autres encore. Retrouvez-les tous !</p>
<p>Le pointeur de la souris est un <b>anneau</b> doré marqué d'une petite croix. Déplacez-le lentement sur
l'image. La <b>loupe</b> ronde, en haut à droite, montre agrandi ce que l'anneau vient de survoler.</p>
<ul>
<li>Au niveau <b>0</b>, quand l'anneau arrive sur une cachette, le cadre de la loupe devient rouge et montre le
personnage, un petit tic retentit et le personnage compte comme trouvé.</li>
<li>Au niveau <b>1</b>, le cadre de la loupe devient seulement rouge et une couronne apparaît dans l'anneau : un
personnage est là, et un clic le découvre.</li>
<li>À chaque niveau, un clic sur un personnage le découvre et le compte.</li>
</ul>
<p>Chaque personnage trouvé est marqué sur le château par sa petite image ronde, à sa cachette. La <b>vignette
des résultats</b>, en bas à gauche, indique combien vous en avez trouvé et combien il en reste ; quand tous sont
trouvés, la foule applaudit. <span class="key">Fichier &gt; Nouveau jeu</span> (Ctrl+N) les cache tous à
nouveau.</p>
<p>Faites glisser la loupe ou la vignette des résultats avec la souris pour la placer ailleurs ; sa place est
gardée pour la prochaine fois.</p>

<h2>2. Ajouter vos images</h2>
<p>Toute image peut devenir un nouveau personnage : une photo de famille, un dessin, un animal. Choisissez
<span class="key">Outils &gt; Ajouter une image...</span> (Ctrl+P) et un fichier : les fichiers JPEG, PNG, TIFF,
GIF, BMP, PDF, Photoshop, PICT, JPEG 2000 et icônes sont lus. Une petite fenêtre affiche le nom du fichier
pendant sa lecture. Si le fichier contient plusieurs pages ou images, choisissez-en une dans la fenêtre qui les
montre.</p>
<p>La fenêtre <b>Cadrage et couleur du fond</b> montre alors l'image, avec trois commandes en dessous :</p>
<ul>
<li><b>Recadrer</b>, le bouton de gauche : un cadre rouge apparaît sur l'image. Faites glisser sa poignée en haut
à gauche ou en bas à droite pour changer sa taille (avec la touche Maj, il reste carré), ou faites-le glisser par
l'intérieur pour le déplacer ; sa place et sa taille s'affichent en son milieu. Appuyez à nouveau sur le bouton
pour ne garder que l'intérieur du cadre. Vous pouvez recadrer encore le résultat.</li>
<li><b>Pipette</b>, le bouton du milieu : appuyez dessus, puis cliquez dans l'image pour prendre comme couleur du
fond la couleur sous la pointe de la pipette.</li>
<li><b>Carré de couleur</b>, à droite : il montre la couleur du fond ; cliquez dessus pour en choisir une autre
dans la fenêtre des couleurs. La couleur du fond remplit la loupe et la vignette ronde derrière le personnage, et
apparaît à travers les parties transparentes d'une image.</li>
</ul>
<p><b>Ok</b> ajoute le personnage (un cadre pas encore appliqué l'est d'abord) ; <b>Annuler</b> n'ajoute rien.
Le nouveau personnage est placé au milieu de la fenêtre et le jeu montre les images : faites glisser sa vignette
ronde jusqu'à la cachette de votre choix, puis choisissez <span class="key">Outils &gt; Cacher toutes les
images</span> (Ctrl+S) pour jouer.</p>

<h2>3. Montrer les images et déplacer les cachettes</h2>
<p><span class="key">Outils &gt; Montrer toutes les images</span> (Ctrl+S) affiche la vignette ronde de chaque
personnage à sa cachette. Faites glisser une vignette pour donner une nouvelle cachette à son personnage.
<span class="key">Outils &gt; Cacher toutes les images</span> (Ctrl+S à nouveau) revient au jeu et enregistre
les nouvelles places.</p>

<h2>4. La liste des images</h2>
<p><span class="key">Outils &gt; Liste des images</span> (Ctrl+L) présente chaque personnage avec son image.</p>
<ul>
<li>Cochez ou décochez la case de la colonne <b>V</b> pour choisir si un personnage participe au jeu. Les
personnages écartés ne sont pas comptés.</li>
<li>Cliquez sur l'image d'un personnage que vous avez ajouté : un bouton <b>Effacer</b> apparaît. Il marque
l'image comme effacée (une croix rouge s'affiche dans la liste) ; appuyez à nouveau, sur <b>Restaurer</b>, pour
la garder finalement. Les dix-huit personnages du jeu peuvent être écartés, pas effacés.</li>
<li><b>Ok</b> applique vos choix et retire les images marquées comme effacées ; <b>Annuler</b> les oublie.</li>
</ul>

<h2>5. Préférences</h2>
<p><span class="key">Aide &gt; Préférences...</span> (Ctrl+,) ouvre les préférences :</p>
<table>
<tr><td><b>Vérifier les mises à jour au démarrage</b></td><td>Chercher une nouvelle version à chaque démarrage du jeu.</td></tr>
<tr><td><b>Choix du langage</b></td><td>Automatique (la langue de votre bureau), anglais, français ou allemand. Les textes changent aussitôt.</td></tr>
<tr><td><b>Niveau de difficulté</b></td><td>0 : l'anneau découvre les personnages. 1 : l'anneau montre seulement où ils sont ; un clic les découvre.</td></tr>
<tr><td><b>Montrer vos résultats</b></td><td>Affiche ou cache la vignette des résultats.</td></tr>
</table>
<p><b>Ok</b> garde les réglages ; <b>Annuler</b> revient à la langue d'avant. Les réglages, les places de la
loupe, de la vignette et des cachettes, et les images ajoutées sont gardés dans le dossier
<i>.config/Brandolfen</i> de votre dossier personnel, et reviennent au démarrage suivant.</p>

<h2>6. Touches et menus</h2>
<table>
<tr><td class="key">F1</td><td>Aide &gt; Aide de Quorvelle...</td><td>ce document</td></tr>
<tr><td class="key">Ctrl+N</td><td>Fichier &gt; Nouveau jeu</td><td>cacher à nouveau tous les personnages</td></tr>
<tr><td class="key">Ctrl+Q</td><td>Fichier &gt; Quitter</td><td>finir le jeu</td></tr>
<tr><td class="key">Ctrl+P</td><td>Outils &gt; Ajouter une image...</td><td>créer un nouveau personnage</td></tr>
<tr><td class="key">Ctrl+S</td><td>Outils &gt; Montrer toutes les images, Cacher toutes les images</td><td>voir et déplacer les cachettes</td></tr>
<tr><td class="key">Ctrl+L</td><td>Outils &gt; Liste des images</td><td>choisir, effacer ou restaurer des personnages</td></tr>
<tr><td class="key">Ctrl+,</td><td>Aide &gt; Préférences...</td><td>langue, niveau, vignette, mises à jour</td></tr>
<tr><td class="key">Ctrl+:</td><td>Aide &gt; À propos de Quorvelle...</td><td>la version et le site web</td></tr>
<tr><td class="key">Ctrl+;</td><td>Aide &gt; Vérifier les mises à jour</td><td>chercher tout de suite une nouvelle version</td></tr>
</table>
<p>Amusez-vous bien !</p>
)";

// Unlike the other two bodies, section 6 here adds a sentence before the table, because the table
// writes the modifier as Strg.
const char* const kGerman = R"(
<h1>Hilfe Quorvelle</h1>
<p><i>Ein Versteckspiel in einem Märchenschloss, für Kinder, die den Umgang mit der Maus oder dem Touchpad
lernen.</i></p>

<h2>1. Spielen</h2>
<p>Ein großes Bild eines Schlosses mit Türmen, Mauern, Wäldern und einem See füllt das Fenster. Achtzehn Figuren
verstecken sich darin: Feen, Prinzessinnen, eine Königin, Hexen, Zwerge, ein Drache, ein Monster, ein
Warzenschwein und weitere. Finde sie alle!</p>
<p>Der Mauszeiger ist ein goldener <b>Ring</b> mit einem kleinen Kreuz. Bewege ihn langsam über das Bild. Die
runde <b>Lupe</b> oben rechts zeigt vergrößert, worüber der Ring gerade gefahren ist.</p>
<ul>
<li>In Stufe <b>0</b> wird der Rahmen der Lupe rot und zeigt die Figur, sobald der Ring über ein Versteck kommt;
ein kurzes Ticken ertönt, und die Figur zählt als gefunden.</li>
<li>In Stufe <b>1</b> wird nur der Rahmen der Lupe rot, und im Ring erscheint eine Krone: Hier ist eine Figur,
und ein Klick deckt sie auf.</li>
<li>In beiden Stufen deckt ein Klick auf eine Figur sie auf und zählt sie.</li>
</ul>
<p>Jede gefundene Figur wird im Schloss durch ihr kleines rundes Bild an ihrem Versteck markiert. Das
<b>Ergebnisfenster</b> unten links zeigt, wie viele du gefunden hast und wie viele noch fehlen; sind alle
gefunden, applaudiert das Publikum. <span class="key">Ablage &gt; Neues Spiel</span> (Strg+N) versteckt sie alle
wieder.</p>
<p>Lupe und Ergebnisfenster lassen sich mit der Maus an einen anderen Platz ziehen; der Platz bleibt für das
nächste Mal erhalten.</p>

<h2>2. Eigene Bilder hinzufügen</h2>
<p>Jedes Bild kann eine neue Figur werden: ein Familienfoto, eine Zeichnung, ein Haustier. Wähle
<span class="key">Werkzeuge &gt; Ein Bild hinzufügen...</span> (Strg+P) und eine Datei: Gelesen werden JPEG, PNG,
TIFF, GIF, BMP, PDF, Photoshop, PICT, JPEG 2000 und Symboldateien. Während des Lesens zeigt ein kleines Fenster
den Dateinamen. Enthält die Datei mehrere Seiten oder Bilder, wähle eines in dem Fenster, das sie zeigt.</p>
<p>Danach zeigt das Fenster <b>Rahmung und Hintergrundfarbe</b> das Bild, mit drei Bedienelementen darunter:</p>
<ul>
<li><b>Zuschneiden</b>, die Taste links: Ein roter Rahmen erscheint über dem Bild. Ziehe an seinem Griff oben
links oder unten rechts, um seine Größe zu ändern (mit der Umschalttaste bleibt er quadratisch), oder ziehe ihn
von innen, um ihn zu verschieben; Lage und Größe stehen in seiner Mitte. Drücke die Taste erneut, um nur das
Innere des Rahmens zu behalten. Das Ergebnis lässt sich erneut zuschneiden.</li>
<li><b>Pipette</b>, die Taste in der Mitte: Drücke sie und klicke dann ins Bild, um die Farbe unter der Spitze
der Pipette als Hintergrundfarbe zu nehmen.</li>
<li><b>Farbfeld</b>, rechts: Es zeigt die Hintergrundfarbe; klicke darauf, um im Farbdialog eine andere zu
wählen. Die Hintergrundfarbe füllt die Lupe und das runde Vorschaubild hinter der Figur und scheint durch die
durchsichtigen Teile eines Bildes.</li>
</ul>
<p><b>Ok</b> fügt die Figur hinzu (ein noch nicht angewandter Rahmen wird vorher angewandt); <b>Abbrechen</b>
fügt nichts hinzu. Die neue Figur kommt in die Mitte des Fensters, und das Spiel zeigt die Bilder: Ziehe ihr
rundes Vorschaubild an das Versteck, das dir gefällt, und wähle dann <span class="key">Werkzeuge &gt; Ausblenden
Alle Bilder</span> (Strg+S), um zu spielen.</p>

<h2>3. Bilder anzeigen und Verstecke verschieben</h2>
<p><span class="key">Werkzeuge &gt; Alle Bilder anzeigen</span> (Strg+S) zeigt das runde Vorschaubild jeder Figur
an ihrem Versteck. Ziehe ein Vorschaubild, um seiner Figur ein neues Versteck zu geben.
<span class="key">Werkzeuge &gt; Ausblenden Alle Bilder</span> (noch einmal Strg+S) kehrt zum Spiel zurück und
speichert die neuen Plätze.</p>

<h2>4. Die Bilderliste</h2>
<p><span class="key">Werkzeuge &gt; Liste der Abbildungen</span> (Strg+L) zeigt jede Figur mit ihrem Bild.</p>
<ul>
<li>Setze oder entferne das Häkchen in der Spalte <b>V</b>, um festzulegen, ob eine Figur mitspielt.
Ausgelassene Figuren werden nicht gezählt.</li>
<li>Klicke auf das Bild einer Figur, die du hinzugefügt hast: Eine Taste <b>Löschen</b> erscheint. Sie markiert
das Bild als gelöscht (in der Liste erscheint ein rotes Kreuz); drücke sie erneut, nun <b>Wiederherstellen</b>,
um das Bild doch zu behalten. Die achtzehn Figuren des Spiels lassen sich auslassen, aber nicht löschen.</li>
<li><b>Ok</b> übernimmt die Auswahl und entfernt die als gelöscht markierten Bilder; <b>Abbrechen</b> verwirft
sie.</li>
</ul>

<h2>5. Einstellungen</h2>
<p><span class="key">Hilfe &gt; Einstellungen ...</span> (Strg+,) öffnet die Einstellungen:</p>
<table>
<tr><td><b>Nach Updates beim Start</b></td><td>Bei jedem Start des Spiels nach einer neuen Version suchen.</td></tr>
<tr><td><b>Auswahl der Sprache</b></td><td>Automatik (die Sprache deines Desktops), Englisch, Französisch oder Deutsch. Die Texte wechseln sofort.</td></tr>
<tr><td><b>Schwierigkeitsgrad</b></td><td>0: Der Ring deckt die Figuren auf. 1: Der Ring zeigt nur, wo sie sind; ein Klick deckt sie auf.</td></tr>
<tr><td><b>Zeigen Sie Ihre Ergebnisse</b></td><td>Zeigt oder verbirgt das Ergebnisfenster.</td></tr>
</table>
<p><b>Ok</b> behält die Einstellungen; <b>Abbrechen</b> kehrt zur vorigen Sprache zurück. Die Einstellungen, die
Plätze von Lupe, Ergebnisfenster und Verstecken sowie deine hinzugefügten Bilder werden im Ordner
<i>.config/Brandolfen</i> deines Benutzerordners aufbewahrt und sind beim nächsten Start wieder da.</p>

<h2>6. Tasten und Menüs</h2>
<p>Die Taste Strg heißt in den Menüs Ctrl.</p>
<table>
<tr><td class="key">F1</td><td>Hilfe &gt; Hilfe Quorvelle...</td><td>dieses Dokument</td></tr>
<tr><td class="key">Strg+N</td><td>Ablage &gt; Neues Spiel</td><td>alle Figuren wieder verstecken</td></tr>
<tr><td class="key">Strg+Q</td><td>Ablage &gt; Quitter</td><td>das Spiel beenden</td></tr>
<tr><td class="key">Strg+P</td><td>Werkzeuge &gt; Ein Bild hinzufügen...</td><td>eine neue Figur anlegen</td></tr>
<tr><td class="key">Strg+S</td><td>Werkzeuge &gt; Alle Bilder anzeigen, Ausblenden Alle Bilder</td><td>Verstecke sehen und verschieben</td></tr>
<tr><td class="key">Strg+L</td><td>Werkzeuge &gt; Liste der Abbildungen</td><td>Figuren wählen, löschen oder wiederherstellen</td></tr>
<tr><td class="key">Strg+,</td><td>Hilfe &gt; Einstellungen ...</td><td>Sprache, Stufe, Ergebnisfenster, Updates</td></tr>
<tr><td class="key">Strg+:</td><td>Hilfe &gt; Über Quorvelle...</td><td>die Version und die Webseite</td></tr>
<tr><td class="key">Strg+;</td><td>Hilfe &gt; Nach Updates suchen</td><td>sofort nach einer neuen Version suchen</td></tr>
</table>
<p>Viel Spaß!</p>
)";

bool writeDocument(const QString& path, const QString& title, const char* body)
{
    // The PDF is written to path and printed to by the QTextDocument below. Title and creator go
    // into the PDF's metadata.
    QPdfWriter writer(path);
    writer.setTitle(title);
    writer.setCreator(QStringLiteral("Quorvelle"));
    // At 300 dots per inch the layout works in printer units; the page size and margins below are
    // given in millimetres, so they do not depend on this value.
    writer.setResolution(300);
    // A4 portrait is 210 x 297 mm. With 16 mm left and right and 14 mm top and bottom, the text
    // area is 178 x 269 mm.
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(16, 14, 16, 14),
                                     QPageLayout::Millimeter));
    QTextDocument doc;
    // QTextDocument adds its own margin by default; setting it to zero leaves the page layout's
    // margins as the only border.
    doc.setDocumentMargin(0);
    // The style string comes first, so its style element heads the HTML that QTextDocument parses.
    doc.setHtml(QString::fromUtf8(kStyle) + QString::fromUtf8(body));
    // print lays the document out on the writer's page size and spreads it over as many pages as
    // the text needs.
    doc.print(&writer);
    // Reports each written file on standard output, one line per document.
    std::printf("wrote %s\n", qPrintable(path));
    return true;
}

} // namespace

bool writeHelpDocuments(const QString& folder)
{
    // Each file name is this base plus the language and extension. Example: for folder "out" the
    // English file is "out/MacHelpQuorvelleEnglish.pdf".
    const QString base = folder + QStringLiteral("/MacHelpQuorvelle");
    bool ok = writeDocument(base + QStringLiteral("English.pdf"), QStringLiteral("Quorvelle help"), kEnglish);
    // writeDocument is called before && ok, so all three documents are written whatever the
    // earlier results, and ok is true only if every call returned true.
    ok = writeDocument(base + QStringLiteral("French.pdf"), QStringLiteral("Aide de Quorvelle"), kFrench) && ok;
    ok = writeDocument(base + QStringLiteral("German.pdf"), QStringLiteral("Hilfe Quorvelle"), kGerman) && ok;
    return ok;
}

} // namespace resgen
