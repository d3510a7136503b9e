// A decoding child that misbehaves as the file it is handed says, for the tests of what the game
// takes from one. It is started, limited and spoken to as the real one is (platform/ChildSide.h),
// but enters no sandbox. The file's first word says what to do with the request that opens it:
//   raw TEXT          answers TEXT (tests of the server itself: its measure takes any bytes)
//   bye TEXT          answers TEXT and exits at once
//   empty TEXT        sends an empty packet, then answers TEXT, and exits
//   fill M            fills its whole answer file, lets go of it and answers M MiB, while a
//                     process of its own writes over the answer's head and behind its end until
//                     the file is sealed
//   answers K M       writes M MiB of 'M' and answers the request with them K times
//   fds | env | limits  answers its open descriptors, GLIBC_TUNABLES, /proc/self/limits
//   silent            never answers
//   exit N | crash    ends with code N, or killed
//   flood             writes to its answer file without end
//   pictures N        a well-formed list of N pictures of 1 x 1 pixel
//   big W H [mapped]  one W x H picture; "mapped" keeps its answer file mapped shared, as a
//                     child that would write on could
//   document N rewrite  page 0 of a document of N pages, then, a second later, other numbers
//                     over the head of its answer and white over its page
//   document N [how K]...  a document of N pages read by the page: page k is 8 x 6 pixels of
//                     fakePageColour(k); for page K, "crash" dies (killed, as by a limit),
//                     "slow" answers after two seconds, "stuck" after a minute, "oversize" says
//                     more bytes than the file holds, "other" hands back page K + 1, "stale"
//                     says it answers page K + 1,
//                     "garbage" says nonsense on the socket, "junk" writes junk as the page,
//                     "huge" writes 256 MiB of junk and says so, "spin" takes 2.5 s of CPU,
//                     "beyond" writes past the end of its answer file first
#include "pictures/PicList.h"
#include "pictures/PictureDecoderProcess.h"
#include "platform/ChildSide.h"
#include "platform/ChildWire.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QThread>

#include <algorithm>
#include <csignal>
#include <cstddef>
#include <cstring>
#include <ctime>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using platform::ChildWire::AnswerFd;
using platform::ChildWire::Kind;

QList<QByteArray> wordsOf(int fd)
{
    QByteArray text(4096, '\0');
    const ssize_t n = ::pread(fd, text.data(), size_t(text.size()), 0);
    text.truncate(n > 0 ? qsizetype(n) : 0);
    return text.simplified().split(' ');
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

bool answerText(qint32 page, const QByteArray& text)
{
    return platform::ChildSide::writeAll(AnswerFd, text.constData(), size_t(text.size()), 0)
           && platform::ChildSide::answer(page, text.size());
}

bool answerList(qint32 page, PicList list)
{
    const qint64 bytes = PictureDecoderProcess::WriteAnswer(AnswerFd, &list, QString());
    return bytes >= 0 && platform::ChildSide::answer(page, bytes);
}

QImage picture(const QList<QByteArray>& words)
{
    QImage p(words.value(1).toInt(), words.value(2).toInt(), QImage::Format_RGB32);
    p.fill(qRgb(10, 200, 30));
    return p;
}

bool fillThenAnswer(qint32 page, qint64 bytes)
{
    struct stat st {};
    if (::fstat(AnswerFd, &st) != 0 || bytes <= 0 || bytes >= st.st_size)
        return false;
    const QByteArray chunk(1 << 20, 'F');
    for (qint64 at = 0; at < st.st_size; at += chunk.size()) {
        if (!platform::ChildSide::writeAll(AnswerFd, chunk.constData(), size_t(std::min<qint64>(chunk.size(), st.st_size - at)), at))
            return false;
    }
    // The writer outlives this process's end: what the game took must not change with it.
    const pid_t writer = ::fork();
    if (writer < 0)
        return false;
    if (writer == 0) {
        ::close(platform::ChildWire::SocketFd);
        char other[64];
        std::memset(other, 'X', sizeof other);
        const std::time_t until = std::time(nullptr) + 10;
        while (std::time(nullptr) < until && ::pwrite(AnswerFd, other, sizeof other, off_t(bytes)) == sizeof other
               && ::pwrite(AnswerFd, other, sizeof other, 0) == sizeof other) {
        }
        ::_exit(0);
    }
    return platform::ChildSide::answer(page, bytes);
}

// The request that opens the file.
int opened(const QList<QByteArray>& words, qint32 page)
{
    const QByteArray what = words.value(0);
    if (what == "raw")
        return answerText(page, words.mid(1).join(' ')) ? 0 : 3;
    if (what == "bye")
        ::_exit(answerText(page, words.mid(1).join(' ')) ? 0 : 3);
    if (what == "empty") {
        if (::send(platform::ChildWire::SocketFd, "", 0, MSG_NOSIGNAL) != 0)
            return 3;
        ::_exit(answerText(page, words.mid(1).join(' ')) ? 0 : 3);
    }
    if (what == "fill")
        return fillThenAnswer(page, qint64(words.value(1).toInt()) << 20) ? 0 : 3;
    if (what == "answers") {
        const QByteArray bytes(qsizetype(words.value(2).toInt()) << 20, 'M');
        if (!platform::ChildSide::writeAll(AnswerFd, bytes.constData(), size_t(bytes.size()), 0))
            return 3;
        for (int k = words.value(1).toInt(); k > 0; --k) {
            if (!platform::ChildSide::answer(page, bytes.size()))
                return 3;
        }
        return 0;
    }
    if (what == "fds")
        return answerText(page, QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System).join(QLatin1Char(' ')).toLatin1()) ? 0 : 3;
    if (what == "env")
        return answerText(page, qgetenv("GLIBC_TUNABLES")) ? 0 : 3;
    if (what == "limits") {
        QFile limits(QStringLiteral("/proc/self/limits"));
        return limits.open(QIODevice::ReadOnly) && answerText(page, limits.readAll()) ? 0 : 3;
    }
    if (what == "silent")
        QThread::sleep(60);
    if (what == "exit")
        ::_exit(words.value(1).toInt());
    if (what == "crash")
        std::raise(SIGKILL);
    if (what == "flood") {
        const QByteArray chunk(1 << 20, 'x');
        while (platform::ChildSide::writeAll(AnswerFd, chunk.constData(), size_t(chunk.size()))) {
        }
        return 3;
    }
    if (what == "pictures") {
        QImage pixel(1, 1, QImage::Format_RGB32);
        pixel.fill(Qt::red);
        PicList list(QStringLiteral("TIFF"));
        for (int i = words.value(1).toInt(); i > 0; --i)
            list.Add(pixel);
        return answerList(page, list) ? 0 : 3;
    }
    if (what == "big") {
        PicList list(QStringLiteral("PNG"));
        list.Add(picture(words));
        if (words.value(3) == "mapped"
            && ::mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_SHARED, AnswerFd, 0) == MAP_FAILED)
            return 3;
        return answerList(page, list) ? 0 : 3;
    }
    if (what == "document") {
        if (!answerList(page, pageOf(words, page)))
            return 3;
        if (words.value(2) != "rewrite")
            return 0;
        // Once the game has had time to take the page: another count and another size in its
        // head, white over its pixels, then a word nobody asked for (which ends it).
        QThread::msleep(1000);
        using namespace platform::ChildWire;
        QByteArray head(qsizetype(MaxHeadBytes), '\0');
        const ssize_t n = ::pread(AnswerFd, head.data(), size_t(head.size()), 0);
        const auto* at = reinterpret_cast<const uchar*>(head.constData());
        BlockHead written;
        if (n <= 0 || !readHead(at, n, &written))
            return 3;
        const BlockEntry page0 = written.entry(0);
        const QByteArray white(qsizetype(page0.bytesPerLine) * page0.height, '\xff');
        const quint32 count = 7;
        const qint32 side[2] = {4000, 4000};
        if (::pwrite(AnswerFd, white.constData(), size_t(white.size()), off_t(page0.offset)) != white.size()
            || ::pwrite(AnswerFd, &count, sizeof count, offsetof(BlockHeader, count)) != ssize_t(sizeof count)
            || ::pwrite(AnswerFd, side, sizeof side, off_t(written.table - at) + offsetof(BlockEntry, width)) != ssize_t(sizeof side))
            return 3;
        const char word = 'x';
        ::send(platform::ChildWire::SocketFd, &word, 1, MSG_NOSIGNAL);
        QThread::sleep(60);
    }
    return 1;
}

int servePage(const QList<QByteArray>& words, qint32 page)
{
    const QByteArray how = howFor(words, page);
    if (how == "crash")
        std::raise(SIGKILL);
    if (how == "slow")
        QThread::msleep(2000);
    if (how == "stuck")
        QThread::sleep(60);
    if (how == "spin") {
        const std::clock_t start = std::clock();
        while (std::clock() - start < CLOCKS_PER_SEC * 5 / 2) {
        }
    }
    if (how == "garbage") {
        const char nonsense[] = "no page here, sorry";
        ::send(platform::ChildWire::SocketFd, nonsense, sizeof nonsense, MSG_NOSIGNAL);
        return 0;
    }
    if (how == "junk" || how == "huge") {
        const QByteArray junk(how == "huge" ? 256 << 20 : 4096, '\x5a');
        return platform::ChildSide::writeAll(AnswerFd, junk.constData(), size_t(junk.size()), 0)
                       && platform::ChildSide::answer(page, junk.size())
                   ? 0
                   : 3;
    }
    if (how == "beyond") {
        struct stat st {};
        if (::fstat(AnswerFd, &st) != 0 || ::pwrite(AnswerFd, "x", 1, st.st_size + 4096) != 1)
            return 3;
    }
    if (how == "oversize") {
        struct stat st {};
        return ::fstat(AnswerFd, &st) == 0 && platform::ChildSide::answer(page, st.st_size + 1) ? 0 : 3;
    }
    return answerList(how == "stale" ? page + 1 : page, pageOf(words, how == "other" ? page + 1 : page)) ? 0 : 3;
}

} // namespace

int main(int, char**)
{
    if (!platform::ChildSide::enter())
        return 2;
    QList<QByteArray> words;
    platform::ChildSide::Request request;
    while (platform::ChildSide::next(&request)) {
        if (request.fd >= 0) {
            words = wordsOf(request.fd);
            ::close(request.fd);
        }
        int code = 0;
        if (request.kind == Kind::Open)
            code = opened(words, request.page);
        else if (request.kind == Kind::Page)
            code = servePage(words, request.page);
        if (code != 0)
            return code;
    }
    return 0;
}
