// A decoding child that misbehaves as the file it is given says, for the tests of what the game
// takes from one. It holds to its limits as the real one does (ChildProcess::enterChild), and is
// started ahead of its request as the real one is.
//   flood                   writes to its result without end
//   pictures N              hands back a well-formed list of N pictures of 1 x 1 pixel
//   document N [how K]...   a document of N pages read by the page: page k is 8 x 6 pixels of
//                           fakePageColour(k); for page K, "crash" dies (killed, as by a limit)
//                           and "slow" answers after two seconds
#include "pictures/PicList.h"
#include "pictures/PictureDecoderProcess.h"
#include "platform/ChildProcess.h"

#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QThread>

#include <csignal>

int main(int argc, char** argv)
{
    const int fd = platform::ChildProcess::enterChild();
    if (fd < 0 || argc < 2)
        return 2;
    QStringList args;
    if (qstrcmp(argv[1], "--ahead") == 0) {
        args = platform::ChildProcess::readRequest();
        if (args.isEmpty())
            return 0;
    } else {
        for (int i = 1; i < argc; ++i)
            args << QFile::decodeName(argv[i]);
    }
    const qsizetype pageAt = args.indexOf(QStringLiteral("--page"));
    const int page = pageAt >= 0 ? args.value(pageAt + 1).toInt() : -1;
    QFile file(args.constLast());
    if (!file.open(QIODevice::ReadOnly))
        return 1;
    const QList<QByteArray> words = file.readAll().simplified().split(' ');
    if (words.value(0) == "flood") {
        const QByteArray chunk(1 << 20, 'x');
        while (platform::ChildProcess::writeAll(fd, chunk.constData(), size_t(chunk.size()))) {
        }
        return 3;
    }
    if (words.value(0) == "pictures") {
        QImage pixel(1, 1, QImage::Format_RGB32);
        pixel.fill(Qt::red);
        PicList list(QStringLiteral("TIFF"));
        for (int i = words.value(1).toInt(); i > 0; --i)
            list.Add(pixel);
        return PictureDecoderProcess::Write(fd, list) ? 0 : 3;
    }
    if (words.value(0) == "document" && page >= 0) {
        for (qsizetype i = 2; i + 1 < words.size(); i += 2) {
            if (words.at(i + 1).toInt() != page)
                continue;
            if (words.at(i) == "crash")
                std::raise(SIGKILL);
            if (words.at(i) == "slow")
                QThread::msleep(2000);
        }
        QImage picture(8, 6, QImage::Format_RGB32);
        picture.fill(qRgb(page % 256, page / 256, 77));
        PicList list(QStringLiteral("PDF"));
        list.SetPageCount(words.value(1).toInt());
        list.Hold(page, picture);
        return PictureDecoderProcess::Write(fd, list) ? 0 : 3;
    }
    return 1;
}
