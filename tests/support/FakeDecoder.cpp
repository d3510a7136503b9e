// A decoding child that misbehaves as the file it is given says, for the tests of what the game
// takes from one. It holds to its limits as the real one does (ChildProcess::enterChild).
//   flood         writes to its result without end
//   pictures N    hands back a well-formed list of N pictures of 1 x 1 pixel
#include "pictures/PicList.h"
#include "pictures/PictureDecoderProcess.h"
#include "platform/ChildProcess.h"

#include <QByteArray>
#include <QFile>
#include <QImage>

int main(int argc, char** argv)
{
    const int fd = platform::ChildProcess::enterChild();
    if (fd < 0 || argc < 2)
        return 2;
    QFile file(QFile::decodeName(argv[argc - 1]));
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
    return 1;
}
