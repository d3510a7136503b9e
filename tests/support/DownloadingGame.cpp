// The game's start and end around its update check, as a program of its own that tests run and
// end with a signal: the application, the quit signals, the updater's start and the updater's end
// as the game has them, with windows that accept the offer and say on standard output when the
// first bytes of the download have come.
//
// downloading_game download|start <feed url> <public key, base64> <download folder>
//   download: the check at start runs and downloads; the program runs until it is told to quit.
//   start: the updater starts without a check, and the program quits at once.

#include "FakeUpdaterUi.h"
#include "shell/AppMain.h"
#include "shell/GuardedApplication.h"
#include "shell/QuitSignals.h"
#include "update/ModUpdate.h"

#include <QNetworkProxy>
#include <QTimer>

#include <cstdio>

namespace {

class ReportingUi : public FakeUpdaterUi {
public:
    void showProgress(qint64 received, qint64 total) override
    {
        FakeUpdaterUi::showProgress(received, total);
        if (!reported_) {
            reported_ = true;
            std::fputs("downloading\n", stdout);
            std::fflush(stdout);
        }
    }

private:
    bool reported_ = false;
};

} // namespace

int main(int argc, char** argv)
{
    GuardedApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 5)
        return 2;
    const bool download = args.at(1) == QLatin1String("download");
    QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
    const QuitSignals quitSignals;
    ReportingUi ui;
    UpdaterConfig config = ModUpdate::BuildUpdaterConfig();
    config.feedUrl = QUrl(args.at(2));
    config.edPublicKey = QByteArray::fromBase64(args.at(3).toLatin1());
    config.currentVersion = QStringLiteral("1.0");
    config.downloadDir = args.at(4);
    config.allowLoopbackHttp = true;
    config.ui = &ui;
    ModUpdate::SetUpdaterConfig(config);
    ModUpdate::CheckAtStart = download;
    InitUpdater();
    if (!ModUpdate::UpdaterReady)
        return 3;
    if (!download)
        QTimer::singleShot(0, &app, &QCoreApplication::quit);
    const int status = QApplication::exec();
    CloseApp();
    return status;
}
