#include "pictures/PicList.h"
#include "pictures/PictureReaders.h"
#include "pictures/readers/FileImporter.h"
#include "pictures/readers/IcnsReader.h"
#include "pictures/readers/IconFamily.h"
#include "pictures/readers/IcoReader.h"
#include "pictures/readers/Jp2Reader.h"
#include "platform/FileItem.h"
#include "platform/PictureBudget.h"
#include "platform/PictureLimits.h"

#include "Jp2Encoder.h"
#include "PictureFixtures.h"
#include "ReaderFixtures.h"
#include "ScratchDir.h"

#include <QElapsedTimer>
#include <QFile>
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <ctime>
#include <functional>
#include <limits>
#include <thread>
#include <vector>

#include <sched.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using fixtures::BEWriter;

// What a read in a child process came to: how many pictures (-1 for a refusal), its peak resident
// memory and how long it took. signal is the one that ended the child, 0 when it exited.
struct ChildRun {
    int count = -2;
    qint64 peakBytes = 0;
    qint64 milliseconds = 0;
    int signal = 0;
};

// Runs the read in a child, so that its peak memory is its own and a signal cannot end the test.
ChildRun runInChild(const std::function<int()>& work)
{
    int fds[2];
    if (pipe(fds) != 0)
        return {};
    QElapsedTimer timer;
    timer.start();
    const pid_t child = fork();
    if (child == 0) {
        close(fds[0]);
        ChildRun run;
        run.count = work();
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        run.peakBytes = qint64(usage.ru_maxrss) * 1024;
        const ssize_t written = write(fds[1], &run, sizeof run);
        _exit(written == ssize_t(sizeof run) ? 0 : 1);
    }
    close(fds[1]);
    ChildRun run;
    if (child < 0 || read(fds[0], &run, sizeof run) != ssize_t(sizeof run))
        run = ChildRun();
    close(fds[0]);
    int status = 0;
    if (child > 0)
        waitpid(child, &status, 0);
    run.milliseconds = timer.elapsed();
    run.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    return run;
}

// The CPU time this process has used, in milliseconds.
double processCpuMs()
{
    timespec now{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1000 + double(now.tv_nsec) / 1e6;
}

// Processes that spin on one processor while they live, as other programs keep a busy machine's
// processors: each ended through its pid descriptor.
class Spinners {
public:
    Spinners(int count, int cpu)
    {
        for (int i = 0; i < count; ++i) {
            const pid_t pid = ::fork();
            if (pid == 0) {
                cpu_set_t one;
                CPU_ZERO(&one);
                CPU_SET(cpu, &one);
                ::sched_setaffinity(0, sizeof one, &one);
                volatile quint64 spin = 0;
                for (;;)
                    spin = spin + 1;
            }
            if (pid > 0)
                m_children.push_back({pid, int(::syscall(SYS_pidfd_open, pid, 0))});
        }
    }
    ~Spinners()
    {
        for (const auto& [pid, fd] : m_children) {
            if (fd >= 0) {
                ::syscall(SYS_pidfd_send_signal, fd, SIGKILL, nullptr, 0);
                ::close(fd);
            }
            int status = 0;
            ::waitpid(pid, &status, 0);
        }
    }
    Spinners(const Spinners&) = delete;
    Spinners& operator=(const Spinners&) = delete;
    bool started(int count) const
    {
        return int(m_children.size()) == count
            && std::all_of(m_children.begin(), m_children.end(), [](const auto& child) { return child.second >= 0; });
    }

private:
    std::vector<std::pair<pid_t, int>> m_children;
};

// A photograph's kind of picture, which takes its time to encode and decode.
QImage bigPhoto()
{
    QImage image(2000, 1500, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            line[x] = qRgb((x * 7 + y * 3) & 0xFF, (x * y) & 0xFF, (x ^ y) & 0xFF);
    }
    return image;
}

QByteArray png(int side, QRgb colour)
{
    QImage image(side, side, QImage::Format_ARGB32);
    image.fill(colour);
    return fixtures::encode(image, "png");
}

// A 24-bit icon entry: header, BGR rows, AND mask.
QByteArray bmp24Entry(int side)
{
    const int colourStride = ((side * 24 + 31) / 32) * 4;
    const int maskStride = ((side + 31) / 32) * 4;
    BEWriter w;
    w.u32le(40).u32le(uint32_t(side)).u32le(uint32_t(2 * side)).u16le(1).u16le(24).u32le(0).zeros(20);
    w.bytes(QByteArray(colourStride * side, char(0x40))).zeros(maskStride * side);
    return w.data();
}

// An icon file whose directory names the same member `count` times.
QByteArray icoRepeating(const QByteArray& member, int count, int side)
{
    BEWriter w;
    w.u16le(0).u16le(1).u16le(count);
    const uint32_t offset = uint32_t(6 + 16 * count);
    for (int i = 0; i < count; ++i)
        w.u8(side >= 256 ? 0 : side).u8(side >= 256 ? 0 : side).u8(0).u8(0).u16le(1).u16le(32)
            .u32le(uint32_t(member.size())).u32le(offset);
    w.bytes(member);
    return w.data();
}

// An icon family of `count` copies of one large PNG member ('ic10', 1024 pixels a side): a few
// kilobytes each in the file, 4 MB each decoded.
QByteArray icnsOfLargeMembers(int count)
{
    const QByteArray member = png(1024, qRgba(200, 30, 30, 255));
    QList<QPair<QByteArray, QByteArray>> blocks;
    for (int i = 0; i < count; ++i)
        blocks.append({QByteArray("ic10"), member});
    return fixtures::icnsOf(blocks);
}

// A codestream whose SIZ marker declares the tiles and components, followed by a bare tile.
QByteArray codestream(uint32_t width, uint32_t height, uint32_t tileSide, int components)
{
    BEWriter w;
    w.u16(0xFF4F).u16(0xFF51).u16(38 + 3 * components).u16(0);
    w.u32(width).u32(height).u32(0).u32(0).u32(tileSide).u32(tileSide).u32(0).u32(0).u16(components);
    for (int c = 0; c < components; ++c)
        w.u8(7).u8(1).u8(1);
    // COD and QCD the library expects, then one empty tile and the end.
    w.u16(0xFF52).u16(12).u8(0).u8(0).u16(1).u8(0).u8(5).u8(4).u8(4).u8(0).u8(0);
    w.u16(0xFF5C).u16(4).u8(0x40).u8(0x48);
    w.u16(0xFF90).u16(10).u16(0).u32(14).u8(0).u8(1).u16(0xFF93).u16(0xFFD9);
    return w.data();
}

// A page of 100 points that draws one grey image of side x side pixels from a short stream.
QByteArray pdfDrawingImage(int side)
{
    const QByteArray data = qCompress(QByteArray(100000, char(0x80))).mid(4); // zlib stream
    const QByteArray content = "q 100 0 0 100 0 0 cm /Im Do Q";
    const QList<QByteArray> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Resources << /XObject << /Im 5 0 R >> >> "
        "/Contents 4 0 R >>",
        "<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content + "\nendstream",
        "<< /Type /XObject /Subtype /Image /Width " + QByteArray::number(side) + " /Height "
            + QByteArray::number(side) + " /ColorSpace /DeviceGray /BitsPerComponent 8 /Filter /FlateDecode /Length "
            + QByteArray::number(data.size()) + " >>\nstream\n" + data + "\nendstream",
    };
    QByteArray out("%PDF-1.4\n");
    QList<qsizetype> offsets;
    for (int i = 0; i < objects.size(); ++i) {
        offsets << out.size();
        out += QByteArray::number(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const qsizetype xref = out.size();
    out += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (qsizetype o : offsets)
        out += QByteArray::number(o).rightJustified(10, '0') + " 00000 n \n";
    out += "trailer\n<< /Size " + QByteArray::number(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n"
        + QByteArray::number(xref) + "\n%%EOF\n";
    return out;
}

constexpr qint64 kPeakLimit = qint64(1536) * 1024 * 1024;

} // namespace

class TestPictureBudget : public QObject {
    Q_OBJECT

    fixtures::ScratchDir m_dir;

    QString file(const QString& name, const QByteArray& bytes) { return m_dir.write(name, bytes); }

private Q_SLOTS:
    void initTestCase()
    {
        QLoggingCategory::setFilterRules(QStringLiteral("quorvelle.pictures.*=false"));
        QVERIFY(m_dir.isValid());
    }

    void budgetCountsPicturesAndBytes_data()
    {
        QTest::addColumn<qint64>("total");
        QTest::addColumn<int>("pictures");
        QTest::addColumn<QSize>("each");
        QTest::addColumn<int>("taken");

        QTest::newRow("bytes end it") << qint64(10 * 100 * 100 * 4 + 10) << 50 << QSize(100, 100) << 10;
        QTest::newRow("the count ends it") << (qint64(1) << 20) << 4 << QSize(10, 10) << 4;
        QTest::newRow("one picture's limit stays") << PictureLimits::MaxTotalBytes << 50
                                                   << QSize(PictureLimits::MaxSide + 1, 1) << 0;
        QTest::newRow("an empty size is no picture") << (qint64(1) << 20) << 5 << QSize(0, 3) << 0;
    }

    void budgetCountsPicturesAndBytes()
    {
        QFETCH(qint64, total);
        QFETCH(int, pictures);
        QFETCH(QSize, each);
        QFETCH(int, taken);
        platform::PictureBudget budget(total, pictures);
        int n = 0;
        while (n < 1000 && budget.take(each.width(), each.height()))
            ++n;
        QCOMPARE(n, taken);
        QCOMPARE(budget.reason(), QStringLiteral("limit exceeded"));
        QCOMPARE(budget.bytesLeft(), total - qint64(taken) * each.width() * each.height() * 4);
    }

    void deadlineIsPartOfTheBudget()
    {
        platform::PictureBudget lasting;
        QVERIFY(!lasting.expired());
        platform::PictureBudget gone(PictureLimits::MaxTotalBytes, PictureLimits::MaxPictures, 0);
        QVERIFY(gone.expired());
        QCOMPARE(gone.reason(), QStringLiteral("time limit exceeded"));
        // The first reason stays.
        gone.refuse(QStringLiteral("later"));
        QCOMPARE(gone.reason(), QStringLiteral("time limit exceeded"));
    }

    // The reading's deadline counts its own CPU time: a reading that waits (as one does on a
    // machine busy with other work) is not refused at its limit, but at the backstop of time
    // passed; one that works is refused once it has used its time.
    void deadlineCountsTheReadingsOwnTime()
    {
        const platform::ReadDeadline waiting(2000, platform::ReadDeadline::Forever);
        const platform::ReadDeadline backstopped(2000, 200);
        std::this_thread::sleep_for(std::chrono::milliseconds(2500));
        // Asleep, the process used far less than two seconds of CPU.
        QVERIFY(!waiting.hasExpired());
        QVERIFY(waiting.remainingMilliseconds() > 0);
        QVERIFY(backstopped.hasExpired());
        QCOMPARE(backstopped.remainingMilliseconds(), qint64(0));
        QVERIFY(backstopped.wallDeadline().hasExpired());

        const platform::ReadDeadline working(100, platform::ReadDeadline::Forever);
        timespec start{}, now{};
        QCOMPARE(::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &start), 0);
        volatile quint64 spin = 0;
        while (!working.hasExpired())
            spin = spin + 1;
        QCOMPARE(::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now), 0);
        const qint64 usedMs = (now.tv_sec - start.tv_sec) * 1000 + (now.tv_nsec - start.tv_nsec) / 1000000;
        QVERIFY2(usedMs >= 99, qPrintable(QString::number(usedMs)));
        QVERIFY(platform::ReadDeadline::passed().hasExpired());
        QVERIFY(!platform::ReadDeadline().hasExpired());
        QCOMPARE(platform::ReadDeadline().remainingMilliseconds(), platform::ReadDeadline::Forever);
    }

    // A reading that shares its processor with busy processes takes longer in time passed, but
    // not in CPU time: it is read whole within a deadline it would pass several times over in time
    // passed.
    void aBusyProcessorDoesNotRefuseAReading()
    {
        const QString path = file(QStringLiteral("busy.png"), fixtures::encode(bigPhoto(), "png"));
        // What the reading costs on its own, the more of two readings.
        double cost = 0;
        double before = 0;
        for (int i = 0; i < 2; ++i) {
            before = processCpuMs();
            QVERIFY(LoadPicList(platform::FileItem(path), fixtures::FreshBudget()));
            cost = std::max(cost, processCpuMs() - before);
        }
        // Room for the reading to cost more beside the others than alone; far less than the
        // time that passes while it shares its processor with them.
        const qint64 deadline = std::max<qint64>(500, qint64(cost * 6));

        cpu_set_t all;
        CPU_ZERO(&all);
        QCOMPARE(::sched_getaffinity(0, sizeof all, &all), 0);
        const int cpu = ::sched_getcpu();
        QVERIFY(cpu >= 0);
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(cpu, &one);
        QCOMPARE(::sched_setaffinity(0, sizeof one, &one), 0);
        const struct Restore {
            cpu_set_t all;
            ~Restore() { ::sched_setaffinity(0, sizeof all, &all); }
        } restore{all};
        constexpr int Busy = 24;
        const Spinners spinners(Busy, cpu);
        QVERIFY(spinners.started(Busy));
        platform::PictureBudget budget(PictureLimits::MaxTotalBytes, PictureLimits::MaxPictures, deadline);
        QElapsedTimer passed;
        passed.start();
        before = processCpuMs();
        const auto list = LoadPicList(platform::FileItem(path), budget);
        const double used = processCpuMs() - before;
        qInfo("read in %.0f ms of CPU time (alone %.0f ms), %lld ms passed, deadline %lld ms", used, cost,
              static_cast<long long>(passed.elapsed()), static_cast<long long>(deadline));
        QVERIFY2(list, qPrintable(budget.reason()));
        QCOMPARE(list->Count(), 1);
        QCOMPARE(list->Get(0).size(), QSize(2000, 1500));
    }

    void fileIsReadWithinTheBudget()
    {
        const QByteArray bytes(5000, 'x');
        const QString path = file(QStringLiteral("plain.bin"), bytes);
        platform::PictureBudget budget(9000);
        QCOMPARE(budget.readFile(path), bytes);
        QCOMPARE(budget.bytesLeft(), 4000);
        // The second copy no longer fits.
        QVERIFY(budget.readFile(path).isEmpty());
        QCOMPARE(budget.reason(), QStringLiteral("limit exceeded"));
        platform::PictureBudget other;
        QVERIFY(other.readFile(m_dir.filePath(QStringLiteral("missing"))).isEmpty());
        QCOMPARE(other.reason(), QStringLiteral("cannot open"));
    }

    // A file cut short by another program while it is read: a read error, never a signal. The
    // files were mapped before, where the same race ended the program by SIGBUS.
    void fileShrinkingWhileReadIsNoSignal_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("png") << QStringLiteral("shrinking.png") << png(600, qRgb(10, 200, 10));
        QTest::newRow("icon") << QStringLiteral("shrinking.ico") << icoRepeating(png(128, qRgb(1, 2, 3)), 4, 128);
        QTest::newRow("pdf") << QStringLiteral("shrinking.pdf")
                             << fixtures::pdf({{"/MediaBox [0 0 300 300]", "0 0 1 rg 0 0 300 300 re f"}});
    }

    void fileShrinkingWhileReadIsNoSignal()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        const QString path = file(name, bytes);
        const ChildRun run = runInChild([&] {
            std::atomic<bool> stop = false;
            std::thread cutter([&] {
                QFile f(path);
                if (!f.open(QIODevice::ReadWrite))
                    return;
                while (!stop) {
                    f.resize(bytes.size() / 3);
                    std::this_thread::yield();
                    f.seek(0);
                    f.write(bytes);
                    f.flush();
                }
            });
            int read = 0;
            for (int i = 0; i < 60; ++i) {
                const auto list = LoadPicList(platform::FileItem(path), fixtures::FreshBudget());
                read += list && list->Count() > 0 ? 1 : 0;
            }
            stop = true;
            cutter.join();
            return read;
        });
        QCOMPARE(run.signal, 0);
        QVERIFY2(run.count >= 0, "the child did not report");
    }

    // The hostile files of each kind: refused or bounded, under the peak, quickly, without a
    // signal. The figures are printed.
    void hostileFilesAreRefusedOrBounded_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("maxCount"); // -1: refused

        QTest::newRow("icon directory repeating a png member") << QStringLiteral("repeat-png.ico")
                                                               << icoRepeating(png(256, qRgb(0, 0, 255)), 30000, 256)
                                                               << PictureLimits::MaxPictures;
        QTest::newRow("icon directory repeating a 24-bit member")
            << QStringLiteral("repeat-bmp.ico") << icoRepeating(bmp24Entry(256), 30000, 256) << PictureLimits::MaxPictures;
        QTest::newRow("icon family of large members") << QStringLiteral("large-members.icns") << icnsOfLargeMembers(3000)
                                                      << PictureLimits::MaxPictures;
        QTest::newRow("jpeg 2000 of tiles and components") << QStringLiteral("tiles.j2k")
                                                           << codestream(65536, 65536, 256, 3000) << -1;
        QTest::newRow("jpeg 2000 of one-pixel tiles") << QStringLiteral("pixel-tiles.jp2")
                                                      << codestream(300, 300, 1, 3) << -1;
    }

    void hostileFilesAreRefusedOrBounded()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(int, maxCount);
        const QString path = file(name, bytes);
        const ChildRun run = runInChild([&] {
            const auto list = LoadPicList(platform::FileItem(path), fixtures::FreshBudget());
            return list ? int(list->Count()) : -1;
        });
        qInfo("%s (%lld bytes): %d pictures, peak %lld MB, %lld ms", qPrintable(name), qint64(bytes.size()), run.count,
              run.peakBytes >> 20, run.milliseconds);
        QCOMPARE(run.signal, 0);
        QVERIFY2(run.count >= -1, "the child did not report");
        if (maxCount < 0)
            QVERIFY2(run.count <= 0, "not refused");
        else
            QVERIFY(run.count <= maxCount);
        QVERIFY2(run.peakBytes < kPeakLimit, qPrintable(QStringLiteral("peak %1 MB").arg(run.peakBytes >> 20)));
    }

    // Each member is asked of the budget before it is decoded; the whole file keeps to it.
    void iconMembersStopAtTheBudget_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<qint64>("total");
        QTest::addColumn<int>("pictures");
        QTest::addColumn<int>("count");

        const QByteArray ico = icoRepeating(png(64, qRgb(9, 9, 9)), 20, 64);
        const QByteArray icoBmp = icoRepeating(bmp24Entry(32), 20, 32);
        QList<QPair<QByteArray, QByteArray>> members;
        for (int i = 0; i < 20; ++i)
            members.append({QByteArray("ic08"), png(256, qRgb(1, 1, 1))});
        const QByteArray icns = fixtures::icnsOf(members);
        QTest::newRow("ico by count") << ico << PictureLimits::MaxTotalBytes << 5 << 5;
        QTest::newRow("ico by bytes") << ico << qint64(3 * 64 * 64 * 4 + 100) << 100 << 3;
        QTest::newRow("24-bit ico by bytes") << icoBmp << qint64(7 * 32 * 32 * 4) << 100 << 7;
        QTest::newRow("icns by count") << icns << PictureLimits::MaxTotalBytes << 6 << 6;
        QTest::newRow("icns by bytes") << icns << qint64(2 * 256 * 256 * 4 + 5) << 100 << 2;
        QTest::newRow("all within") << ico << PictureLimits::MaxTotalBytes << 100 << 20;
    }

    void iconMembersStopAtTheBudget()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(qint64, total);
        QFETCH(int, pictures);
        QFETCH(int, count);
        fixtures::keepAsSeed("icons", bytes);
        platform::PictureBudget budget(total, pictures);
        QCOMPARE(readers::ImportAllImages(bytes, budget).size(), count);
        platform::PictureBudget family(total, pictures);
        QCOMPARE(readers::IconFamily::read(bytes, family).size(), std::min(count, 1));
    }

    void jp2HeaderIsBoundedBeforeTheLibrary_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<qint64>("tiles");
        QTest::addColumn<qint64>("components");
        QTest::addColumn<bool>("decodes");

        const auto grey = fixtures::componentsOf(40, 30, 1, [](int x, int y, int) { return (x * 5 + y) & 255; });
        QTest::newRow("a real codestream") << fixtures::encodeJpeg2000(grey, true) << true << qint64(1) << qint64(1)
                                           << true;
        QTest::newRow("a real jp2 file") << fixtures::encodeJpeg2000(grey, false) << true << qint64(1) << qint64(1)
                                         << true;
        QTest::newRow("tens of thousands of tiles") << codestream(4096, 4096, 16, 1) << true << qint64(65536)
                                                    << qint64(1) << false;
        QTest::newRow("thousands of components") << codestream(64, 64, 64, 3000) << true << qint64(1) << qint64(3000)
                                                 << false;
        QTest::newRow("tiles times components") << codestream(256, 256, 16, 100) << true << qint64(256)
                                                << qint64(100) << false;
        QTest::newRow("products past 64 bits") << codestream(0xFFFFFF00u, 0xFFFFFF00u, 1, 4) << true
                                               << std::numeric_limits<qint64>::max() << qint64(4) << false;
        QTest::newRow("no components") << codestream(64, 64, 64, 0) << false << qint64(0) << qint64(0) << false;
        QTest::newRow("a picture beyond the limits") << codestream(100000, 10, 100000, 1) << true << qint64(1)
                                                     << qint64(1) << false;
        QByteArray cut = codestream(64, 64, 64, 3);
        cut.truncate(30);
        QTest::newRow("cut in the marker") << cut << false << qint64(0) << qint64(0) << false;
    }

    void jp2HeaderIsBoundedBeforeTheLibrary()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, valid);
        QFETCH(qint64, tiles);
        QFETCH(qint64, components);
        QFETCH(bool, decodes);
        fixtures::keepAsSeed("jp2", bytes);
        const readers::Jp2Reader::Header h = readers::Jp2Reader::header(bytes);
        QCOMPARE(h.valid, valid);
        if (valid) {
            QCOMPARE(h.tiles, tiles);
            QCOMPARE(h.components, components);
        }
        platform::PictureBudget budget;
        QCOMPARE(!readers::Jp2Reader::read(bytes, budget).isNull(), decodes);
        QCOMPARE(budget.picturesLeft(), PictureLimits::MaxPictures - (decodes ? 1 : 0));
    }

    // A page with a small image is drawn within the deadline.
    void pdfWithinTheDeadlineIsDrawn()
    {
        const QString path = file(QStringLiteral("small-image.pdf"), pdfDrawingImage(20));
        platform::PictureBudget budget;
        const auto list = LoadPicList(platform::FileItem(path), budget);
        QVERIFY(list);
        QCOMPARE(list->Count(), 1);
        const QImage page = list->Get(0);
        QCOMPARE(page.size(), QSize(100, 100));
        QCOMPARE(qGray(page.pixel(50, 50)), 0x80);
        QCOMPARE(budget.picturesLeft(), PictureLimits::MaxPictures - 1);
        QVERIFY(budget.reason().isEmpty());
    }

    // Pages of a document beyond the picture count are left out, as pages beyond the bytes are.
    void pdfPagesStopAtThePictureCount()
    {
        const fixtures::PdfPage page{"/MediaBox [0 0 20 20]", "1 0 0 rg 0 0 20 20 re f"};
        const QString path = file(QStringLiteral("many.pdf"), fixtures::pdf(QList<fixtures::PdfPage>(7, page)));
        platform::PictureBudget budget(PictureLimits::MaxTotalBytes, 3);
        const auto list = LoadPDFPages(platform::FileItem(path), budget);
        QVERIFY(list);
        QCOMPARE(list->Count(), 3);
    }
};

QTEST_MAIN(TestPictureBudget)
#include "tst_picturebudget.moc"
