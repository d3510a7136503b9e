#pragma once

#include "platform/FileItem.h"
#include "platform/SingleInstance.h"
#include "update/DownloadCURL.h"
#include "update/appcast/SafeDownload.h"

#include <QDialog>

#include <memory>

class QLabel;
class QProgressBar;
class QPushButton;

// The download window: fetches UpdateURL to the Desktop under the first free name made from
// UpdateFileName, with a progress bar and a result line. Every transfer shows its progress here.
// One instance, created hidden on first use.
//
// The file is written under a temporary name beside its destination and takes its name only once
// it is judged good, so an error or a short file leaves nothing behind. A good file has at least
// 512 bytes, as many as the server announced when it announced a length.
class WLoadUpdate : public QDialog, public DownloadProgressView, public SingleInstance<WLoadUpdate> {
    Q_OBJECT
    friend class SingleInstance<WLoadUpdate>;

public:
    // Fewer bytes than this is no update file.
    static constexpr qint64 MinimumSize = 512;

    ~WLoadUpdate() override;

    // True after a good download; false after a showing, a failed download or Cancel.
    bool IsOk = false;

    QLabel* LabelUrl = nullptr;
    QLabel* Result = nullptr;
    QProgressBar* PBProgress = nullptr;
    QPushButton* PBGo = nullptr;
    QPushButton* PBCancel = nullptr;
    QPushButton* PBUpdate = nullptr;

    // Starts the download; ignored while one runs.
    void PBGo_Action();
    // Stops a running download (its partial file goes) and hides the window.
    void PBCancel_Action();
    void PBUpdate_Action();
    // The window's starting state; run once per showing.
    void Event_Activate();

    // Chooses UpdateFile among the free names on the Desktop and downloads UpdateURL into it.
    void Download();
    // Downloads url into f; the outcome comes in the result line once the transfer ends.
    void DoDownload(const QString& url, const platform::FileItem& f);

    bool isDownloading() const;

    // Candidate n of the file names for a name and its extension: the name less the first
    // occurrence of the extension, then " (n)" for n from 1, then the extension; made a plain
    // name that stays inside its folder.
    static QString candidateName(const QString& fileName, const QString& ext, int n);
    // Where downloads go: the Desktop, or the download folder (made when missing) when there is
    // no Desktop or it is the home folder itself; empty when neither can be used.
    static QString destinationFolder();

    // Makes every transfer show its progress in this window, created hidden when needed.
    static void showProgressOfTransfers();

    void setProgress(int percent) override;
    void setResultText(const QString& text) override;

Q_SIGNALS:
    // A download ended: the result line and IsOk tell how.
    void downloadEnded();

protected:
    void showEvent(QShowEvent* event) override;
    void reject() override;
    // A change of UI language sets the captions again, from the update texts.
    void changeEvent(QEvent* event) override;

private:
    WLoadUpdate();
    void onTransferEnded(int code);
    void endDownload(const QString& resultText, bool ok);
    bool keepFile(platform::FileItem& f);

    // The download until it is judged; removed with it unless it was kept.
    std::unique_ptr<SafeDownload> part_;
    // The transfer of the last download.
    std::unique_ptr<DownloadCURL> d;
};
