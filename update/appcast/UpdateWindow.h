/*
 * Declares the single dialog that carries out the UpdaterUi calls of an interactive update check,
 * plus a QTextBrowser subclass for the release notes. The updater calls the UpdaterUi methods in
 * the order of the check. Those calls move the dialog between the Page entries and keep any
 * callback they were given until the user answers or leaves the window.
 */
#pragma once

#include "platform/SingleInstance.h"
#include "update/appcast/UpdaterTexts.h"
#include "update/appcast/UpdaterUi.h"

#include <QDialog>
#include <QTextBrowser>

// Forward declarations are enough here because the class holds only pointers to these widgets.
class QLabel;
class QProgressBar;
class QPushButton;

// Release notes from the feed: restricted rich text that loads nothing and follows no link.
class ReleaseNotesView : public QTextBrowser {
    Q_OBJECT
public:
    explicit ReleaseNotesView(QWidget* parent = nullptr);
    // QTextBrowser calls loadResource for each image, style sheet or other resource that the
    // notes' HTML refers to.
    QVariant loadResource(int type, const QUrl& name) override;
};

// The windows of an interactive update check, as pages of one window: checking, up to date,
// update found (Download is the default), downloading with Cancel, done, error. Closing the
// window answers Later or Cancel.
class UpdateWindow : public QDialog, public UpdaterUi, public SingleInstance<UpdateWindow> {
    Q_OBJECT
    friend class SingleInstance<UpdateWindow>;

public:
    void setTexts(const UpdaterTexts& texts) override;
    void showChecking(std::function<void()> cancel) override;
    void showUpToDate(const QString& currentVersion) override;
    void offerUpdate(const AppcastItem& item, const QString& currentVersion,
                     std::function<void(bool download)> answer) override;
    void showDownloading(const QString& fileName, qint64 total, std::function<void()> cancel) override;
    void showProgress(qint64 received, qint64 total) override;
    void showDownloaded(const QString& filePath) override;
    void showError(const QString& message) override;
    void dismiss() override;

    // For tests: the controls of each page.
    QLabel* messageLabel() const { return message_; }
    QPushButton* okButton() const { return ok_; }
    QPushButton* showFolderButton() const { return showFolder_; }
    QPushButton* downloadButton() const { return download_; }
    QPushButton* laterButton() const { return later_; }
    QPushButton* cancelButton() const { return cancel_; }
    QLabel* offerLabel() const { return offer_; }
    ReleaseNotesView* notesView() const { return notes_; }
    QLabel* progressLabel() const { return progressText_; }
    QProgressBar* progressBar() const { return progress_; }
    QLabel* checkingLabel() const { return checking_; }
    QPushButton* checkingCancelButton() const { return checkingCancel_; }
    int currentPage() const;

    enum Page { CheckingPage, MessagePage, OfferPage, DownloadPage };

public Q_SLOTS:
    // Escape on a QDialog calls reject(). It is overridden together with closeEvent, so every way
    // of leaving the window goes through the same answer.
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // The constructor is private and SingleInstance is a friend, so instances can only be obtained
    // through SingleInstance.
    UpdateWindow();
    void showPage(Page page);
    void answer(bool download);
    void cancelRunning();

    QList<QWidget*> pages_;
    QLabel* checking_;
    QPushButton* checkingCancel_;
    QLabel* message_;
    QPushButton* showFolder_;
    QPushButton* ok_;
    QLabel* offer_;
    QLabel* notesHeading_;
    ReleaseNotesView* notes_;
    QPushButton* later_;
    QPushButton* download_;
    QLabel* downloading_;
    QProgressBar* progress_;
    QLabel* progressText_;
    QPushButton* cancel_;

    // These hold the Cancel handler from showChecking or showDownloading and the answer handler
    // from offerUpdate. The UpdaterUi contract allows each to reach the updater at most once.
    std::function<void()> cancelCallback_;
    std::function<void(bool)> answerCallback_;
    QString savedFolder_;
    // Starts with the first table entry, the English texts, so the pages have words even before
    // setTexts is called.
    UpdaterTexts texts_ = UpdaterTexts::table()[std::size_t(0)];
};
