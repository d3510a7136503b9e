// Decoding speed of the picture readers next to the reference command-line tools on the same
// files: a 4000 x 3000 JPEG (ours vs djpeg), a 12000 x 8000 one read at the size the fit rule
// gives (ours vs djpeg at the same scaling of eighths, and vs djpeg -scale 1/2, which earlier
// readings used), the same through the decoding child with and without an Exif Orientation of 6,
// a 200-megapixel PNG read reduced through the child (vs ImageMagick's -scale) and a PDF page
// holding the first JPEG (ours vs pdftoppm). Prints the median of several interleaved runs; the
// target is at most 1.1 times djpeg's time for the first and 1.2 times the tools' for the others,
// 1.3 times the upright file's for the turned one.

#include "BenchPictures.h"

#include "pictures/PicList.h"
#include "pictures/PictureDecoderProcess.h"
#include "pictures/PictureReaders.h"
#include "platform/PictureLimits.h"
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

// The JPEG with an Exif block saying it is shown turned a quarter right (Orientation 6) after
// its start marker.
QByteArray turnedRight(const QByteArray& jpeg)
{
    QByteArray exif("Exif\0\0II*\0\x08\0\0\0\x01\0\x12\x01\x03\0\x01\0\0\0\x06\0\0\0\0\0\0\0", 32);
    QByteArray segment("\xFF\xE1", 2);
    segment.append(char((exif.size() + 2) >> 8)).append(char((exif.size() + 2) & 0xFF)).append(exif);
    return jpeg.left(2) + segment + jpeg.mid(2);
}

// Reading through the decoding child as the game does; the one picture must have the width.
std::function<bool()> readsInTheChild(const QString& path, int width)
{
    return [path, width] {
        const auto list = PictureDecoderProcess::Load(platform::FileItem(path), PictureDecoderProcess::helperPath(),
                                                      PictureDecoderProcess::limits());
        return list && list->Count() == 1 && list->Get(0).width() == width;
    };
}

// Two readings of ours, runs alternating.
void compareOurs(QTextStream& out, const QString& what, const std::function<bool()>& first,
                 const std::function<bool()>& second, double goal)
{
    std::vector<double> a, b;
    bool ok = true;
    for (int i = 0; i < Runs; ++i) {
        a.push_back(milliseconds(first, ok));
        b.push_back(milliseconds(second, ok));
    }
    const double ratio = median(a) / median(b);
    out << what << ": " << QString::number(median(a), 'f', 1) << " ms against " << QString::number(median(b), 'f', 1)
        << " ms" << (ok ? "" : " (FAILED)") << ", ratio " << QString::number(ratio, 'f', 2)
        << (ratio <= goal ? " (within " : " (above ") << QString::number(goal, 'f', 1) << ")\n";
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
    const QSize fitted = PictureLimits::fitSize(12000, 8000);
    // The least scaling of eighths at least as large as the fit rule's size.
    const int eighths = (fitted.width() * 8 + 12000 - 1) / 12000;
    out << "12000 x 8000 pixels (" << QFile(bigPath).size() / 1024 << " KiB JPEG), read at " << fitted.width() << " x "
        << fitted.height() << " (decoded at " << eighths << "/8)\n";
    const platform::FileItem bigFile(bigPath);
    compare(out, QStringLiteral("96 MP JPEG reduced"), readsJpeg(bigFile, fitted.width()), QStringLiteral("djpeg"),
        {QStringLiteral("-scale"), QStringLiteral("%1/8").arg(eighths), QStringLiteral("-outfile"), QStringLiteral("/dev/null"), bigPath},
        1.2);
    compare(out, QStringLiteral("96 MP JPEG reduced, djpeg at a half"), readsJpeg(bigFile, fitted.width()), QStringLiteral("djpeg"),
        {QStringLiteral("-scale"), QStringLiteral("1/2"), QStringLiteral("-outfile"), QStringLiteral("/dev/null"), bigPath},
        1.2);
    if (PictureDecoderProcess::helperPath().isEmpty()) {
        out << PictureDecoderProcess::ProgramName << " not built beside the benchmark: no readings through it\n";
    } else {
        const QString turnedPath = dir.filePath(QStringLiteral("turned.jpg"));
        {
            QFile big(bigPath);
            QFile turned(turnedPath);
            if (!big.open(QIODevice::ReadOnly) || !turned.open(QIODevice::WriteOnly) || turned.write(turnedRight(big.readAll())) <= 0) {
                out << "cannot write the turned JPEG\n";
                return 1;
            }
        }
        compare(out, QStringLiteral("96 MP JPEG through the child"), readsInTheChild(bigPath, fitted.width()),
                QStringLiteral("djpeg"),
                {QStringLiteral("-scale"), QStringLiteral("1/2"), QStringLiteral("-outfile"), QStringLiteral("/dev/null"), bigPath},
                1.2);
        compareOurs(out, QStringLiteral("96 MP JPEG turned (Orientation 6) against upright, through the child"),
                    readsInTheChild(turnedPath, fitted.height()), readsInTheChild(bigPath, fitted.width()), 1.3);
    }
    compare(
        out, QStringLiteral("PDF page render"),
        [&] {
            const auto list = LoadPDFPages(pdfFile, fixtures::FreshBudget());
            return list && list->Count() == 1 && list->Get(0).width() == 4000;
        },
        QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("72"), pdfPath}, 1.2);
    return 0;
}
