#include "shell/QuitSignals.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QSocketNotifier>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcQuitSignals, "quorvelle.shell.signals", QtWarningMsg)

namespace {

constexpr std::array<int, 3> kQuitSignals = {SIGTERM, SIGINT, SIGHUP};

// The pipe's ends; the handler reads only these, and only once they are set.
int pipeRead = -1;
volatile sig_atomic_t pipeWrite = -1;
struct sigaction previous[kQuitSignals.size()];

extern "C" void onQuitSignal(int signal)
{
    // Nothing but a write may run here; errno is the interrupted code's.
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(signal);
    if (pipeWrite >= 0) {
        const ssize_t written = ::write(pipeWrite, &byte, 1);
        static_cast<void>(written); // a full pipe already holds a quit
    }
    errno = saved;
}

} // namespace

QuitSignals::QuitSignals(QObject* parent)
    : QObject(parent)
{
    if (pipeRead >= 0) {
        qCWarning(lcQuitSignals) << "the quit signals are already handled";
        return;
    }
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) {
        qCWarning(lcQuitSignals) << "no pipe for the quit signals:" << std::strerror(errno);
        return;
    }
    pipeRead = ends[0];
    pipeWrite = ends[1];
    notifier_ = new QSocketNotifier(pipeRead, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &QuitSignals::onSignal);
    struct sigaction action = {};
    action.sa_handler = &onQuitSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < kQuitSignals.size(); ++i) {
        if (::sigaction(kQuitSignals[i], &action, &previous[i]) != 0)
            qCWarning(lcQuitSignals) << "signal" << kQuitSignals[i] << "keeps its default:" << std::strerror(errno);
    }
}

QuitSignals::~QuitSignals()
{
    if (!notifier_)
        return;
    restoreSignals();
    delete notifier_;
    notifier_ = nullptr;
    const int writeEnd = pipeWrite;
    pipeWrite = -1;
    ::close(writeEnd);
    ::close(pipeRead);
    pipeRead = -1;
}

void QuitSignals::restoreSignals()
{
    for (std::size_t i = 0; i < kQuitSignals.size(); ++i)
        ::sigaction(kQuitSignals[i], &previous[i], nullptr);
}

void QuitSignals::onSignal()
{
    unsigned char signal = 0;
    while (::read(pipeRead, &signal, 1) == 1)
        qCInfo(lcQuitSignals) << "quitting on signal" << int(signal);
    // From here on a signal does what it did before: the quit asked for is not asked again.
    restoreSignals();
    notifier_->setEnabled(false);
    QCoreApplication::quit();
}
