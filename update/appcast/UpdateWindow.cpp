/*
 * The update dialog has four pages in one window: checking, message, offer with release notes, and
 * download progress. showPage shows one page, reapplies every title and button text from texts_,
 * resizes the window and picks the Return default. Each show method stores the callback its page
 * answers to and clears the other one. cancelRunning and answer take the callback out with
 * std::exchange before running it, so a second click finds none unless a new one was stored
 * meanwhile.
 */
#include "update/appcast/UpdateWindow.h"

#include "platform/Environment.h"
#include "update/appcast/AppcastUpdater.h"
#include "update/appcast/ReleaseNotes.h"
#include "update/appcast/UpdaterTexts.h"

#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QLabel* plainLabel(QWidget* parent)
{
    auto* label = new QLabel(parent);
    // Plain text, so a version string or error message from the feed is never read as markup.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

// A page: its contents above, its buttons in a row at the bottom right.
QWidget* page(QWidget* window, std::initializer_list<QWidget*> contents,
              std::initializer_list<QPushButton*> buttons, int stretchIndex = -1)
{
    auto* w = new QWidget(window);
    auto* column = new QVBoxLayout(w);
    int i = 0;
    for (QWidget* c : contents) {
        c->setParent(w);
        // The content at stretchIndex takes the spare height; with no index, a stretch below the
        // contents keeps them at the top and the buttons at the bottom.
        column->addWidget(c, i == stretchIndex ? 1 : 0);
        ++i;
    }
    if (stretchIndex < 0)
        column->addStretch(1);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    for (QPushButton* b : buttons) {
        b->setParent(w);
        row->addWidget(b);
    }
    column->addLayout(row);
    column->setContentsMargins(0, 0, 0, 0);
    // The window must already have a layout; the constructor creates it before any page is built.
    // Every page starts hidden.
    window->layout()->addWidget(w);
    w->hide();
    return w;
}

QString sizeText(qint64 bytes)
{
    return QLocale().formattedDataSize(bytes);
}

} // namespace

ReleaseNotesView::ReleaseNotesView(QWidget* parent)
    : QTextBrowser(parent)
{
    // Links in the notes open neither inside the view nor through the system.
    setOpenLinks(false);
    setOpenExternalLinks(false);
    setUndoRedoEnabled(false);
    setReadOnly(true);
}

QVariant ReleaseNotesView::loadResource(int type, const QUrl& name)
{
    // No pictures, style sheets or pages: not from the disk, not from the network.
    Q_UNUSED(type);
    Q_UNUSED(name);
    // An empty result for every type and name, so nothing the notes refer to is ever loaded.
    return {};
}

UpdateWindow::UpdateWindow()
    : QDialog(nullptr, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , checking_(plainLabel(this))
    , checkingCancel_(new QPushButton(this))
    , message_(plainLabel(this))
    , showFolder_(new QPushButton(this))
    , ok_(new QPushButton(this))
    , offer_(plainLabel(this))
    , notesHeading_(plainLabel(this))
    , notes_(new ReleaseNotesView(this))
    , later_(new QPushButton(this))
    , download_(new QPushButton(this))
    , downloading_(plainLabel(this))
    , progress_(new QProgressBar(this))
    , progressText_(plainLabel(this))
    , cancel_(new QPushButton(this))
{
    setObjectName(QStringLiteral("UpdateWindow"));
    setModal(false);
    setMinimumWidth(480);
    auto* busy = new QProgressBar(this);
    // Range 0..0 makes an indeterminate busy bar.
    busy->setRange(0, 0);
    busy->setTextVisible(false);
    progress_->setRange(0, 100);

    // One page shown at a time; hidden pages take no room, so the window fits the page shown.
    new QVBoxLayout(this);
    // The order must match the Page values, because showPage and currentPage compare list indexes
    // with them. Index 2 gives the notes view the spare height of the offer page.
    pages_ = {page(this, {checking_, busy}, {checkingCancel_}), page(this, {message_}, {showFolder_, ok_}),
              page(this, {offer_, notesHeading_, notes_}, {later_, download_}, 2),
              page(this, {downloading_, progress_, progressText_}, {cancel_})};

    // Each page names its own default; focus moving between buttons does not change it.
    for (QPushButton* b : {checkingCancel_, showFolder_, ok_, later_, download_, cancel_})
        b->setAutoDefault(false);
    connect(checkingCancel_, &QPushButton::clicked, this, &UpdateWindow::cancelRunning);
    connect(cancel_, &QPushButton::clicked, this, &UpdateWindow::cancelRunning);
    connect(download_, &QPushButton::clicked, this, [this] { answer(true); });
    connect(later_, &QPushButton::clicked, this, [this] { answer(false); });
    connect(ok_, &QPushButton::clicked, this, &UpdateWindow::dismiss);
    connect(showFolder_, &QPushButton::clicked, this, [this] {
        if (!savedFolder_.isEmpty())
            platform::Environment::instance().openUrl(QUrl::fromLocalFile(savedFolder_));
    });
}

int UpdateWindow::currentPage() const
{
    for (int i = 0; i < pages_.size(); ++i) {
        if (!pages_[i]->isHidden())
            return i;
    }
    // -1 until a page is first shown, since page() hides each one.
    return -1;
}

void UpdateWindow::showPage(Page p)
{
    const UpdaterTexts& t = texts_;
    // Texts are set again on every page change, so a setTexts call takes effect at the next page
    // shown.
    setWindowTitle(t.windowTitle);
    checking_->setText(t.checking);
    checkingCancel_->setText(t.cancel);
    showFolder_->setText(t.showInFolder);
    ok_->setText(t.ok);
    notesHeading_->setText(t.notesHeading);
    later_->setText(t.later);
    download_->setText(t.download);
    cancel_->setText(t.cancel);

    for (int i = 0; i < pages_.size(); ++i)
        pages_[i]->setVisible(i == p);
    // Activating the layout first lets adjustSize measure the newly visible page, not the one just
    // hidden.
    layout()->activate();
    adjustSize();
    // One default button per page: what Return does there.
    for (QPushButton* b : {checkingCancel_, showFolder_, ok_, later_, download_, cancel_})
        b->setDefault(false);
    // For example, the offer page makes Download the default, so Return accepts the offer.
    QPushButton* def = p == CheckingPage ? checkingCancel_
        : p == MessagePage               ? ok_
        : p == OfferPage                 ? download_
                                         : cancel_;
    def->setDefault(true);
    if (!isVisible())
        show();
    raise();
    activateWindow();
    def->setFocus();
}

void UpdateWindow::setTexts(const UpdaterTexts& texts)
{
    texts_ = texts;
}

void UpdateWindow::showChecking(std::function<void()> cancel)
{
    cancelCallback_ = std::move(cancel);
    // Cleared so that Escape while checking cancels rather than answering an earlier offer.
    answerCallback_ = nullptr;
    showPage(CheckingPage);
}

void UpdateWindow::showUpToDate(const QString& currentVersion)
{
    cancelCallback_ = nullptr;
    message_->setText(texts_.upToDate.arg(currentVersion));
    showFolder_->setVisible(false);
    showPage(MessagePage);
}

void UpdateWindow::offerUpdate(const AppcastItem& item, const QString& currentVersion,
                               std::function<void(bool)> answer)
{
    cancelCallback_ = nullptr;
    answerCallback_ = std::move(answer);
    offer_->setText(texts_.found.arg(item.DisplayVersionString, currentVersion));
    // HTML notes are cleaned first. Otherwise the notes link appears as plain text that cannot be
    // clicked; with neither, the view is emptied.
    if (!item.releaseNotes.trimmed().isEmpty())
        notes_->setHtml(ReleaseNotes::sanitise(item.releaseNotes));
    else if (item.releaseNotesLink.isValid())
        notes_->setPlainText(item.releaseNotesLink.toDisplayString());
    else
        notes_->clear();
    // Whitespace-only notes with no valid link leave the document empty, which hides both the
    // heading and the view.
    const bool anyNotes = !notes_->document()->isEmpty();
    notesHeading_->setVisible(anyNotes);
    notes_->setVisible(anyNotes);
    showPage(OfferPage);
}

void UpdateWindow::showDownloading(const QString& fileName, qint64 total, std::function<void()> cancel)
{
    answerCallback_ = nullptr;
    cancelCallback_ = std::move(cancel);
    downloading_->setText(texts_.downloading.arg(fileName));
    progressText_->clear();
    // With no known total the bar is indeterminate until showProgress gets one.
    progress_->setRange(0, total > 0 ? 100 : 0);
    progress_->setValue(0);
    showPage(DownloadPage);
}

void UpdateWindow::showProgress(qint64 received, qint64 total)
{
    const UpdaterTexts& t = texts_;
    if (total > 0) {
        progress_->setRange(0, 100);
        // The percentage is computed in 64 bits and clamped: 50 of 200 bytes gives 25, and 150 of
        // an announced 100 gives 100.
        progress_->setValue(int(qBound(qint64(0), received * 100 / total, qint64(100))));
        progressText_->setText(t.progress.arg(sizeText(received), sizeText(total)));
    } else {
        // Range 0..0 switches the bar back to indeterminate when no total is known.
        progress_->setRange(0, 0);
        progressText_->setText(t.progressUnknown.arg(sizeText(received)));
    }
}

void UpdateWindow::showDownloaded(const QString& filePath)
{
    cancelCallback_ = nullptr;
    // Remembered for the Show in folder button.
    savedFolder_ = QFileInfo(filePath).absolutePath();
    message_->setText(texts_.done.arg(QDir::toNativeSeparators(filePath)));
    showFolder_->setVisible(true);
    showPage(MessagePage);
}

void UpdateWindow::showError(const QString& message)
{
    cancelCallback_ = nullptr;
    answerCallback_ = nullptr;
    message_->setText(message);
    showFolder_->setVisible(false);
    showPage(MessagePage);
}

void UpdateWindow::dismiss()
{
    cancelCallback_ = nullptr;
    answerCallback_ = nullptr;
    QDialog::hide();
}

void UpdateWindow::answer(bool download)
{
    if (auto callback = std::exchange(answerCallback_, nullptr))
        callback(download);
    // After Download the window stays open for the next page the caller shows; Later closes it.
    if (!download)
        dismiss();
}

void UpdateWindow::cancelRunning()
{
    // Read before the callback runs, so the choice rests on the page the user cancelled from.
    const bool checking = currentPage() == CheckingPage;
    if (auto callback = std::exchange(cancelCallback_, nullptr))
        callback();
    // While the feed is read there is nothing to report; a download reports what was removed.
    if (checking)
        dismiss();
}

void UpdateWindow::reject()
{
    // Escape and the close button: Later for an offer, Cancel for a transfer, else just close.
    if (answerCallback_)
        answer(false);
    else if (cancelCallback_)
        cancelRunning();
    // After a cancel the download page stays open so its outcome can be shown; every other page
    // closes.
    if (currentPage() != DownloadPage)
        dismiss();
}

void UpdateWindow::closeEvent(QCloseEvent* event)
{
    // The title-bar close goes through reject, so it answers Later or cancels just as Escape does.
    reject();
    event->accept();
}
