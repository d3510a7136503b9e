// The game's sounds as a player hears them: the program's start-up and play loop with the real
// sound service, under a PulseAudio server of the test's own whose only sink records nothing but
// what the game plays. Thirty characters are found one after another, 0.5 to 2 s apart; the
// recording of the sink holds thirty ticks and then the applause, once. Two plays 10 ms apart are
// heard as two, over each other, not one after the other. The server stopped for 45 s while the
// finds go on holds the board no more than its usual event loop does; the finds made meanwhile do
// not burst out once it runs again (one recorder runs across the stop), and the next finds are
// heard; a game that quits while the server is stopped ends within 2 s, its moves saved.
//
// It needs pulseaudio and its tools (scripts/install-deps installs them). Without them it skips and
// says why, except in CI, where their absence means the install script is broken.
#include "board/BoardCanvas.h"
#include "board/GameGlobals.h"
#include "board/MW.h"
#include "board/TPersonnage.h"
#include "platform/Conversions.h"
#include "platform/Sound.h"
#include "shell/MainMenuBar.h"

#include "StartUpRun.h"
#include "StopProcess.h"
#include "TestServices.h"

#include <QApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <memory>
#include <sched.h>
#include <sys/prctl.h>
#include <thread>
#include <unistd.h>

namespace {

constexpr int kRate = 44100;
// 10 ms of the recording per step of its loudness.
constexpr int kStep = kRate / 100;
constexpr int kCharacters = 30;
// Bounds on waiting for processes on a busy machine; they never measure speed.
constexpr int kStartTimeout = 20000;
constexpr int kGameStartTimeout = 3 * kStartTimeout;
// How long the server stays stopped, the longest the board may go without its event loop
// meanwhile, and the longest a quit may take: the limits the game is held to.
constexpr int kStallMs = 45000;
constexpr qint64 kLongestHoldMs = 100;
constexpr int kQuitMs = 2000;
// A board held this long by its sound will not come back: the test ends there rather than at
// CTest's time-out.
constexpr qint64 kHeldMs = 10000;
const QString kTick = QStringLiteral(QUORVELLE_SOURCE_DIR "/resources/tictacshutup__light.wav");

using fixtures::stop;

// The loudest sample of each 10 ms of a mono 16-bit recording.
QList<int> loudness(const QByteArray& raw)
{
    QList<int> steps;
    const auto* samples = reinterpret_cast<const qint16*>(raw.constData());
    const qsizetype n = raw.size() / 2;
    for (qsizetype start = 0; start + kStep <= n; start += kStep) {
        int peak = 0;
        for (qsizetype i = start; i < start + kStep; ++i)
            peak = std::max(peak, std::abs(int(samples[i])));
        steps.append(peak);
    }
    return steps;
}

int peakOf(const QList<int>& steps, qsizetype from, qsizetype to)
{
    int peak = 0;
    for (qsizetype i = std::max<qsizetype>(0, from); i < std::min(to, steps.size()); ++i)
        peak = std::max(peak, steps.at(i));
    return peak;
}

// The sum of the squared samples of the steps [from, to) of a mono 16-bit recording.
double energyOf(const QByteArray& raw, qsizetype from, qsizetype to)
{
    const auto* samples = reinterpret_cast<const qint16*>(raw.constData());
    const qsizetype end = std::min(to * kStep, raw.size() / 2);
    double sum = 0;
    for (qsizetype i = std::max<qsizetype>(0, from * kStep); i < end; ++i)
        sum += double(samples[i]) * samples[i];
    return sum;
}

// Where the applause starts: the first step from which most of the next second is loud. A tick
// is loud for some 60 ms of the half second at least that lies between two.
qsizetype applauseIn(const QList<int>& steps)
{
    for (qsizetype i = 0; i + 100 <= steps.size(); ++i) {
        if (steps.at(i) < 1500)
            continue;
        int loud = 0;
        for (qsizetype k = i; k < i + 100; ++k)
            loud += steps.at(k) >= 1500 ? 1 : 0;
        if (loud >= 60)
            return i;
    }
    return -1;
}

// Where the ticks start, up to the step `until`. The tick is two clicks 90 ms apart, each loud at
// once and gone within 50 ms: a loud step (or two, where a click straddles them) after 40 ms of
// quiet, quiet again from 50 to 80 ms after it, and a second click 80 to 110 ms after it.
QList<qsizetype> ticksIn(const QList<int>& steps, qsizetype until)
{
    QList<qsizetype> ticks;
    for (qsizetype i = 4; i + 11 < steps.size() && i <= until; ++i) {
        if (steps.at(i) < 6000)
            continue;
        const int click = std::max(steps.at(i), steps.at(i + 1));
        if (peakOf(steps, i - 4, i) > click / 4 || peakOf(steps, i + 5, i + 8) > click / 4
            || peakOf(steps, i + 8, i + 11) < click / 2)
            continue;
        ticks.append(i);
        i += 15;
    }
    return ticks;
}

QString seconds(const QList<qsizetype>& steps)
{
    QStringList at;
    for (qsizetype t : steps)
        at.append(QString::number(double(t) / 100.0, 'f', 2));
    return at.join(QStringLiteral(", "));
}

// Characters beside the built-in ones, each far from every other, until the board holds `total`.
void addCharacters(MW* w, qsizetype total)
{
    QImage face(60, 60, QImage::Format_RGB32);
    face.fill(QColor(200, 40, 160));
    const auto far = [&](int x, int y) {
        for (const auto& p : std::as_const(w->myPersonnage)) {
            if (std::abs(p->Xmid - x) < 200 && std::abs(p->Ymid - y) < 200)
                return false;
        }
        return true;
    };
    const int xMin = w->Bgkx + 100;
    const int yMin = w->Bgky + 100;
    const int xMax = w->Bgkx + platform::toInt(w->Cnvs->width() * w->Scale) - 100;
    const int yMax = w->Bgky + platform::toInt(w->Cnvs->height() * w->Scale) - 100;
    for (int y = yMin; y < yMax && w->myPersonnage.size() < total; y += 210)
        for (int x = xMin; x < xMax && w->myPersonnage.size() < total; x += 210)
            if (far(x, y))
                w->myPersonnage.append(std::make_shared<TPersonnage>(face, x, y, QColor(Qt::white), false, false));
}

// The character `i` found by the ring passing over it; whether it now counts as found.
bool find(MW* w, qsizetype i)
{
    const TPersonnage& p = *w->myPersonnage.at(i);
    const QPointF at = w->mapping().toWindow(p.Xmid, p.Ymid);
    w->Cnvs_MouseMove(platform::toInt(at.x()), platform::toInt(at.y()));
    return p.Discovered;
}

// The event loop run for `ms`, as the game's own runs between the player's moves.
void runLoop(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

// The second figure of a thread's schedstat: the time it spent ready to run but not running.
// 0 where the kernel does not say.
qint64 processorWaitMs(int schedstat)
{
    char text[128];
    const ssize_t n = schedstat >= 0 ? ::pread(schedstat, text, sizeof text - 1, 0) : -1;
    if (n <= 0)
        return 0;
    text[n] = 0;
    const QList<QByteArray> fields = QByteArray(text).split(' ');
    return fields.size() >= 2 ? fields.at(1).trimmed().toLongLong() / 1000000 : 0;
}

// How long the UI thread is held at a time: each find, and each pass of its event loop between
// them, timed less the time the thread was ready to run but waited for a processor (on a loaded
// machine the scheduler alone keeps any thread waiting that long; that is not the game holding
// it). The loop is never left asleep in between: a late wake-up there is the machine's too. A
// precise 10 ms timer keeps the loop passing; a thread it has not seen for kHeldMs ends the
// program, which would not come back before CTest's time-out.
class UiHolds {
public:
    UiHolds() : m_schedstat(::open("/proc/thread-self/schedstat", O_RDONLY | O_CLOEXEC))
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { m_beat = m_clock.elapsed(); });
        m_clock.start();
        m_timer.start();
        m_watchdog = std::thread([this] {
            while (!m_ending) {
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
                const qint64 held = m_clock.elapsed() - m_beat;
                if (held > kHeldMs) {
                    std::fprintf(stderr, "FAIL! the UI thread has been held %lld ms\n", static_cast<long long>(held));
                    std::abort();
                }
            }
        });
    }
    ~UiHolds()
    {
        m_ending = true;
        m_watchdog.join();
        if (m_schedstat >= 0)
            ::close(m_schedstat);
    }
    UiHolds(const UiHolds&) = delete;
    UiHolds& operator=(const UiHolds&) = delete;

    template<typename F>
    auto timed(F&& f)
    {
        const qint64 start = m_clock.elapsed();
        const qint64 waited = processorWaitMs(m_schedstat);
        const auto finish = qScopeGuard([&] {
            const qint64 took = m_clock.elapsed() - start;
            m_longestTook = std::max(m_longestTook, took);
            m_longestHeld = std::max(m_longestHeld, took - (processorWaitMs(m_schedstat) - waited));
        });
        return f();
    }

    // The event loop run for `ms`, one pass at a time.
    void run(int ms)
    {
        const QDeadlineTimer deadline(ms, Qt::PreciseTimer);
        while (!deadline.hasExpired()) {
            timed([] { QCoreApplication::processEvents(QEventLoop::AllEvents); });
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    // The longest find or pass, as it took and less the waits for a processor.
    qint64 longestTook() const { return m_longestTook; }
    qint64 longestHeld() const { return m_longestHeld; }

private:
    const int m_schedstat;
    QElapsedTimer m_clock;
    QTimer m_timer;
    qint64 m_longestTook = 0;
    qint64 m_longestHeld = 0;
    std::atomic<qint64> m_beat = 0;
    std::atomic<bool> m_ending = false;
    std::thread m_watchdog;
};

// The processes the test starts end with it, whatever ends it.
void endWithTheTest(QProcess& process)
{
    process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
}

// Reads the child's output until a line `line` comes, at most timeoutMs.
bool waitForLine(QProcess& process, const QByteArray& line, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        while (process.canReadLine()) {
            if (process.readLine().trimmed() == line)
                return true;
        }
        if (process.state() == QProcess::NotRunning)
            return false;
        process.waitForReadyRead(100);
    }
    return false;
}

// The sound thread of the process `pid` given the scheduling policy `policy`.
void soundThreadSchedulerOf(pid_t pid, int policy)
{
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(task + QStringLiteral("/comm")));
        const sched_param param{};
        if (comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == "quorvelle-sound")
            ::sched_setscheduler(pid_t(task.toInt()), policy, &param);
    }
}

std::atomic<bool> starving = false;

// The sound thread left a processor only when nothing else wants it, as on a machine busy
// enough that the thread may not have ended when the game ends: it is bound to one processor,
// which two threads of the same program take whole until its end.
void starveTheSoundThread()
{
    pid_t sound = 0;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(task + QStringLiteral("/comm")));
        if (comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == "quorvelle-sound")
            sound = pid_t(task.toInt());
    }
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sound == 0 || ::sched_getaffinity(0, sizeof allowed, &allowed) != 0)
        return;
    int cpu = 0;
    while (cpu < CPU_SETSIZE && !CPU_ISSET(cpu, &allowed))
        ++cpu;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(cpu, &one);
    const sched_param idle{};
    if (::sched_setaffinity(sound, sizeof one, &one) != 0 || ::sched_setscheduler(sound, SCHED_IDLE, &idle) != 0)
        return;
    starving = true;
    for (int i = 0; i < 2; ++i) {
        std::thread([one] {
            ::sched_setaffinity(0, sizeof one, &one);
            while (starving.load(std::memory_order_relaxed)) {
            }
        }).detach();
    }
    std::puts("starved");
    std::fflush(stdout);
}

// The game the quit test runs in a process of its own, so that its end is the program's end:
// a find heard, then, once the test has stopped the server, two more into the stopped server
// and a moved character, and the game's quit while the sound thread still waits for the server
// (starved, with a third argument). It ends as the game does.
int quitWhileTheServerIsStopped(int argc, char** argv)
{
    // The program's own end: after every static object of the game has gone (the sound service
    // is made later, so it goes first), before the leak check the test build adds.
    std::atexit([] {
        std::puts("ended");
        std::fflush(stdout);
    });
    QApplication app(argc, argv);
    const QString prefsFolder = QString::fromLocal8Bit(argv[2]);
    int status = 1;
    {
        TestServices services;
        PlayerRun run(services, prefsFolder);
        platform::SoundService::install(nullptr);
        MW* w = MW::instance();
        const qsizetype first = w->myPersonnage.size();
        addCharacters(w, first + 3);
        if (w->myPersonnage.size() != first + 3 || !find(w, first))
            return 2;
        runLoop(1000);
        std::puts("found");
        std::fflush(stdout);
        char go[8];
        if (!std::fgets(go, sizeof go, stdin))
            return 3;
        if (!find(w, first + 1) || !find(w, first + 2))
            return 4;
        if (argc > 3)
            starveTheSoundThread();
        GameGlobals::PositionsChanged = true;
        // Within the time the sound thread gives the server to answer.
        runLoop(500);
        QTimer::singleShot(0, [] {
            std::puts("quitting");
            std::fflush(stdout);
            MainMenuBar::instance()->item(QStringLiteral("FileQuit"))->trigger();
        });
        status = QApplication::exec();
    }
    platform::SoundService::endBeforeExit(status);
    // Still here: the thread ended in time. Its last steps out, through locks the program's end
    // takes too, are given a processor again: starved for good, they would hold the end for
    // seconds on a loaded machine, a priority no thread of the game's own ever has.
    if (starving) {
        starving = false;
        soundThreadSchedulerOf(::getpid(), SCHED_OTHER);
    }
    return status;
}

} // namespace

class TestRealSound : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void everyFindIsHeardAndTheApplauseAtTheEnd();
    void twoPlaysCloseTogetherAreHeardAsTwo();
    void aStoppedServerHoldsNeitherTheBoardNorTheNextFinds();
    void theGameQuitsAtOnceWhileTheServerIsStopped_data();
    void theGameQuitsAtOnceWhileTheServerIsStopped();
    void cleanup();
    void cleanupTestCase();

private:
    std::unique_ptr<QProcess> startClient(const QString& program, const QStringList& args,
                                          const QString& output = QString());
    void startRecording();
    bool sinkRuns();
    bool recordingCaughtUp() const;
    QByteArray stopRecording();
    void stopServer();
    void continueServer();

    QTemporaryDir m_scratch;
    std::unique_ptr<QProcess> m_server;
    std::unique_ptr<QProcess> m_silence;
    std::unique_ptr<QProcess> m_recorder;
    QString m_recording;
    QString m_socket;
    int m_recordings = 0;
    // Started as the recording runs: how much the recording should hold by now.
    QElapsedTimer m_recordingClock;
    bool m_serverStopped = false;
};

void TestRealSound::initTestCase()
{
    QStringList missing;
    for (const char* program : {"pulseaudio", "parec", "pacat", "pactl"}) {
        if (QStandardPaths::findExecutable(QLatin1String(program)).isEmpty())
            missing.append(QLatin1String(program));
    }
    if (!missing.isEmpty()) {
        const QString why = QStringLiteral("not installed: %1 (packages pulseaudio, pulseaudio-utils)")
                                .arg(missing.join(QStringLiteral(", ")));
        if (!qEnvironmentVariableIsEmpty("CI"))
            QFAIL(qPrintable(why + QStringLiteral("; in CI scripts/install-deps must provide it")));
        QSKIP(qPrintable(QStringLiteral("the real-sound test cannot run here: ") + why));
    }
    QVERIFY(m_scratch.isValid());
    const QString runtime = m_scratch.filePath(QStringLiteral("runtime"));
    QVERIFY(QDir().mkpath(runtime));
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    // A server of the test's own: one null sink, reached through a socket in the scratch folder.
    m_socket = m_scratch.filePath(QStringLiteral("pulse.sock"));
    QFile script(m_scratch.filePath(QStringLiteral("server.pa")));
    QVERIFY(script.open(QIODevice::WriteOnly));
    script.write(QStringLiteral("load-module module-null-sink sink_name=nul\nset-default-sink nul\n"
                                "load-module module-native-protocol-unix auth-anonymous=1 socket=%1\n")
                     .arg(m_socket)
                     .toUtf8());
    script.close();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), m_scratch.path());
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    env.remove(QStringLiteral("PULSE_SERVER"));
    m_server = std::make_unique<QProcess>();
    m_server->setProcessEnvironment(env);
    m_server->setProcessChannelMode(QProcess::MergedChannels);
    endWithTheTest(*m_server);
    m_server->start(QStringLiteral("pulseaudio"), {QStringLiteral("-n"), QStringLiteral("-F"), script.fileName(),
                                                   QStringLiteral("--exit-idle-time=-1"),
                                                   QStringLiteral("--daemonize=no"), QStringLiteral("--realtime=no")});
    const QDeadlineTimer deadline(kStartTimeout);
    while (!QFile::exists(m_socket) && m_server->state() != QProcess::NotRunning && !deadline.hasExpired())
        m_server->waitForFinished(100);
    if (!QFile::exists(m_socket)) {
        const QString why =
            QStringLiteral("pulseaudio did not start: ") + QString::fromLocal8Bit(m_server->readAll()).trimmed();
        if (!qEnvironmentVariableIsEmpty("CI"))
            QFAIL(qPrintable(why));
        QSKIP(qPrintable(QStringLiteral("the real-sound test cannot run here: ") + why));
    }
    // The game's sounds go to this server: the sound thread reads it when it connects.
    qputenv("PULSE_SERVER", QStringLiteral("unix:%1").arg(m_socket).toLocal8Bit());
}

std::unique_ptr<QProcess> TestRealSound::startClient(const QString& program, const QStringList& args,
                                                     const QString& output)
{
    auto p = std::make_unique<QProcess>();
    if (!output.isEmpty())
        p->setStandardOutputFile(output);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PULSE_SERVER"), QStringLiteral("unix:%1").arg(m_socket));
    p->setProcessEnvironment(env);
    endWithTheTest(*p);
    p->start(program, args);
    return p->waitForStarted(kStartTimeout) ? std::move(p) : nullptr;
}

// Records the sink from now on; returns once the recording runs.
void TestRealSound::startRecording()
{
    // A silent stream of short latency keeps the sink's buffer short: the sink then rewrites
    // little of what it has mixed when a sound starts, and its monitor misses none of it. (One
    // that timed out while the server was stopped is started again.)
    if (!m_silence || m_silence->state() != QProcess::Running) {
        m_silence = startClient(QStringLiteral("pacat"),
                                {QStringLiteral("-p"), QStringLiteral("--latency-msec=10"), QStringLiteral("--format=s16le"),
                                 QStringLiteral("--rate=44100"), QStringLiteral("--channels=1"), QStringLiteral("/dev/zero")});
        QVERIFY2(m_silence, "pacat did not start");
    }
    m_recording = m_scratch.filePath(QStringLiteral("recording-%1.raw").arg(++m_recordings));
    m_recorder = startClient(QStringLiteral("parec"),
                             {QStringLiteral("--latency-msec=20"), QStringLiteral("-d"), QStringLiteral("nul.monitor"),
                              QStringLiteral("--format=s16le"), QStringLiteral("--rate=44100"),
                              QStringLiteral("--channels=1")},
                             m_recording);
    QVERIFY2(m_recorder, "parec did not start");
    // On a busy machine the recorder reaches the server well after its process has started, and a
    // sound played before that is never recorded: the recording runs once the sink plays (the
    // silence keeps it running) and the recorder has its first bytes from the sink's monitor.
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(m_recording).size() > 0 && sinkRuns(), kGameStartTimeout);
    m_recordingClock.start();
}

// Whether the recording holds as much as has passed since it ran. The sink renders ahead of the
// clock, so it holds more, except after a stop: the continued sink renders the stopped time all
// at once, and on a loaded machine that takes it seconds.
bool TestRealSound::recordingCaughtUp() const
{
    const qint64 recordedMs = QFileInfo(m_recording).size() * 1000 / (2 * kRate);
    return recordedMs >= m_recordingClock.elapsed();
}

// Whether the server says its sink plays.
bool TestRealSound::sinkRuns()
{
    QProcess list;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PULSE_SERVER"), QStringLiteral("unix:%1").arg(m_socket));
    list.setProcessEnvironment(env);
    list.start(QStringLiteral("pactl"), {QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("sinks")});
    if (!list.waitForFinished(kStartTimeout) || list.exitCode() != 0)
        return false;
    for (const QByteArray& line : list.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() >= 2 && fields.at(1) == "nul")
            return fields.last() == "RUNNING";
    }
    return false;
}

QByteArray TestRealSound::stopRecording()
{
    stop(m_recorder.get());
    m_recorder.reset();
    QFile recording(m_recording);
    return recording.open(QIODevice::ReadOnly) ? recording.readAll() : QByteArray();
}

void TestRealSound::stopServer()
{
    // A server that has gone has no process: a signal to "0" would stop the test itself.
    QVERIFY2(m_server->state() == QProcess::Running && m_server->processId() > 0, "the sound server has ended");
    QVERIFY(::kill(pid_t(m_server->processId()), SIGSTOP) == 0);
    m_serverStopped = true;
}

void TestRealSound::continueServer()
{
    if (m_serverStopped && m_server->processId() > 0)
        ::kill(pid_t(m_server->processId()), SIGCONT);
    m_serverStopped = false;
}

void TestRealSound::everyFindIsHeardAndTheApplauseAtTheEnd()
{
    TestServices services;
    QTemporaryDir prefs;
    PlayerRun run(services, prefs.path());
    // The real sound service, not the counting fake.
    platform::SoundService::install(nullptr);
    MW* w = MW::instance();
    addCharacters(w, kCharacters);
    QCOMPARE(w->myPersonnage.size(), kCharacters);

    startRecording();
    if (QTest::currentTestFailed())
        return;
    // Each character found by the ring passing over it, the next one 0.5 to 2 s later.
    const int gaps[] = {500, 800, 1300, 2000, 650, 1100};
    for (int i = 0; i < kCharacters; ++i) {
        QVERIFY2(find(w, i), qPrintable(QStringLiteral("character %1 was not found").arg(i)));
        QTest::qWait(gaps[i % std::size(gaps)]);
    }
    // The applause lasts under four seconds.
    QTest::qWait(5000);
    const QByteArray raw = stopRecording();
    const QList<int> steps = loudness(raw);

    // The applause starts with the last tick; the ticks are counted up to there, not in the
    // applause, whose claps might pass for one.
    const qsizetype applause = applauseIn(steps);
    QVERIFY2(applause >= 0, "no applause in the recording");
    const QList<qsizetype> ticks = ticksIn(steps, applause + 20);
    QVERIFY2(ticks.size() == kCharacters, qPrintable(QStringLiteral("%1 ticks heard, at %2 s; the applause from %3 s")
                                                         .arg(ticks.size())
                                                         .arg(seconds(ticks))
                                                         .arg(double(applause) / 100.0)));
    // The applause comes with the last find, not after it (it swells in over a quarter of a
    // second, and it is found once most of a second is loud), and once: the recording is quiet
    // again before its end.
    QVERIFY2(applause <= ticks.last() + 100,
             qPrintable(QStringLiteral("the applause at %1 s came after the last tick at %2 s")
                            .arg(double(applause) / 100.0)
                            .arg(double(ticks.last()) / 100.0)));
    const qsizetype quietFrom = applause + 400;
    QVERIFY2(quietFrom + 50 <= steps.size() && peakOf(steps, quietFrom, steps.size()) < 1500,
             qPrintable(QStringLiteral("a sound after the applause, %1 s to %2 s: loudest %3")
                            .arg(double(quietFrom) / 100.0)
                            .arg(double(steps.size()) / 100.0)
                            .arg(peakOf(steps, quietFrom, steps.size()))));
    // Every output the plays made has gone: the server plays nothing but the silence.
    QProcess list;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PULSE_SERVER"), QStringLiteral("unix:%1").arg(m_socket));
    list.setProcessEnvironment(env);
    const auto onlyTheSilence = [&] {
        list.start(QStringLiteral("pactl"), {QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("sink-inputs")});
        return list.waitForFinished(kStartTimeout) && list.exitCode() == 0
            && list.readAllStandardOutput().trimmed().split('\n').size() == 1;
    };
    QTRY_VERIFY_WITH_TIMEOUT(onlyTheSilence(), kStartTimeout);
}

void TestRealSound::twoPlaysCloseTogetherAreHeardAsTwo()
{
    platform::SoundService::install(nullptr);
    const platform::Sound tick(kTick);
    startRecording();
    if (QTest::currentTestFailed())
        return;
    // One tick alone, then two 10 ms apart.
    tick.play();
    QTest::qWait(1000);
    tick.play();
    QTest::qWait(10);
    tick.play();
    QTest::qWait(1000);
    const QByteArray raw = stopRecording();
    const QList<int> steps = loudness(raw);
    const auto onset = [&](qsizetype from) {
        for (qsizetype i = std::max<qsizetype>(0, from); i < steps.size(); ++i)
            if (steps.at(i) >= 6000)
                return i;
        return qsizetype(-1);
    };
    const qsizetype alone = onset(0);
    QVERIFY2(alone >= 0, "no tick heard");
    const qsizetype pair = onset(alone + 50);
    QVERIFY2(pair >= 0, "the two ticks were not heard");
    // A tick is a second click 90 ms after its first: from 70 ms to 250 ms after the first
    // click, two overlapping ticks hold two such clicks, and a tick cut short by the next none.
    // (Two sound as less than twice one where the sink rewinds what it had mixed and its
    // monitor misses some of it, as on a loaded machine: 1.5 of one at the least seen.)
    const double one = energyOf(raw, alone + 7, alone + 25);
    const double two = energyOf(raw, pair + 7, pair + 25);
    qInfo("two ticks 10 ms apart sound as %.2f of one", two / one);
    QVERIFY2(two >= 1.3 * one, qPrintable(QStringLiteral("the two ticks sound as %1 of one").arg(two / one, 0, 'f', 2)));
    // Over each other, the two have ended 250 ms after they began, as one has. Played one after
    // the other, the second would start only as the first ends (180 ms) and click again 90 ms
    // later: the window from 250 to 600 ms is filled only by plays that wait for each other.
    const int click = peakOf(steps, alone, alone + 2);
    const int after = peakOf(steps, pair + 25, pair + 60);
    QVERIFY2(pair + 60 <= steps.size() && after < click / 8,
             qPrintable(QStringLiteral("a sound 250 to 600 ms after the two began, loudest %1 (a tick's click: %2)")
                            .arg(after)
                            .arg(click)));
}

void TestRealSound::aStoppedServerHoldsNeitherTheBoardNorTheNextFinds()
{
    TestServices services;
    QTemporaryDir prefs;
    PlayerRun run(services, prefs.path());
    platform::SoundService::install(nullptr);
    MW* w = MW::instance();
    const qsizetype first = w->myPersonnage.size();
    // A find every 3 s while the server is stopped, a few after: fewer than the game's end.
    constexpr int kFindGapMs = 3000;
    constexpr int kAfter = 3;
    const qsizetype needed = kStallMs / kFindGapMs + 1 + kAfter;
    addCharacters(w, first + needed + 1);
    QCOMPARE(w->myPersonnage.size(), first + needed + 1);

    // One recording from before the stop to the end: what the server plays once it runs again,
    // however soon, is in it.
    startRecording();
    if (QTest::currentTestFailed())
        return;
    // A find heard first: the game holds a connection to the server when it stops. The start-up
    // is over by then, its splash gone.
    qsizetype next = first;
    QVERIFY(find(w, next++));
    runLoop(4000);

    stopServer();
    qint64 longestTook = 0;
    qint64 longestHeld = 0;
    {
        UiHolds holds;
        QElapsedTimer stopped;
        stopped.start();
        while (stopped.elapsed() < kStallMs) {
            QVERIFY2(holds.timed([&] { return find(w, next++); }), "a character was not found while the server was stopped");
            holds.run(int(std::min<qint64>(kFindGapMs, kStallMs - stopped.elapsed())));
        }
        longestTook = holds.longestTook();
        longestHeld = holds.longestHeld();
    }
    continueServer();
    qInfo("server stopped %d s, %lld finds: the UI thread held %lld ms at most, %lld ms of it not waiting for a "
          "processor",
          kStallMs / 1000, static_cast<long long>(next - first - 1), static_cast<long long>(longestTook),
          static_cast<long long>(longestHeld));
    QVERIFY2(longestHeld < kLongestHoldMs,
             qPrintable(QStringLiteral("the board went %1 ms without its event loop").arg(longestHeld)));

    // A sound that reaches the sink while it still renders the stop is placed in the stop's stretch
    // of the recording: the finds after the stop are made once it has caught up, so that a sound
    // heard in that stretch can only be one the server was sent while it was stopped.
    QElapsedTimer catchingUp;
    catchingUp.start();
    QTRY_VERIFY2_WITH_TIMEOUT(recordingCaughtUp(), "the recording did not catch up with the stop", kStartTimeout);
    qInfo("the recording caught up with the stop %lld ms after the server ran again",
          static_cast<long long>(catchingUp.elapsed()));
    // The first second after that, with no find in it.
    runLoop(1000);
    for (int i = 0; i < kAfter; ++i) {
        QVERIFY(find(w, next++));
        runLoop(1000);
    }
    runLoop(1000);
    const QByteArray raw = stopRecording();
    const QList<int> steps = loudness(raw);
    const QList<qsizetype> ticks = ticksIn(steps, steps.size());
    // The find before the stop and those after it. (The sink makes up for the time it was stopped
    // at once when it runs again: the recording holds the whole stop, silent, between them.)
    QVERIFY2(ticks.size() == 1 + kAfter,
             qPrintable(QStringLiteral("%1 ticks heard, at %2 s; one before the stop and %3 after it expected")
                            .arg(ticks.size())
                            .arg(seconds(ticks))
                            .arg(kAfter)));
    // The finds made while the server was stopped each waited 2 s for it at most, and the last
    // came 3 s before it ran again: none is heard. Sounds kept for a server that never answered
    // would burst out together once it runs again, in the first second after the stop.
    const double one = energyOf(raw, ticks.at(0), ticks.at(0) + 30);
    const double meanwhile = energyOf(raw, ticks.at(0) + 30, ticks.at(1) - 4);
    QVERIFY2(meanwhile < one, qPrintable(QStringLiteral("from the stop to the first find after it, %1 ticks' sound")
                                             .arg(meanwhile / one, 0, 'f', 2)));
}

void TestRealSound::theGameQuitsAtOnceWhileTheServerIsStopped_data()
{
    QTest::addColumn<bool>("starved");
    QTest::newRow("its sound thread running") << false;
    // The thread may then be inside the sound library when the game ends, at any point: runs.
    for (int run = 1; run <= 3; ++run)
        QTest::newRow(qPrintable(QStringLiteral("its sound thread starved, run %1").arg(run))) << true;
}

void TestRealSound::theGameQuitsAtOnceWhileTheServerIsStopped()
{
    QFETCH(bool, starved);
    QTemporaryDir prefs;
    QProcess game;
    // Its warnings too: whether its sound thread had ended.
    game.setProcessChannelMode(QProcess::MergedChannels);
    endWithTheTest(game);
    QStringList args{QStringLiteral("--quit-while-stopped"), prefs.path()};
    if (starved)
        args.append(QStringLiteral("starved"));
    game.start(QCoreApplication::applicationFilePath(), args);
    QVERIFY2(waitForLine(game, "found", kGameStartTimeout), "the game's first find did not come");
    stopServer();
    const QDateTime beforeQuit = QDateTime::currentDateTime();
    game.write("go\n");
    const bool quitting = (!starved || waitForLine(game, "starved", kStartTimeout))
        && waitForLine(game, "quitting", kStartTimeout);
    // From the quit to the program's end, less what its main thread waited for a processor, as
    // for the UI thread's holds: seen every 10 ms, the last look is at most that old.
    const int schedstat = ::open(qPrintable(QStringLiteral("/proc/%1/schedstat").arg(game.processId())), O_RDONLY | O_CLOEXEC);
    const qint64 waitedBefore = processorWaitMs(schedstat);
    qint64 waited = waitedBefore;
    QElapsedTimer quit;
    quit.start();
    // The program's end: its last line, or, where its sound thread had not ended, the warning
    // it flushes before it ends at once (or its process's end).
    bool ended = false;
    bool withoutTheThread = false;
    const auto readLines = [&] {
        while (game.canReadLine()) {
            const QByteArray line = game.readLine().trimmed();
            withoutTheThread = withoutTheThread || line.contains("the program ends without it");
            ended = ended || line == "ended" || withoutTheThread;
        }
    };
    while (quitting && !ended && quit.elapsed() < kHeldMs && game.state() == QProcess::Running) {
        waited = std::max(waited, processorWaitMs(schedstat));
        game.waitForReadyRead(10);
        readLines();
    }
    ended = ended || (quitting && game.state() == QProcess::NotRunning);
    const qint64 took = quit.elapsed();
    if (schedstat >= 0)
        ::close(schedstat);
    // The kernel ends a starved thread only once it runs: on a loaded machine that would be
    // seconds, which are not the program's.
    if (starved)
        soundThreadSchedulerOf(pid_t(game.processId()), SCHED_OTHER);
    // Then the leak check, which may take its time.
    const bool finished = game.state() == QProcess::NotRunning || game.waitForFinished(kHeldMs);
    readLines();
    stop(&game);
    continueServer();
    QVERIFY2(quitting, "the game did not come to its quit while the server was stopped");
    const qint64 held = took - (waited - waitedBefore);
    qInfo("the game ended %lld ms after its quit, %lld ms of it not waiting for a processor; %s",
          static_cast<long long>(took), static_cast<long long>(held),
          withoutTheThread ? "its sound thread had not ended" : "its sound thread had ended");
    // A starved thread is there to show the end safe wherever the thread is: its end may take a
    // loaded machine's while longer, though never a hang.
    const qint64 bound = starved ? kHeldMs : kQuitMs;
    QVERIFY2(ended && held < bound, qPrintable(QStringLiteral("the game had not ended %1 ms after its quit").arg(held)));
    QVERIFY(finished);
    QCOMPARE(game.exitStatus(), QProcess::NormalExit);
    QCOMPARE(game.exitCode(), 0);
    // The preferences and the moved character's data, written on the way out.
    const QDir folder(QDir(prefs.path()).filePath(QStringLiteral("Brandolfen")));
    for (const QString& name : {QStringLiteral("MacPrefsQuorvelle.txt"), QStringLiteral("NotBuildInData")}) {
        const QFileInfo file(folder.filePath(name));
        QVERIFY2(file.exists() && file.lastModified() >= beforeQuit, qPrintable(name + QStringLiteral(" not written")));
    }
}

void TestRealSound::cleanup()
{
    continueServer();
    stop(m_recorder.get());
    m_recorder.reset();
}

void TestRealSound::cleanupTestCase()
{
    continueServer();
    stop(m_recorder.get());
    stop(m_silence.get());
    stop(m_server.get());
}

int main(int argc, char** argv)
{
    if ((argc == 3 || argc == 4) && qstrcmp(argv[1], "--quit-while-stopped") == 0)
        return quitWhileTheServerIsStopped(argc, argv);
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    TestRealSound test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_realsound.moc"
