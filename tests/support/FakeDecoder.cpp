// A decoding child that misbehaves as the file it is given says, for the tests of what the game
// takes from one. It holds to its limits as the real one does (ChildProcess::enterChild), and is
// started ahead of its request as the real one is, or serves pages one after another.
//   flood                   writes to its result without end
//   pictures N              hands back a well-formed list of N pictures of 1 x 1 pixel
//   document N [how K]...   a document of N pages read by the page: page k is 8 x 6 pixels of
//                           fakePageColour(k); for page K, "crash" dies (killed, as by a limit)
//                           and "slow" answers after two seconds; serving, "oversize" answers
//                           with more bytes than the buffer holds, "other" hands back page K + 1,
//                           "stale" says it answers page K + 1, "garbage" says nonsense on the
//                           socket, "junk" writes junk as the page, "spin" takes 1.5 s of CPU,
//                           "beyond" writes past the end of the buffer first
#include "pictures/PageServer.h"
#include "pictures/PicList.h"
#include "pictures/PictureDecoderProcess.h"
#include "platform/ChildProcess.h"
#include "platform/ChildServer.h"

#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QThread>

#include <csignal>
#include <ctime>
#include <sys/socket.h>
#include <unistd.h>

namespace {

QList<QByteArray> wordsOf(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll().simplified().split(' ');
}

// What the words say to do with the page, or nothing.
QByteArray howFor(const QList<QByteArray>& words, int page)
{
    for (qsizetype i = 2; i + 1 < words.size(); i += 2) {
        if (words.at(i + 1).toInt() == page)
            return words.at(i);
    }
    return {};
}

PicList pageOf(const QList<QByteArray>& words, int page)
{
    QImage picture(8, 6, QImage::Format_RGB32);
    picture.fill(qRgb(page % 256, page / 256, 77));
    PicList list(QStringLiteral("PDF"));
    list.SetPageCount(words.value(1).toInt());
    list.Hold(page, picture);
    return list;
}

// Pages asked for one after another, as PageServer answers them.
int serve(int fd, const QString& path)
{
    const QList<QByteArray> words = wordsOf(path);
    if (words.value(0) != "document")
        return 1;
    qint32 page = -1;
    while (platform::ChildServer::nextRequest(&page)) {
        const QByteArray how = howFor(words, page);
        if (how == "crash")
            std::raise(SIGKILL);
        if (how == "slow")
            QThread::msleep(2000);
        if (how == "spin") {
            // A second and a half of CPU time.
            const std::clock_t start = std::clock();
            while (std::clock() - start < CLOCKS_PER_SEC * 3 / 2) {
            }
        }
        if (how == "garbage") {
            const char nonsense[] = "no page here, sorry";
            ::send(0, nonsense, sizeof nonsense, MSG_NOSIGNAL);
            continue;
        }
        // Carries on as if nothing happened when the write goes through.
        if (how == "beyond" && ::pwrite(fd, "x", 1, off_t(PageServer::AnswerBytes() + 4096)) != 1)
            return 3;
        qint64 bytes = 0;
        if (how == "junk") {
            const QByteArray junk(4096, '\x5a');
            bytes = ::pwrite(fd, junk.constData(), size_t(junk.size()), 0);
        } else {
            const PicList list = pageOf(words, how == "other" ? page + 1 : page);
            bytes = PictureDecoderProcess::WriteAnswer(fd, &list, QString());
        }
        if (bytes < 0)
            return 3;
        if (how == "oversize")
            bytes = PageServer::AnswerBytes() + 1;
        if (!platform::ChildServer::answer(how == "stale" ? page + 1 : page, bytes))
            return 3;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    const int fd = platform::ChildProcess::enterChild();
    if (fd < 0 || argc < 2)
        return 2;
    if (PageServer::IsServing(argc, argv))
        return serve(fd, QFile::decodeName(argv[argc - 1]));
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
        const QByteArray how = howFor(words, page);
        if (how == "crash")
            std::raise(SIGKILL);
        if (how == "slow")
            QThread::msleep(2000);
        return PictureDecoderProcess::Write(fd, pageOf(words, page)) ? 0 : 3;
    }
    return 1;
}
