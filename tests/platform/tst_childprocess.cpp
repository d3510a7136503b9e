#include "platform/ChildProcess.h"

#include "PastDeadline.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <csignal>

using platform::ChildLimits;
using platform::ChildOutput;
using platform::ChildRun;
using platform::ChildProcess;

namespace {

ChildProcess shell(const QString& script, const ChildLimits& limits = ChildLimits())
{
    return ChildProcess::run(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), script}, limits);
}

QByteArray bytesOf(const ChildOutput& out)
{
    return QByteArray(reinterpret_cast<const char*>(out.data()), int(out.size()));
}

// The script started ahead as a helper is, given its request (read to its end first) and
// waited for until the run finished; nullptr when it did not. Its pid goes to *pid.
std::unique_ptr<ChildRun> finishedAhead(const QString& script, qint64* pid = nullptr)
{
    auto run = ChildRun::ahead(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("cat >/dev/null; ") + script},
                               ChildLimits());
    if (pid)
        *pid = run->pid();
    QSignalSpy ended(run.get(), &ChildRun::finished);
    run->start({QStringLiteral("file")});
    // The run's deadline ends it in time at the latest.
    if (!ended.wait(ChildLimits().wallMilliseconds * 2) || ended.size() != 1)
        return nullptr;
    return run;
}

} // namespace

class TestChildProcess : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void handsBackWhatTheChildWrote()
    {
        const ChildProcess child = shell(QStringLiteral("printf 'picture bytes' >&3"));
        QCOMPARE(child.status(), ChildProcess::Status::Finished);
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(child.output().data()), int(child.output().size())),
                 QByteArray("picture bytes"));
    }

    void anEmptyResultIsNoMapping()
    {
        const ChildProcess child = shell(QStringLiteral("true"));
        QCOMPARE(child.status(), ChildProcess::Status::Finished);
        QCOMPARE(child.output().size(), 0);
        QVERIFY(child.output().data() == nullptr);
    }

    // However the child ends, nothing of what it wrote is taken unless it exited with 0.
    void endsOtherwiseTakeNothing_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<qint64>("maxResultBytes");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("code");
        QTest::newRow("exit code") << "printf abc >&3; exit 7" << qint64(1000) << int(ChildProcess::Status::Failed) << 7;
        QTest::newRow("crash") << "printf abc >&3; kill -SEGV $$" << qint64(1000) << int(ChildProcess::Status::Killed)
                               << int(SIGSEGV);
        QTest::newRow("more than allowed") << "printf abcd >&3" << qint64(3) << int(ChildProcess::Status::Failed) << 0;
    }
    void endsOtherwiseTakeNothing()
    {
        QFETCH(QString, script);
        QFETCH(qint64, maxResultBytes);
        QFETCH(int, status);
        QFETCH(int, code);
        ChildLimits limits;
        limits.maxResultBytes = maxResultBytes;
        const ChildProcess child = shell(script, limits);
        QCOMPARE(int(child.status()), status);
        QCOMPARE(child.code(), code);
        QCOMPARE(child.output().size(), 0);
    }

    void aChildPastItsDeadlineIsKilled()
    {
        ChildLimits limits;
        limits.wallMilliseconds = 200;
        const ChildProcess child = shell(QStringLiteral("printf abc >&3; exec sleep 30"), limits);
        QCOMPARE(child.status(), ChildProcess::Status::TimedOut);
        QCOMPARE(child.output().size(), 0);
    }

    void aMissingProgramDoesNotStart()
    {
        const ChildProcess child = ChildProcess::run(QStringLiteral("/nonexistent/quorvelle-helper"), {}, ChildLimits());
        QCOMPARE(child.status(), ChildProcess::Status::NotStarted);
    }

    // The child sees only the standard descriptors and the result: nothing else of the parent's.
    void theChildGetsNoOtherDescriptor()
    {
        const ChildProcess child = shell(QStringLiteral("ls /proc/self/fd >&3"));
        QCOMPARE(child.status(), ChildProcess::Status::Finished);
        QByteArrayList fds = QByteArray(reinterpret_cast<const char*>(child.output().data()), int(child.output().size()))
                                 .trimmed()
                                 .split('\n');
        // ls itself holds one more, for reading the folder.
        QVERIFY2(fds.size() <= 5, fds.join(' ').constData());
        for (const QByteArray& fd : fds)
            QVERIFY2(fd.toInt() <= 4, fd.constData());
    }

    // The child's allocator takes huge pages for its large buffers; tunables of the game's own
    // are kept.
    void theChildAllocatesInHugePages()
    {
        const QByteArray before = qgetenv("GLIBC_TUNABLES");
        qputenv("GLIBC_TUNABLES", "glibc.malloc.perturb=0");
        const ChildProcess child = shell(QStringLiteral("printf %s \"$GLIBC_TUNABLES\" >&3"));
        if (before.isNull())
            qunsetenv("GLIBC_TUNABLES");
        else
            qputenv("GLIBC_TUNABLES", before);
        QCOMPARE(child.status(), ChildProcess::Status::Finished);
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(child.output().data()), int(child.output().size())),
                 QByteArray("glibc.malloc.perturb=0:glibc.malloc.hugetlb=1"));
    }

    // The wait blocks nothing: timers (the loading window's wheel) run, and the end comes once.
    void aRunStartedAheadTakesItsRequestAndEndsOnce()
    {
        // A deadline the run stays well within, so that the test can wait for it to pass.
        ChildLimits limits;
        limits.wallMilliseconds = 3000;
        const auto run = ChildRun::ahead(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("sleep 0.3; cat >&3")},
                                         limits);
        QVERIFY(run->pid() > 0);
        int ends = 0;
        int ticks = 0;
        connect(run.get(), &ChildRun::finished, this, [&] { ++ends; });
        QTimer timer;
        connect(&timer, &QTimer::timeout, this, [&] { ++ticks; });
        timer.start(20);
        run->start({QStringLiteral("one"), QStringLiteral("two")});
        QElapsedTimer sinceStart;
        sinceStart.start();
        QTRY_VERIFY_WITH_TIMEOUT(run->isFinished(), limits.wallMilliseconds);
        QCOMPARE(run->result().status(), ChildProcess::Status::Finished);
        const ChildOutput& out = run->result().output();
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(out.data()), int(out.size())), QByteArray("one\0two\0", 8));
        QVERIFY2(ticks >= 3, QByteArray::number(ticks).constData());
        QCOMPARE(ends, 1);
        // The deadline is the one other way a run ends: once it has passed, still one end.
        runPastDeadline(sinceStart, limits.wallMilliseconds);
        QCOMPARE(ends, 1);
    }

    // A child started ahead that says its result is done is taken at once, while it still runs;
    // it may no longer change the result's size (the game's mapping could fault past the end),
    // and when the run goes it is reaped.
    void aRunThatSaysDoneIsTakenWhileItRuns()
    {
        qint64 pid = 0;
        QTemporaryDir dir;
        // The child leaves a mark once it has tried to shrink its result.
        const QString tried = dir.filePath(QStringLiteral("tried"));
        auto run = finishedAhead(QStringLiteral("printf 'picture' >&3; printf D >&0; sleep 0.3; "
                                                "truncate -s 0 /proc/self/fd/3 2>/dev/null; : >'%1'; exec sleep 30")
                                     .arg(tried),
                                 &pid);
        QVERIFY(run);
        QCOMPARE(run->result().status(), ChildProcess::Status::Finished);
        QVERIFY(QFileInfo::exists(QStringLiteral("/proc/%1").arg(pid)));
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(tried), ChildLimits().wallMilliseconds);
        QVERIFY(QFileInfo::exists(QStringLiteral("/proc/%1").arg(pid)));
        const ChildOutput out = run->result().output();
        QCOMPARE(bytesOf(out), QByteArray("picture"));
        run.reset();
        QVERIFY(!QFileInfo::exists(QStringLiteral("/proc/%1").arg(pid)));
        QCOMPARE(bytesOf(out), QByteArray("picture"));
    }

    // A child that ends by itself after saying so is reaped at once, while the run and its result
    // live on: no zombie waits for the run to go.
    void aChildEndedAfterItsWordIsReapedAtOnce()
    {
        qint64 pid = 0;
        const auto run = finishedAhead(QStringLiteral("printf abc >&3; printf D >&0; sleep 0.2"), &pid);
        QVERIFY(run);
        QCOMPARE(run->result().status(), ChildProcess::Status::Finished);
        QSignalSpy again(run.get(), &ChildRun::finished);
        QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(QStringLiteral("/proc/%1").arg(pid)), 5000);
        QCOMPARE(again.size(), 0);
        QCOMPARE(bytesOf(run->result().output()), QByteArray("abc"));
    }

    // Anything else said is no word that the result is done: the end decides.
    void aRunThatSaysSomethingElseIsJudgedByItsEnd()
    {
        const auto run = finishedAhead(QStringLiteral("printf abc >&3; printf X >&0; exit 7"));
        QVERIFY(run);
        QCOMPARE(run->result().status(), ChildProcess::Status::Failed);
        QCOMPARE(run->result().code(), 7);
        QCOMPARE(run->result().output().size(), 0);
    }

    void aRunPastItsDeadlineIsKilled()
    {
        ChildLimits limits;
        limits.wallMilliseconds = 200;
        const auto run = ChildRun::ahead(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("printf abc >&3; exec sleep 30")}, limits);
        QSignalSpy ended(run.get(), &ChildRun::finished);
        run->start({});
        QVERIFY(ended.wait(limits.wallMilliseconds * 10));
        QCOMPARE(run->result().status(), ChildProcess::Status::TimedOut);
        QCOMPARE(run->result().output().size(), 0);
    }

    // A run that is not needed ends its child at once: no process, not even a zombie, is left.
    void anUnusedRunLeavesNothingBehind()
    {
        auto run = ChildRun::ahead(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("exec sleep 30")}, ChildLimits());
        const qint64 pid = run->pid();
        QVERIFY(pid > 0);
        QVERIFY(QFileInfo::exists(QStringLiteral("/proc/%1").arg(pid)));
        QSignalSpy ended(run.get(), &ChildRun::finished);
        run->end();
        QVERIFY(!QFileInfo::exists(QStringLiteral("/proc/%1").arg(pid)));
        run.reset();
        QCOMPARE(ended.size(), 0);
    }

    void aMissingProgramFinishesAsNotStarted()
    {
        const auto run = ChildRun::ahead(QStringLiteral("/nonexistent/quorvelle-helper"), {}, ChildLimits());
        QSignalSpy ended(run.get(), &ChildRun::finished);
        run->start({});
        QVERIFY(ended.wait(ChildLimits().wallMilliseconds));
        QCOMPARE(run->result().status(), ChildProcess::Status::NotStarted);
    }

    // A child applies its limits to itself; run any other way it has none to apply.
    void enterChildWithoutParentGivesNoDescriptor()
    {
        QCOMPARE(ChildProcess::enterChild(), -1);
    }
};

QTEST_MAIN(TestChildProcess)
#include "tst_childprocess.moc"
