/*
 * Builds the strings of the update windows in three languages and serves them from one shared
 * table. It also turns an HttpFetch result code into a short reason phrase. Each language function
 * fills a fresh UpdaterTexts, and table() calls all three once, on first use, keeping them in a
 * fixed order with English first. cause() reads its phrase from the same object it is called on,
 * so the reason always matches the language of the message that embeds it.
 */
#include "update/appcast/UpdaterTexts.h"

#include "update/appcast/HttpFetch.h"

namespace {

// Builds the English texts, entry 0 of table(), which UpdateWindow also uses as its starting
// texts.
UpdaterTexts english()
{
    // Starts from a default UpdaterTexts, so any field not assigned below stays an empty QString.
    // A new field must therefore be set in all three language functions.
    UpdaterTexts t;
    t.windowTitle = QStringLiteral("Software Update");
    t.checking = QStringLiteral("Checking for updates…");
    t.upToDate = QStringLiteral("Quorvelle %1 is the newest version available.");
    // With two markers, QString::arg fills the lowest-numbered one first. The new version must be
    // passed before the running one: found.arg("2.1").arg("2.0") gives "… 2.1 is available. You
    // have version 2.0."
    t.found = QStringLiteral("Quorvelle %1 is available. You have version %2.\nDo you want to download it now?");
    t.notesHeading = QStringLiteral("What's new:");
    t.download = QStringLiteral("Download");
    t.later = QStringLiteral("Later");
    t.cancel = QStringLiteral("Cancel");
    t.ok = QStringLiteral("OK");
    t.downloading = QStringLiteral("Downloading %1…");
    t.progress = QStringLiteral("%1 of %2");
    t.progressUnknown = QStringLiteral("%1 received");
    // Adjacent literals inside QStringLiteral join into one string. The \n before and after the
    // path put it on a line of its own, followed by a blank line.
    t.done = QStringLiteral("The update was downloaded and its signature checked. It is saved as:\n%1\n\n"
                            "It has not been opened or installed; install it when you are ready.");
    t.showInFolder = QStringLiteral("Show in Folder");
    t.errFeed = QStringLiteral("The update information could not be loaded (%1). Please try again later.");
    t.errFeedInvalid = QStringLiteral("The update information is damaged or not in the expected format.");
    t.errAddress = QStringLiteral("The update's address is not a secure (https) address, so it was not downloaded.");
    t.errNotSigned = QStringLiteral("The update has no valid signature, so it was not downloaded.");
    t.errTooLarge = QStringLiteral("The update is larger than allowed, so it was not downloaded.");
    t.errDownload = QStringLiteral("The update could not be downloaded (%1). No file was kept.");
    t.errLength = QStringLiteral("The downloaded file does not have the announced size. It was deleted.");
    t.errSignature = QStringLiteral("The downloaded file does not match its signature and may have been altered. "
                                    "It was deleted.");
    t.errSave = QStringLiteral("The update could not be saved in the folder %1.");
    t.cancelled = QStringLiteral("The download was cancelled. No file was kept.");
    // The cause phrases are lowercase fragments with no final period because they fill the
    // parentheses of errFeed and errDownload. For example, errDownload with causeNoAnswer reads
    // "…could not be downloaded (the server did not answer in time)."
    t.causeNotFound = QStringLiteral("the server's name was not found");
    t.causeRefused = QStringLiteral("the server refused the connection");
    t.causeNoAnswer = QStringLiteral("the server did not answer in time");
    t.causeCertificate = QStringLiteral("the server's certificate is not trusted");
    t.causeStatus = QStringLiteral("the server answered with status %1");
    t.causeTooLarge = QStringLiteral("the file is larger than allowed");
    t.causeCutShort = QStringLiteral("the transfer was cut short");
    t.causeNotAllowed = QStringLiteral("the address is not allowed");
    t.causeRedirects = QStringLiteral("the server redirected too many times");
    t.causeWrite = QStringLiteral("the file could not be written");
    t.causeOther = QStringLiteral("the connection failed");
    return t;
}

// Builds the French texts, entry 1 of table(). Every field carries the same markers as its English
// counterpart, so callers fill them the same way whatever the language.
UpdaterTexts french()
{
    UpdaterTexts t;
    t.windowTitle = QStringLiteral("Mise à jour du logiciel");
    t.checking = QStringLiteral("Recherche de mises à jour…");
    t.upToDate = QStringLiteral("Quorvelle %1 est la version la plus récente.");
    // The markers keep their numbers even where the sentence is reworded, so %1 is still the new
    // version and %2 the running one.
    t.found = QStringLiteral("Quorvelle %1 est disponible. Vous avez la version %2.\n"
                             "Voulez-vous la télécharger maintenant ?");
    t.notesHeading = QStringLiteral("Nouveautés :");
    t.download = QStringLiteral("Télécharger");
    t.later = QStringLiteral("Plus tard");
    t.cancel = QStringLiteral("Annuler");
    t.ok = QStringLiteral("OK");
    t.downloading = QStringLiteral("Téléchargement de %1…");
    t.progress = QStringLiteral("%1 sur %2");
    t.progressUnknown = QStringLiteral("%1 reçus");
    // The path stays between two line breaks here too, so it keeps its own line in every language.
    t.done = QStringLiteral("La mise à jour a été téléchargée et sa signature vérifiée. Elle est enregistrée sous :\n"
                            "%1\n\nElle n'a été ni ouverte ni installée ; installez-la quand vous le souhaitez.");
    t.showInFolder = QStringLiteral("Afficher dans le dossier");
    t.errFeed = QStringLiteral("Les informations de mise à jour n'ont pas pu être chargées (%1). "
                               "Veuillez réessayer plus tard.");
    t.errFeedInvalid = QStringLiteral("Les informations de mise à jour sont endommagées ou n'ont pas le format attendu.");
    t.errAddress = QStringLiteral("L'adresse de la mise à jour n'est pas une adresse sécurisée (https) ; "
                                  "elle n'a pas été téléchargée.");
    t.errNotSigned = QStringLiteral("La mise à jour n'a pas de signature valide ; elle n'a pas été téléchargée.");
    t.errTooLarge = QStringLiteral("La mise à jour dépasse la taille autorisée ; elle n'a pas été téléchargée.");
    t.errDownload = QStringLiteral("La mise à jour n'a pas pu être téléchargée (%1). "
                                   "Aucun fichier n'a été conservé.");
    t.errLength = QStringLiteral("Le fichier téléchargé n'a pas la taille annoncée. Il a été supprimé.");
    t.errSignature = QStringLiteral("Le fichier téléchargé ne correspond pas à sa signature et a peut-être été "
                                    "modifié. Il a été supprimé.");
    t.errSave = QStringLiteral("La mise à jour n'a pas pu être enregistrée dans le dossier %1.");
    t.cancelled = QStringLiteral("Le téléchargement a été annulé. Aucun fichier n'a été conservé.");
    t.causeNotFound = QStringLiteral("le nom du serveur est introuvable");
    t.causeRefused = QStringLiteral("le serveur a refusé la connexion");
    t.causeNoAnswer = QStringLiteral("le serveur n'a pas répondu à temps");
    t.causeCertificate = QStringLiteral("le certificat du serveur n'est pas digne de confiance");
    t.causeStatus = QStringLiteral("le serveur a répondu avec le code %1");
    t.causeTooLarge = QStringLiteral("le fichier dépasse la taille autorisée");
    t.causeCutShort = QStringLiteral("le transfert a été interrompu");
    t.causeNotAllowed = QStringLiteral("l'adresse n'est pas autorisée");
    t.causeRedirects = QStringLiteral("le serveur a redirigé trop de fois");
    t.causeWrite = QStringLiteral("le fichier n'a pas pu être écrit");
    t.causeOther = QStringLiteral("la connexion a échoué");
    return t;
}

// Builds the German texts, entry 2 of table().
UpdaterTexts german()
{
    UpdaterTexts t;
    t.windowTitle = QStringLiteral("Softwareaktualisierung");
    t.checking = QStringLiteral("Suche nach Updates…");
    t.upToDate = QStringLiteral("Quorvelle %1 ist die neueste Version.");
    t.found = QStringLiteral("Quorvelle %1 ist verfügbar. Sie haben Version %2.\n"
                             "Möchten Sie das Update jetzt herunterladen?");
    t.notesHeading = QStringLiteral("Neuigkeiten:");
    t.download = QStringLiteral("Herunterladen");
    t.later = QStringLiteral("Später");
    t.cancel = QStringLiteral("Abbrechen");
    t.ok = QStringLiteral("OK");
    // The marker moves to the start of the sentence. arg replaces it wherever it stands, so the
    // file name is passed the same way as for the other languages.
    t.downloading = QStringLiteral("%1 wird heruntergeladen…");
    t.progress = QStringLiteral("%1 von %2");
    t.progressUnknown = QStringLiteral("%1 empfangen");
    // The two literals join into one string. %1 is still the saved file's path.
    t.done = QStringLiteral("Das Update wurde heruntergeladen und seine Signatur geprüft. Es ist gespeichert unter:\n"
                            "%1\n\nEs wurde weder geöffnet noch installiert; installieren Sie es, wann Sie möchten.");
    t.showInFolder = QStringLiteral("Im Ordner zeigen");
    t.errFeed = QStringLiteral("Die Update-Informationen konnten nicht geladen werden (%1). "
                               "Bitte versuchen Sie es später noch einmal.");
    t.errFeedInvalid = QStringLiteral("Die Update-Informationen sind beschädigt oder haben nicht das erwartete Format.");
    t.errAddress = QStringLiteral("Die Adresse des Updates ist keine sichere (https) Adresse; "
                                  "es wurde nicht heruntergeladen.");
    t.errNotSigned = QStringLiteral("Das Update hat keine gültige Signatur; es wurde nicht heruntergeladen.");
    t.errTooLarge = QStringLiteral("Das Update ist größer als erlaubt; es wurde nicht heruntergeladen.");
    t.errDownload = QStringLiteral("Das Update konnte nicht heruntergeladen werden (%1). "
                                   "Es wurde keine Datei behalten.");
    t.errLength = QStringLiteral("Die heruntergeladene Datei hat nicht die angekündigte Größe. Sie wurde gelöscht.");
    t.errSignature = QStringLiteral("Die heruntergeladene Datei passt nicht zu ihrer Signatur und wurde "
                                    "möglicherweise verändert. Sie wurde gelöscht.");
    t.errSave = QStringLiteral("Das Update konnte nicht im Ordner %1 gespeichert werden.");
    t.cancelled = QStringLiteral("Der Download wurde abgebrochen. Es wurde keine Datei behalten.");
    t.causeNotFound = QStringLiteral("der Name des Servers wurde nicht gefunden");
    t.causeRefused = QStringLiteral("der Server hat die Verbindung abgelehnt");
    t.causeNoAnswer = QStringLiteral("der Server hat nicht rechtzeitig geantwortet");
    t.causeCertificate = QStringLiteral("dem Zertifikat des Servers wird nicht vertraut");
    t.causeStatus = QStringLiteral("der Server antwortete mit Status %1");
    t.causeTooLarge = QStringLiteral("die Datei ist größer als erlaubt");
    t.causeCutShort = QStringLiteral("die Übertragung wurde abgebrochen");
    t.causeNotAllowed = QStringLiteral("die Adresse ist nicht erlaubt");
    t.causeRedirects = QStringLiteral("der Server hat zu oft umgeleitet");
    t.causeWrite = QStringLiteral("die Datei konnte nicht geschrieben werden");
    t.causeOther = QStringLiteral("die Verbindung ist fehlgeschlagen");
    return t;
}

} // namespace

// Returns the sets in a fixed order: index 0 English, 1 French, 2 German. The array size here and
// in the header must grow together when a language is added.
const std::array<UpdaterTexts, 3>& UpdaterTexts::table()
{
    // A function-local static is built once, on the first call, and C++ runs that initialization
    // only once even when several threads call together. The returned reference stays valid until
    // the program ends.
    static const std::array<UpdaterTexts, 3> texts{english(), french(), german()};
    return texts;
}

// Takes the code as a plain int, so any value is accepted. httpStatus is read only for HttpError
// and ignored for every other code.
QString UpdaterTexts::cause(int code, int httpStatus) const
{
    switch (code) {
    case HttpFetch::CouldNotResolve:
        return causeNotFound;
    case HttpFetch::CouldNotConnect:
        return causeRefused;
    case HttpFetch::TimedOut:
        return causeNoAnswer;
    case HttpFetch::TlsError:
        return causeCertificate;
    case HttpFetch::HttpError:
        // This is the only cause phrase with a marker. A code of HttpError with status 404 gives
        // "the server answered with status 404" in the English texts.
        return causeStatus.arg(httpStatus);
    case HttpFetch::TooLarge:
        return causeTooLarge;
    case HttpFetch::PartialFile:
        return causeCutShort;
    case HttpFetch::NotAllowed:
        return causeNotAllowed;
    case HttpFetch::TooManyRedirects:
        return causeRedirects;
    case HttpFetch::WriteError:
        return causeWrite;
    // Any value not listed above, including codes added to HttpFetch later, gets the generic
    // connection phrase. The message that embeds it therefore never has empty parentheses.
    default:
        return causeOther;
    }
}
