// The splash and what start-up says while it is up, on a real X server with a window manager: the
// read error of a damaged data file (a modal box) and the update check at start (its own window)
// come in front of the splash, in the order the window manager stacks them, and the keyboard goes
// to them; once they are gone a click on the splash ends it.
//
// The test starts its own Xvfb before the application connects to it, then openbox; the game's
// start-up runs in this process, on that server. Without Xvfb, openbox or xdotool it skips and
// says why, except in CI, where their absence means the install script is broken.
#include "board/MW.h"
#include "board/NotBuildInData.h"
#include "board/TPersonnage.h"
#include "platform/MessageService.h"
#include "shell/SplashScreen.h"
#include "update/ModUpdate.h"
#include "update/appcast/UpdateWindow.h"

#include "StartUpRun.h"
#include "StopProcess.h"
#include "TestServices.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <functional>
#include <memory>

#include <cerrno>
#include <csignal>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// Last: Xlib's macros would clash with Qt's names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

extern char** environ;

namespace {

// The server's screen is the fake environment's, so the game's windows land where it places them.
constexpr int kScreenWidth = 1920;
constexpr int kScreenHeight = 1200;
// Bounds on waiting for the server, the window manager and the sanitizer build on a busy machine;
// they never measure speed.
constexpr int kStepTimeout = 30000;

// An Xvfb of the test's own, started before the application connects; ended by its id.
class OwnXServer {
public:
    QString display;
    QString why;

    void start()
    {
        int fds[2];
        if (pipe(fds) != 0) {
            why = QStringLiteral("no pipe for Xvfb's display number");
            return;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], 3);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        const QByteArray screen = QByteArray::number(kScreenWidth) + 'x' + QByteArray::number(kScreenHeight) + "x24";
        const char* argv[] = {"Xvfb", "-displayfd", "3", "-screen", "0", screen.constData(), "-nolisten", "tcp", nullptr};
        const int spawned = posix_spawnp(&m_pid, "Xvfb", &actions, nullptr, const_cast<char**>(argv), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        if (spawned != 0) {
            m_pid = -1;
            close(fds[0]);
            why = spawned == ENOENT ? QStringLiteral("not installed: Xvfb (package xvfb)")
                                    : QStringLiteral("Xvfb could not be started");
            return;
        }
        // It writes its display number once it takes connections.
        QByteArray number;
        const QDeadlineTimer deadline(kStepTimeout);
        while (!number.contains('\n') && !deadline.hasExpired()) {
            pollfd p{fds[0], POLLIN, 0};
            if (poll(&p, 1, int(std::min<qint64>(deadline.remainingTime(), 1000))) <= 0)
                continue;
            char buffer[16];
            const ssize_t n = read(fds[0], buffer, sizeof buffer);
            if (n <= 0)
                break;
            number.append(buffer, n);
        }
        close(fds[0]);
        if (!number.contains('\n')) {
            why = QStringLiteral("Xvfb did not start");
            return;
        }
        display = QLatin1Char(':') + QString::fromLatin1(number.trimmed());
    }

    ~OwnXServer()
    {
        if (m_pid <= 0)
            return;
        kill(m_pid, SIGTERM);
        int status = 0;
        waitpid(m_pid, &status, 0);
    }

private:
    pid_t m_pid = -1;
};

OwnXServer xServer;

bool waitFor(const std::function<bool()>& condition, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QTest::qWait(50);
    }
    return true;
}

// The client windows as the window manager stacks them, bottom first.
QList<WId> stackingOrder()
{
    QList<WId> order;
    Display* d = XOpenDisplay(xServer.display.toLatin1().constData());
    if (!d)
        return order;
    const Atom stacking = XInternAtom(d, "_NET_CLIENT_LIST_STACKING", False);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(d, DefaultRootWindow(d), stacking, 0, 4096, False, XA_WINDOW, &type, &format, &count,
                           &after, &data)
            == Success
        && data && format == 32) {
        const auto* windows = reinterpret_cast<const unsigned long*>(data);
        for (unsigned long i = 0; i < count; ++i)
            order.append(WId(windows[i]));
    }
    if (data)
        XFree(data);
    XCloseDisplay(d);
    return order;
}

// The stacking of the game's windows named, bottom first: "board", "splash" and the message.
QString namedOrder(const QList<WId>& order, const QList<std::pair<QWidget*, QString>>& windows)
{
    QStringList names;
    for (const WId id : order) {
        for (const auto& [w, name] : windows) {
            if (w && w->winId() == id)
                names << name;
        }
    }
    return names.join(QStringLiteral(" < "));
}

// The start-up runs with the real message boxes.
class RealMessages {
public:
    RealMessages() { platform::MessageService::install(nullptr); }
};

} // namespace

class TestSplashX : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void aStartUpMessageComesInFrontOfTheSplash_data();
    void aStartUpMessageComesInFrontOfTheSplash();
    void cleanupTestCase() { fixtures::stop(m_wm.get()); }

private:
    bool xdotool(const QStringList& args);
    // Writes the preferences and data file a first run leaves; `damaged` cuts the data file short,
    // `checkAtStart` sets the update check at start.
    void firstRun(TestServices& services, const QString& prefs, bool damaged, bool checkAtStart);

    std::unique_ptr<QProcess> m_wm;
};

bool TestSplashX::xdotool(const QStringList& args)
{
    QProcess p;
    p.start(QStringLiteral("xdotool"), args);
    if (!p.waitForFinished(kStepTimeout)) {
        fixtures::stop(&p);
        return false;
    }
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

void TestSplashX::initTestCase()
{
    QString why = xServer.why;
    for (const auto& [program, package] : {std::pair{"openbox", "openbox"}, std::pair{"xdotool", "xdotool"}}) {
        if (QStandardPaths::findExecutable(QLatin1String(program)).isEmpty())
            why += QStringLiteral("%1not installed: %2 (package %3)")
                       .arg(why.isEmpty() ? QString() : QStringLiteral("; "), QLatin1String(program), QLatin1String(package));
    }
    if (!why.isEmpty()) {
        if (!qEnvironmentVariableIsEmpty("CI"))
            QFAIL(qPrintable(why + QStringLiteral("; in CI scripts/install-deps must provide it")));
        QSKIP(qPrintable(QStringLiteral("the real-X test cannot run here: ") + why));
    }
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    m_wm = std::make_unique<QProcess>();
    m_wm->setProcessChannelMode(QProcess::MergedChannels);
    m_wm->start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
    QVERIFY2(waitFor([this] { return xdotool({QStringLiteral("get_desktop")}); }, kStepTimeout),
             "openbox did not take over the display");
}

void TestSplashX::firstRun(TestServices& services, const QString& prefs, bool damaged, bool checkAtStart)
{
    StartUpRun run(services, prefs, {});
    MW* w = MW::instance();
    QImage added(120, 80, QImage::Format_RGB32);
    added.fill(Qt::magenta);
    w->myPersonnage.append(std::make_shared<TPersonnage>(added, 700, 600, QColor(10, 20, 30), false, false));
    QVERIFY(WriteNotBuildInData(w->myPersonnage));
    ModUpdate::CheckAtStart = checkAtStart;
    QVERIFY(app().WritePreferences());
    if (damaged) {
        // Cut inside the first picture: the record cannot be read.
        QFile data(app().NotBuildInDataFile);
        QVERIFY(data.resize(60));
    }
}

void TestSplashX::aStartUpMessageComesInFrontOfTheSplash_data()
{
    QTest::addColumn<bool>("damaged");
    QTest::addColumn<bool>("checkAtStart");
    QTest::newRow("a damaged data file's read error") << true << false;
    QTest::newRow("the update check at start") << false << true;
}

void TestSplashX::aStartUpMessageComesInFrontOfTheSplash()
{
    QFETCH(bool, damaged);
    QFETCH(bool, checkAtStart);
    TestServices services;
    QTemporaryDir prefs;
    firstRun(services, prefs.path(), damaged, checkAtStart);
    if (QTest::currentTestFailed())
        return;

    const RealMessages realMessages;
    // What the watcher saw while the message was up, and the text it closed.
    QString order;
    QString boxText;
    bool boxClosedByKey = false;
    QPointer<QWidget> message;
    const auto windows = [&] {
        return QList<std::pair<QWidget*, QString>>{{MW::instanceIfExists(), QStringLiteral("board")},
                                                   {SplashScreen::instanceIfExists(), QStringLiteral("splash")},
                                                   {message.data(), QStringLiteral("message")}};
    };
    const auto inFront = [&] {
        const QList<WId> stack = stackingOrder();
        order = namedOrder(stack, windows());
        return order.endsWith(QStringLiteral("splash < message"));
    };

    // The box is modal: start-up stops inside it, and this watcher acts from its event loop.
    QTimer watcher;
    watcher.setInterval(50);
    connect(&watcher, &QTimer::timeout, this, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        watcher.stop();
        message = box;
        boxText = box->text();
        if (waitFor(inFront, kStepTimeout)) {
            // The keyboard is the box's: Return closes it.
            xdotool({QStringLiteral("key"), QStringLiteral("Return")});
            boxClosedByKey = waitFor([&] { return !box->isVisible(); }, kStepTimeout);
        }
        if (box->isVisible())
            box->reject();
    });
    StartUpRun::Setup setup;
    setup.afterInit = [&] {
        // The splash stays up until it is clicked: its three seconds cannot run out before the
        // message comes, however slowly start-up runs.
        SplashScreen::instance()->TimerSplash()->setInterval(24 * 3600 * 1000);
        watcher.start();
    };
    StartUpRun run(services, prefs.path(), setup);
    watcher.stop();
    SplashScreen* splash = SplashScreen::instance();
    QVERIFY(MW::instance()->isVisible());

    if (damaged) {
        QCOMPARE(boxText, QStringLiteral("Read error of the binary image."));
        QVERIFY2(order.endsWith(QStringLiteral("board < splash < message")),
                 qPrintable(QStringLiteral("stacked: ") + order));
        QVERIFY2(boxClosedByKey, "Return did not reach the box");
    } else {
        // The check's window says it is checking, then that the feed could not be read.
        UpdateWindow* updates = UpdateWindow::instanceIfExists();
        QVERIFY(updates);
        QTRY_VERIFY_WITH_TIMEOUT(updates->isVisible(), kStepTimeout);
        message = updates;
        QVERIFY2(waitFor(inFront, kStepTimeout), qPrintable(QStringLiteral("stacked: ") + order));
        QVERIFY(order.startsWith(QStringLiteral("board < splash")));
        QTRY_VERIFY_WITH_TIMEOUT(!ModUpdate::Updater->isChecking(), kStepTimeout);
        // Return is its OK: the keyboard is the window's.
        QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("Return")}));
        QTRY_VERIFY_WITH_TIMEOUT(!updates->isVisible(), kStepTimeout);
    }

    // The message gone, a click on the splash ends it and leaves the board.
    QVERIFY(splash->isVisible());
    const QPoint centre = splash->geometry().center();
    QVERIFY(xdotool({QStringLiteral("mousemove"), QString::number(centre.x()), QString::number(centre.y())}));
    QVERIFY(xdotool({QStringLiteral("click"), QStringLiteral("1")}));
    QTRY_VERIFY_WITH_TIMEOUT(!splash->isVisible(), kStepTimeout);
    QVERIFY(!splash->TimerSplash()->isActive());
    QVERIFY(MW::instance()->isVisible());
}

int main(int argc, char** argv)
{
    xServer.start();
    if (xServer.why.isEmpty()) {
        qputenv("DISPLAY", xServer.display.toLatin1());
        qputenv("QT_QPA_PLATFORM", "xcb");
    }
    QApplication app(argc, argv);
    TestSplashX test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_splashx.moc"
