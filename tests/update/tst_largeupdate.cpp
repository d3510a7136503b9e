#include "FakeUpdaterUi.h"
#include "LocalHttpServer.h"
#include "PostedEvents.h"
#include "ProcessStatus.h"
#include "SignedFeed.h"
#include "StreamingHttpServer.h"
#include "TestServices.h"
#include "TestSigningKey.h"
#include "update/appcast/AppcastUpdater.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QNetworkProxy>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <sys/mman.h>
#include <thread>
#include <unistd.h>
#include <utility>

namespace {

// A release as large as the largest the updater takes, near its cap.
constexpr qint64 UpdateBytes = qint64(500) << 20;
constexpr int TickMs = 10;
constexpr qint64 MarkBytes = 4096;

// A sparse file of size bytes, costing no disk: holes, with random kilobytes at its start, middle
// and end, so a check that skips a part of it sees another file.
bool makeSparseFile(const QString& path, qint64 size)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly) || !file.resize(size))
        return false;
    for (qint64 at : {qint64(0), size / 2, size - MarkBytes}) {
        QByteArray mark(MarkBytes, '\0');
        QRandomGenerator::global()->fillRange(reinterpret_cast<quint32*>(mark.data()), mark.size() / 4);
        if (!file.seek(at) || file.write(mark) != mark.size())
            return false;
    }
    return true;
}

// The signature of the file, signed from a read-only mapping of it.
QString signFile(const TestSigningKey& key, const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {};
    const auto size = static_cast<size_t>(::lseek(fd, 0, SEEK_END));
    void* mapped = ::mmap(nullptr, size, PROT_READ, MAP_SHARED, fd, 0);
    ::close(fd);
    if (mapped == MAP_FAILED)
        return {};
    const QString signature = key.signBase64(QByteArray::fromRawData(static_cast<const char*>(mapped), qsizetype(size)));
    ::munmap(mapped, size);
    return signature;
}

bool changeLastByte(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite) || !file.seek(file.size() - 1))
        return false;
    char last = 0;
    if (!file.getChar(&last) || !file.seek(file.size() - 1))
        return false;
    return file.putChar(char(last ^ 1));
}

bool sameContent(const QString& a, const QString& b)
{
    QFile fa(a);
    QFile fb(b);
    if (!fa.open(QIODevice::ReadOnly) || !fb.open(QIODevice::ReadOnly) || fa.size() != fb.size())
        return false;
    while (!fa.atEnd()) {
        if (fa.read(1 << 20) != fb.read(1 << 20))
            return false;
    }
    return true;
}

} // namespace

class TestLargeUpdate : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy); }

    // The whole file is checked against its signature while the windows' thread keeps answering
    // a 10 ms timer: from the last byte in to the end of the check, no tick comes later than the
    // bound after the one before, and ticks come while the check runs. A change in the last byte
    // is found.
    void aLargeUpdateIsCheckedWhileTheWindowsAnswer_data()
    {
        QTest::addColumn<bool>("changed");
        QTest::addColumn<bool>("cancel"); // Cancel while the file is checked
        QTest::newRow("signed") << false << false;
        QTest::newRow("last byte changed") << true << false;
        QTest::newRow("cancelled while checked") << false << true;
    }
    void aLargeUpdateIsCheckedWhileTheWindowsAnswer()
    {
        QFETCH(bool, changed);
        QFETCH(bool, cancel);
        TestServices services;
        TestSigningKey key;
        QTemporaryDir scratch;
        const QString served = scratch.filePath(QStringLiteral("served.tar.gz"));
        QVERIFY(makeSparseFile(served, UpdateBytes));
        const QString signature = signFile(key, served);
        QVERIFY(!signature.isEmpty());
        if (changed)
            QVERIFY(changeLastByte(served));

        StreamingHttpServer files(served);
        LocalHttpServer feeds;
        feeds.setBody(QStringLiteral("/appcast.xml"),
                      signedFeed(files.url(QStringLiteral("/Quorvelle-2.0.tar.gz")), UpdateBytes, signature));
        FakeUpdaterUi ui;
        UpdaterConfig config;
        config.feedUrl = feeds.url(QStringLiteral("/appcast.xml"));
        config.edPublicKey = key.publicKey();
        config.currentVersion = QStringLiteral("1.0");
        config.downloadDir = scratch.filePath(QStringLiteral("Downloads"));
        config.allowLoopbackHttp = true;
        config.ui = &ui;
        QVERIFY(UpdateBytes <= config.maxFileBytes);
        AppcastUpdater updater(config);
        QSignalSpy finished(&updater, &AppcastUpdater::finished);

        const qint64 anonBefore = fixtures::residentKiB("RssAnon:");
        std::atomic<qint64> anonPeak{anonBefore};
        std::atomic<qint64> filePeak{0};
        QElapsedTimer clock;
        qint64 lastTick = 0;
        qint64 longestGap = 0;
        qint64 longestDownloadGap = 0;
        qint64 checkStart = -1;
        int ticksWhileChecking = 0;
        QTimer ticker;
        ticker.setInterval(TickMs);
        connect(&ticker, &QTimer::timeout, this, [&] {
            const qint64 now = clock.elapsed();
            // All bytes are in: from here on the file is checked, then kept or removed.
            const bool checking = !ui.progress.isEmpty() && ui.progress.last().first == UpdateBytes;
            if (checking) {
                checkStart = checkStart < 0 ? lastTick : checkStart;
                longestGap = qMax(longestGap, now - lastTick);
                if (QThreadPool::globalInstance()->activeThreadCount() > 0) {
                    ++ticksWhileChecking;
                    if (cancel && ui.cancelDownload)
                        std::exchange(ui.cancelDownload, nullptr)();
                }
            } else {
                longestDownloadGap = qMax(longestDownloadGap, now - lastTick);
            }
            lastTick = now;
        });
        // Sampled on a thread of its own: reading the process's status waits on its memory map,
        // which the check's mapping keeps busy, and the windows' thread must not be the one waiting.
        std::atomic<bool> sampling{true};
        std::thread sampler([&] {
            while (sampling) {
                anonPeak = qMax(anonPeak.load(), fixtures::residentKiB("RssAnon:"));
                filePeak = qMax(filePeak.load(), fixtures::residentKiB("RssFile:"));
                std::this_thread::sleep_for(std::chrono::milliseconds(TickMs));
            }
        });
        clock.start();
        ticker.start();
        updater.checkForUpdates();
        QVERIFY(finished.wait(150000));
        const qint64 end = clock.elapsed();
        longestGap = qMax(longestGap, end - lastTick);
        ticker.stop();
        sampling = false;
        sampler.join();
        QVERIFY(fixtures::runPostedEvents());
        QCOMPARE(finished.count(), 1);

        qInfo("%lld MiB downloaded in %lld ms, checked in %lld ms; longest wait of the windows' thread %lld ms "
              "while checking (%d ticks with the check running), %lld ms while downloading; resident anonymous "
              "%lld KiB before, at most %lld KiB; mapped from files at most %lld KiB",
              UpdateBytes >> 20, checkStart, end - checkStart, longestGap, ticksWhileChecking, longestDownloadGap,
              anonBefore, anonPeak.load(), filePeak.load());
        QVERIFY(checkStart >= 0);
        // Measured against the check's own length, not a wall-clock figure: a loaded machine delays
        // single ticks, but a check run on the windows' thread would hold it for the whole check.
        // A cancelled check ends at its first tick, too soon to measure.
        const qint64 checkMs = end - checkStart;
        if (!cancel)
            QVERIFY2(longestGap * 4 < checkMs, qPrintable(QStringLiteral("the windows waited %1 ms of a %2 ms check")
                                                              .arg(longestGap)
                                                              .arg(checkMs)));
        QVERIFY2(ticksWhileChecking > 0, "no tick came while the signature was checked");
        // The file is read from its pages, not copied: the process's own memory stays flat.
        QVERIFY2(anonPeak.load() - anonBefore < 64 * 1024,
                 qPrintable(QStringLiteral("grew by %1 KiB").arg(anonPeak.load() - anonBefore)));

        const QString saved = QDir(config.downloadDir).filePath(QStringLiteral("Quorvelle-2.0.tar.gz"));
        if (changed || cancel) {
            QCOMPARE(finished.first().first().value<AppcastUpdater::Outcome>(),
                     cancel ? AppcastUpdater::Outcome::Cancelled : AppcastUpdater::Outcome::Failed);
            QCOMPARE(ui.errors, QStringList{cancel ? config.texts.cancelled : config.texts.errSignature});
            QVERIFY(ui.savedPath.isEmpty());
            QVERIFY(QDir(config.downloadDir).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot));
        } else {
            QCOMPARE(finished.first().first().value<AppcastUpdater::Outcome>(), AppcastUpdater::Outcome::Downloaded);
            QVERIFY(ui.errors.isEmpty());
            QCOMPARE(ui.savedPath, saved);
            QVERIFY(sameContent(saved, served));
        }
    }
};

QTEST_MAIN(TestLargeUpdate)
#include "tst_largeupdate.moc"
