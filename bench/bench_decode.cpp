// Decoding speed of the picture readers next to the reference command-line tools on the same
// files: a 4000 x 3000 JPEG (ours vs djpeg), a 12000 x 8000 one read at half its size (ours vs
// djpeg -scale 1/2) and a PDF page holding the first (ours vs pdftoppm). Prints the median of
// several interleaved runs; the target is at most 1.1 times djpeg's time for the first and 1.2
// times djpeg's and pdftoppm's for the others.

#include "BenchPictures.h"

#include "pictures/PicList.h"
#include "pictures/PictureReaders.h"
#include "tests/support/ReaderFixtures.h"
#include "platform/FileItem.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <functional>
#include <random>
#include <vector>

namespace {

constexpr int Runs = 7;


double milliseconds(const std::function<bool()>& work, bool& ok)
{
    QElapsedTimer timer;
    timer.start();
    ok = work() && ok;
    return double(timer.nsecsElapsed()) / 1e6;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Runs a tool with its output thrown away; false when it fails.
bool runTool(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.setStandardOutputFile(QProcess::nullDevice());
    process.start(program, arguments);
    return process.waitForFinished(120000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

void compare(QTextStream& out, const QString& what, const std::function<bool()>& ours, const QString& tool,
             const QStringList& arguments, double goal)
{
    const QString program = QStandardPaths::findExecutable(tool);
    std::vector<double> mine;
    std::vector<double> theirs;
    bool oursOk = true;
    bool theirsOk = true;
    for (int i = 0; i < Runs; ++i) {
        mine.push_back(milliseconds(ours, oursOk));
        if (!program.isEmpty())
            theirs.push_back(milliseconds([&] { return runTool(program, arguments); }, theirsOk));
    }
    out << what << ": ours " << QString::number(median(mine), 'f', 1) << " ms" << (oursOk ? "" : " (FAILED)");
    if (program.isEmpty()) {
        out << "; " << tool << " not installed (scripts/install-deps installs it)\n";
        return;
    }
    const double ratio = median(mine) / median(theirs);
    out << ", " << tool << ' ' << QString::number(median(theirs), 'f', 1) << " ms" << (theirsOk ? "" : " (FAILED)")
        << ", ratio " << QString::number(ratio, 'f', 2) << (ratio <= goal ? " (within " : " (above ")
        << QString::number(goal, 'f', 1) << ")\n";
    out.flush();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTemporaryDir dir;
    const QString jpegPath = dir.filePath(QStringLiteral("photo.jpg"));
    const QString pdfPath = dir.filePath(QStringLiteral("photo.pdf"));
    {
        QImageWriter writer(jpegPath, "jpeg");
        writer.setQuality(90);
        if (!writer.write(bench::photo4000x3000())) {
            out << "cannot write the JPEG: " << writer.errorString() << '\n';
            return 1;
        }
        QFile jpeg(jpegPath);
        QFile pdf(pdfPath);
        if (!jpeg.open(QIODevice::ReadOnly) || !pdf.open(QIODevice::WriteOnly)
            || pdf.write(bench::pdfHoldingJpeg(jpeg.readAll())) <= 0) {
            out << "cannot write the PDF\n";
            return 1;
        }
    }
    out << "bench_decode: median of " << Runs << " runs, 4000 x 3000 pixels (" << QFile(jpegPath).size() / 1024
        << " KiB JPEG)\n";

    const platform::FileItem jpegFile(jpegPath);
    const platform::FileItem pdfFile(pdfPath);
    // Reading a JPEG as the game does, into one picture of the width.
    const auto readsJpeg = [](const platform::FileItem& file, int width) {
        return [&file, width] {
            const auto list = LoadJPEGPicture(file, fixtures::FreshBudget());
            return list && list->Count() == 1 && list->Get(0).width() == width;
        };
    };
    compare(out, QStringLiteral("JPEG decode"), readsJpeg(jpegFile, 4000), QStringLiteral("djpeg"), {QStringLiteral("-outfile"), QStringLiteral("/dev/null"), jpegPath}, 1.1);
    // A phone's 96 MP photograph, beyond the picture limits: read at half its size.
    const QString bigPath = dir.filePath(QStringLiteral("big.jpg"));
    {
        QImageWriter writer(bigPath, "jpeg");
        writer.setQuality(90);
        if (!writer.write(bench::grainyPhoto(12000, 8000, 54321))) {
            out << "cannot write the large JPEG: " << writer.errorString() << '\n';
            return 1;
        }
    }
    out << "12000 x 8000 pixels (" << QFile(bigPath).size() / 1024 << " KiB JPEG), read at 6000 x 4000\n";
    const platform::FileItem bigFile(bigPath);
    compare(out, QStringLiteral("96 MP JPEG reduced"), readsJpeg(bigFile, 6000), QStringLiteral("djpeg"),
        {QStringLiteral("-scale"), QStringLiteral("1/2"), QStringLiteral("-outfile"), QStringLiteral("/dev/null"), bigPath},
        1.2);
    compare(
        out, QStringLiteral("PDF page render"),
        [&] {
            const auto list = LoadPDFPages(pdfFile, fixtures::FreshBudget());
            return list && list->Count() == 1 && list->Get(0).width() == 4000;
        },
        QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("72"), pdfPath}, 1.2);
    return 0;
}
