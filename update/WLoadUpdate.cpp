/*
 * Runs the download dialog. Each showing resets the controls through Event_Activate. Go calls
 * Download, which picks a free name in destinationFolder; DoDownload then opens a SafeDownload
 * beside that name and starts a DownloadCURL whose finished signal reaches onTransferEnded. That
 * method judges the written size, gives the part file its name through keepFile, and hands the
 * outcome to endDownload, which drops part_, sets IsOk, swaps the buttons and emits downloadEnded.
 * ModUpdate::UpdateFile carries the chosen file across these steps.
 */
#include "update/WLoadUpdate.h"

#include "common/UITexts.h"
#include "common/Utils.h"
#include "controls/SystemBeep.h"
#include "platform/Environment.h"
#include "update/ModUpdate.h"
#include "update/appcast/AppcastUpdater.h"
#include "update/appcast/DownloadName.h"

#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

namespace {

// Names tried before the download gives up on finding a free one.
constexpr int MaxNumber = 1000;

// Each label is 564 wide at x 20, leaving a 16-pixel right margin in the 600-wide window; the
// given alignment is combined with vertical centring.
QLabel* blackLabel(QWidget* parent, const char* name, int top, Qt::Alignment alignment)
{
    auto* label = new QLabel(QStringLiteral("Sans_titre"), parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setGeometry(20, top, 564, 20);
    label->setAlignment(alignment | Qt::AlignVCenter);
    // Addresses and file names come from outside: never read as markup.
    label->setTextFormat(Qt::PlainText);
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, Qt::black);
    label->setPalette(p);
    return label;
}

// Every button sits on the row at y 104; auto-default is off so that focus alone never makes a
// button default, and only PBGo is set default.
QPushButton* button(QWidget* parent, const char* name, int left, int width, const QString& text)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setGeometry(left, 104, width, 22);
    b->setAutoDefault(false);
    return b;
}

// A broken symbolic link counts as taken: exists() follows links and reports false for it, so
// isSymLink catches that case.
bool taken(const QString& path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

// The first free candidate in folder; a null item when there is none.
platform::FileItem freeFile(const QString& folder)
{
    if (folder.isEmpty())
        return {};
    const platform::FileItem dir(folder);
    // Tries n from 0 through MaxNumber, 1001 names: the bare name, then " (1)" up to " (1000)". An
    // empty folder gives a null item, which DoDownload reports as a write error.
    for (int n = 0; n <= MaxNumber; ++n) {
        platform::FileItem f
            = dir.child(WLoadUpdate::candidateName(ModUpdate::UpdateFileName, ModUpdate::UpdateFileExt, n));
        if (!taken(f.path()))
            return f;
    }
    return {};
}

// A zero or negative height, such as an unset button height, leaves the widget as it is.
void setHeight(QWidget* w, int height)
{
    if (height > 0)
        w->resize(w->width(), height);
}

} // namespace

// Every control is placed at a fixed position in a 600 x 142 modal window. The progress bar,
// Cancel and Update start hidden, and a language change replaces the initial captions.
WLoadUpdate::WLoadUpdate()
    : QDialog(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
                           | Qt::WindowMinimizeButtonHint)
{
    setObjectName(QStringLiteral("WLoadUpdate"));
    setWindowTitle(QStringLiteral("Sans_titre"));
    setModal(true);
    resize(600, 142);
    setMinimumSize(64, 64);
    setMaximumSize(32000, 32000);

    LabelUrl = blackLabel(this, "LabelUrl", 14, Qt::AlignLeft);
    Result = blackLabel(this, "Result", 72, Qt::AlignHCenter);
    PBProgress = new QProgressBar(this);
    PBProgress->setObjectName(QStringLiteral("PBProgress"));
    PBProgress->setGeometry(20, 46, 564, 15);
    PBProgress->setRange(0, 100);
    PBProgress->setValue(0);
    PBProgress->setTextVisible(false);
    PBProgress->hide();
    PBGo = button(this, "PBGo", 20, 186, QStringLiteral("Télécharger la mise à jour"));
    PBGo->setDefault(true);
    PBCancel = button(this, "PBCancel", 398, 186, QStringLiteral("Cancel"));
    PBCancel->hide();
    PBUpdate = button(this, "PBUpdate", 218, 168, QStringLiteral("Mettre à jour"));
    PBUpdate->hide();

    connect(PBGo, &QPushButton::clicked, this, &WLoadUpdate::PBGo_Action);
    connect(PBCancel, &QPushButton::clicked, this, &WLoadUpdate::PBCancel_Action);
    connect(PBUpdate, &QPushButton::clicked, this, &WLoadUpdate::PBUpdate_Action);
}

WLoadUpdate::~WLoadUpdate() = default;

void WLoadUpdate::showProgressOfTransfers()
{
    // The accessor asks for the singleton on each call, so the first transfer that reports
    // progress creates this window, hidden.
    DownloadCURL::setProgressViewAccessor([]() -> DownloadProgressView* {
        return WLoadUpdate::instance();
    });
}

void WLoadUpdate::setProgress(int percent)
{
    // Out-of-range values are clamped: 120 shows as 100 and -5 as 0.
    PBProgress->setValue(qBound(0, percent, 100));
}

void WLoadUpdate::setResultText(const QString& text)
{
    Result->setText(text);
}

void WLoadUpdate::showEvent(QShowEvent* event)
{
    // Once per showing, not on every activation: a message box or a switch to another window
    // must not wipe the outcome of a download or reset one that runs.
    if (!isDownloading())
        Event_Activate();
    QDialog::showEvent(event);
}

void WLoadUpdate::reject()
{
    // Escape and the close button count as Cancel.
    PBCancel_Action();
}

void WLoadUpdate::Event_Activate()
{
    // The showing starts over: Cancel is shown, Update hidden, Go enabled, bar and result cleared.
    // UpdateFile is emptied so that a file from an earlier showing is not taken for this one.
    IsOk = false;
    setHeight(PBCancel, UITexts::ButtonHeight);
    setHeight(PBUpdate, UITexts::ButtonHeight);
    PBCancel->show();
    PBUpdate->hide();
    PBCancel->setText(UITexts::CancelCaption);
    setHeight(PBGo, UITexts::ButtonHeight);
    PBGo->show();
    PBGo->setEnabled(true);
    setHeight(PBProgress, 15);
    PBProgress->show();
    setHeight(LabelUrl, UITexts::ButtonHeight);
    setHeight(Result, UITexts::ButtonHeight);
    PBProgress->setValue(0);
    Result->clear();
    LabelUrl->setText(ModUpdate::UpdateURL);
    ModUpdate::UpdateFile = {};
    update();
}

void WLoadUpdate::PBGo_Action()
{
    // A second click while a transfer runs would replace part_ under it.
    if (isDownloading())
        return;
    setHeight(PBProgress, 15);
    setHeight(LabelUrl, UITexts::ButtonHeight);
    setHeight(Result, UITexts::ButtonHeight);
    PBProgress->setValue(0);
    PBProgress->show();
    Download();
}

void WLoadUpdate::PBCancel_Action()
{
    // IsOk is cleared before the abort, and the window hides whether or not a download ran.
    IsOk = false;
    if (isDownloading())
        d->abort();
    hide();
}

void WLoadUpdate::PBUpdate_Action()
{
    hide();
}

// With fileName "Setup.tar.gz", ext ".tar.gz" and n 2, the base becomes "Setup" and the result
// "Setup (2).tar.gz" before sanitising. Only the first occurrence of ext is removed, wherever it
// is: "a.zip.b.zip" with ".zip" gives base "a.b.zip". An empty ext keeps the whole name and puts
// the number at its end.
QString WLoadUpdate::candidateName(const QString& fileName, const QString& ext, int n)
{
    QString base = fileName;
    if (!ext.isEmpty()) {
        const qsizetype at = base.indexOf(ext);
        if (at >= 0)
            base.remove(at, ext.size());
    }
    const QString number = n == 0 ? QString() : QStringLiteral(" (%1)").arg(n);
    return DownloadName::sanitise(base + number + ext);
}

QString WLoadUpdate::destinationFolder()
{
    // Without a Desktop folder the system names the home folder instead; an update file does
    // not belong loose in there.
    const QString desktop = platform::Environment::instance().desktopFolder();
    const QFileInfo info(desktop);
    // Canonical paths are compared, so a home folder reached through a link or another spelling
    // still matches.
    if (!desktop.isEmpty() && info.isDir()
        && info.canonicalFilePath() != QFileInfo(QDir::homePath()).canonicalFilePath())
        return desktop;
    // The configured download folder is created when missing; if it cannot be, the empty result
    // makes freeFile return a null item.
    platform::FileItem downloads(ModUpdate::CurrentUpdaterConfig().downloadDir);
    if (!downloads.isNull() && downloads.createFolder())
        return downloads.path();
    return {};
}

void WLoadUpdate::Download()
{
    ModUpdate::UpdateFile = freeFile(destinationFolder());
    Result->clear();
    PBProgress->show();
    DoDownload(ModUpdate::UpdateURL, ModUpdate::UpdateFile);
}

bool WLoadUpdate::isDownloading() const
{
    return d && d->isRunning();
}

void WLoadUpdate::DoDownload(const QString& url, const platform::FileItem& f)
{
    if (isDownloading())
        return;
    // An earlier part file is dropped first. A null destination or a part file that cannot be
    // opened ends at once with a write error, and no transfer starts.
    part_.reset();
    if (!f.isNull()) {
        // Beside the destination, so that taking its name is a move within one folder.
        part_ = std::make_unique<SafeDownload>();
        if (!part_->open(f.parent().path(), f.name()))
            part_.reset();
    }
    if (!part_) {
        endDownload(QStringLiteral("Result: error # ") + QString::number(HttpFetch::WriteError), false);
        return;
    }
    // The last transfer may still be inside its finished signal (a new download started from there).
    if (d) {
        // Parenting keeps the old transfer owned by the window until the event loop deletes it.
        d->setParent(this);
        d.release()->deleteLater();
    }
    d = std::make_unique<DownloadCURL>();
    // The transfer writes into the temporary file, never into the destination name.
    d->BinaryDownLoad = &part_->file();
    d->OptionURL = url;
    connect(d.get(), &HttpFetch::finished, this, &WLoadUpdate::onTransferEnded);
    // Go stays disabled until endDownload enables it again.
    PBGo->setEnabled(false);
    showProgressOfTransfers();
    d->Perform();
}

void WLoadUpdate::onTransferEnded(int code)
{
    // The file is closed before its size is taken, so the count covers everything written.
    part_->file().close();
    const qint64 written = part_->size();
    if (code != HttpFetch::Ok) {
        endDownload(QStringLiteral("Result: error # ") + QString::number(code), false);
        return;
    }
    platform::FileItem& f = ModUpdate::UpdateFile;
    const qint64 announced = d->announcedLength();
    // With an announced 2048, a written 2048 is good and 2000 is not; with no announced length
    // (negative), 600 is good and 400 is below MinimumSize.
    const bool good = written >= MinimumSize && (announced < 0 || written == announced);
    // Only a good file is renamed; a bad one skips keepFile, so the message below names the name
    // chosen at the start, and endDownload removes the part file.
    if (good && !keepFile(f)) {
        endDownload(QStringLiteral("Result: error # ") + QString::number(HttpFetch::WriteError), false);
        return;
    }
    // The suffix names the file and the written byte count with its digits grouped.
    const QString suffix = QStringLiteral(" (") + f.name() + QStringLiteral(", ")
                           + Utils::GroupDigits(QString::number(written)) + QStringLiteral(" octets)");
    if (!good) {
        endDownload(ModUpdate::MsgDownloadFailed + suffix, false);
        SystemBeep::beep();
        return;
    }
    endDownload(ModUpdate::MsgDownloadOk + suffix, true);
}

// The callback yields the same candidates as freeFile and an empty string past MaxNumber. An empty
// result from keep counts as failure and leaves f unchanged; on success f takes the kept path,
// which may differ from the name chosen at the start.
bool WLoadUpdate::keepFile(platform::FileItem& f)
{
    // Never over a file: a name taken meanwhile, even at the last moment, gives the next free one.
    const QString kept = part_->keep([](int n) {
        return n <= MaxNumber ? candidateName(ModUpdate::UpdateFileName, ModUpdate::UpdateFileExt, n) : QString();
    });
    if (kept.isEmpty())
        return false;
    f = platform::FileItem(kept);
    return true;
}

void WLoadUpdate::endDownload(const QString& resultText, bool ok)
{
    // A file that was not kept goes with its temporary name.
    part_.reset();
    Result->setText(resultText);
    IsOk = ok;
    if (ok) {
        // After success Go is hidden so the same file is not fetched again; after failure it stays
        // enabled for another try.
        PBUpdate->show();
        PBGo->hide();
    } else {
        PBUpdate->hide();
    }
    PBCancel->show();
    PBGo->setEnabled(true);
    PBProgress->hide();
    // The signal comes last, so listeners see the final result line, IsOk and buttons.
    Q_EMIT downloadEnded();
}

void WLoadUpdate::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange) {
        // Cancel's caption is not set here; each showing takes it from UITexts.
        PBGo->setText(ModUpdate::Texts.PBGoCaption);
        PBUpdate->setText(ModUpdate::Texts.PBUpdateCaption);
        setWindowTitle(ModUpdate::Texts.WLoadUpdateTitle);
    }
    QDialog::changeEvent(event);
}
