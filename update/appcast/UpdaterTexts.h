#pragma once

#include "common/UILanguage.h"

#include <QString>

// The texts of the update windows in the UI language. %1, %2 are filled in by the caller.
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

    // English, French, German.
    static const UILanguage::Table<UpdaterTexts>& table();
    // The texts of the language last applied; English before the first.
    static const UpdaterTexts& current();
    // Takes the texts of Langage; any other index changes nothing.
    static void apply();
    // Back to English, as before the first apply (for tests).
    static void reset();
};
