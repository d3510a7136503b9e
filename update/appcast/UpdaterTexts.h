#pragma once

#include <QString>

#include <array>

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
    QString errFeed;         // %1 why, from cause()
    QString errFeedInvalid;
    QString errAddress;
    QString errNotSigned;
    QString errTooLarge;
    QString errDownload;     // %1 why, from cause()
    QString errLength;
    QString errSignature;
    QString errSave;         // %1 the folder
    QString cancelled;
    // Why a transfer failed, in words.
    QString causeNotFound;
    QString causeRefused;
    QString causeNoAnswer;
    QString causeCertificate;
    QString causeStatus;     // %1 the server's HTTP status
    QString causeTooLarge;
    QString causeCutShort;
    QString causeNotAllowed;
    QString causeRedirects;
    QString causeWrite;
    QString causeOther;

    // The words for a transfer's result code (HttpFetch::Code) and the server's status.
    QString cause(int code, int httpStatus) const;

    // English, French, German.
    static const std::array<UpdaterTexts, 3>& table();
};
