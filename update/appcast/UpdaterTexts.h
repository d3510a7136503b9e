#pragma once

#include <QString>

// The texts of the update windows in one language. %1, %2 are filled in by the caller.
struct UpdaterTexts {
    QString windowTitle;
    QString checking;
    QString upToDate;        // %1 the running version
    QString found;           // %1 the new version, %2 the running one
    QString notesHeading;
    QString download;
    QString later;
    QString cancel;
    QString ok;
    QString downloading;     // %1 the file name
    QString progress;        // %1 received, %2 total
    QString progressUnknown; // %1 received
    QString done;            // %1 the file's path
    QString showInFolder;
    QString errFeed;         // %1 the transfer's code
    QString errFeedInvalid;
    QString errAddress;
    QString errNotSigned;
    QString errTooLarge;
    QString errDownload;     // %1 the transfer's code
    QString errLength;
    QString errSignature;
    QString errSave;         // %1 the folder
    QString cancelled;

    // 0 English, 1 French, 2 German; any other value gives English.
    static const UpdaterTexts& forLanguage(int language);
};
