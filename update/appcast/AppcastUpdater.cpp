#include "update/appcast/AppcastUpdater.h"

#include "UpdateBuildConfig.h"
#include "common/ProgramVersion.h"
#include "common/UITexts.h"
#include "platform/ModuleState.h"
#include "update/appcast/AppcastFeed.h"
#include "update/appcast/AppcastLog.h"
#include "update/appcast/DownloadName.h"
#include "update/appcast/Ed25519.h"
#include "update/appcast/HttpFetch.h"
#include "update/appcast/UpdaterTexts.h"
#include "update/appcast/UpdaterUi.h"
#include "update/appcast/UpdateWindow.h"
#include "update/appcast/VersionOrder.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QStandardPaths>
#include <QTimer>

#include <limits>
#include <optional>

Q_LOGGING_CATEGORY(lcAppcast, "quorvelle.update.appcast", QtWarningMsg)

namespace {

struct State {
    // The configuration set in place of the build's, and the windows installed in place of
    // the program's own.
    std::optional<UpdaterConfig> configOverride;
    UpdaterUi* installedUi = nullptr;
};

platform::ModuleState<State> state;

// Why the configuration cannot be used; empty when it can.
QString configProblem(const UpdaterConfig& config)
{
    if (!HttpFetch::isAllowedUrl(config.feedUrl, config.allowLoopbackHttp))
        return QStringLiteral("The update feed address is not allowed: %1").arg(config.feedUrl.toDisplayString());
    if (config.edPublicKey.size() != Ed25519::PublicKeySize)
        return QStringLiteral("The update signing key is missing or is not an Ed25519 public key");
    if (config.downloadDir.isEmpty())
        return QStringLiteral("There is no folder to save updates in");
    if (config.timeoutMs <= 0 || config.maxFeedBytes <= 0 || config.maxFileBytes <= 0)
        return QStringLiteral("The update limits are not usable");
    return {};
}

bool isForThisPlatform(const AppcastItem& item)
{
    return item.os.isEmpty() || item.os.compare(QLatin1String("linux"), Qt::CaseInsensitive) == 0;
}

} // namespace

UpdaterConfig UpdaterConfig::fromBuild()
{
    UpdaterConfig c;
    // A feed address without a scheme is a path under the maker's web site.
    const QUrl site(UITexts::MakerWebSite + QLatin1Char('/'));
    c.feedUrl = site.resolved(QUrl(QString::fromUtf8(UpdateBuildConfig::FeedUrl)));
    c.edPublicKey = Ed25519::decodePublicKey(QString::fromLatin1(UpdateBuildConfig::PublicKey));
    c.currentVersion = ProgramShortVersion();
    c.downloadDir = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    if (c.downloadDir.isEmpty())
        c.downloadDir = QDir::home().filePath(QStringLiteral("Downloads"));
    c.timeoutMs = UpdateBuildConfig::TimeoutMs;
    c.maxFeedBytes = UpdateBuildConfig::MaxFeedBytes;
    c.maxFileBytes = UpdateBuildConfig::MaxFileBytes;
    return c;
}

// One check at a time: read the feed, choose, and when interactive offer, download, verify and
// hand the file over. Every user answer and transfer result comes from the event loop.
class AppcastUpdater::Check : public QObject {
public:
    explicit Check(AppcastUpdater* owner)
        : owner_(owner)
        , fetch_(new HttpFetch(this))
    {
        connect(fetch_, &HttpFetch::finished, this, &Check::onFetchFinished);
        connect(fetch_, &HttpFetch::progress, this, [this](qint64 total, qint64 received) {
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

    bool running() const { return stage_ != Stage::Idle; }
    void start(bool interactive);

private:
    enum class Stage { Idle, Feed, Offer, Download };

    UpdaterUi* ui() const { return interactive_ ? AppcastUpdater::ui() : nullptr; }
    const UpdaterTexts& texts() const { return UpdaterTexts::current(); }
    // A callback for the windows that runs later, and only while this check is still waiting for it.
    template <class F>
    auto later(Stage stage, F f)
    {
        const quint64 run = run_;
        QPointer<Check> self(this);
        return [self, run, stage, f](auto... args) {
            QTimer::singleShot(0, self, [self, run, stage, f, args...] {
                if (self && self->run_ == run && self->stage_ == stage)
                    f(args...);
            });
        };
    }

    void onFetchFinished(int code);
    void onFeedRead(int code);
    void onOfferAnswer(bool download);
    void onDownloaded(int code);
    void cancel();
    void removePart();
    void fail(const QString& message, const QString& why, Outcome outcome = Outcome::Failed);
    void end(Outcome outcome);

    AppcastUpdater* owner_;
    HttpFetch* fetch_;
    UpdaterConfig config_;
    bool interactive_ = false;
    Stage stage_ = Stage::Idle;
    quint64 run_ = 0;
    QByteArray feedData_;
    QBuffer feedSink_;
    AppcastItem item_;
    QString fileName_;
    QFile part_;
};

void AppcastUpdater::Check::start(bool interactive)
{
    if (running()) {
        qCInfo(lcAppcast) << "a check is already running";
        return;
    }
    ++run_;
    config_ = AppcastUpdater::config();
    interactive_ = interactive;
    item_ = AppcastItem();
    stage_ = Stage::Feed;
    qCInfo(lcAppcast) << "checking" << config_.feedUrl.toDisplayString() << "interactive:" << interactive;
    if (UpdaterUi* u = ui())
        u->showChecking(later(Stage::Feed, [this] { cancel(); }));

    HttpFetch::Options options;
    options.allowLoopbackHttp = config_.allowLoopbackHttp;
    options.idleTimeoutMs = config_.timeoutMs;
    options.totalTimeoutMs = int(qMin<qint64>(qint64(config_.timeoutMs) * 2, std::numeric_limits<int>::max()));
    options.maxBytes = config_.maxFeedBytes;
    fetch_->setOptions(options);
    feedData_.clear();
    feedSink_.close();
    feedSink_.setBuffer(&feedData_);
    feedSink_.open(QIODevice::WriteOnly);
    fetch_->start(config_.feedUrl, &feedSink_);
}

void AppcastUpdater::Check::onFetchFinished(int code)
{
    if (stage_ == Stage::Feed)
        onFeedRead(code);
    else if (stage_ == Stage::Download)
        onDownloaded(code);
}

void AppcastUpdater::Check::onFeedRead(int code)
{
    feedSink_.close();
    if (code == HttpFetch::Aborted) {
        if (UpdaterUi* u = ui())
            u->dismiss();
        end(Outcome::Cancelled);
        return;
    }
    if (code != HttpFetch::Ok) {
        fail(texts().errFeed.arg(code), fetch_->errorString());
        return;
    }
    QString why;
    const std::optional<Appcast> feed = parseAppcast(feedData_, config_.maxFeedBytes, &why);
    feedData_.clear();
    if (!feed) {
        fail(texts().errFeedInvalid, why);
        return;
    }

    QPointer<Check> alive(this);
    owner_->didFinishLoadingAppcast(*feed);
    if (!alive)
        return;

    const AppcastItem* best = nullptr;
    for (const AppcastItem& item : feed->items) {
        if (isForThisPlatform(item) && !item.version.isEmpty()
            && (!best || compareVersions(item.version, best->version) > 0))
            best = &item;
    }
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
    item_ = *best;
    if (!HttpFetch::isAllowedUrl(item_.enclosureUrl, config_.allowLoopbackHttp)) {
        fail(texts().errAddress, QStringLiteral("enclosure address not allowed: %1").arg(item_.enclosureUrl.toDisplayString()));
        return;
    }
    if (item_.edSignature.isEmpty()) {
        fail(texts().errNotSigned, QStringLiteral("the item has no usable Ed25519 signature"));
        return;
    }
    if (item_.enclosureLength > config_.maxFileBytes) {
        fail(texts().errTooLarge, QStringLiteral("the item announces %1 bytes").arg(item_.enclosureLength));
        return;
    }

    qCInfo(lcAppcast) << "found" << item_.DisplayVersionString << item_.enclosureUrl.toDisplayString();
    owner_->didFindValidUpdate(item_);
    if (!alive)
        return;
    UpdaterUi* u = ui();
    if (!u) {
        end(Outcome::UpdateFound);
        return;
    }
    stage_ = Stage::Offer;
    u->offerUpdate(item_, config_.currentVersion, later(Stage::Offer, [this](bool download) {
        onOfferAnswer(download);
    }));
}

void AppcastUpdater::Check::onOfferAnswer(bool download)
{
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
    fileName_ = DownloadName::fromUrl(item_.enclosureUrl);
    const QString partName = DownloadName::freeName(folder, fileName_ + QStringLiteral(".part"));
    part_.setFileName(partName.isEmpty() ? QString() : QDir(folder).filePath(partName));
    // A new file only, never one that is there already or a link; unbuffered, so a full disk
    // shows at the write that fails.
    if (partName.isEmpty() || !part_.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered)) {
        fail(texts().errSave.arg(folder), part_.errorString());
        return;
    }
    part_.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);

    stage_ = Stage::Download;
    if (UpdaterUi* u = ui())
        u->showDownloading(fileName_, item_.enclosureLength, later(Stage::Download, [this] { cancel(); }));
    HttpFetch::Options options;
    options.allowLoopbackHttp = config_.allowLoopbackHttp;
    options.idleTimeoutMs = config_.timeoutMs;
    // More bytes than the feed announced can only be a wrong file.
    options.maxBytes = item_.enclosureLength > 0 ? item_.enclosureLength : config_.maxFileBytes;
    fetch_->setOptions(options);
    fetch_->start(item_.enclosureUrl, &part_);
}

void AppcastUpdater::Check::onDownloaded(int code)
{
    part_.close();
    if (code == HttpFetch::Aborted) {
        removePart();
        fail(texts().cancelled, QStringLiteral("download cancelled"), Outcome::Cancelled);
        return;
    }
    if (code == HttpFetch::TooLarge && item_.enclosureLength > 0) {
        removePart();
        fail(texts().errLength, QStringLiteral("more bytes than announced"));
        return;
    }
    if (code != HttpFetch::Ok) {
        removePart();
        fail(code == HttpFetch::TooLarge ? texts().errTooLarge : texts().errDownload.arg(code), fetch_->errorString());
        return;
    }
    const qint64 size = QFileInfo(part_.fileName()).size();
    if (item_.enclosureLength > 0 && size != item_.enclosureLength) {
        removePart();
        fail(texts().errLength, QStringLiteral("%1 bytes, %2 announced").arg(size).arg(item_.enclosureLength));
        return;
    }
    if (!Ed25519::verifyFile(part_.fileName(), item_.edSignature, config_.edPublicKey)) {
        removePart();
        fail(texts().errSignature, QStringLiteral("the signature does not match"));
        return;
    }
    const QDir folder(config_.downloadDir);
    const QString finalName = DownloadName::freeName(folder.path(), fileName_);
    const QString finalPath = finalName.isEmpty() ? QString() : folder.filePath(finalName);
    if (finalName.isEmpty() || !part_.rename(finalPath)) {
        removePart();
        fail(texts().errSave.arg(folder.path()), QStringLiteral("cannot rename to %1").arg(finalPath));
        return;
    }
    // Readable, never executable: the user decides what to do with it.
    QFile::setPermissions(finalPath, QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                         | QFileDevice::ReadGroup | QFileDevice::ReadOther);
    qCInfo(lcAppcast) << "saved" << finalPath;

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
    fetch_->abort();
}

void AppcastUpdater::Check::removePart()
{
    part_.close();
    if (!part_.fileName().isEmpty() && !QFile::remove(part_.fileName()) && QFileInfo::exists(part_.fileName()))
        qCWarning(lcAppcast) << "cannot remove" << part_.fileName();
}

void AppcastUpdater::Check::fail(const QString& message, const QString& why, Outcome outcome)
{
    qCWarning(lcAppcast) << "update check failed:" << why;
    if (UpdaterUi* u = ui())
        u->showError(message);
    end(outcome);
}

void AppcastUpdater::Check::end(Outcome outcome)
{
    stage_ = Stage::Idle;
    ++run_;
    Q_EMIT owner_->finished(outcome);
}

AppcastUpdater::AppcastUpdater()
{
    const QString problem = configProblem(config());
    if (!problem.isEmpty())
        throw UpdaterError(problem);
    check_ = std::make_unique<Check>(this);
}

AppcastUpdater::~AppcastUpdater() = default;

bool AppcastUpdater::LoadFramework(const QString& frameworkFolder)
{
    Q_UNUSED(frameworkFolder);
    const QString problem = configProblem(config());
    if (!problem.isEmpty())
        qCWarning(lcAppcast) << problem;
    return problem.isEmpty();
}

void AppcastUpdater::setConfig(const UpdaterConfig& config)
{
    state.configOverride = config;
}

void AppcastUpdater::resetConfig()
{
    state.configOverride.reset();
}

const UpdaterConfig& AppcastUpdater::config()
{
    static const UpdaterConfig built = UpdaterConfig::fromBuild();
    const std::optional<UpdaterConfig>& set = state.configOverride;
    return set ? *set : built;
}

void AppcastUpdater::setUi(UpdaterUi* ui)
{
    state.installedUi = ui;
}

UpdaterUi* AppcastUpdater::ui()
{
    // The program's own windows unless a test installed others; made on the first interactive check.
    return state.installedUi ? state.installedUi : UpdateWindow::instance();
}

void AppcastUpdater::checkForUpdates()
{
    startCheck(true);
}

void AppcastUpdater::checkForUpdateInformation()
{
    startCheck(false);
}

void AppcastUpdater::startCheck(bool interactive)
{
    // The configuration may have changed since this object was made.
    const QString problem = configProblem(config());
    if (!problem.isEmpty())
        throw UpdaterError(problem);
    check_->start(interactive);
}

bool AppcastUpdater::isChecking() const
{
    return check_->running();
}

void AppcastUpdater::didFinishLoadingAppcast(const Appcast& appcast)
{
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
