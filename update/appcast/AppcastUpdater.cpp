/*
 * Runs update checks against a signed feed. A Check object, owned by AppcastUpdater, fetches the
 * feed into memory through one reused HttpFetch and parses it on a worker thread. It then picks
 * the newest item for this platform and, in an interactive check, offers it, downloads it into a
 * partial file, verifies its Ed25519 signature on a worker thread and keeps it under a free name.
 * Each step starts from a signal or a queued callback, and stage_ with the run_ counter decides
 * whether a late result still belongs to the current check. Every check ends in end(), which emits
 * finished.
 */
#include "update/appcast/AppcastUpdater.h"

#include "update/appcast/AppcastFeed.h"
#include "update/appcast/AppcastLog.h"
#include "update/appcast/DownloadName.h"
#include "update/appcast/Ed25519.h"
#include "update/appcast/HttpFetch.h"
#include "update/appcast/SafeDownload.h"
#include "update/appcast/UpdaterTexts.h"
#include "update/appcast/UpdaterUi.h"
#include "update/appcast/UpdateWindow.h"
#include "update/appcast/VersionOrder.h"

#include <QBuffer>
#include <QDir>
#include <QFutureWatcher>
#include <QPointer>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <type_traits>
#include <unistd.h>
#include <utility>

// The category shows only warnings by default, so the qCInfo lines appear only when logging rules
// enable info for it.
Q_LOGGING_CATEGORY(lcAppcast, "quorvelle.update.appcast", QtWarningMsg)

namespace {

// Why the configuration cannot be used; empty when it can.
QString configProblem(const UpdaterConfig& config)
{
    // Checked in order, so only the first problem is reported; the key is judged by its length
    // alone, so any 32 bytes pass here.
    if (!HttpFetch::isAllowedUrl(config.feedUrl, config.allowLoopbackHttp))
        return QStringLiteral("The update feed address is not allowed: %1").arg(config.feedUrl.toDisplayString());
    if (config.edPublicKey.size() != Ed25519::PublicKeySize)
        return QStringLiteral("The update signing key is missing or is not an Ed25519 public key");
    if (config.downloadDir.isEmpty())
        return QStringLiteral("There is no folder to save updates in");
    // A zero byte cap would reject the first byte received, and a zero deadline would leave
    // HttpFetch without that deadline at all.
    if (config.timeoutMs <= 0 || config.feedDeadlineMs <= 0 || config.fileDeadlineMs <= 0 || config.maxFeedBytes <= 0
        || config.maxFileBytes <= 0)
        return QStringLiteral("The update limits are not usable");
    return {};
}

bool isForThisPlatform(const AppcastItem& item)
{
    // An item with no os is taken as meant for every platform; otherwise its os must read linux in
    // any letter case.
    return item.os.isEmpty() || item.os.compare(QLatin1String("linux"), Qt::CaseInsensitive) == 0;
}

} // namespace

// One check at a time: read the feed, choose, and when interactive offer, download, verify and
// hand the file over. Every user answer and transfer result comes from the event loop.
class AppcastUpdater::Check : public QObject {
public:
    // The HttpFetch is a child of the check and serves both the feed and the file; its finished
    // and progress signals are routed by stage_.
    explicit Check(AppcastUpdater* owner)
        : owner_(owner)
        , fetch_(new HttpFetch(this))
    {
        connect(fetch_, &HttpFetch::finished, this, &Check::onFetchFinished);
        connect(fetch_, &HttpFetch::progress, this, [this](qint64 total, qint64 received) {
            // Progress is shown only for the file; the length announced in the feed wins over the
            // server's total, which HttpFetch reports as 0 when unknown.
            if (stage_ == Stage::Download && ui())
                ui()->showProgress(received, item_.enclosureLength > 0 ? item_.enclosureLength : total);
        });
    }

    ~Check() override
    {
        // Ended mid-download (the program quits): no partial file stays behind.
        if (stage_ == Stage::Download)
            removePart();
    }

    // A check runs from start() until end() sets the stage back to Idle.
    bool running() const { return stage_ != Stage::Idle; }
    void start(Mode mode);

private:
    // Feed and Download have a transfer or a worker task in flight; Offer waits only for the
    // user's answer.
    enum class Stage { Idle, Feed, Offer, Download };

    // No window in a silent check, nor in a background one until it has found an update.
    UpdaterUi* ui() const { return interactive_ ? owner_->ui() : nullptr; }
    const UpdaterTexts& texts() const { return config_.texts; }
    // A callback for the windows that runs later, and only while this check is still waiting for it.
    template <class F>
    auto later(Stage stage, F f)
    {
        // end() and start() both bump run_, so a window answer that arrives after its check ended,
        // or after a new one began, is dropped.
        const quint64 run = run_;
        QPointer<Check> self(this);
        return [self, run, stage, f](auto... args) {
            // Deferred to the event loop with the check as context, so the window's own handler
            // has returned before the step runs, and a destroyed check never gets the call.
            QTimer::singleShot(0, self, [self, run, stage, f, args...] {
                if (self && self->run_ == run && self->stage_ == stage)
                    f(args...);
            });
        };
    }

    // Runs work on a worker thread, then then(its result) here, unless this check has ended or
    // left stage meanwhile. The worker owns what it was given.
    template <class Work, class Then>
    void onWorker(Stage stage, Work work, Then then)
    {
        using Result = std::invoke_result_t<Work>;
        const quint64 run = run_;
        // The watcher is a child of the check, so it goes away with it; otherwise deleteLater
        // frees it once its result has been read.
        auto* watcher = new QFutureWatcher<Result>(this);
        connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, run, stage, then] {
            watcher->deleteLater();
            if (run == run_ && stage_ == stage)
                then(watcher->result());
        });
        // The callable is moved into the pool task, so it must carry copies of what it needs and
        // never touch the check.
        watcher->setFuture(QtConcurrent::run(std::move(work)));
    }

    void onFetchFinished(int code);
    void onFeedRead(int code);
    void onFeedParsed(const std::optional<Appcast>& feed, const QString& why);
    void onOfferAnswer(bool download);
    void onDownloaded(int code);
    void verify();
    void onVerified(bool good);
    void cancel();
    void removePart();
    void fail(const QString& message, const QString& why, Outcome outcome = Outcome::Failed);
    void end(Outcome outcome);

    AppcastUpdater* owner_;
    HttpFetch* fetch_;
    UpdaterConfig config_;
    bool interactive_ = false;
    Stage stage_ = Stage::Idle;
    // These mark a worker task that cancel() cannot stop; it runs to its end and its result is
    // discarded.
    bool parsing_ = false;
    bool verifying_ = false;
    quint64 run_ = 0;
    QByteArray feedData_;
    QBuffer feedSink_;
    AppcastItem item_;
    QString fileName_;
    std::unique_ptr<SafeDownload> part_;
};

void AppcastUpdater::Check::start(Mode mode)
{
    // A second start while one runs is only logged; the running check carries on untouched.
    if (running()) {
        qCInfo(lcAppcast) << "a check is already running";
        return;
    }
    // A new run number makes every queued callback and worker result from earlier checks a no-op.
    ++run_;
    // The configuration is copied per check, so setConfig during a check affects only the next
    // one.
    config_ = owner_->config();
    interactive_ = mode == Mode::Interactive;
    item_ = AppcastItem();
    stage_ = Stage::Feed;
    qCInfo(lcAppcast) << "checking" << config_.feedUrl.toDisplayString() << "mode:" << int(mode);
    if (UpdaterUi* u = ui()) {
        u->setTexts(config_.texts);
        // The cancel button of the checking window reaches cancel() only while the stage is still
        // Feed.
        u->showChecking(later(Stage::Feed, [this] { cancel(); }));
    }

    HttpFetch::Options options;
    options.allowLoopbackHttp = config_.allowLoopbackHttp;
    options.idleTimeoutMs = config_.timeoutMs;
    options.totalTimeoutMs = config_.feedDeadlineMs;
    options.maxBytes = config_.maxFeedBytes;
    fetch_->setOptions(options);
    feedData_.clear();
    // setBuffer has no effect on an open QBuffer, so the sink is closed before it is pointed at
    // the emptied feedData_ and opened again for writing.
    feedSink_.close();
    feedSink_.setBuffer(&feedData_);
    feedSink_.open(QIODevice::WriteOnly);
    fetch_->start(config_.feedUrl, &feedSink_);
}

void AppcastUpdater::Check::onFetchFinished(int code)
{
    // One HttpFetch serves both transfers, so the stage tells which one finished; in Idle or Offer
    // a late signal is ignored.
    if (stage_ == Stage::Feed)
        onFeedRead(code);
    else if (stage_ == Stage::Download)
        onDownloaded(code);
}

void AppcastUpdater::Check::onFeedRead(int code)
{
    feedSink_.close();
    // Aborted comes only from cancel() calling fetch_->abort(), so it ends as Cancelled with no
    // error shown.
    if (code == HttpFetch::Aborted) {
        if (UpdaterUi* u = ui())
            u->dismiss();
        end(Outcome::Cancelled);
        return;
    }
    if (code != HttpFetch::Ok) {
        fail(texts().errFeed.arg(texts().cause(code, fetch_->httpStatus())),
             QStringLiteral("code %1: %2").arg(code).arg(fetch_->errorString()));
        return;
    }
    // Parsed on a worker thread: a large feed must not stop the windows. The worker owns its copy;
    // a check that ends meanwhile ignores the result.
    struct Parsed {
        std::optional<Appcast> feed;
        QString why;
    };
    // The bytes are moved out, so the check no longer holds the feed and the worker's copy is the
    // only one left.
    const QByteArray data = std::exchange(feedData_, QByteArray());
    const qint64 cap = config_.maxFeedBytes;
    // parsing_ lets cancel() end the check at once, since there is no transfer left to abort.
    parsing_ = true;
    onWorker(
        Stage::Feed,
        [data, cap] {
            Parsed p;
            p.feed = parseAppcast(data, cap, &p.why);
            return p;
        },
        [this](const Parsed& parsed) {
            parsing_ = false;
            onFeedParsed(parsed.feed, parsed.why);
        });
}

void AppcastUpdater::Check::onFeedParsed(const std::optional<Appcast>& feed, const QString& why)
{
    if (!feed) {
        fail(texts().errFeedInvalid, why);
        return;
    }

    // The hooks below are virtual and may delete the updater, which destroys this check; alive
    // then turns null and the method returns without touching members.
    QPointer<Check> alive(this);
    owner_->didFinishLoadingAppcast(*feed);
    if (!alive)
        return;

    const AppcastItem* best = nullptr;
    // Items without a version or for another platform are skipped; among equal versions the first
    // is kept, since a later item must compare strictly greater.
    for (const AppcastItem& item : feed->items) {
        if (isForThisPlatform(item) && !item.version.isEmpty()
            && (!best || compareVersions(item.version, best->version) > 0))
            best = &item;
    }
    // A version equal to the running one counts as up to date, as does a feed with no usable item.
    if (!best || compareVersions(best->version, config_.currentVersion) <= 0) {
        qCInfo(lcAppcast) << "no newer version than" << config_.currentVersion;
        owner_->updaterDidNotFindUpdate();
        if (!alive)
            return;
        if (UpdaterUi* u = ui())
            u->showUpToDate(config_.currentVersion);
        end(Outcome::UpToDate);
        return;
    }
    // Copied, because best points into the parsed feed, which does not outlive this call.
    item_ = *best;
    if (!HttpFetch::isAllowedUrl(item_.enclosureUrl, config_.allowLoopbackHttp)) {
        fail(texts().errAddress, QStringLiteral("enclosure address not allowed: %1").arg(item_.enclosureUrl.toDisplayString()));
        return;
    }
    if (item_.edSignature.isEmpty()) {
        fail(texts().errNotSigned, QStringLiteral("the item has no usable Ed25519 signature"));
        return;
    }
    // An announced length of 0 means unknown and passes here; the download is then capped at
    // maxFileBytes instead.
    if (item_.enclosureLength > config_.maxFileBytes) {
        fail(texts().errTooLarge, QStringLiteral("the item announces %1 bytes").arg(item_.enclosureLength));
        return;
    }

    qCInfo(lcAppcast) << "found" << item_.DisplayVersionString << item_.enclosureUrl.toDisplayString();
    owner_->didFindValidUpdate(item_);
    if (!alive)
        return;
    UpdaterUi* u = ui();
    // Without windows the check stops here with UpdateFound, and nothing is downloaded.
    if (!u) {
        end(Outcome::UpdateFound);
        return;
    }
    // Entering Offer silences the checking window's cancel callback, which was bound to the Feed
    // stage.
    stage_ = Stage::Offer;
    u->offerUpdate(item_, config_.currentVersion, later(Stage::Offer, [this](bool download) {
        onOfferAnswer(download);
    }));
}

void AppcastUpdater::Check::onOfferAnswer(bool download)
{
    // Choosing Later ends with UpdateFound rather than Cancelled.
    if (!download) {
        if (UpdaterUi* u = ui())
            u->dismiss();
        end(Outcome::UpdateFound);
        return;
    }
    const QString folder = config_.downloadDir;
    if (!QDir().mkpath(folder)) {
        fail(texts().errSave.arg(folder), QStringLiteral("cannot create the folder"));
        return;
    }
    // The name is sanitised from the enclosure address; part_ holds the partly written file until
    // keep() gives it its final name.
    fileName_ = DownloadName::fromUrl(item_.enclosureUrl);
    part_ = std::make_unique<SafeDownload>();
    if (!part_->open(folder, fileName_)) {
        fail(texts().errSave.arg(folder), part_->errorString());
        return;
    }

    stage_ = Stage::Download;
    if (UpdaterUi* u = ui())
        u->showDownloading(fileName_, item_.enclosureLength, later(Stage::Download, [this] { cancel(); }));
    HttpFetch::Options options;
    options.allowLoopbackHttp = config_.allowLoopbackHttp;
    options.idleTimeoutMs = config_.timeoutMs;
    // More bytes than the feed announced can only be a wrong file.
    options.maxBytes = item_.enclosureLength > 0 ? item_.enclosureLength : config_.maxFileBytes;
    options.totalTimeoutMs = config_.fileDeadlineMs;
    fetch_->setOptions(options);
    fetch_->start(item_.enclosureUrl, &part_->file());
}

void AppcastUpdater::Check::onDownloaded(int code)
{
    // The transfer is over whatever its result, so the writing side is closed before any outcome
    // is handled.
    part_->file().close();
    if (code == HttpFetch::Aborted) {
        removePart();
        fail(texts().cancelled, QStringLiteral("download cancelled"), Outcome::Cancelled);
        return;
    }
    // With a length in the feed the cap equals that length, so exceeding it means the file is not
    // the announced one; without one the cap is maxFileBytes and the file is simply too large.
    if (code == HttpFetch::TooLarge && item_.enclosureLength > 0) {
        removePart();
        fail(texts().errLength, QStringLiteral("more bytes than announced"));
        return;
    }
    if (code != HttpFetch::Ok) {
        removePart();
        fail(code == HttpFetch::TooLarge ? texts().errTooLarge
                                         : texts().errDownload.arg(texts().cause(code, fetch_->httpStatus())),
             QStringLiteral("code %1: %2").arg(code).arg(fetch_->errorString()));
        return;
    }
    const qint64 size = part_->size();
    // HttpFetch compares only with the server's Content-Length; this compares with the feed's
    // length, so 990 bytes written against 1000 announced fails here.
    if (item_.enclosureLength > 0 && size != item_.enclosureLength) {
        removePart();
        fail(texts().errLength, QStringLiteral("%1 bytes, %2 announced").arg(size).arg(item_.enclosureLength));
        return;
    }
    verify();
}

void AppcastUpdater::Check::verify()
{
    // Read back from the file that was written, on a worker thread: a release of hundreds of
    // megabytes takes a second or more to check, and the windows must answer meanwhile. The worker
    // has a descriptor of its own, so a check that ends meanwhile closes nothing under it; its
    // result is then ignored.
    const int fd = ::fcntl(part_->descriptor(), F_DUPFD_CLOEXEC, 0);
    // A failed duplicate is reported as a save error with the system's reason, after the partial
    // file is dropped.
    if (fd < 0) {
        const QString why = QString::fromLocal8Bit(std::strerror(errno));
        removePart();
        fail(texts().errSave.arg(config_.downloadDir), QStringLiteral("cannot read the file back: %1").arg(why));
        return;
    }
    // Signature and key are copied into the task so it needs nothing from the check.
    const QByteArray signature = item_.edSignature;
    const QByteArray key = config_.edPublicKey;
    // verifying_ lets cancel() end the check without waiting; the worker closes its own descriptor
    // whether or not its result is used.
    verifying_ = true;
    onWorker(
        Stage::Download,
        [fd, signature, key] {
            const bool ok = Ed25519::verifyDescriptor(fd, signature, key);
            ::close(fd);
            return ok;
        },
        [this](bool good) {
            verifying_ = false;
            onVerified(good);
        });
}

void AppcastUpdater::Check::onVerified(bool good)
{
    if (!good) {
        removePart();
        fail(texts().errSignature, QStringLiteral("the signature does not match"));
        return;
    }
    // Readable, never executable: the user decides what to do with it.
    const QString name = fileName_;
    // keep() is given the namer for candidate n, for example app.tar.gz for 0 and app (1).tar.gz
    // for 1; an empty path means the file could not be kept.
    const QString finalPath = part_->keep([name](int n) { return DownloadName::numbered(name, n); });
    if (finalPath.isEmpty()) {
        const QString why = part_->errorString();
        removePart();
        fail(texts().errSave.arg(config_.downloadDir), QStringLiteral("cannot keep the file: %1").arg(why));
        return;
    }
    qCInfo(lcAppcast) << "saved" << finalPath;

    // willInstallUpdate may delete the updater and with it this check.
    QPointer<Check> alive(this);
    owner_->willInstallUpdate(item_);
    if (!alive)
        return;
    if (UpdaterUi* u = ui())
        u->showDownloaded(finalPath);
    end(Outcome::Downloaded);
}

void AppcastUpdater::Check::cancel()
{
    // During verification the transfer is already done, so the partial file is dropped and the
    // check ends as Cancelled; during a transfer the fetch is aborted, and its Aborted result
    // later ends the check through onFetchFinished; during parsing the check ends here.
    if (verifying_) {
        // The transfer is over; the check of its file runs on and its result is ignored.
        removePart();
        fail(texts().cancelled, QStringLiteral("download cancelled"), Outcome::Cancelled);
        return;
    }
    if (!parsing_) {
        // abort() does nothing without a reply in flight; otherwise the Aborted result arrives
        // later from the event loop.
        fetch_->abort();
        return;
    }
    // The transfer is over; the parse runs on and its result is ignored.
    parsing_ = false;
    if (UpdaterUi* u = ui())
        u->dismiss();
    end(Outcome::Cancelled);
}

void AppcastUpdater::Check::removePart()
{
    // Destroying the SafeDownload discards the partial file, and resetting an empty pointer does
    // nothing, so repeated calls do no harm.
    part_.reset();
}

void AppcastUpdater::Check::fail(const QString& message, const QString& why, Outcome outcome)
{
    // The detailed reason goes only to the log; the window shows the user-facing message, and a
    // silent check shows nothing.
    qCWarning(lcAppcast) << "update check failed:" << why;
    if (UpdaterUi* u = ui())
        u->showError(message);
    end(outcome);
}

void AppcastUpdater::Check::end(Outcome outcome)
{
    // Clearing the stage and flags and bumping run_ before finished is emitted makes every pending
    // window callback and worker result a no-op, so a handler may start a new check at once.
    stage_ = Stage::Idle;
    parsing_ = false;
    verifying_ = false;
    ++run_;
    Q_EMIT owner_->finished(outcome);
}

// The check object is made only after validation passes, so a thrown UpdaterError leaves nothing
// half built.
AppcastUpdater::AppcastUpdater(const UpdaterConfig& config)
    : config_(config)
{
    const QString problem = configProblem(config_);
    if (!problem.isEmpty())
        throw UpdaterError(problem);
    check_ = std::make_unique<Check>(this);
}

AppcastUpdater::~AppcastUpdater() = default;

// Runs the same validation as the constructor without building anything; the folder is ignored and
// a problem is only logged.
bool AppcastUpdater::LoadFramework(const QString& frameworkFolder, const UpdaterConfig& config)
{
    Q_UNUSED(frameworkFolder);
    const QString problem = configProblem(config);
    if (!problem.isEmpty())
        qCWarning(lcAppcast) << problem;
    return problem.isEmpty();
}

void AppcastUpdater::setConfig(const UpdaterConfig& config)
{
    // Not validated here; startCheck() validates it when the next check begins.
    config_ = config;
}

UpdaterUi* AppcastUpdater::ui() const
{
    // The updater's own windows unless others were handed in; made on the first interactive check.
    return config_.ui ? config_.ui : UpdateWindow::instance();
}

void AppcastUpdater::checkForUpdates()
{
    startCheck(Mode::Interactive);
}

void AppcastUpdater::checkForUpdateInformation()
{
    startCheck(Mode::Silent);
}

void AppcastUpdater::startCheck(Mode mode)
{
    // The configuration may have changed since this object was made.
    const QString problem = configProblem(config_);
    // This throws even while a check is running, before start() would have ignored the call.
    if (!problem.isEmpty())
        throw UpdaterError(problem);
    check_->start(mode);
}

bool AppcastUpdater::isChecking() const
{
    return check_->running();
}

void AppcastUpdater::didFinishLoadingAppcast(const Appcast& appcast)
{
    // The hooks do nothing by default; a subclass may override any of them, and the check copes
    // with the updater being deleted from inside each one.
    Q_UNUSED(appcast);
}

void AppcastUpdater::didFindValidUpdate(const AppcastItem& item)
{
    Q_UNUSED(item);
}

void AppcastUpdater::updaterDidNotFindUpdate()
{
}

void AppcastUpdater::willInstallUpdate(const AppcastItem& item)
{
    Q_UNUSED(item);
}
