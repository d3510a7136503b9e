// Reads a picture file as the add-a-picture command does, in the game's decoding child with its
// limits, deadline and fonts, and prints, one line each, the type tag, the reader's tag, the
// count and every picture's size and whether it has a mask; for a file it refuses, why. A
// document (a PDF, a TIFF of several pages) is read as the game adds it: its first page and its
// page count; with --all-pages every page is read, as the reader of the whole file does.
// With --out DIR it also writes each picture as DIR/<name>-<n>.png. With --in-process the file
// is read in pictinfo itself, with the fonts but without the child's limits, for a debugger.
// With --peak it says, last, the most memory it and its decoding child held at once each.

#include "pictures/PicList.h"
#include "pictures/PictureDecoderProcess.h"
#include "pictures/PictureReaders.h"
#include "pictures/PictureTypes.h"
#include "platform/FileItem.h"
#include "platform/PictureBudget.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImageWriter>
#include <QTextStream>

#include <cstring>
#include <memory>

#include <sys/resource.h>
#include <sys/wait.h>

int main(int argc, char** argv)
{
    // Read here, text in pictures takes a GUI application, on no display as in the child.
    bool inProcess = false;
    for (int i = 1; i < argc; ++i)
        inProcess = inProcess || std::strcmp(argv[i], "--in-process") == 0;
    if (inProcess)
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const std::unique_ptr<QCoreApplication> application(inProcess ? new QGuiApplication(argc, argv)
                                                                  : new QCoreApplication(argc, argv));
    QCoreApplication& app = *application;
    QCoreApplication::setApplicationName(QStringLiteral("pictinfo"));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Lists the pictures the game reads from a file."));
    parser.addHelpOption();
    const QCommandLineOption outOption(QStringLiteral("out"), QStringLiteral("Write each picture as PNG into <dir>."),
                                       QStringLiteral("dir"));
    parser.addOption(outOption);
    const QCommandLineOption inProcessOption(QStringLiteral("in-process"),
                                             QStringLiteral("Read the file here, not in the decoding process."));
    parser.addOption(inProcessOption);
    const QCommandLineOption peakOption(QStringLiteral("peak"),
                                        QStringLiteral("Say the largest resident size of this process and of its decoder."));
    parser.addOption(peakOption);
    const QCommandLineOption allPagesOption(QStringLiteral("all-pages"),
                                            QStringLiteral("Read every page of a document, not only the first."));
    parser.addOption(allPagesOption);
    parser.addPositionalArgument(QStringLiteral("file"), QStringLiteral("The picture file to read."));
    parser.process(app);
    const QStringList files = parser.positionalArguments();
    QTextStream out(stdout);
    QTextStream err(stderr);
    if (files.size() != 1) {
        err << "usage: pictinfo [--in-process] [--all-pages] [--peak] [--out DIR] FILE\n";
        return 2;
    }

    const platform::FileItem file(files.first());
    out << "detected: " << GetPictureFileType(file) << '\n';
    const bool byPage = !parser.isSet(allPagesOption);
    QString reason;
    std::shared_ptr<PicList> list;
    if (parser.isSet(inProcessOption)) {
        platform::PictureBudget budget;
        list = byPage ? LoadPicListPage(file, budget, 0) : LoadPicList(file, budget);
        reason = budget.reason();
    } else {
        if (PictureDecoderProcess::helperPath().isEmpty()) {
            err << PictureDecoderProcess::ProgramName << " is not beside pictinfo: use --in-process\n";
            return 2;
        }
        list = PictureDecoderProcess::Load(file, &reason, byPage);
    }
    if (!list) {
        out << "Read error.\n";
        out << "refused: " << reason << '\n';
        return 1;
    }
    out << "tag: " << list->type << '\n';
    out << "count: " << list->Count() << '\n';
    // A file that was read and holds nothing (a broken icon family) still says why.
    if (list->Count() == 0 && !reason.isEmpty())
        out << "refused: " << reason << '\n';
    // Of a document, only the page read is there.
    for (int i = 0; i < list->Count(); ++i) {
        const QImage picture = list->Get(i);
        if (!picture.isNull())
            out << "picture " << (i + 1) << ": " << picture.width() << " x " << picture.height() << ' '
                << (picture.hasAlphaChannel() ? "mask" : "no mask") << '\n';
    }
    if (list->IsDocument() && list->Count() > 1)
        out << "pages 2 to " << list->Count() << ": read as they are chosen (--all-pages reads them)\n";
    if (parser.isSet(peakOption)) {
        // The decoder, ended once it answered, is reaped from the event loop: only then is its
        // figure among the children's.
        QElapsedTimer waited;
        waited.start();
        siginfo_t child {};
        while (::waitid(P_ALL, 0, &child, WEXITED | WNOHANG | WNOWAIT) == 0 && waited.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
        rusage self {};
        rusage children {};
        ::getrusage(RUSAGE_SELF, &self);
        ::getrusage(RUSAGE_CHILDREN, &children);
        out << "peak: " << self.ru_maxrss << " KiB here, " << children.ru_maxrss << " KiB in the decoder\n";
    }
    out.flush();

    if (parser.isSet(outOption)) {
        const QDir dir(parser.value(outOption));
        if (!dir.exists() && !QDir().mkpath(dir.path())) {
            err << "cannot create " << dir.path() << '\n';
            return 1;
        }
        const QString base = QFileInfo(file.path()).completeBaseName();
        for (int i = 0; i < list->Count(); ++i) {
            if (list->Get(i).isNull())
                continue;
            const QString path = dir.filePath(QStringLiteral("%1-%2.png").arg(base).arg(i + 1));
            QImageWriter writer(path, "png");
            if (!writer.write(list->Get(i))) {
                err << "cannot write " << path << ": " << writer.errorString() << '\n';
                return 1;
            }
        }
    }
    return 0;
}
