// Reads a picture file as the add-a-picture command does and prints, one line each, the type
// tag, the reader's tag, the count and every picture's size and whether it has a mask; for a
// file it refuses, why.
// With --out DIR it also writes each picture as DIR/<name>-<n>.png.

#include "pictures/PicList.h"
#include "pictures/PictureReaders.h"
#include "pictures/PictureTypes.h"
#include "platform/FileItem.h"
#include "platform/PictureBudget.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QImageWriter>
#include <QTextStream>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("pictinfo"));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Lists the pictures the game reads from a file."));
    parser.addHelpOption();
    const QCommandLineOption outOption(QStringLiteral("out"), QStringLiteral("Write each picture as PNG into <dir>."),
                                       QStringLiteral("dir"));
    parser.addOption(outOption);
    parser.addPositionalArgument(QStringLiteral("file"), QStringLiteral("The picture file to read."));
    parser.process(app);
    const QStringList files = parser.positionalArguments();
    QTextStream out(stdout);
    QTextStream err(stderr);
    if (files.size() != 1) {
        err << "usage: pictinfo [--out DIR] FILE\n";
        return 2;
    }

    const platform::FileItem file(files.first());
    out << "detected: " << GetPictureFileType(file) << '\n';
    platform::PictureBudget budget;
    const std::shared_ptr<PicList> list = LoadPicList(file, budget);
    if (!list) {
        out << "Read error.\n";
        out << "refused: " << budget.reason() << '\n';
        return 1;
    }
    out << "tag: " << list->type << '\n';
    out << "count: " << list->Count() << '\n';
    // A file that was read and holds nothing (a broken icon family) still says why.
    if (list->Count() == 0 && !budget.reason().isEmpty())
        out << "refused: " << budget.reason() << '\n';
    for (int i = 0; i < list->Count(); ++i) {
        const QImage picture = list->Get(i);
        out << "picture " << (i + 1) << ": " << picture.width() << " x " << picture.height() << ' '
            << (picture.hasAlphaChannel() ? "mask" : "no mask") << '\n';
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
