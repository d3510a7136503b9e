// Decoding speed of our picture readers on 4000 x 3000 pictures: PSD (raw and PackBits) and
// JPEG 2000, the latter side by side with libopenjp2's own command-line decoder; and what reading
// in the decoder's child process costs over reading in the game, on a tiny PNG, a JPEG and a PDF
// page. On a virtual machine whose CPUs run at different speeds from moment to moment, the game
// and its helper could land on a fast and a slow one: for the road's figures the benchmark and
// the helpers it starts keep to the one CPU it runs on, so that the figure is the road's.

#include "BenchPictures.h"

#include "pictures/PicList.h"
#include "pictures/PictureDecoder.h"
#include "pictures/PictureDecoderProcess.h"
#include "pictures/PictureReaders.h"
#include "pictures/readers/FileImporter.h"
#include "pictures/readers/Jp2Reader.h"
#include "pictures/readers/PsdReader.h"

#include "tests/support/Jp2Encoder.h"
#include "tests/support/ReaderFixtures.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

#include <sched.h>

namespace {

constexpr int kWidth = 4000;
constexpr int kHeight = 3000;
constexpr int kRuns = 5;
// The road's runs: more, as each is short and the machine's speed drifts.
constexpr int kRoadRuns = 9;
// What a player takes to choose a file at least, and the rest before each read compared with it.
constexpr unsigned long RestMs = 400;

// A photo-like picture: smooth gradients with some texture, so that neither coder has it easy.
int sampleAt(int x, int y, int c)
{
    const int base = (x * (c + 1) / 16 + y * (3 - c) / 12) & 0xFF;
    return (base + ((x * 7 + y * 13 + c * 5) % 23)) & 0xFF;
}

double medianMs(const std::function<bool()>& run)
{
    std::vector<double> times;
    for (int i = 0; i < kRuns; ++i) {
        QElapsedTimer t;
        t.start();
        if (!run())
            return -1;
        times.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

QByteArray makePsd(bool rle)
{
    fixtures::BEWriter w;
    w.tag("8BPS").u16(1).zeros(6).u16(3).u32(kHeight).u32(kWidth).u16(8).u16(3).u32(0).u32(0).u32(0);
    w.u16(rle ? 1 : 0);
    QList<QByteArray> rows;
    for (int c = 0; c < 3; ++c)
        for (int y = 0; y < kHeight; ++y) {
            QByteArray row(kWidth, '\0');
            for (int x = 0; x < kWidth; ++x)
                row[x] = char(sampleAt(x, y, c));
            rows.append(rle ? fixtures::packBits(row) : row);
        }
    if (rle)
        for (const QByteArray& r : rows)
            w.u16(int(r.size()));
    for (const QByteArray& r : rows)
        w.bytes(r);
    return w.data();
}

// The game's road from the chosen file to its pictures: the helper started ahead, as
// PictureDecoder does while the open dialog is open, then the request, the decode and the
// pictures over the mapping. Only the time from the choice on counts.
std::shared_ptr<PicList> throughTheRoad(const platform::FileItem& file, const QString& helper, double* ms)
{
    PictureDecoder decoder(helper, PictureDecoderProcess::limits());
    // The player takes longer than this to choose: the helper has started up and waits.
    QThread::msleep(RestMs);
    std::shared_ptr<PicList> result;
    bool done = false;
    QEventLoop loop;
    QElapsedTimer t;
    t.start();
    decoder.load(file, [&](std::shared_ptr<PicList> list) {
        result = std::move(list);
        done = true;
        loop.quit();
    });
    if (!done)
        loop.exec();
    *ms = double(t.nsecsElapsed()) / 1e6;
    return result;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The same file read in the game, through the game's road (the helper started ahead) and by a
// helper started at the request, runs alternating; the list must hold one picture of the
// expected width. The road's figure is the median of each run's road against the read in the
// game just before it: a processor whose speed drifts from one second to the next (a virtual
// one) moves both alike.
void inGameVersusChild(const char* what, const QString& path, int width, const char* target)
{
    const platform::FileItem file(path);
    const QString helper = PictureDecoderProcess::helperPath();
    if (helper.isEmpty()) {
        std::printf("%s: %s not built beside the benchmark, no comparison\n", what, PictureDecoderProcess::ProgramName);
        return;
    }
    auto good = [&](const std::shared_ptr<PicList>& list) { return list && list->Count() >= 1 && list->Get(0).width() == width; };
    std::vector<double> here, road, cold, ratios;
    for (int i = 0; i < kRoadRuns; ++i) {
        // The same rest as the helper ahead gets: a processor just woken runs slower for a while.
        QThread::msleep(RestMs);
        QElapsedTimer t;
        t.start();
        if (!good(LoadPicList(file, fixtures::FreshBudget())))
            return;
        here.push_back(double(t.nsecsElapsed()) / 1e6);
        double ms = 0;
        if (!good(throughTheRoad(file, helper, &ms)))
            return;
        road.push_back(ms);
        ratios.push_back(ms / here.back());
        t.restart();
        if (!good(PictureDecoderProcess::Load(file, helper, PictureDecoderProcess::limits())))
            return;
        cold.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    const double a = median(here);
    const double b = median(road);
    const double c = median(cold);
    std::printf("%-22s in the game %7.1f ms, the road (helper ahead) %7.1f ms (x%.2f, target %s), "
                "helper started at the request %7.1f ms (x%.2f)\n",
                what, a, b, median(ratios), target, c, c / a);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // The helper's allocator takes huge pages (see ChildServer); run with
    // GLIBC_TUNABLES=glibc.malloc.hugetlb=1 the game's figures are taken with the same.
    const bool roadOnly = app.arguments().contains(QStringLiteral("--road-only"));
    const bool hugePages = qgetenv("GLIBC_TUNABLES").contains("glibc.malloc.hugetlb=1");
    std::printf("Picture readers, %d x %d, median of %d runs (the road's of %d); in the game with %s\n", kWidth, kHeight,
                kRuns, kRoadRuns,
                hugePages ? "huge pages, as the helper allocates" : "the allocator's defaults (the helper takes huge pages)");

    {
        // The helpers started from here inherit it; the readers' figures below take every CPU again.
        cpu_set_t all;
        cpu_set_t one;
        CPU_ZERO(&all);
        CPU_ZERO(&one);
        const int cpu = ::sched_getcpu();
        const bool pinned = cpu >= 0 && ::sched_getaffinity(0, sizeof all, &all) == 0;
        if (pinned) {
            CPU_SET(cpu, &one);
            if (::sched_setaffinity(0, sizeof one, &one) == 0)
                std::printf("The road's figures on CPU %d alone, the game and its helpers alike\n", cpu);
        }
        const struct Restore {
            bool pinned;
            cpu_set_t all;
            ~Restore()
            {
                if (pinned)
                    ::sched_setaffinity(0, sizeof all, &all);
            }
        } restore{pinned, all};
        QTemporaryDir photoDir;
        const QString tiny = photoDir.filePath(QStringLiteral("tiny.png"));
        const QString jpeg = photoDir.filePath(QStringLiteral("photo.jpg"));
        const QString pdf = photoDir.filePath(QStringLiteral("photo.pdf"));
        QImage(1, 1, QImage::Format_RGB32).save(tiny);
        QFile pdfFile(pdf);
        QFile jpegFile(jpeg);
        if (!bench::photo4000x3000().save(jpeg, "jpeg", 90) || !jpegFile.open(QIODevice::ReadOnly)
            || !pdfFile.open(QIODevice::WriteOnly) || pdfFile.write(bench::pdfHoldingJpeg(jpegFile.readAll())) <= 0)
            return 1;
        pdfFile.close();
        inGameVersusChild("PNG 1 x 1", tiny, 1, "<= 10 ms");
        inGameVersusChild("JPEG 4000 x 3000", jpeg, kWidth, "<= x1.15");
        inGameVersusChild("PDF page 4000 x 3000", pdf, kWidth, "<= x1.10");
    }
    if (roadOnly)
        return 0;

    for (bool rle : { false, true }) {
        const QByteArray psd = makePsd(rle);
        const double ms = medianMs([&] { return !readers::PsdReader::read(psd, fixtures::FreshBudget()).isNull(); });
        std::printf("PSD RGB 8-bit %-8s %6.1f MB  %8.1f ms\n", rle ? "PackBits" : "raw", double(psd.size()) / 1e6, ms);
    }

    const QByteArray jp2 = fixtures::encodeJpeg2000(fixtures::componentsOf(kWidth, kHeight, 3, sampleAt), false);
    QTemporaryDir dir;
    const QString jp2Path = dir.filePath(QStringLiteral("bench.jp2"));
    QFile f(jp2Path);
    if (jp2.isEmpty() || !f.open(QIODevice::WriteOnly) || f.write(jp2) != jp2.size())
        return 1;
    f.close();
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("opj_decompress"));
    if (tool.isEmpty()) {
        const double ours = medianMs([&] { return !readers::Jp2Reader::read(jp2, fixtures::FreshBudget()).isNull(); });
        std::printf("JP2 RGB lossless  %6.1f MB  %8.1f ms (ours, all cores)\n", double(jp2.size()) / 1e6, ours);
        std::printf("opj_decompress not found (package libopenjp2-tools): no comparison\n");
        return 0;
    }
    // The tool prints its own decoding time, file reading and writing excluded.
    auto runTool = [&](const QString& threads, double* reported, double* wall) {
        QElapsedTimer t;
        t.start();
        QProcess p;
        p.start(tool, { QStringLiteral("-i"), jp2Path, QStringLiteral("-o"), dir.filePath(QStringLiteral("out.raw")),
                        QStringLiteral("-threads"), threads });
        if (!p.waitForFinished(120000) || p.exitCode() != 0)
            return false;
        *wall = double(t.nsecsElapsed()) / 1e6;
        const auto m = QRegularExpression(QStringLiteral("decode time: ([0-9.]+) ms"))
                           .match(QString::fromLocal8Bit(p.readAllStandardOutput()));
        *reported = m.hasMatch() ? m.captured(1).toDouble() : *wall;
        return true;
    };
    // Runs alternate between the two decoders, so that load from elsewhere on the machine
    // weighs on both alike.
    std::vector<double> ours, theirs, theirsWall;
    for (int i = 0; i < kRuns; ++i) {
        QElapsedTimer t;
        t.start();
        if (readers::Jp2Reader::read(jp2, fixtures::FreshBudget()).isNull())
            return 1;
        ours.push_back(double(t.nsecsElapsed()) / 1e6);
        double reported = 0, wall = 0;
        if (!runTool(QStringLiteral("ALL_CPUS"), &reported, &wall))
            return 1;
        theirs.push_back(reported);
        theirsWall.push_back(wall);
    }
    std::printf("JP2 RGB lossless  %6.1f MB  %8.1f ms (ours, to a QImage, all cores)\n", double(jp2.size()) / 1e6, median(ours));
    std::printf("opj_decompress -threads ALL_CPUS   %8.1f ms decode as it reports (%.1f ms wall with file output)\n",
                median(theirs), median(theirsWall));
    std::printf("ours / opj_decompress = %.2f\n", median(ours) / median(theirs));
    double single = 0, singleWall = 0;
    if (runTool(QStringLiteral("1"), &single, &singleWall))
        std::printf("opj_decompress -threads 1          %8.1f ms decode as it reports (one run)\n", single);
    return 0;
}
