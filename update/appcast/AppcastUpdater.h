#pragma once

#include "update/appcast/UpdaterTexts.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

#include <memory>
#include <stdexcept>

class UpdaterUi;

// The update framework's error: raised synchronously by the updater's entry calls (never from
// inside the event loop) when the framework cannot be used. Message() is the text to show.
class UpdaterError : public std::runtime_error {
public:
    explicit UpdaterError(const QString& message)
        : std::runtime_error(message.toStdString())
    {
    }
    QString Message() const { return QString::fromUtf8(what()); }
};

// Where the feed is, which key signs the updates, the limits of a check and what the windows say.
// The program hands in its own; tests hand in theirs.
struct UpdaterConfig {
    QUrl feedUrl;
    QByteArray edPublicKey;     // raw 32-byte Ed25519 public key
    QString currentVersion;     // the running program's version
    QString downloadDir;        // the user's download folder; created when missing
    bool allowLoopbackHttp = false; // plain http to 127.0.0.1 / ::1 only; tests only
    int timeoutMs = 30000;      // per transfer, without progress
    int feedDeadlineMs = 60000; // the whole feed, however it trickles in
    int fileDeadlineMs = 1800000; // the whole update file
    qint64 maxFeedBytes = qint64(1) << 20;
    qint64 maxFileBytes = qint64(512) << 20;
    UpdaterTexts texts = UpdaterTexts::table()[std::size_t(0)];
    // The windows of an interactive check (not owned); nullptr: the updater's own.
    UpdaterUi* ui = nullptr;
};

// One item of the feed. The first three are what the updater's events report.
struct AppcastItem {
    QString Title;
    QString DisplayVersionString; // short version string, else the version
    QString DSASignature;         // read only to be logged; never trusted
    QString version;              // the version used to order items
    QString releaseNotes;         // the item's description (shown as restricted text)
    QUrl releaseNotesLink;
    QUrl enclosureUrl;
    qint64 enclosureLength = 0;   // 0 when the feed gives none
    QString enclosureType;
    QByteArray edSignature;       // the decoded Ed25519 signature; empty when missing or bad
    QString os;
};

struct Appcast {
    QString title;
    QList<AppcastItem> items;
};

// The update framework's stand-in: reads the feed, picks the newest item for this platform,
// and (in an interactive check) offers, downloads and verifies it, then shows where the file
// is. A downloaded file is never run, opened, extracted or made executable.
// One check runs at a time: a call while one runs is ignored.
class AppcastUpdater : public QObject {
    Q_OBJECT
public:
    enum class Outcome {
        UpToDate,     // no item newer than the running version
        UpdateFound,  // a silent check found one, or the user chose Later
        Downloaded,   // the verified file is in the download folder
        Cancelled,    // the user stopped the download
        Failed        // an error was reported (interactive) or logged (silent)
    };
    Q_ENUM(Outcome)

    // Throws UpdaterError with a message when the configuration cannot be used.
    explicit AppcastUpdater(const UpdaterConfig& config);
    ~AppcastUpdater() override;

    // True when the configuration can be used: the feed address passes the address rule and the
    // public key decodes. The folder argument (where the framework would sit) is not needed here.
    static bool LoadFramework(const QString& frameworkFolder, const UpdaterConfig& config);

    // Takes effect at the next check.
    void setConfig(const UpdaterConfig& config);
    const UpdaterConfig& config() const { return config_; }

    // A check with windows: progress, offer, download, result or error.
    void checkForUpdates();
    // A check without any window; it stops once the feed is read and the events are raised.
    void checkForUpdateInformation();
    bool isChecking() const;

Q_SIGNALS:
    void finished(AppcastUpdater::Outcome outcome);

protected:
    virtual void didFinishLoadingAppcast(const Appcast& appcast);
    virtual void didFindValidUpdate(const AppcastItem& item);
    virtual void updaterDidNotFindUpdate();
    virtual void willInstallUpdate(const AppcastItem& item);

private:
    class Check;
    enum class Mode { Interactive, Silent };
    UpdaterUi* ui() const;
    void startCheck(Mode mode);

    UpdaterConfig config_;
    std::unique_ptr<Check> check_;
};
