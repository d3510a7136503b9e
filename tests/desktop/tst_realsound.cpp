// The game's sounds as a player hears them: the program's start-up and play loop with the real
// sound service, under a PulseAudio server of the test's own whose only sink records nothing but
// what the game plays. Thirty characters are found one after another, 0.5 to 2 s apart; the
// recording of the sink holds thirty ticks and then the applause.
//
// It needs pulseaudio and its tools (scripts/install-deps installs them). Without them it skips and
// says why, except in CI, where their absence means the install script is broken.
#include "board/BoardCanvas.h"
#include "board/MW.h"
#include "board/TPersonnage.h"
#include "platform/Conversions.h"
#include "platform/Sound.h"

#include "StartUpRun.h"
#include "StopProcess.h"
#include "TestServices.h"

#include <QAudioSink>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <memory>

namespace {

constexpr int kRate = 44100;
// 10 ms of the recording per step of its loudness.
constexpr int kStep = kRate / 100;
constexpr int kCharacters = 30;
// Bounds on waiting for processes on a busy machine; they never measure speed.
constexpr int kStartTimeout = 20000;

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

} // namespace

class TestRealSound : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void everyFindIsHeardAndTheApplauseAtTheEnd();
    void cleanupTestCase();

private:
    std::unique_ptr<QProcess> startClient(const QString& program, const QStringList& args);

    QTemporaryDir m_scratch;
    std::unique_ptr<QProcess> m_server;
    QString m_socket;
};

void TestRealSound::initTestCase()
{
    QStringList missing;
    for (const char* program : {"pulseaudio", "parec", "pacat"}) {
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
    m_server->start(QStringLiteral("pulseaudio"), {QStringLiteral("-n"), QStringLiteral("-F"), script.fileName(),
                                                   QStringLiteral("--exit-idle-time=-1"),
                                                   QStringLiteral("--daemonize=no")});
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
    // The game's sound outputs connect to this server: the audio back-end reads it at its start.
    qputenv("PULSE_SERVER", QStringLiteral("unix:%1").arg(m_socket).toLocal8Bit());
}

std::unique_ptr<QProcess> TestRealSound::startClient(const QString& program, const QStringList& args)
{
    auto p = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PULSE_SERVER"), QStringLiteral("unix:%1").arg(m_socket));
    p->setProcessEnvironment(env);
    p->start(program, args);
    return p->waitForStarted(kStartTimeout) ? std::move(p) : nullptr;
}

void TestRealSound::everyFindIsHeardAndTheApplauseAtTheEnd()
{
    TestServices services;
    QTemporaryDir prefs;
    PlayerRun run(services, prefs.path());
    // The real sound service, not the counting fake.
    platform::SoundService::install(nullptr);
    MW* w = MW::instance();

    // Twelve more characters beside the built-in ones, each far from every other.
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
    for (int y = yMin; y < yMax && w->myPersonnage.size() < kCharacters; y += 210)
        for (int x = xMin; x < xMax && w->myPersonnage.size() < kCharacters; x += 210)
            if (far(x, y))
                w->myPersonnage.append(std::make_shared<TPersonnage>(face, x, y, QColor(Qt::white), false, false));
    QCOMPARE(w->myPersonnage.size(), kCharacters);

    // A silent stream of short latency keeps the sink's buffer short: the sink then rewrites
    // little of what it has mixed when a sound starts, and its monitor misses none of it.
    const std::unique_ptr<QProcess> silence =
        startClient(QStringLiteral("pacat"), {QStringLiteral("-p"), QStringLiteral("--latency-msec=10"),
                                              QStringLiteral("--format=s16le"), QStringLiteral("--rate=44100"),
                                              QStringLiteral("--channels=1"), QStringLiteral("/dev/zero")});
    QVERIFY2(silence, "pacat did not start");
    const QString recordingFile = m_scratch.filePath(QStringLiteral("recording.raw"));
    auto recorder = std::make_unique<QProcess>();
    recorder->setStandardOutputFile(recordingFile);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PULSE_SERVER"), QStringLiteral("unix:%1").arg(m_socket));
    recorder->setProcessEnvironment(env);
    recorder->start(QStringLiteral("parec"), {QStringLiteral("--latency-msec=20"), QStringLiteral("-d"),
                                             QStringLiteral("nul.monitor"), QStringLiteral("--format=s16le"),
                                             QStringLiteral("--rate=44100"), QStringLiteral("--channels=1")});
    QVERIFY2(recorder->waitForStarted(kStartTimeout), qPrintable(recorder->errorString()));
    // The finds start once the recording runs: on a busy machine the recorder reaches the server
    // well after its process has started, and a tick played before that is never recorded.
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(recordingFile).size() >= kRate, kStartTimeout);
    QTest::qWait(500);

    // Each character found by the ring passing over it, the next one 0.5 to 2 s later.
    const int gaps[] = {500, 800, 1300, 2000, 650, 1100};
    for (int i = 0; i < kCharacters; ++i) {
        const TPersonnage& p = *w->myPersonnage.at(i);
        const QPointF at = w->mapping().toWindow(p.Xmid, p.Ymid);
        w->Cnvs_MouseMove(platform::toInt(at.x()), platform::toInt(at.y()));
        QVERIFY2(p.Discovered, qPrintable(QStringLiteral("character %1 was not found").arg(i)));
        QTest::qWait(gaps[i % std::size(gaps)]);
    }
    // The applause lasts under four seconds.
    QTest::qWait(5000);
    recorder->terminate();
    QVERIFY(recorder->waitForFinished(kStartTimeout));
    // Every output the plays made has gone.
    QTRY_COMPARE(QCoreApplication::instance()->findChildren<QAudioSink*>().size(), 0);

    QFile recording(recordingFile);
    QVERIFY(recording.open(QIODevice::ReadOnly));
    const QList<int> steps = loudness(recording.readAll());
    // The applause starts with the last tick; the ticks are counted up to there, not in the
    // applause, whose claps might pass for one.
    const qsizetype applause = applauseIn(steps);
    QVERIFY2(applause >= 0, "no applause in the recording");
    const QList<qsizetype> ticks = ticksIn(steps, applause + 20);
    QStringList at;
    for (qsizetype t : ticks)
        at.append(QString::number(double(t) / 100.0, 'f', 2));
    QVERIFY2(ticks.size() == kCharacters,
             qPrintable(QStringLiteral("%1 ticks heard, at %2 s; the applause from %3 s")
                            .arg(ticks.size())
                            .arg(at.join(QStringLiteral(", ")))
                            .arg(double(applause) / 100.0)));
    // The applause comes with the last find, not before.
    QVERIFY2(applause + 20 >= ticks.last(),
             qPrintable(QStringLiteral("the applause at %1 s came before the last tick at %2 s")
                            .arg(double(applause) / 100.0)
                            .arg(double(ticks.last()) / 100.0)));
}

void TestRealSound::cleanupTestCase()
{
    stop(m_server.get());
}

QTEST_MAIN(TestRealSound)
#include "tst_realsound.moc"
