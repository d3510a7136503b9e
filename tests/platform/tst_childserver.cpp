#include "platform/ChildServer.h"
#include "platform/ChildWire.h"

#include "OwnChildren.h"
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
#include <sys/mman.h>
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

    // Opens a file of these words and waits for the one answer or failure.
    Outcome ask(ChildServer& s, const QByteArray& words, int waitMs = 10000)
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
        else if (!QTest::qWaitFor([&] { return signals > 0; }, waitMs))
            outcome.why = QStringLiteral("no end");
        disconnect(&s, nullptr, this, nullptr);
        return outcome;
    }

private Q_SLOTS:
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
