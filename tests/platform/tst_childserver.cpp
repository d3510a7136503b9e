#include "platform/ChildServer.h"
#include "platform/ChildWire.h"

#include "OwnChildren.h"
#include "OwnPidNamespace.h"
#include "ProcessStatus.h"
#include "ScratchDir.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTest>
#include <QThreadPool>
#include <QTimer>

#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

using platform::ChildAnswer;
using platform::ChildLimits;
using platform::ChildServer;

namespace {

// Any bytes are an answer here: their first byte says whether more are to come.
ChildServer::Layout anyBytes(const uchar* head, qint64 size)
{
    return {size, size > 0 && head[0] == 'M'};
}

struct Outcome {
    bool answered = false;
    QByteArray bytes;
    QString why;
};

// Whether the test runs in a PID namespace of its own (see initMain).
bool s_ownPidNamespace = false;

// A process that only waits to be ended, of this test's user or of another: whatever the server
// signals by mistake, a signal to every process it may reach included, ends it.
class Sentinel {
public:
    explicit Sentinel(uid_t uid = ::getuid())
    {
        m_pid = ::fork();
        if (m_pid == 0) {
            if (uid != ::getuid() && ::setresuid(uid, uid, uid) != 0)
                ::_exit(1);
            for (;;)
                ::pause();
        }
        m_pidFd = m_pid > 0 ? int(::syscall(SYS_pidfd_open, m_pid, 0)) : -1;
    }
    Sentinel(const Sentinel&) = delete;
    Sentinel& operator=(const Sentinel&) = delete;
    ~Sentinel()
    {
        if (m_pidFd < 0)
            return;
        ::syscall(SYS_pidfd_send_signal, m_pidFd, SIGKILL, nullptr, 0);
        siginfo_t info{};
        ::waitid(P_PID, id_t(m_pid), &info, WEXITED);
        ::close(m_pidFd);
    }
    bool alive() const
    {
        siginfo_t info{};
        return m_pidFd >= 0 && ::waitid(P_PID, id_t(m_pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == 0;
    }

private:
    pid_t m_pid = -1;
    int m_pidFd = -1;
};

// The sentinels a test keeps: one of its user's, and one of nobody's where the test may start
// one (as root).
std::vector<std::unique_ptr<Sentinel>> sentinels()
{
    std::vector<std::unique_ptr<Sentinel>> all;
    all.push_back(std::make_unique<Sentinel>());
    if (::getuid() == 0)
        all.push_back(std::make_unique<Sentinel>(65534));
    return all;
}

bool allAlive(const std::vector<std::unique_ptr<Sentinel>>& all)
{
    return std::all_of(all.begin(), all.end(), [](const std::unique_ptr<Sentinel>& s) { return s->alive(); });
}

// Blocks until the child has ended, the event loop kept from seeing it: its end and whatever it
// sent before are both waiting when the loop runs again.
bool waitForEnd(qint64 pid)
{
    const int fd = int(::syscall(SYS_pidfd_open, pid_t(pid), 0));
    if (fd < 0)
        return false;
    pollfd p{fd, POLLIN, 0};
    const bool ended = ::poll(&p, 1, 60000) == 1;
    ::close(fd);
    return ended;
}

} // namespace

class TestChildServer : public QObject {
    Q_OBJECT

    fixtures::ScratchDir m_dir;

    QString file(const QString& name, const QByteArray& words)
    {
        const QString path = m_dir.filePath(name);
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(words) != words.size())
            return {};
        return path;
    }

    std::unique_ptr<ChildServer> server(const ChildLimits& limits = ChildLimits(), qint64 headBytes = 1 << 16)
    {
        return ChildServer::start(QStringLiteral(QUORVELLE_FAKE_DECODER), {}, limits, anyBytes, headBytes);
    }

    // Opens a file of these words and waits for the one answer or failure; with endFirst, once
    // the child has ended.
    Outcome ask(ChildServer& s, const QByteArray& words, int waitMs = 10000, bool endFirst = false)
    {
        const QString path = file(QStringLiteral("words"), words);
        Outcome outcome;
        int signals = 0;
        connect(&s, &ChildServer::answered, this, [&](qint32, const ChildAnswer& a) {
            ++signals;
            outcome.answered = true;
            outcome.bytes = QByteArray(reinterpret_cast<const char*>(a.data), qsizetype(a.size));
        });
        connect(&s, &ChildServer::failed, this, [&](qint32, const QString& why) {
            ++signals;
            outcome.why = why;
        });
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
        const bool sent = s.open(fd, path, 0, 0);
        ::close(fd);
        if (!sent)
            outcome.why = QStringLiteral("not sent");
        else if (endFirst && !waitForEnd(s.pid()))
            outcome.why = QStringLiteral("it did not end");
        else if (!QTest::qWaitFor([&] { return signals > 0; }, waitMs))
            outcome.why = QStringLiteral("no end");
        disconnect(&s, nullptr, this, nullptr);
        return outcome;
    }

public:
    // A signal to every process the test may signal would reach no other process than its own
    // then.
    static void initMain()
    {
        // Qt's own event dispatcher, which may see a child's end before the packet it sent last:
        // the order in which taking an answer after the reap once signalled pid -1.
        qputenv("QT_NO_GLIB", "1");
        // Hundreds of children a function: on a loaded machine that takes longer than a test
        // function is given by default.
        if (qEnvironmentVariableIsEmpty("QTEST_FUNCTION_TIMEOUT"))
            qputenv("QTEST_FUNCTION_TIMEOUT", "1200000");
        const int ran = fixtures::runInOwnPidNamespace(&s_ownPidNamespace);
        if (ran >= 0) {
            std::fflush(nullptr);
            ::_exit(ran);
        }
    }

private Q_SLOTS:
    void initTestCase()
    {
        if (!s_ownPidNamespace)
            qWarning("no PID namespace of its own: a stray signal would reach the user's processes");
    }

    void handsBackWhatTheChildWrote_data()
    {
        QTest::addColumn<QByteArray>("words");
        QTest::addColumn<bool>("more");
        QTest::newRow("a last answer") << QByteArray("raw picture bytes") << false;
        QTest::newRow("one of more") << QByteArray("raw More to come") << true;
    }
    void handsBackWhatTheChildWrote()
    {
        QFETCH(QByteArray, words);
        QFETCH(bool, more);
        const auto s = server();
        QVERIFY(s->isAlive());
        const Outcome outcome = ask(*s, words);
        QVERIFY2(outcome.answered, qPrintable(outcome.why));
        QCOMPARE(outcome.bytes, words.mid(4));
        // A child with nothing more to do is ended at once, not left to its deadline.
        QCOMPARE(s->isAlive(), more);
    }

    // However the child ends or misbehaves, nothing it wrote is taken and the request fails.
    void endsOtherwiseTakeNothing_data()
    {
        QTest::addColumn<QByteArray>("words");
        QTest::addColumn<QString>("why");
        QTest::newRow("exit code") << QByteArray("exit 7") << "the decoder ended with code 7";
        QTest::newRow("crash") << QByteArray("crash") << QStringLiteral("the decoder ended with signal %1").arg(SIGKILL);
        // Its file size limit is the file's own size: a write past it ends the child.
        QTest::newRow("a full file") << QByteArray("flood") << QStringLiteral("the decoder ended with signal %1").arg(SIGXFSZ);
    }
    void endsOtherwiseTakeNothing()
    {
        QFETCH(QByteArray, words);
        QFETCH(QString, why);
        ChildLimits limits;
        limits.maxResultBytes = 8 << 20;
        const auto s = server(limits);
        const Outcome outcome = ask(*s, words);
        QVERIFY(!outcome.answered);
        QCOMPARE(outcome.why, why);
        QVERIFY(!s->isAlive());
    }

    // What mapping an answer rests on: the seal is refused while any process maps the file
    // shared, even only to read (it could make that writable); it holds once nobody does; and
    // pages written behind an answer show.
    void anAnswerFileIsSealedOnlyOnceNobodyMapsItShared()
    {
        using namespace platform::ChildWire;
        const int fd = ::memfd_create("answers", MFD_CLOEXEC | MFD_ALLOW_SEALING);
        QVERIFY(fd >= 0);
        const struct Close {
            int fd;
            ~Close() { ::close(fd); }
        } closing{fd};
        constexpr qint64 Size = qint64(1) << 20;
        QCOMPARE(::ftruncate(fd, Size), 0);
        QCOMPARE(::fcntl(fd, F_ADD_SEALS, MadeSeals), 0);
        QCOMPARE(::pwrite(fd, "head", 4, 0), ssize_t(4));
        QVERIFY(holdsNoMoreThan(fd, 4));
        QCOMPARE(::pwrite(fd, "x", 1, Size / 2), ssize_t(1));
        QVERIFY(!holdsNoMoreThan(fd, 4));
        QVERIFY(holdsNoMoreThan(fd, Size));
        for (const int prot : {PROT_READ, PROT_READ | PROT_WRITE}) {
            void* shared = ::mmap(nullptr, 4096, prot, MAP_SHARED, fd, 0);
            QVERIFY(shared != MAP_FAILED);
            QVERIFY(!sealTaken(fd));
            ::munmap(shared, 4096);
        }
        // A private mapping, as the game's own, is no hindrance.
        void* own = ::mmap(nullptr, 4096, PROT_READ, MAP_PRIVATE, fd, 0);
        QVERIFY(own != MAP_FAILED);
        QVERIFY(sealTaken(fd));
        QVERIFY(sealTaken(fd));
        QCOMPARE(::pwrite(fd, "y", 1, 0), ssize_t(-1));
        QCOMPARE(::mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0), MAP_FAILED);
        QCOMPARE(static_cast<const char*>(own)[0], 'h');
        ::munmap(own, 4096);
    }

    // A child that answers one request again and again, each time with a large page: the game
    // takes one answer, so its memory grows by one answer's room at most (the server's rooms hold
    // nothing before), the request fails or is answered once, and the child is ended.
    void oneRequestIsAnsweredOnce()
    {
        constexpr qint64 PageBytes = qint64(64) << 20;
        constexpr int Answers = 50;
        const auto page = [](const uchar* head, qint64 size) {
            return ChildServer::Layout{PageBytes, size > 0 && head[0] == 'M'};
        };
        const auto s = ChildServer::start(QStringLiteral(QUORVELLE_FAKE_DECODER), {}, ChildLimits(), page, 64);
        QVERIFY(s->isAlive());
        const qint64 pid = s->pid();
        QSignalSpy answered(s.get(), &ChildServer::answered);
        QSignalSpy failed(s.get(), &ChildServer::failed);
        const QString path = file(QStringLiteral("answers"), QByteArray("answers ") + QByteArray::number(Answers) + " "
                                                                  + QByteArray::number(PageBytes >> 20));
        QVERIFY(fixtures::resetPeakResident());
        const qint64 before = fixtures::residentKiB("VmRSS:");
        QVERIFY(before > 0);
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
        QVERIFY(s->open(fd, path, 0, 0));
        ::close(fd);
        QTRY_VERIFY_WITH_TIMEOUT(!fixtures::ownChildren().contains(pid), s->limits().wallMilliseconds * 2);
        QVERIFY(!s->isAlive());
        // Every copy begun is over, and what it held let go.
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
        QCOMPARE(answered.size() + failed.size(), 1);
        if (!failed.isEmpty())
            QCOMPARE(failed.constFirst().at(1).toString(), QStringLiteral("the decoder said what was not asked"));
        QCOMPARE(s->answers(), 1);
        const qint64 grew = (fixtures::residentKiB("VmHWM:") - before) << 10;
        // One answer, and half of one for everything else the game did meanwhile (the sanitizer
        // holds back 16 MiB of freed blocks here): a second answer would not fit.
        QVERIFY2(grew < PageBytes + PageBytes / 2, qPrintable(QStringLiteral("%1 MiB").arg(grew >> 20)));
    }

    // Past the deadline the child is killed and reaped from the event loop, which ran meanwhile.
    void aChildPastItsDeadlineIsKilled()
    {
        ChildLimits limits;
        limits.wallMilliseconds = 300;
        const auto s = server(limits);
        const qint64 pid = s->pid();
        int ticks = 0;
        QTimer timer;
        connect(&timer, &QTimer::timeout, this, [&] { ++ticks; });
        timer.start(20);
        const Outcome outcome = ask(*s, "silent", limits.wallMilliseconds * 10);
        QCOMPARE(outcome.why, QStringLiteral("the answer took longer than 300 ms"));
        QVERIFY2(ticks >= 5, QByteArray::number(ticks).constData());
        QTRY_VERIFY(!fixtures::ownChildren().contains(pid));
    }

    void aMissingProgramDoesNotStart()
    {
        const auto s = ChildServer::start(QStringLiteral("/nonexistent/quorvelle-helper"), {}, ChildLimits(), anyBytes, 64);
        QVERIFY(!s->isAlive());
        const int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        QVERIFY(!s->open(fd, QStringLiteral("/dev/null"), 0, 0));
        ::close(fd);
    }

    // The child sees its standard descriptors, the socket and the answer file, and the file it
    // was handed: nothing else of the game's.
    void theChildGetsNoOtherDescriptor()
    {
        const auto s = server();
        const Outcome outcome = ask(*s, "fds");
        QVERIFY2(outcome.answered, qPrintable(outcome.why));
        // QDir holds one more, for reading the folder.
        for (const QByteArray& fd : outcome.bytes.split(' '))
            QVERIFY2(fd.toInt() <= 5, outcome.bytes.constData());
    }

    // The game sets the child's limits, soft and hard alike: the child can neither skip nor raise
    // them.
    void theGameSetsTheChildsLimits()
    {
        ChildLimits limits;
        limits.cpuSeconds = 17;
        limits.maxResultBytes = 5 << 20;
        const auto s = server(limits);
        const Outcome outcome = ask(*s, "limits");
        QVERIFY2(outcome.answered, qPrintable(outcome.why));
        const QList<QByteArray> lines = outcome.bytes.split('\n');
        const auto row = [&](const QByteArray& name) {
            for (const QByteArray& line : lines) {
                if (line.startsWith(name))
                    return line.mid(26).simplified();
            }
            return QByteArray();
        };
        QCOMPARE(row("Max cpu time"), QByteArray("17 17 seconds"));
        QCOMPARE(row("Max file size"), QByteArray("5242880 5242880 bytes"));
        QCOMPARE(row("Max core file size"), QByteArray("0 0 bytes"));
    }

    // The child's allocator takes huge pages for its large buffers; tunables of the game's own
    // are kept.
    void theChildAllocatesInHugePages()
    {
        const QByteArray before = qgetenv("GLIBC_TUNABLES");
        qputenv("GLIBC_TUNABLES", "glibc.malloc.perturb=0");
        const auto s = server();
        if (before.isNull())
            qunsetenv("GLIBC_TUNABLES");
        else
            qputenv("GLIBC_TUNABLES", before);
        const Outcome outcome = ask(*s, "env");
        QVERIFY2(outcome.answered, qPrintable(outcome.why));
        QCOMPARE(outcome.bytes, QByteArray("glibc.malloc.perturb=0:glibc.malloc.hugetlb=1"));
    }

    // An empty packet is a word nobody asked for: the child is ended and the request fails, the
    // answer behind it unread, whether the child's end is seen first or not. Nothing but the
    // child is signalled: every process it may reach lives on.
    void anEmptyPacketEndsTheChild_data()
    {
        QTest::addColumn<bool>("endFirst");
        QTest::newRow("as it comes") << false;
        QTest::newRow("its end waiting too") << true;
    }
    void anEmptyPacketEndsTheChild()
    {
        QFETCH(bool, endFirst);
        const auto living = sentinels();
        QVERIFY(allAlive(living));
        for (int run = 0; run < 25; ++run) {
            const auto s = server();
            const qint64 pid = s->pid();
            QVERIFY(s->isAlive());
            // A child's start may take long on a loaded machine: only its end is waited for.
            const Outcome outcome = ask(*s, "empty forged picture", 60000, endFirst);
            QVERIFY2(!outcome.answered, outcome.bytes.constData());
            QCOMPARE(outcome.why, QStringLiteral("the decoder said what was not asked"));
            QCOMPARE(s->answers(), 0);
            QVERIFY(!s->isAlive());
            QTRY_VERIFY(!fixtures::ownChildren().contains(pid));
            QVERIFY2(allAlive(living), qPrintable(QStringLiteral("run %1").arg(run)));
        }
    }

    // A child that answers and exits at once is answered, whichever of its answer and its end
    // the loop sees first, and the server signals nothing that is not its child any more.
    void anAnswerBeforeTheEndCounts_data()
    {
        QTest::addColumn<bool>("endFirst");
        QTest::newRow("as it comes") << false;
        QTest::newRow("its end waiting too") << true;
    }
    void anAnswerBeforeTheEndCounts()
    {
        QFETCH(bool, endFirst);
        const auto living = sentinels();
        for (int run = 0; run < 100; ++run) {
            const auto s = server();
            const qint64 pid = s->pid();
            const Outcome outcome = ask(*s, "bye honest picture", 60000, endFirst);
            QVERIFY2(outcome.answered, qPrintable(QStringLiteral("run %1: %2").arg(run).arg(outcome.why)));
            QCOMPARE(outcome.bytes, QByteArray("honest picture"));
            QCOMPARE(s->answers(), 1);
            QVERIFY(!s->isAlive());
            QTRY_VERIFY(!fixtures::ownChildren().contains(pid));
            QVERIFY2(allAlive(living), qPrintable(QStringLiteral("run %1").arg(run)));
        }
    }

    // A child that filled its whole answer file and answers a large part of it, while something
    // writes behind the answer and over its head until the file is sealed: the game holds one
    // answer's memory, whatever it finds behind the answer, and the head it hands on is the one
    // it measured.
    void aLargeLastAnswerIsTakenOnce()
    {
        constexpr qint64 AnswerBytes = qint64(96) << 20;
        auto measured = std::make_shared<QByteArray>();
        const auto measure = [measured](const uchar* head, qint64 size) {
            *measured = QByteArray(reinterpret_cast<const char*>(head), qsizetype(size));
            return ChildServer::Layout{AnswerBytes, false};
        };
        ChildLimits limits;
        limits.maxResultBytes = qint64(320) << 20;
        const auto living = sentinels();
        const auto s = ChildServer::start(QStringLiteral(QUORVELLE_FAKE_DECODER), {}, limits, measure, 64);
        QVERIFY(s->isAlive());
        const qint64 pid = s->pid();
        QByteArray head;
        QSignalSpy failed(s.get(), &ChildServer::failed);
        int answers = 0;
        connect(s.get(), &ChildServer::answered, this, [&](qint32, const ChildAnswer& a) {
            ++answers;
            head = QByteArray(reinterpret_cast<const char*>(a.data), 64);
            QCOMPARE(a.size, AnswerBytes);
        });
        const QString path = file(QStringLiteral("fill"), QByteArray("fill ") + QByteArray::number(AnswerBytes >> 20));
        QVERIFY(fixtures::resetPeakResident());
        const qint64 before = fixtures::residentKiB("VmRSS:");
        QVERIFY(before > 0);
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
        QVERIFY(s->open(fd, path, 0, 0));
        ::close(fd);
        QTRY_VERIFY_WITH_TIMEOUT(answers + failed.size() > 0, s->limits().wallMilliseconds * 2);
        QTRY_VERIFY(!fixtures::ownChildren().contains(pid));
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
        QVERIFY2(failed.isEmpty(), qPrintable(failed.value(0).value(1).toString()));
        QCOMPARE(answers, 1);
        QCOMPARE(s->answers(), 1);
        QCOMPARE(measured->size(), 64);
        QCOMPARE(head, *measured);
        const qint64 grew = (fixtures::residentKiB("VmHWM:") - before) << 10;
        QVERIFY2(grew < AnswerBytes + AnswerBytes / 2, qPrintable(QStringLiteral("%1 MiB").arg(grew >> 20)));
        QVERIFY(allAlive(living));
    }

    // A server that is not needed ends its child: reaped from the event loop, nothing is left and
    // no signal comes.
    void anUnusedServerLeavesNothingBehind()
    {
        auto s = server();
        const qint64 pid = s->pid();
        QVERIFY(fixtures::ownChildren().contains(pid));
        QSignalSpy failed(s.get(), &ChildServer::failed);
        QSignalSpy answered(s.get(), &ChildServer::answered);
        s->end();
        s.reset();
        QTRY_VERIFY(!fixtures::ownChildren().contains(pid));
        QCOMPARE(failed.size() + answered.size(), 0);
    }
};

QTEST_MAIN(TestChildServer)
#include "tst_childserver.moc"
