// The game's decoder with a probe of its sandbox, for the sandbox tests: the same program, started
// and set up as the game's, which also answers a probe request from inside its sandbox.
// Its arguments are "name=value" lines: "do" says what to try ("escapes" by default, "threads",
// "spin", "flood"), the rest what to aim at. The answer is what it found, a line each.
#include "SandboxProbe.h"
#include "pictures/PageServer.h"
#include "pictures/PictureDecoderProcess.h"
#include "platform/ChildSide.h"

#include <QFile>
#include <QList>

namespace {

qint64 answerProbe(int fd, const QByteArray& arguments)
{
    SandboxProbe::Targets targets;
    targets.resultFd = fd;
    QByteArray action("escapes");
    qint64 amount = 0;
    for (const QByteArray& line : arguments.split('\n')) {
        const qsizetype eq = line.indexOf('=');
        const QByteArray name = line.left(eq);
        const QByteArray value = line.mid(eq + 1);
        if (name == "do")
            action = value;
        else if (name == "amount")
            amount = value.toLongLong();
        else if (name == "game")
            targets.game = pid_t(value.toInt());
        else if (name == "bytes")
            targets.gameBytes = quintptr(value.toULongLong());
        else if (name == "count")
            targets.gameByteCount = value.toLongLong();
        else if (name == "folder")
            targets.folder = QFile::decodeName(value);
        else if (name == "secret")
            targets.secretFile = QFile::decodeName(value);
        else if (name == "port")
            targets.port = quint16(value.toUInt());
        else if (name == "envsecret")
            targets.envSecret = value;
    }
    QByteArray said;
    if (action == "threads") {
        said = SandboxProbe::threadBomb(int(amount));
    } else if (action == "spin") {
        said = SandboxProbe::spin();
    } else if (action == "flood") {
        said = SandboxProbe::flood(amount);
    } else {
        SandboxProbe::run(targets, [&](const SandboxProbe::Attempt& a) { said += a.line().toUtf8() + '\n'; });
    }
    return platform::ChildSide::writeAll(fd, said.constData(), size_t(said.size()), 0) ? said.size() : -1;
}

} // namespace

int main(int argc, char** argv)
{
    PageServer::SetProbe(answerProbe);
    return PictureDecoderProcess::ChildMain(argc, argv);
}
