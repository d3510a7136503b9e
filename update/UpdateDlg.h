#pragma once

#include "common/VersionRule.h"
#include "platform/SingleInstance.h"

#include <QByteArray>
#include <QDialog>

#include <memory>

class DownloadCURL;
class QBuffer;
class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;
class ReleaseNotesView;

// The web update-check dialog: fetches the description page at WebAdress, takes its title (the
// version it describes) and shows the page, with Yes, No, Ok and Abort. While the page is awaited
// a status line blinks once a second, and on the sixteenth tick the user is asked whether to go on.
// One instance, created hidden on first use; the update texts caption it.
//
// The page stays in memory and is shown as restricted rich text: no script, no picture, no style
// sheet, nothing fetched or read from the disk. One search per showing; it ends with the fetch,
// and a fetch that brings no page with a title is reported at once.
class UpdateDlg : public QDialog, public SingleInstance<UpdateDlg> {
    Q_OBJECT
    friend class SingleInstance<UpdateDlg>;

public:
    static constexpr ComponentVersion VersionTexts{"UpdateDlg", "2.1.3", "2.0.9"};

    ~UpdateDlg() override;

    // Set false when the viewer reports an error.
    bool NoError = false;
    // The program's short version, stored once a page title was found.
    QString ActualProgVersion;
    bool VersionFound = false;
    QString ActualWebVersion;
    // The description page's address; whoever shows the dialog sets it.
    QString WebAdress;
    int result = 0;
    // True when the user answered Yes.
    bool IsOk = false;
    // The version-format (or page-not-found) message was shown; it is shown once per instance.
    bool MsgAlreadyPublished = false;
    bool MsgBAlreadyPublished = false;
    // Timer ticks since the search (or the last Yes to go on) started.
    int NumberOfTry = 0;

    ReleaseNotesView* HTMLViewer1 = nullptr;
    QPushButton* PBNo = nullptr;
    QPushButton* PBYes = nullptr;
    QPushButton* PBOk = nullptr;
    QLabel* STProgramIsUpdate = nullptr;
    QProgressBar* ProgBarURL = nullptr;
    QPushButton* PBAbort = nullptr;
    QTimer* TimerUpdate = nullptr;

    void HTMLViewer1_DocumentComplete(const QString& url);
    void HTMLViewer1_Error(int errorNumber, const QString& errorMessage);
    void HTMLViewer1_DocumentProgressChanged(const QString& url, int percent);
    void PBNo_Action();
    void PBYes_Action();
    void PBOk_Action();
    void PBAbort_Action();
    void TimerUpdate_Action();
    // The first showing: the buttons' height.
    void Event_Open();
    // Each showing: places the controls, starts the status timer and fetches WebAdress.
    void Event_Activate();

    // Whether prog is older than web, both "a.b.c"; each of the first three fields compared as a
    // number. Texts with fewer fields give a message (once per instance) and false.
    bool IsProgVersionLessThanWebVersion(const QString& prog, const QString& web);
    // Ends the search: the fetch stops, the page goes, the window hides.
    void DoAbort();
    // Fetches the page at url into memory; once it is in, shows it when it has a title.
    void DownloadDescription(const QString& url);
    // Receives the title of a page just fetched; nothing here.
    virtual void TitleHasChanged(const QString& title);
    virtual void CheckVersion();

    // The text between the first "<Title>" and the next "</Title>", any letter case; *found is
    // false when either tag is missing.
    static QString TitleOf(const QString& page, bool* found);

    // A fetch of the page runs.
    bool isSearching() const;
    // The page as received; empty before a fetch and once the search has ended.
    const QByteArray& descriptionPage() const { return page_; }

Q_SIGNALS:
    // The fetch of the page ended with this code (0: the page came).
    void descriptionFetched(int code);

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void reject() override;
    // A change of UI language sets the captions again, from the update texts. While the dialog
    // is in front, the Edit menu's clear, copy, cut, paste and select-all act on the page viewer.
    void changeEvent(QEvent* event) override;

private:
    UpdateDlg();
    void onDescriptionFetched(int code);
    // The go-on question; Yes waits on (or fetches again after a failure), No ends the search.
    void askToContinue();
    void endSearch(bool isOk);
    void stopFetch();
    void bindEditMenu(bool bound);

    QByteArray page_;
    // Receives the page; outlives every fetch that writes into it.
    std::unique_ptr<QBuffer> sink_;
    std::unique_ptr<DownloadCURL> fetch_;
    bool opened_ = false;
    bool asking_ = false;
    // The last fetch ended without a page to show.
    bool fetchFailed_ = false;
    QList<QMetaObject::Connection> editBindings_;
};
