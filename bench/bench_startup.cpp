// Start-up to a ready board: from the application's set-up through the Open event, as the event
// loop runs it, on the offscreen platform with a preferences folder of its own. Once with no
// added pictures and once with 100 of 640 x 480 (half masked). The splash window's timer, which
// only hides the splash, is not counted. Then hostile files, each start in a process of its own:
// its time, peak memory and how it ended (targets: under 20 s and 1.5 GB, no signal).
#include "board/GameGlobals.h"
#include "board/MW.h"
#include "board/NotBuildInData.h"
#include "board/TPersonnage.h"
#include "platform/ByteWriter.h"
#include "platform/MessageService.h"
#include "shell/App.h"
#include "shell/AppMain.h"

#include "BenchPictures.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace {

// A message box would wait for a click that never comes; the benchmark counts them instead.
class CountingMessages final : public platform::MessageService {
public:
    int shown = 0;
    int show(const QString& text, int, const QString&) override
    {
        ++shown;
        std::fprintf(stderr, "message: %s\n", qPrintable(text));
        return AnswerOk;
    }
};

// One start, to the end of the Open event; the program is left running for the caller.
double startUp()
{
    ResetModules();
    QElapsedTimer t;
    t.start();
    AppInit();
    OpenDefaultWindow();
    App::instance()->Event_Open();
    return double(t.nsecsElapsed()) / 1e6;
}

// A data file of count copies of one record.
void writeDataFile(const QString& path, const QByteArray& record, int count)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return;
    platform::ByteWriter head(QSysInfo::LittleEndian);
    head.u32(kNotBuildInDataFormat);
    head.i32(count);
    f.write(head.data());
    for (int i = 0; i < count; ++i)
        f.write(record);
}

// As small as a valid record can be: one-pixel pictures, the thumbnail too.
QByteArray tinyRecord()
{
    QImage dot(1, 1, QImage::Format_RGB32);
    dot.fill(QColor(200, 30, 60));
    TPersonnage p(dot, 500, 400, QColor(255, 255, 255), false, false);
    p.SmallPict = dot;
    platform::ByteWriter w(QSysInfo::LittleEndian);
    p.Write(w);
    return w.take();
}

// One start-up in a process of its own (this program with --one-start); false when it ended by
// a signal or failed.
bool startInChild(const char* self, const char* what)
{
    QElapsedTimer t;
    t.start();
    pid_t pid = 0;
    char arg[] = "--one-start";
    char* argv[] = {const_cast<char*>(self), arg, nullptr};
    if (posix_spawn(&pid, self, nullptr, nullptr, argv, environ) != 0)
        return false;
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid)
        return false;
    const double ms = double(t.nsecsElapsed()) / 1e6;
    const bool signalled = WIFSIGNALED(status);
    std::printf("  %-44s %7.0f ms  peak %5ld MB  %s\n", what, ms, usage.ru_maxrss / 1024,
                signalled ? strsignal(WTERMSIG(status)) : (WEXITSTATUS(status) == 0 ? "ended normally" : "failed"));
    std::fflush(stdout);
    return !signalled && WEXITSTATUS(status) == 0;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    const bool oneStart = argc > 1 && std::strcmp(argv[1], "--one-start") == 0;
    QTemporaryDir home;
    if (!oneStart) {
        qputenv("HOME", home.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/config")).toUtf8());
    }
    QApplication qapp(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    // The program's log lines would bury the figures.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    CountingMessages messages;
    platform::MessageService::install(&messages);
    if (oneStart) {
        // The home of the parent, with the files it laid there.
        startUp();
        std::printf("    read back %d added pictures, %d message(s)\n", GameGlobals::NbAddedPict, messages.shown);
        CloseApp();
        ResetModules();
        platform::MessageService::install(nullptr);
        return 0;
    }

    // The first start writes the preferences; it is not counted.
    startUp();
    CloseApp();
    constexpr int runs = 5;
    std::vector<double> none;
    for (int i = 0; i < runs; ++i) {
        none.push_back(startUp());
        CloseApp();
    }

    startUp();
    MW* mw = MW::instance();
    for (int i = 0; i < 100; ++i) {
        const bool masked = i % 2 == 1;
        mw->myPersonnage.append(std::make_shared<TPersonnage>(bench::photoLike(640, 480, i, masked), 200 + 30 * i,
                                                              300 + 20 * i, QColor(255, 255, 255), false, masked));
    }
    WriteNotBuildInData(mw->myPersonnage);
    App::instance()->WritePreferences();
    CloseApp();
    std::vector<double> hundred;
    int loaded = 0;
    for (int i = 0; i < runs; ++i) {
        hundred.push_back(startUp());
        loaded = GameGlobals::NbAddedPict;
        CloseApp();
    }
    std::printf("start-up to a ready board (median of %d, splash timer excluded)\n", runs);
    std::printf("  no added pictures:   %6.0f ms  (target <= 300 ms)\n", median(none));
    std::printf("  100 added pictures:  %6.0f ms  (target <= 600 ms, %d read back)\n", median(hundred), loaded);
    if (messages.shown > 0)
        std::printf("  %d message(s) shown during start-up\n", messages.shown);
    std::fflush(stdout);

    // Hostile files in the same home: the preferences count as many added pictures as the data
    // file claims.
    startUp();
    const QString prefFile = App::instance()->PrefFile;
    const QString dataFile = App::instance()->NotBuildInDataFile;
    GameGlobals::NbAddedPict = 300000;
    App::instance()->WritePreferences();
    CloseApp();
    ResetModules();
    platform::MessageService::install(nullptr);

    std::printf("hostile files, one start each in a process of its own (under 20 s and 1.5 GB)\n");
    bool hostileOk = true;
    writeDataFile(dataFile, tinyRecord(), 300000);
    hostileOk &= startInChild(argv[0], "data file, 300000 tiny records:");
    {
        QImage plain(4096, 4096, QImage::Format_RGB32);
        plain.fill(QColor(30, 60, 90));
        platform::ByteWriter record(QSysInfo::LittleEndian);
        TPersonnage(plain, 500, 400, QColor(255, 255, 255), false, false).Write(record);
        writeDataFile(dataFile, record.data(), 40);
    }
    hostileOk &= startInChild(argv[0], "data file, 40 pictures of 4096 x 4096:");
    {
        // A byte count that runs past the end of a sparse file of 2 GB.
        QByteArray head = tinyRecord().left(31);
        head.append(QByteArray::fromHex("f0ffff7f"));
        writeDataFile(dataFile, head, 1);
        QFile f(dataFile);
        if (f.open(QIODevice::ReadWrite))
            f.resize(qint64(2) << 30);
    }
    hostileOk &= startInChild(argv[0], "data file of 2 GB:");
    QFile::remove(dataFile);
    {
        QFile f(prefFile);
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            f.resize(qint64(2) << 30);
    }
    hostileOk &= startInChild(argv[0], "preferences file of 2 GB:");
    const qint64 aside = QFileInfo(prefFile + QStringLiteral(".bad")).size();
    std::printf("    the preferences file was set aside whole: %s\n", aside == (qint64(2) << 30) ? "yes" : "NO");
    return loaded == 100 && messages.shown == 0 && hostileOk && aside == (qint64(2) << 30) ? 0 : 1;
}
