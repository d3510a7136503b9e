/*
 * Runs the web search for an update description. Each showing starts a fetch of WebAdress into an
 * in-memory buffer, and a one-second timer blinks the searching text; a page with a title is shown
 * as sanitised release notes. The timer's fifteenth tick and a failed fetch both lead to
 * askToContinue, and asking_ and fetchFailed_ let these two paths settle a single question between
 * them. Every way out (Yes, No, Ok, Abort, Escape) goes through endSearch, which stops the timer
 * and the fetch, drops the page and hides the dialog. Language changes recaption the dialog, and
 * activation binds the edit menu to the viewer.
 */
#include "update/UpdateDlg.h"

#include "common/MenuBarLink.h"
#include "common/ProgramVersion.h"
#include "common/TextValue.h"
#include "common/UITexts.h"
#include "platform/Conversions.h"
#include "platform/MessageService.h"
#include "update/DownloadCURL.h"
#include "update/ModUpdate.h"
#include "update/WLoadUpdate.h"
#include "update/appcast/AppcastUpdater.h"
#include "update/appcast/ReleaseNotes.h"
#include "update/appcast/UpdateWindow.h"

#include <QAction>
#include <QBuffer>
#include <QEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStringDecoder>
#include <QTimer>

namespace {

const QString Eol = QStringLiteral("\n");

QPushButton* button(QWidget* parent, const char* name, int left, const char* text)
{
    // Every button sits on the same row at y 204, 80 by 20. autoDefault is off so Enter does not
    // press whichever button has focus.
    auto* b = new QPushButton(QString::fromUtf8(text), parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setGeometry(left, 204, 80, 20);
    b->setAutoDefault(false);
    return b;
}

void setHeight(QWidget* w, int height)
{
    // A height of zero or less leaves the widget as designed.
    if (height > 0)
        w->resize(w->width(), height);
}

// The page as text: the encoding its markup declares, UTF-8 when it declares none.
QString pageText(const QByteArray& page)
{
    const auto encoding = QStringConverter::encodingForHtml(page);
    QStringDecoder decode(encoding.value_or(QStringConverter::Utf8));
    return decode(page);
}

} // namespace

UpdateDlg::UpdateDlg()
    : QDialog(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
    , sink_(std::make_unique<QBuffer>(&page_))
{
    setObjectName(QStringLiteral("UpdateDlg"));
    setWindowTitle(QStringLiteral("Checking update"));
    setModal(true);
    resize(576, 240);
    setMinimumSize(64, 64);
    setMaximumSize(32000, 32000);

    HTMLViewer1 = new ReleaseNotesView(this);
    HTMLViewer1->setObjectName(QStringLiteral("HTMLViewer1"));
    HTMLViewer1->setGeometry(20, 14, 536, 139);
    HTMLViewer1->hide();
    PBNo = button(this, "PBNo", 166, "Non");
    PBYes = button(this, "PBYes", 340, "Oui");
    PBOk = button(this, "PBOk", 254, "Ok");
    STProgramIsUpdate = new QLabel(
        QStringLiteral("There is a newer version (10.21). Do you wish to get the update ?\""), this);
    STProgramIsUpdate->setObjectName(QStringLiteral("STProgramIsUpdate"));
    STProgramIsUpdate->setGeometry(20, 171, 536, 20);
    STProgramIsUpdate->setAlignment(Qt::AlignCenter);
    STProgramIsUpdate->setTextFormat(Qt::PlainText);
    QPalette black = STProgramIsUpdate->palette();
    black.setColor(QPalette::WindowText, Qt::black);
    STProgramIsUpdate->setPalette(black);
    ProgBarURL = new QProgressBar(this);
    ProgBarURL->setObjectName(QStringLiteral("ProgBarURL"));
    ProgBarURL->setGeometry(20, 203, 134, 20);
    ProgBarURL->setRange(0, 100);
    ProgBarURL->setValue(0);
    ProgBarURL->hide();
    PBAbort = button(this, "PBAbort", 476, "Abort");
    PBAbort->hide();
    TimerUpdate = new QTimer(this);
    TimerUpdate->setObjectName(QStringLiteral("TimerUpdate"));
    // One tick a second; with the limit of 15 in TimerUpdate_Action, the label blinks for about
    // fifteen seconds before the question is asked.
    TimerUpdate->setInterval(1000);

    connect(PBNo, &QPushButton::clicked, this, &UpdateDlg::PBNo_Action);
    connect(PBYes, &QPushButton::clicked, this, &UpdateDlg::PBYes_Action);
    connect(PBOk, &QPushButton::clicked, this, &UpdateDlg::PBOk_Action);
    connect(PBAbort, &QPushButton::clicked, this, &UpdateDlg::PBAbort_Action);
    connect(TimerUpdate, &QTimer::timeout, this, &UpdateDlg::TimerUpdate_Action);
}

UpdateDlg::~UpdateDlg()
{
    // Before the page's buffer goes.
    fetch_.reset();
}

void UpdateDlg::showEvent(QShowEvent* event)
{
    // Event_Open runs only at the first showing; the later showings skip it.
    if (!opened_) {
        opened_ = true;
        Event_Open();
    }
    // Once per showing: the window comes back active after each message box, and that must not
    // start another fetch. A search that runs on hidden is not started again either.
    if (!isSearching())
        Event_Activate();
    QDialog::showEvent(event);
}

void UpdateDlg::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    // The viewer widens with the window; the rest keeps its place.
    HTMLViewer1->resize(width() - 40, HTMLViewer1->height());
}

void UpdateDlg::reject()
{
    // Escape ends the search as Abort does.
    DoAbort();
}

void UpdateDlg::bindEditMenu(bool bound)
{
    // Old connections go first so that repeated activations never stack duplicate handlers.
    for (const QMetaObject::Connection& c : std::as_const(editBindings_))
        disconnect(c);
    editBindings_.clear();
    MenuBarLink* bar = MenuBarLink::instance();
    // Deactivation, or no menu bar, leaves every item unbound.
    if (!bound || !bar)
        return;
    ReleaseNotesView* viewer = HTMLViewer1;
    const auto bind = [&](const char* name, auto action) {
        // A menu item missing under that name is skipped.
        if (QAction* item = bar->item(QString::fromLatin1(name)))
            editBindings_.append(connect(item, &QAction::triggered, viewer, action));
    };
    bind("EditEffacer", [viewer] {
        // The viewer's own clear: the selection, where the text can be edited.
        if (!viewer->isReadOnly())
            viewer->textCursor().removeSelectedText();
    });
    bind("EditCopy", [viewer] { viewer->copy(); });
    bind("EditCut", [viewer] { viewer->cut(); });
    bind("EditPaste", [viewer] { viewer->paste(); });
    bind("EditSelectAll", [viewer] { viewer->selectAll(); });
}

void UpdateDlg::Event_Open()
{
    // With ButtonHeight zero or less, the designed height of 20 stays.
    setHeight(PBAbort, UITexts::ButtonHeight);
    setHeight(PBNo, UITexts::ButtonHeight);
    setHeight(PBOk, UITexts::ButtonHeight);
    setHeight(PBYes, UITexts::ButtonHeight);
    setHeight(ProgBarURL, UITexts::ButtonHeight);
}

void UpdateDlg::Event_Activate()
{
    // The bar moves to the top at full width less the margins, and Abort centres 5 pixels below
    // it; at 576 wide with Abort 80 wide, Abort's left is (576-80)/2 = 248.
    ProgBarURL->setGeometry(20, 14, width() - 40, ProgBarURL->height());
    ProgBarURL->setValue(0);
    PBAbort->move(platform::toInt((width() - PBAbort->width()) / 2.0),
                  ProgBarURL->y() + ProgBarURL->height() + 5);
    PBAbort->show();
    if (!ModUpdate::ShowUpdateDlg) {
        // The search goes on hidden. Hidden once the showing is done, not in the middle of it.
        QMetaObject::invokeMethod(
            this,
            [this] {
                // The flag is checked again when the queued call runs, as it may have changed in
                // between.
                if (!ModUpdate::ShowUpdateDlg)
                    hide();
            },
            Qt::QueuedConnection);
    }
    STProgramIsUpdate->hide();
    STProgramIsUpdate->setText(ModUpdate::MsgSearching);
    // The count restarts so that the fifteen ticks are counted from this search.
    NumberOfTry = 0;
    TimerUpdate->start();
    DownloadDescription(WebAdress);
}

void UpdateDlg::DownloadDescription(const QString& url)
{
    // Any earlier fetch is stopped and the buffer reopened empty, so a new fetch never appends to
    // the old page.
    stopFetch();
    sink_->close();
    page_.clear();
    sink_->open(QIODevice::WriteOnly);
    HTMLViewer1->clear();
    fetchFailed_ = false;

    // A fresh fetch object each time; the previous one was handed to deleteLater by stopFetch.
    fetch_ = std::make_unique<DownloadCURL>();
    // A description page, not an update file: the feed's limit.
    HttpFetch::Options o = fetch_->options();
    const UpdaterConfig config = ModUpdate::CurrentUpdaterConfig();
    o.maxBytes = config.maxFeedBytes;
    o.totalTimeoutMs = config.feedDeadlineMs;
    fetch_->setOptions(o);
    // The fetch writes through sink_, which the dialog owns for its whole lifetime.
    fetch_->BinaryDownLoad = sink_.get();
    fetch_->OptionURL = url;
    connect(fetch_.get(), &HttpFetch::finished, this, &UpdateDlg::onDescriptionFetched);
    WLoadUpdate::showProgressOfTransfers();
    fetch_->Perform();
}

void UpdateDlg::onDescriptionFetched(int code)
{
    // The buffer is closed before page_ is read.
    sink_->close();
    // The search is over: nothing more to wait for, so no more blinking and no question.
    TimerUpdate->stop();
    STProgramIsUpdate->hide();
    bool shown = false;
    // Only an Ok code on a page with a complete title pair counts as shown. Any other code, or a
    // page without a title, is a failure.
    if (code == HttpFetch::Ok) {
        const QString text = pageText(page_);
        bool found = false;
        const QString title = TitleOf(text, &found);
        if (found) {
            TitleHasChanged(title);
            ActualProgVersion = ProgramShortVersion();
            HTMLViewer1->setVisible(ModUpdate::ShowUpdateDlg);
            HTMLViewer1->setHtml(ReleaseNotes::sanitise(text));
            // The whole page is in, so the progress bar goes to 100.
            HTMLViewer1_DocumentProgressChanged(WebAdress, 100);
            HTMLViewer1_DocumentComplete(WebAdress);
            // Nothing left to abort; it would cover the page's first lines.
            PBAbort->hide();
            shown = true;
        }
    }
    fetchFailed_ = !shown;
    Q_EMIT descriptionFetched(code);
    // A question already open settles it when it is answered.
    if (fetchFailed_ && !asking_)
        askToContinue();
}

QString UpdateDlg::TitleOf(const QString& page, bool* found)
{
    static const QString open = QStringLiteral("<Title>");
    // Case-insensitive, so <title> and <TITLE> match too. Example: "<title>Notes</title>" gives
    // start 0 and end 12, so mid(7, 12-0-7) is "Notes".
    const qsizetype start = page.indexOf(open, 0, Qt::CaseInsensitive);
    const qsizetype end
        = start < 0 ? -1 : page.indexOf(QStringLiteral("</Title>"), start + 1, Qt::CaseInsensitive);
    *found = end >= 0;
    if (!*found)
        return {};
    return page.mid(start + open.size(), end - start - open.size());
}

void UpdateDlg::TitleHasChanged(const QString& title)
{
    Q_UNUSED(title);
}

void UpdateDlg::CheckVersion()
{
    CheckComponentVersion(VersionTexts);
}

void UpdateDlg::TimerUpdate_Action()
{
    ++NumberOfTry;
    // Ticks 1 to 15 toggle the label so that it blinks; the sixteenth stops the timer and asks.
    if (NumberOfTry <= 15) {
        STProgramIsUpdate->setVisible(STProgramIsUpdate->isHidden());
        return;
    }
    TimerUpdate->stop();
    askToContinue();
}

void UpdateDlg::askToContinue()
{
    // asking_ stays set while the modal box is open. A fetch that ends meanwhile then only records
    // fetchFailed_ and opens no second question.
    asking_ = true;
    const int answer = platform::MsgBox(
        ModUpdate::MsgResearchAt + Eol + WebAdress + Eol + ModUpdate::MsgUnsuccessful,
        platform::MessageService::StyleWarningYesNo, UITexts::WarningTitle + QStringLiteral(" !"));
    asking_ = false;
    // Any answer but Yes ends the search.
    if (answer != UITexts::YesResult) {
        DoAbort();
        return;
    }
    NumberOfTry = 0;
    // Still fetching: the timer waits another fifteen ticks.
    if (isSearching()) {
        TimerUpdate->start();
        return;
    }
    // The fetch ended while the question was open: a page is shown, or it failed and is tried again.
    if (fetchFailed_) {
        // The failed page is fetched again, with the blinking restarted.
        TimerUpdate->start();
        DownloadDescription(WebAdress);
    }
}

void UpdateDlg::HTMLViewer1_DocumentComplete(const QString& url)
{
    Q_UNUSED(url);
}

void UpdateDlg::HTMLViewer1_Error(int errorNumber, const QString& errorMessage)
{
    Q_UNUSED(errorNumber);
    // The viewer's error text is shown as it comes, and NoError is cleared.
    platform::MsgBox(errorMessage);
    NoError = false;
}

void UpdateDlg::HTMLViewer1_DocumentProgressChanged(const QString& url, int percent)
{
    Q_UNUSED(url);
    // Negative percentages are ignored and values above 100 are clamped, so 130 shows as 100.
    if (percent < 0)
        return;
    ProgBarURL->setValue(qMin(percent, 100));
    ProgBarURL->update();
}

void UpdateDlg::PBYes_Action()
{
    // Yes is the only way out that sets IsOk; No, Ok, Abort and Escape all end with it false.
    endSearch(true);
}

void UpdateDlg::PBNo_Action()
{
    endSearch(false);
}

void UpdateDlg::PBOk_Action()
{
    endSearch(false);
}

void UpdateDlg::PBAbort_Action()
{
    DoAbort();
}

void UpdateDlg::DoAbort()
{
    endSearch(false);
}

void UpdateDlg::endSearch(bool isOk)
{
    IsOk = isOk;
    TimerUpdate->stop();
    stopFetch();
    sink_->close();
    // The page and the viewer are emptied so that a later showing starts from nothing.
    page_.clear();
    HTMLViewer1->clear();
    // Hidden rather than closed: the dialog can be shown again, and its next showEvent starts a
    // new search.
    hide();
}

void UpdateDlg::stopFetch()
{
    if (!fetch_)
        return;
    // Its end is no longer news: a stopped fetch is not a failure to report.
    fetch_->disconnect(this);
    fetch_->abort();
    // It may be inside its own finished signal (a fetch tried again from there); until it goes,
    // the dialog holds it.
    fetch_->setParent(this);
    fetch_.release()->deleteLater();
}

bool UpdateDlg::isSearching() const
{
    // A fetch object still held after it finished counts as not searching.
    return fetch_ && fetch_->isRunning();
}

bool UpdateDlg::IsProgVersionLessThanWebVersion(const QString& prog, const QString& web)
{
    const QStringList p = prog.split(QLatin1Char('.'));
    const QStringList w = web.split(QLatin1Char('.'));
    // Taken only when both versions have at least three fields and one has exactly three; only the
    // first three are compared, and equal versions give false.
    if (qMin(p.size(), w.size()) == 3) {
        // Field by field as numbers: 2.0.10 is older than 2.1.0.
        for (int i = 0; i < 3; ++i) {
            const double a = TextValue::Val(p[i]);
            const double b = TextValue::Val(w[i]);
            if (a != b)
                return a < b;
        }
        return false;
    }
    // Any other shape, such as "2.0" against "2.0.1", reports once per dialog, and
    // MsgAlreadyPublished silences later calls. A web text containing "Not Found" is taken as a
    // missing description page and ends the search.
    if (!MsgAlreadyPublished) {
        if (web.contains(QStringLiteral("Not Found"), Qt::CaseInsensitive)) {
            platform::MsgBox(ModUpdate::MsgDescriptionFile + Eol + ModUpdate::MsgNotFoundSuffix);
            DoAbort();
        } else {
            platform::MsgBox(ModUpdate::MsgVersionsBadFormat + QStringLiteral(" ") + prog + ModUpdate::MsgOr
                             + QStringLiteral("\"") + web + QStringLiteral("\"")
                             + ModUpdate::MsgNotWellFormatted);
        }
        MsgAlreadyPublished = true;
    }
    // In every malformed case no update is offered, and the dialog stays hidden from then on.
    ModUpdate::ShowUpdateDlg = false;
    return false;
}

void UpdateDlg::changeEvent(QEvent* event)
{
    // Only the title and the four buttons take new captions here; the label gets its text on each
    // activation.
    if (event->type() == QEvent::LanguageChange) {
        setWindowTitle(ModUpdate::Texts.UpdateDlgTitle);
        PBOk->setText(ModUpdate::Texts.PBOkCaption);
        PBYes->setText(ModUpdate::Texts.PBYesCaption);
        PBNo->setText(ModUpdate::Texts.PBNoCaption);
        PBAbort->setText(ModUpdate::Texts.PBAbortCaption);
    }
    // Activation binds the edit menu items to the viewer and deactivation unbinds them, so the
    // commands act on the window in front.
    if (event->type() == QEvent::ActivationChange)
        bindEditMenu(isActiveWindow());
    QDialog::changeEvent(event);
}
