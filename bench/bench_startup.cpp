// Start-up to a ready board: from the application's set-up through the Open event, as the event
// loop runs it, on the offscreen platform with a preferences folder of its own. Once with no
// added pictures and once with 100 of 640 x 480 (half masked). The splash window's timer, which
// only hides the splash, is not counted.
#include "board/GameGlobals.h"
#include "board/MW.h"
#include "board/NotBuildInData.h"
#include "board/TPersonnage.h"
#include "platform/MessageService.h"
#include "shell/App.h"
#include "shell/AppMain.h"

#include "BenchPictures.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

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

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/config")).toUtf8());
    QApplication qapp(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    // The program's log lines would bury the figures.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    CountingMessages messages;
    platform::MessageService::install(&messages);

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
    WriteNotBuildInData();
    App::instance()->WritePreferences();
    CloseApp();
    std::vector<double> hundred;
    int loaded = 0;
    for (int i = 0; i < runs; ++i) {
        hundred.push_back(startUp());
        loaded = GameGlobals::NbAddedPict;
        CloseApp();
    }
    ResetModules();
    platform::MessageService::install(nullptr);

    std::printf("start-up to a ready board (median of %d, splash timer excluded)\n", runs);
    std::printf("  no added pictures:   %6.0f ms  (target <= 300 ms)\n", median(none));
    std::printf("  100 added pictures:  %6.0f ms  (target <= 600 ms, %d read back)\n", median(hundred), loaded);
    if (messages.shown > 0)
        std::printf("  %d message(s) shown during start-up\n", messages.shown);
    return loaded == 100 && messages.shown == 0 ? 0 : 1;
}
