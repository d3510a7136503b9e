// The decoding child's steps, for the sandbox tests: it sets up as the child does (a GUI
// application for the fonts, the picture types, the readers warmed up), takes the files it is
// handed as open descriptors, enters the sandbox and only then reads its request on standard
// input: "decode" reads every handed file and prints what it made, "probe" tries every escape
// and prints whether each was refused.
//
//   sandbox_harness [--result FD] [--socket FD] [--game PID --game-bytes ADDRESS COUNT
//                   --folder DIR --secret FILE --env-secret VALUE --port N --stray FD] [--threads N] [--return]
//                   [--as-user UID] [--file PATH FD]...
//
// "answer" does with its socket what the decoder does: takes a message and a descriptor, writes
// the message into the descriptor and answers.
//
// --threads starts that many idle threads before the sandbox; --return ends by returning from
// main (the application taken down) instead of _exit; --as-user makes a harness started as root
// a user's before the sandbox, as a game of that user's starts its decoder.
#include "PictureDigest.h"
#include "SandboxProbe.h"
#include "pictures/PicList.h"
#include "pictures/PictureReaders.h"
#include "pictures/PictureTypes.h"
#include "platform/FileItem.h"
#include "platform/HandedFile.h"
#include "platform/PictureBudget.h"
#include "platform/Sandbox.h"

#include <QGuiApplication>
#include <QStringList>

#include <cstdio>
#include <cstring>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

void say(const QString& line)
{
    std::fputs(line.toUtf8().append('\n').constData(), stdout);
    std::fflush(stdout);
}

QByteArray readRequest()
{
    QByteArray line;
    char c = 0;
    while (::read(STDIN_FILENO, &c, 1) == 1 && c != '\n')
        line += c;
    return line;
}

// One message and the descriptor it carries in; the message written into the descriptor; a
// word back.
bool answer(int socket)
{
    char bytes[256];
    iovec data{bytes, sizeof bytes};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))];
    msghdr message{};
    message.msg_iov = &data;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    const ssize_t n = ::recvmsg(socket, &message, MSG_CMSG_CLOEXEC);
    const cmsghdr* header = CMSG_FIRSTHDR(&message);
    if (n <= 0 || !header || header->cmsg_level != SOL_SOCKET || header->cmsg_type != SCM_RIGHTS)
        return false;
    int fd = -1;
    std::memcpy(&fd, CMSG_DATA(header), sizeof fd);
    const bool written = ::pwrite(fd, bytes, size_t(n), 0) == n;
    ::close(fd);
    const char* word = written ? "written" : "failed";
    return written && ::send(socket, word, std::strlen(word), MSG_NOSIGNAL) == ssize_t(std::strlen(word));
}

} // namespace

int main(int argc, char** argv)
{
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    int appArgc = 1;
    QGuiApplication app(appArgc, argv);
    RegisterPictureTypes();
    RegisterPictureTypes2();
    if (!WarmUpReaders())
        say(QStringLiteral("warm-up failed"));

    SandboxProbe::Targets targets;
    platform::Sandbox::Options options;
    QStringList files;
    bool returnFromMain = false;
    int threads = 0;
    long asUser = -1;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& a = args.at(i);
        const auto next = [&] { return i + 1 < args.size() ? args.at(++i) : QString(); };
        if (a == QLatin1String("--result")) {
            options.resultFd = next().toInt();
            targets.resultFd = options.resultFd;
        } else if (a == QLatin1String("--socket")) {
            options.socketFd = next().toInt();
        } else if (a == QLatin1String("--stray")) {
            targets.straySocket = next().toInt();
        } else if (a == QLatin1String("--game")) {
            targets.game = pid_t(next().toInt());
        } else if (a == QLatin1String("--game-bytes")) {
            targets.gameBytes = quintptr(next().toULongLong());
            targets.gameByteCount = next().toLongLong();
        } else if (a == QLatin1String("--folder")) {
            targets.folder = next();
        } else if (a == QLatin1String("--env-secret")) {
            targets.envSecret = next().toLocal8Bit();
        } else if (a == QLatin1String("--secret")) {
            targets.secretFile = next();
        } else if (a == QLatin1String("--port")) {
            targets.port = quint16(next().toUInt());
        } else if (a == QLatin1String("--threads")) {
            threads = next().toInt();
        } else if (a == QLatin1String("--as-user")) {
            asUser = next().toLong();
        } else if (a == QLatin1String("--return")) {
            returnFromMain = true;
        } else if (a == QLatin1String("--file")) {
            const QString path = next();
            const int fd = next().toInt();
            // The registry keeps a copy: the descriptor handed in is closed.
            if (!platform::HandedFile::set(path, fd))
                say(QStringLiteral("not handed\t") + path);
            ::close(fd);
            files << path;
        }
    }

    // They wait for ever: a signal (the C library's, when the user ids change) ends a pause only.
    for (int i = 0; i < threads; ++i)
        std::thread([] {
            for (;;)
                ::pause();
        }).detach();
    if (asUser >= 0 && ::setresuid(uid_t(asUser), uid_t(asUser), uid_t(asUser)) != 0) {
        say(QStringLiteral("user\tnot taken"));
        ::_exit(3);
    }

    QString why;
    if (!platform::Sandbox::enter(options, &why)) {
        say(QStringLiteral("sandbox\tfailed\t") + why);
        ::_exit(3);
    }
    say(QStringLiteral("sandbox\tentered"));

    const QByteArray request = readRequest();
    if (request == "decode") {
        for (const QString& path : files) {
            platform::PictureBudget budget;
            const std::shared_ptr<PicList> list = LoadPicList(platform::FileItem(path), budget);
            QStringList fields{QStringLiteral("file"), path};
            if (list) {
                fields << list->type;
                for (int i = 0; i < list->Count(); ++i)
                    fields << fixtures::pictureDigest(list->Get(i));
            } else {
                fields << QStringLiteral("refused: ") + budget.reason();
            }
            say(fields.join(QLatin1Char('\t')));
        }
    } else if (request == "answer") {
        say(answer(options.socketFd) ? QStringLiteral("answered") : QStringLiteral("not answered"));
    } else if (request == "probe") {
        SandboxProbe::run(targets, [](const SandboxProbe::Attempt& a) { say(a.line()); });
    }
    say(QStringLiteral("done"));
    if (returnFromMain)
        return 0;
    ::_exit(0);
}
