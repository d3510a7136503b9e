// What the game takes from a decoding child, and when the child goes: misbehaving children
// (tests/support/FakeDecoder.cpp) and the real one.
#include "pictures/DocumentPages.h"
#include "pictures/PicList.h"
#include "pictures/PictureDecoder.h"
#include "pictures/PictureDecoderProcess.h"

#include "FakeDocument.h"
#include "OwnChildren.h"
#include "PictureFixtures.h"
#include "ProcessStatus.h"
#include "ScratchDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>

#include <csignal>
#include <cstddef>
#include <unistd.h>

using fixtures::fakeDocument;
using fixtures::fakePageColour;

namespace {

// Whether the process still runs (a zombie has ended).
bool running(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.readAll();
    return line.mid(line.lastIndexOf(')') + 2, 1) != "Z";
}

// The children of a process of ours.
QList<qint64> childrenOf(qint64 pid)
{
    QList<qint64> pids;
    QFile children(QStringLiteral("/proc/%1/task/%1/children").arg(pid));
    if (children.open(QIODevice::ReadOnly)) {
        for (const QByteArray& child : children.readAll().simplified().split(' '))
            if (!child.isEmpty())
                pids.append(child.toLongLong());
    }
    return pids;
}

// The memory files of ours that hold a child's answers, as descriptors of ours.
QList<int> answerFileFds()
{
    QList<int> fds;
    for (const QFileInfo& fd : QDir(QStringLiteral("/proc/self/fd")).entryInfoList(QDir::Files | QDir::System)) {
        if (fd.symLinkTarget().contains(QLatin1String("quorvelle-child-answers")))
            fds.append(fd.fileName().toInt());
    }
    return fds;
}

int answerFiles()
{
    return int(answerFileFds().size());
}

const QString FakeDecoder = QStringLiteral(QUORVELLE_FAKE_DECODER);

} // namespace

class TestDecoderRoad : public QObject {
    Q_OBJECT

    fixtures::ScratchDir m_dir;

    platform::FileItem file(const QString& name, const QByteArray& bytes)
    {
        return platform::FileItem(m_dir.write(name, bytes));
    }

    std::shared_ptr<PicList> m_list;

    // The pages of a fake document (m_list), served by a fake decoder.
    std::unique_ptr<DocumentPages> pagesOf(const QByteArray& words, const platform::ChildLimits& limits)
    {
        m_list = fakeDocument(300);
        return std::make_unique<DocumentPages>(m_list, file(QStringLiteral("doc.pdf"), words), FakeDecoder, limits);
    }

    static bool arrives(DocumentPages& pages, int page)
    {
        QSignalSpy ready(&pages, &DocumentPages::pageReady);
        QSignalSpy failed(&pages, &DocumentPages::pageFailed);
        pages.request(page);
        return QTest::qWaitFor([&] { return !ready.isEmpty() || !failed.isEmpty(); },
                               PictureDecoderProcess::limits().wallMilliseconds)
               && failed.isEmpty() && ready.value(0).value(0).toInt() == page;
    }

private Q_SLOTS:
    void init()
    {
        // Helpers ended by earlier tests are reaped from the event loop.
        QTRY_VERIFY(fixtures::ownChildren().isEmpty());
    }

    // Killed, the game takes its decoder with it, even one busy with a page that would take
    // until its deadline.
    void theDecoderEndsWhenTheGameIsKilled()
    {
        const platform::FileItem bomb = file(QStringLiteral("bomb.pdf"), fixtures::jbig2BombPdf(100000, 100000));
        QProcess game;
        game.start(QCoreApplication::applicationDirPath() + QStringLiteral("/pictinfo"), {bomb.path()});
        QVERIFY(game.waitForStarted());
        QList<qint64> decoders;
        QTRY_VERIFY((decoders = childrenOf(game.processId())).size() == 1);
        const qint64 decoder = decoders.first();
        QVERIFY(running(decoder));
        ::kill(pid_t(game.processId()), SIGKILL);
        QVERIFY(game.waitForFinished());
        QTRY_VERIFY_WITH_TIMEOUT(!running(decoder), PictureDecoderProcess::limits().wallMilliseconds / 2);
    }

    // A child with nothing more to do is ended as soon as its answer is in, without the game
    // waiting for it: its answer copied (small) or mapped once sealed (large).
    void aChildWithNothingMoreToDoIsEndedAtOnce_data()
    {
        QTest::addColumn<QByteArray>("words");
        QTest::addColumn<QSize>("size");
        QTest::newRow("copied") << QByteArray("big 10 10") << QSize(10, 10);
        QTest::newRow("mapped") << QByteArray("big 1500 1000") << QSize(1500, 1000);
    }
    void aChildWithNothingMoreToDoIsEndedAtOnce()
    {
        QFETCH(QByteArray, words);
        QFETCH(QSize, size);
        PictureDecoder decoder(FakeDecoder, PictureDecoderProcess::limits());
        const qint64 pid = decoder.helperPid();
        QVERIFY(pid > 0);
        std::shared_ptr<PicList> list;
        int answers = 0;
        decoder.load(file(QStringLiteral("big"), words), [&](std::shared_ptr<PicList> got) {
            list = std::move(got);
            ++answers;
        });
        QTRY_COMPARE_WITH_TIMEOUT(answers, 1, PictureDecoderProcess::limits().wallMilliseconds);
        QVERIFY2(list, qPrintable(decoder.reason()));
        // It would wait for another request for ever.
        QTRY_VERIFY_WITH_TIMEOUT(!fixtures::ownChildren().contains(pid), PictureDecoderProcess::limits().wallMilliseconds);
        QCOMPARE(list->Count(), 1);
        QCOMPARE(list->Get(0).size(), size);
        QCOMPARE(list->Get(0).pixel(size.width() - 1, size.height() - 1), qRgb(10, 200, 30));
        QCOMPARE(answers, 1);
    }

    // A large last answer is taken as soon as nobody can write it any more: at once from a child
    // that let go of its answer file before answering (as the game's decoder does, the room it
    // readied included), only once it is gone from one that still maps it.
    void aLargeAnswerIsTakenOnceNobodyCanWriteIt_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("childGone");
        QImage green(1500, 1000, QImage::Format_RGB32);
        green.fill(qRgb(10, 200, 30));
        QTest::newRow("the decoder") << PictureDecoderProcess::helperPath() << "big.png"
                                     << fixtures::encode(green, "png") << false;
        QTest::newRow("let go") << FakeDecoder << "big" << QByteArray("big 1500 1000") << false;
        QTest::newRow("still mapped") << FakeDecoder << "big" << QByteArray("big 1500 1000 mapped") << true;
    }
    void aLargeAnswerIsTakenOnceNobodyCanWriteIt()
    {
        QFETCH(QString, program);
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(bool, childGone);
        QVERIFY2(!program.isEmpty(), "quorvelle-decode is built beside the tests");
        const std::unique_ptr<platform::ChildServer> server = platform::ChildServer::start(
            program, {}, PictureDecoderProcess::limits(), PictureDecoderProcess::Measure, PictureDecoderProcess::HeadBytes());
        QVERIFY(server && server->isAlive());
        const qint64 pid = server->pid();
        std::shared_ptr<PicList> list;
        QString why;
        bool reaped = false;
        connect(server.get(), &platform::ChildServer::answered, this, [&](qint32, const platform::ChildAnswer& a) {
            // The server forgets the pid when it reaps the child.
            reaped = server->pid() != pid;
            list = PictureDecoderProcess::Parse(a.data, a.size, a.keepAlive, &why);
        });
        connect(server.get(), &platform::ChildServer::failed, this, [&](qint32, const QString& w) { why = w; });
        // The decoder readies its room while the player chooses.
        if (program == PictureDecoderProcess::helperPath())
            QTRY_VERIFY_WITH_TIMEOUT(fixtures::residentKiB("RssShmem:", pid) >= 32 * 1024,
                                     PictureDecoderProcess::limits().wallMilliseconds);
        const platform::FileItem f = file(name, bytes);
        const int fd = PictureDecoderProcess::OpenForHelper(f);
        QVERIFY(fd >= 0);
        QVERIFY(server->open(fd, f.path(), platform::ChildWire::WholeFile, PictureDecoderProcess::OpenFlags()));
        ::close(fd);
        QTRY_VERIFY_WITH_TIMEOUT(list || !why.isEmpty(), PictureDecoderProcess::limits().wallMilliseconds);
        QVERIFY2(list, qPrintable(why));
        QCOMPARE(reaped, childGone);
        QCOMPARE(list->Count(), 1);
        QCOMPARE(list->Get(0).size(), QSize(1500, 1000));
        QCOMPARE(list->Get(0).pixel(1499, 999), qRgb(10, 200, 30));
        QTRY_VERIFY_WITH_TIMEOUT(!fixtures::ownChildren().contains(pid), PictureDecoderProcess::limits().wallMilliseconds);
    }

    // What a document's child writes over its answer once the game took it changes nothing of
    // what was taken.
    void aHeadRewrittenAfterTheAnswerChangesNothing()
    {
        PictureDecoder decoder(FakeDecoder, PictureDecoderProcess::limits());
        const qint64 pid = decoder.helperPid();
        std::shared_ptr<PicList> list;
        decoder.load(file(QStringLiteral("rewritten.pdf"), "document 3 rewrite"),
                     [&](std::shared_ptr<PicList> got) { list = std::move(got); });
        QTRY_VERIFY_WITH_TIMEOUT(list, PictureDecoderProcess::limits().wallMilliseconds);
        const std::unique_ptr<platform::ChildServer> server = decoder.takeServer();
        QVERIFY(server);
        // The word it says after rewriting ends it.
        QTRY_VERIFY_WITH_TIMEOUT(!fixtures::ownChildren().contains(pid), PictureDecoderProcess::limits().wallMilliseconds);
        QVERIFY(list->IsDocument());
        QCOMPARE(list->Count(), 3);
        QCOMPARE(list->Get(0).size(), QSize(8, 6));
        QCOMPARE(list->Get(0).pixel(7, 5), fakePageColour(0));
    }

    // A child that writes over its head between the game's measuring and taking it (here, right
    // as the game measures it) changes nothing of what is taken: the head measured is laid over
    // the copy and over the mapping alike.
    void aHeadRewrittenWhileTakenIsTakenAsMeasured_data()
    {
        QTest::addColumn<QByteArray>("words");
        QTest::addColumn<QSize>("size");
        QTest::newRow("copied") << QByteArray("big 10 10") << QSize(10, 10);
        QTest::newRow("mapped") << QByteArray("big 1500 1000") << QSize(1500, 1000);
    }
    void aHeadRewrittenWhileTakenIsTakenAsMeasured()
    {
        QFETCH(QByteArray, words);
        QFETCH(QSize, size);
        using namespace platform::ChildWire;
        int rewritten = 0;
        const Measure rewriting = [&rewritten](const uchar* head, qint64 bytes) {
            const Layout layout = PictureDecoderProcess::Measure(head, bytes);
            BlockHead h;
            const QList<int> files = answerFileFds();
            if (layout.end > 0 && readHead(head, bytes, &h) && files.size() == 1) {
                // One line high: a picture that would still parse.
                const qint32 height = 1;
                const off_t at = off_t(h.table - head) + off_t(offsetof(BlockEntry, height));
                if (::pwrite(files.first(), &height, sizeof height, at) == ssize_t(sizeof height))
                    ++rewritten;
            }
            return layout;
        };
        const std::unique_ptr<platform::ChildServer> server = platform::ChildServer::start(
            FakeDecoder, {}, PictureDecoderProcess::limits(), rewriting, PictureDecoderProcess::HeadBytes());
        QVERIFY(server && server->isAlive());
        platform::ChildAnswer answer;
        QString why;
        int ends = 0;
        connect(server.get(), &platform::ChildServer::answered, this, [&](qint32, const platform::ChildAnswer& a) {
            answer = a;
            ++ends;
        });
        connect(server.get(), &platform::ChildServer::failed, this, [&](qint32, const QString& w) {
            why = w;
            ++ends;
        });
        const platform::FileItem f = file(QStringLiteral("big"), words);
        const int fd = PictureDecoderProcess::OpenForHelper(f);
        QVERIFY(fd >= 0);
        QVERIFY(server->open(fd, f.path(), WholeFile, PictureDecoderProcess::OpenFlags()));
        ::close(fd);
        QTRY_VERIFY_WITH_TIMEOUT(ends > 0, PictureDecoderProcess::limits().wallMilliseconds);
        QVERIFY2(why.isEmpty(), qPrintable(why));
        QCOMPARE(ends, 1);
        QCOMPARE(rewritten, 1);
        // The head in what was taken is the one measured, not the one in the file now.
        const std::shared_ptr<PicList> list = PictureDecoderProcess::Parse(answer.data, answer.size, answer.keepAlive);
        QVERIFY(list);
        QCOMPARE(list->Count(), 1);
        QCOMPARE(list->Get(0).size(), size);
        QCOMPARE(list->Get(0).pixel(size.width() - 1, size.height() - 1), qRgb(10, 200, 30));
    }

    // The page on screen keeps its pixels while the next pages are copied in.
    void aShownPageKeepsItsPixelsWhileTheNextIsCopied()
    {
        const auto pages = pagesOf("document 300", PictureDecoderProcess::limits());
        QVERIFY(arrives(*pages, 1));
        const QImage shown = m_list->Get(1);
        const QImage before = shown.copy();
        QCOMPARE(shown.pixel(0, 0), fakePageColour(1));
        for (int page : {2, 3, 4, 5}) {
            QVERIFY(arrives(*pages, page));
            QCOMPARE(m_list->Get(page).pixel(0, 0), fakePageColour(page));
            QCOMPARE(shown, before);
        }
        // Two rooms at most, however many pages came.
        QVERIFY(pages->rooms().kept() <= platform::ChildRooms::Kept);
    }

    // A spare that died is not taken over: a fresh process serves the page, and the player sees
    // no error.
    void aDeadSpareIsReplacedWithoutAnError()
    {
        const auto pages = pagesOf("document 300 slow 2", PictureDecoderProcess::limits());
        QVERIFY(arrives(*pages, 1));
        QSignalSpy failed(pages.get(), &DocumentPages::pageFailed);
        QSignalSpy ready(pages.get(), &DocumentPages::pageReady);
        pages->request(2);
        const qint64 spare = pages->sparePid();
        QVERIFY(spare > 0);
        ::kill(pid_t(spare), SIGKILL);
        QTRY_VERIFY(!running(spare));
        // Page 2 still renders: asking for 3 ends its process, and the dead spare is passed over.
        pages->request(3);
        QTRY_COMPARE_WITH_TIMEOUT(ready.size(), 1, PictureDecoderProcess::limits().wallMilliseconds);
        QCOMPARE(ready.first().first().toInt(), 3);
        QCOMPARE(m_list->Get(3).pixel(0, 0), fakePageColour(3));
        QVERIFY(pages->serverPid() != spare);
        QCOMPARE(failed.size(), 0);
    }

    // A page answer of a quarter of a gigabyte of junk is refused on its head: nothing of it is
    // copied, and once the chooser goes nothing of it is left.
    void aHugeJunkAnswerIsRefusedWithoutACopy()
    {
        auto pages = pagesOf("document 300 huge 1", PictureDecoderProcess::limits());
        QSignalSpy failed(pages.get(), &DocumentPages::pageFailed);
        const qint64 before = fixtures::residentKiB("VmRSS:") * 1024;
        pages->request(1);
        QTRY_COMPARE_WITH_TIMEOUT(failed.size(), 1, PictureDecoderProcess::limits().wallMilliseconds);
        QCOMPARE(pages->rooms().kept(), std::size_t(0));
        const qint64 grown = fixtures::residentKiB("VmRSS:") * 1024 - before;
        QVERIFY2(grown < qint64(64) << 20, qPrintable(QStringLiteral("%1 MB").arg(grown >> 20)));
        pages.reset();
        QTRY_COMPARE(answerFiles(), 0);
        QTRY_VERIFY(fixtures::ownChildren().isEmpty());
    }
};

QTEST_MAIN(TestDecoderRoad)
#include "tst_decoderroad.moc"
