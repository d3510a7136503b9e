// The installed program on a real X server with a window manager, driven through the X test
// extension as a player's mouse and keyboard drive it: it starts from an unrelated folder, shows the
// board, turns the loupe's frame red when the ring comes over a hiding place, shows the ring as its
// cursor over the board only, quits on its shortcut and leaves its preferences file behind; a
// picture added through its own dialogs can then be chosen in the image list with a click on its
// thumbnail, which is whole beside the scroll bar, and marked deleted. The framing window comes back
// where the player moved it and takes Return as OK whatever ended it before, and of two pictures
// added at the same centre a drag moves the one drawn there.
//
// It needs Xvfb, openbox and xdotool (scripts/install-deps installs them). Without them it skips and
// says why, except in CI, where their absence means the install script is broken.
#include "board/MW.h"
#include "shell/App.h"

#include "StopProcess.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <algorithm>
#include <functional>
#include <memory>

namespace {

const QString kPrefix = QStringLiteral(QUORVELLE_TEST_INSTALL_PREFIX);
const QString kGrab = QStringLiteral(QUORVELLE_XGRAB);
const QString kShots = QStringLiteral(QUORVELLE_REALX_SHOTS);
constexpr int kScreenWidth = 1280;
constexpr int kScreenHeight = 800;
// Bounds on waiting for the sanitizer build on a busy machine; they never measure speed.
constexpr int kStartTimeout = 180000;
constexpr int kStepTimeout = 30000;

bool isRed(QRgb c)
{
    return qRed(c) > 190 && qGreen(c) < 70 && qBlue(c) < 70;
}

bool isBlack(QRgb c)
{
    return qRed(c) < 50 && qGreen(c) < 50 && qBlue(c) < 50;
}

// Waits for a condition, looking again every 200 ms, at most timeoutMs.
bool waitFor(const std::function<bool()>& condition, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(200);
    }
    return true;
}

using fixtures::stop;

// The board's crop that covers the canvas (centred where the picture overflows) and the board
// pixels per canvas pixel: where a hiding place shows on the screen.
struct Cover {
    double left = 0;
    double top = 0;
    double scale = 1;

    Cover(QSize canvas, QSize board)
    {
        if (double(board.width()) * canvas.height() < double(canvas.width()) * board.height()) {
            scale = double(board.width()) / canvas.width();
            top = (board.height() - canvas.height() * scale) / 2;
        } else {
            scale = double(board.height()) / canvas.height();
            left = (board.width() - canvas.width() * scale) / 2;
        }
    }
    QPoint toCanvas(int x, int y) const
    {
        return {int((x - left) / scale), int((y - top) / scale)};
    }
};

} // namespace

class TestRealX : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void playAndQuit();
    void imageListOffersToDeleteAnAddedPicture();
    void returnAddsThePictureAndADragMovesTheNewOne();
    void cleanupTestCase();

private:
    QProcessEnvironment xEnvironment() const;
    void startProgram();
    QStringList cursorAt(QPoint windowPoint, const QString& name);
    QString waitForWindow(const QString& title);
    bool key(const QString& keys);
    bool xdotool(const QStringList& args, QString* out = nullptr, int timeoutMs = 10000);
    QString visibleWindows(const QString& option, const QString& value);
    QImage grab(const QString& name, const QString& window = QString());
    QString corners(const QImage& shot, const QRect& loupe, bool (*colour)(QRgb)) const;
    bool moveTo(QPoint canvasPoint);
    QRect windowGeometry(const QString& window);
    QString openPicture(const QString& path);

    QTemporaryDir m_scratch;
    std::unique_ptr<QProcess> m_xvfb;
    std::unique_ptr<QProcess> m_wm;
    std::unique_ptr<QProcess> m_program;
    QString m_display;
    QString m_window;
    int m_canvasTop = 0;
};

QProcessEnvironment TestRealX::xEnvironment() const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), m_display);
    env.insert(QStringLiteral("HOME"), m_scratch.filePath(QStringLiteral("home")));
    return env;
}

bool TestRealX::xdotool(const QStringList& args, QString* out, int timeoutMs)
{
    QProcess p;
    p.setProcessEnvironment(xEnvironment());
    p.start(QStringLiteral("xdotool"), args);
    if (!p.waitForFinished(timeoutMs)) {
        stop(&p);
        return false;
    }
    if (out)
        *out = QString::fromLocal8Bit(p.readAllStandardOutput()).trimmed();
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

QString TestRealX::visibleWindows(const QString& option, const QString& value)
{
    QString out;
    xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), option, value}, &out);
    return out;
}

QImage TestRealX::grab(const QString& name, const QString& window)
{
    // The last look of each kind is kept for whoever has to find out why a check failed.
    const QString file = QStringLiteral("%1/%2.png").arg(kShots, name);
    QProcess p;
    p.setProcessEnvironment(xEnvironment());
    p.start(kGrab, {window.isEmpty() ? m_window : window, file});
    if (!p.waitForFinished(kStepTimeout) || p.exitCode() != 0) {
        stop(&p);
        return {};
    }
    return QImage(file).convertToFormat(QImage::Format_RGB32);
}

// The corners of the loupe's square that are not the given colour, empty when all four are.
QString TestRealX::corners(const QImage& shot, const QRect& loupe, bool (*colour)(QRgb)) const
{
    QString wrong;
    const QRect inner = loupe.adjusted(3, 3, -3, -3);
    for (const QPoint& p : {inner.topLeft(), inner.topRight(), inner.bottomLeft(), inner.bottomRight()}) {
        if (!shot.rect().contains(p) || !colour(shot.pixel(p)))
            wrong += QStringLiteral("(%1,%2) ").arg(p.x()).arg(p.y());
    }
    return wrong;
}

// Moves the pointer onto a point of the board. Callers move again each time they look, so a motion
// that went to another window (the splash, on a slow start) is made good by the next one.
// The pointer moved to a point of the main window, then the cursor the server shows there as
// "<width> <height> <hot x> <hot y>"; empty when it cannot be told.
QStringList TestRealX::cursorAt(QPoint windowPoint, const QString& name)
{
    if (!xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), m_window, QString::number(windowPoint.x()),
                  QString::number(windowPoint.y())})
        || !xdotool({QStringLiteral("mousemove_relative"), QStringLiteral("--"), QStringLiteral("1"), QStringLiteral("0")}))
        return {};
    QProcess p;
    p.setProcessEnvironment(xEnvironment());
    p.start(kGrab, {QStringLiteral("--cursor"), QStringLiteral("%1/%2.png").arg(kShots, name)});
    if (!p.waitForFinished(kStepTimeout) || p.exitCode() != 0) {
        stop(&p);
        return {};
    }
    return QString::fromLatin1(p.readAllStandardOutput()).simplified().split(QLatin1Char(' '));
}

bool TestRealX::moveTo(QPoint canvasPoint)
{
    const QPoint p = canvasPoint + QPoint(0, m_canvasTop);
    // A second small step, as a hand never lands in one motion; both stay on the same spot of the board.
    return xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), m_window, QString::number(p.x()),
                    QString::number(p.y())})
           && xdotool({QStringLiteral("mousemove_relative"), QStringLiteral("--"), QStringLiteral("1"),
                       QStringLiteral("0")});
}

void TestRealX::initTestCase()
{
    QStringList missing;
    for (const auto& [program, package] : {std::pair{"Xvfb", "xvfb"}, std::pair{"openbox", "openbox"},
                                          std::pair{"xdotool", "xdotool"}}) {
        if (QStandardPaths::findExecutable(QLatin1String(program)).isEmpty())
            missing.append(QStringLiteral("%1 (package %2)").arg(QLatin1String(program), QLatin1String(package)));
    }
    if (!missing.isEmpty()) {
        const QString why = QStringLiteral("not installed: ") + missing.join(QStringLiteral(", "));
        if (!qEnvironmentVariableIsEmpty("CI"))
            QFAIL(qPrintable(why + QStringLiteral("; in CI scripts/install-deps must provide it")));
        QSKIP(qPrintable(QStringLiteral("the real-X test cannot run here: ") + why));
    }
    QVERIFY2(QFile::exists(kPrefix + QStringLiteral("/bin/quorvelle")),
             "no installed program: the install/tree test lays it out");
    QVERIFY(m_scratch.isValid());
    for (const char* folder : {"home", "config", "runtime", "work"})
        QVERIFY(QDir(m_scratch.path()).mkpath(QLatin1String(folder)));
    QFile::setPermissions(m_scratch.filePath(QStringLiteral("runtime")),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QDir(kShots).removeRecursively();
    QVERIFY(QDir().mkpath(kShots));

    // The server picks a free display itself and prints its number.
    m_xvfb = std::make_unique<QProcess>();
    m_xvfb->setProcessChannelMode(QProcess::SeparateChannels);
    m_xvfb->start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                                           QStringLiteral("0"),
                                           QStringLiteral("%1x%2x24").arg(kScreenWidth).arg(kScreenHeight),
                                           QStringLiteral("-nolisten"), QStringLiteral("tcp")});
    const bool serverUp = waitFor(
        [this] {
            m_xvfb->waitForReadyRead(100);
            const QByteArray out = m_xvfb->peek(64);
            return out.contains('\n') || m_xvfb->state() == QProcess::NotRunning;
        },
        kStepTimeout);
    const QString number = QString::fromLatin1(m_xvfb->readAllStandardOutput()).trimmed();
    if (!serverUp || number.isEmpty() || m_xvfb->state() == QProcess::NotRunning) {
        const QString why = QStringLiteral("Xvfb did not start (%1)")
                                .arg(QString::fromLocal8Bit(m_xvfb->readAllStandardError()).trimmed());
        // CI provides a working X server: a server that cannot start there is a failure, not a skip.
        if (!qEnvironmentVariableIsEmpty("CI"))
            QFAIL(qPrintable(why));
        QSKIP(qPrintable(QStringLiteral("the real-X test cannot run here: ") + why));
    }
    m_display = QLatin1Char(':') + number;

    // A window manager, as a player's desktop has one; xdotool answers get_desktop once it runs.
    m_wm = std::make_unique<QProcess>();
    m_wm->setProcessEnvironment(xEnvironment());
    m_wm->setProcessChannelMode(QProcess::MergedChannels);
    m_wm->start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
    QVERIFY2(waitFor([this] { return xdotool({QStringLiteral("get_desktop")}); }, kStepTimeout),
             "openbox did not take over the display");
}

// Starts the installed program and waits for its board: the main window alone, the splash gone.
void TestRealX::startProgram()
{
    QProcessEnvironment env = xEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_scratch.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_scratch.filePath(QStringLiteral("runtime")));
    m_program = std::make_unique<QProcess>();
    m_program->setProcessEnvironment(env);
    m_program->setWorkingDirectory(m_scratch.filePath(QStringLiteral("work")));
    m_program->setProcessChannelMode(QProcess::MergedChannels);
    m_program->start(kPrefix + QStringLiteral("/bin/quorvelle"));
    QVERIFY2(m_program->waitForStarted(kStepTimeout), qPrintable(m_program->errorString()));
    const auto output = [this] { return QString::fromLocal8Bit(m_program->readAll()); };

    // The board: the main window is visible and the splash over it has gone. Until the main
    // window shows, every window of the program that shows is noted as often as the server can be
    // asked: none may be shown untitled, at another size or empty before it.
    const QString pid = QString::number(m_program->processId());
    QStringList seen;
    const auto look = [&] {
        for (const QString& id : visibleWindows(QStringLiteral("--pid"), pid).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            QString name;
            QString geometry;
            xdotool({QStringLiteral("getwindowname"), id}, &name);
            xdotool({QStringLiteral("getwindowgeometry"), id}, &geometry);
            const QString entry = QStringLiteral("\"%1\" %2").arg(name, geometry.section(QStringLiteral("Geometry: "), 1).trimmed());
            if (!seen.contains(entry))
                seen.append(entry);
        }
        return !visibleWindows(QStringLiteral("--name"), QStringLiteral("^Quorvelle  Version")).isEmpty();
    };
    const QDeadlineTimer deadline(kStartTimeout);
    bool shown = false;
    while (!(shown = look()) && !deadline.hasExpired() && m_program->state() == QProcess::Running) {
    }
    QVERIFY2(shown, qPrintable(QStringLiteral("no main window; the program said:\n") + output()));
    m_window = visibleWindows(QStringLiteral("--name"), QStringLiteral("^Quorvelle  Version")).section(QLatin1Char('\n'), 0, 0);
    look();
    // The title is the program's own, with nothing the platform adds.
    QString title;
    QVERIFY(xdotool({QStringLiteral("getwindowname"), m_window}, &title));
    QCOMPARE(title, App::TitleText());
    QString geometry;
    QVERIFY(xdotool({QStringLiteral("getwindowgeometry"), m_window}, &geometry));
    const QString board = QStringLiteral("\"%1\" %2").arg(title, geometry.section(QStringLiteral("Geometry: "), 1).trimmed());
    // The splash, a 500 x 162 box, may come with it; nothing else.
    for (const QString& window : std::as_const(seen))
        QVERIFY2(window == board || window.endsWith(QStringLiteral(" 500x162")),
                 qPrintable(QStringLiteral("before the board %1 the program showed %2").arg(board, seen.join(QStringLiteral(", ")))));
    // The preferences are written before the splash shows; once they are there, the splash has come
    // or is coming, and the board is ready when only the main window is left.
    const QString config = m_scratch.filePath(QStringLiteral("config"));
    const QString prefsFile = config + QStringLiteral("/Brandolfen/MacPrefsQuorvelle.txt");
    QVERIFY2(waitFor([&] { return QFile::exists(prefsFile) && visibleWindows(QStringLiteral("--pid"), pid) == m_window; },
                     kStartTimeout),
             qPrintable(QStringLiteral("the start-up did not end with the main window alone; the program said:\n")
                        + output()));
}

// The one visible window whose title starts with `title`, once it is there.
QString TestRealX::waitForWindow(const QString& title)
{
    QString found;
    waitFor([&] { return !(found = visibleWindows(QStringLiteral("--name"), QLatin1Char('^') + title)).isEmpty(); },
            kStepTimeout);
    return found.section(QLatin1Char('\n'), 0, 0);
}

// Keys typed into the window that has the focus.
bool TestRealX::key(const QString& keys)
{
    return xdotool({QStringLiteral("key"), QStringLiteral("--clearmodifiers"), keys});
}

void TestRealX::playAndQuit()
{
    startProgram();
    if (QTest::currentTestFailed())
        return;
    const auto output = [this] { return QString::fromLocal8Bit(m_program->readAll()); };
    const QString config = m_scratch.filePath(QStringLiteral("config"));
    const QString prefsFile = config + QStringLiteral("/Brandolfen/MacPrefsQuorvelle.txt");

    // The loupe appears at the top right of the board with the first move of the mouse over it.
    QImage shot = grab(QStringLiteral("board"));
    QVERIFY2(!shot.isNull(), "could not grab the main window");
    const int loupeSide = std::max(150, int(kScreenWidth * 350 / 1920.0));
    const int loupeLeft = shot.width() - loupeSide - 5;
    const auto findLoupeTop = [&](const QImage& image) {
        const auto frame = [](QRgb c) { return isBlack(c) || isRed(c); };
        for (int y = 0; y + 10 < std::min(image.height(), 200); ++y) {
            if (frame(image.pixel(loupeLeft + 3, y)) && frame(image.pixel(loupeLeft + loupeSide - 4, y))
                && frame(image.pixel(loupeLeft + 3, y + 8)))
                return y;
        }
        return -1;
    };
    const QPoint first(shot.width() / 3, shot.height() / 3);
    QVERIFY2(waitFor(
                 [&] {
                     shot = moveTo(first) ? grab(QStringLiteral("loupe")) : QImage();
                     return !shot.isNull() && findLoupeTop(shot) >= 0;
                 },
                 kStepTimeout),
             qPrintable(QStringLiteral("no loupe at the top right of the board; screenshots in ") + kShots));
    m_canvasTop = findLoupeTop(shot);
    const QRect loupe(loupeLeft, m_canvasTop, loupeSide, loupeSide);
    const QSize canvas(shot.width(), shot.height() - m_canvasTop);

    const QSize board = QImageReader(kPrefix + QStringLiteral("/share/quorvelle/Castle Neuschwanstein.jpg")).size();
    QVERIFY(board.isValid());
    const Cover cover(canvas, board);
    // Where nothing hides and the loupe and the score thumbnail are not.
    const QRect loupeZone = loupe.translated(0, -m_canvasTop).adjusted(-40, -40, 40, 40);
    const QRect thumbnailZone(0, canvas.height() - 260, 700, 260);
    const auto free = [&](QPoint p) {
        return QRect(QPoint(30, 30), canvas - QSize(60, 60)).contains(p) && !loupeZone.contains(p)
               && !thumbnailZone.contains(p);
    };
    QList<QPoint> places;
    for (const MW::BuiltIn& c : MW::builtInCharacters())
        places.append(cover.toCanvas(c.x, c.y));

    QPoint plain;
    int farthest = 0;
    for (int y = 40; y < canvas.height(); y += 20)
        for (int x = 40; x < canvas.width(); x += 20) {
            int nearest = 1 << 30;
            for (const QPoint& place : places)
                nearest = std::min(nearest, (place - QPoint(x, y)).manhattanLength());
            if (free(QPoint(x, y)) && nearest > farthest) {
                farthest = nearest;
                plain = QPoint(x, y);
            }
        }
    QVERIFY2(farthest * cover.scale > 200, "no spot of the board is far from every hiding place");
    const auto hiding = std::find_if(places.cbegin(), places.cend(), free);
    QVERIFY2(hiding != places.cend(), "every hiding place is under the loupe or the score thumbnail");

    // Over plain board the frame is black ...
    QString wrong;
    const auto lookAt = [&](QPoint point, const QString& name, bool (*colour)(QRgb)) {
        wrong = QStringLiteral("(no picture)");
        if (!moveTo(point))
            return false;
        shot = grab(name);
        return (wrong = corners(shot, loupe, colour)).isEmpty();
    };
    QVERIFY2(waitFor([&] { return lookAt(plain, QStringLiteral("plain"), isBlack); }, kStepTimeout),
             qPrintable(QStringLiteral("over plain board the loupe's frame is not black at %1; screenshots in %2")
                            .arg(wrong, kShots)));
    // ... and over a hiding place it turns red.
    QVERIFY2(waitFor([&] { return lookAt(*hiding, QStringLiteral("hiding"), isRed); }, kStepTimeout),
             qPrintable(QStringLiteral("over the hiding place at %1,%2 the loupe's frame is not red at %3; "
                                       "screenshots in %4")
                            .arg(hiding->x())
                            .arg(hiding->y())
                            .arg(wrong, kShots)));

    // The ring is the cursor over the board only (its hot spot at its centre); over the menu bar the
    // pointer is an ordinary one again, with its hot spot near a corner.
    const auto cursorIsRing = [&](QPoint windowPoint, const QString& name) {
        const QStringList shape = cursorAt(windowPoint, name);
        if (shape.size() != 4)
            return -1;
        const int w = shape.at(0).toInt(), h = shape.at(1).toInt();
        const int hotX = shape.at(2).toInt(), hotY = shape.at(3).toInt();
        if (std::abs(2 * hotX - w) <= 2 && std::abs(2 * hotY - h) <= 2 && w >= 16)
            return 1;
        return hotX < w / 3 && hotY < h / 3 ? 0 : -1;
    };
    const QPoint boardPoint = plain + QPoint(0, m_canvasTop);
    QVERIFY2(waitFor([&] { return cursorIsRing(boardPoint, QStringLiteral("cursor-board")) == 1; }, kStepTimeout),
             qPrintable(QStringLiteral("the cursor over the board is not the ring; see %1/cursor-board.png").arg(kShots)));
    const QPoint menuPoint(20, m_canvasTop / 2);
    QVERIFY2(m_canvasTop > 4, "the menu bar has no height above the board");
    QVERIFY2(waitFor([&] { return cursorIsRing(menuPoint, QStringLiteral("cursor-menu")) == 0; }, kStepTimeout),
             qPrintable(QStringLiteral("the cursor over the menu bar is not an ordinary pointer; see %1/cursor-menu.png")
                            .arg(kShots)));

    // The quit shortcut, typed into the focused main window.
    if (!xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), m_window}))
        QVERIFY(xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), m_window}));
    QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("--clearmodifiers"), QStringLiteral("ctrl+q")}));
    QVERIFY2(m_program->waitForFinished(kStartTimeout),
             qPrintable(QStringLiteral("Ctrl+Q did not end the program; it said:\n") + output()));
    const QString said = output();
    QVERIFY2(m_program->exitStatus() == QProcess::NormalExit && m_program->exitCode() == 0,
             qPrintable(QStringLiteral("exit code %1; the program said:\n%2").arg(m_program->exitCode()).arg(said)));

    QFile prefs(prefsFile);
    QVERIFY2(prefs.open(QIODevice::ReadOnly), qPrintable(prefs.fileName()));
    const QStringList lines = QString::fromUtf8(prefs.readAll()).split(QLatin1Char('\n'));
    QVERIFY2(lines.size() >= 28, qPrintable(QString::number(lines.size())));
    QCOMPARE(lines.at(0), QStringLiteral("PrefsVersion"));
    QCOMPARE(lines.at(1), QStringLiteral("12"));
}

void TestRealX::imageListOffersToDeleteAnAddedPicture()
{
    // A flat green picture, added through the program's own open dialog and framing window.
    const QString picture = m_scratch.filePath(QStringLiteral("work/green.png"));
    QImage green(200, 150, QImage::Format_RGB32);
    green.fill(QColor(0, 160, 0));
    QVERIFY(green.save(picture, "PNG"));
    // A first start again, so that the board is known to be ready as in the first run.
    QFile::remove(m_scratch.filePath(QStringLiteral("config/Brandolfen/MacPrefsQuorvelle.txt")));
    startProgram();
    if (QTest::currentTestFailed())
        return;
    const auto output = [this] { return QString::fromLocal8Bit(m_program->readAll()); };
    if (!xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), m_window}))
        QVERIFY(xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), m_window}));
    QVERIFY(key(QStringLiteral("ctrl+p")));
    const QString open = waitForWindow(QStringLiteral("Choice of image"));
    QVERIFY2(!open.isEmpty(), qPrintable(QStringLiteral("no open dialog; the program said:\n") + output()));
    QVERIFY(xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), picture}));
    QVERIFY(key(QStringLiteral("Return")));
    const QString framing = waitForWindow(QStringLiteral("Framing and background color"));
    QVERIFY2(!framing.isEmpty(), qPrintable(QStringLiteral("no framing window; the program said:\n") + output()));
    QVERIFY(key(QStringLiteral("Return")));
    QVERIFY2(waitFor([&] { return visibleWindows(QStringLiteral("--name"), QStringLiteral("^Framing")).isEmpty(); },
                     kStepTimeout),
             "the framing window stayed up");

    // The list, scrolled to its end, where the added picture is the last row.
    QVERIFY(key(QStringLiteral("ctrl+l")));
    const QString list = waitForWindow(QStringLiteral("List of images"));
    QVERIFY2(!list.isEmpty(), qPrintable(QStringLiteral("no image list; the program said:\n") + output()));
    const auto at = [&](int x, int y) {
        return xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), list, QString::number(x),
                        QString::number(y)});
    };
    QVERIFY(at(60, 200));
    for (int i = 0; i < 30; ++i)
        QVERIFY(xdotool({QStringLiteral("click"), QStringLiteral("5")}));
    // The list's rows end at its bottom edge (16 + 315); the thumbnail column starts 25 in.
    const QRect cell(22 + 25, 331 - 50, 50, 50);
    QImage before;
    const auto isGreen = [](QRgb c) { return qGreen(c) > 130 && qRed(c) < 60 && qBlue(c) < 60; };
    QVERIFY2(waitFor(
                 [&] {
                     before = grab(QStringLiteral("list"), list);
                     return !before.isNull() && isGreen(before.pixel(cell.center()));
                 },
                 kStepTimeout),
             qPrintable(QStringLiteral("the added picture is not the last row of the list; screenshots in ") + kShots));
    // Whole beside the scroll bar: the red corners of the thumbnail's square show in its first and
    // its last column (the cell's own last column is the grid line).
    const auto redAt = [&](int x) {
        for (int y = cell.top(); y < cell.top() + 10; ++y) {
            if (isRed(before.pixel(x, y)))
                return true;
        }
        return false;
    };
    QVERIFY2(redAt(cell.left()) && redAt(cell.left() + 48),
             qPrintable(QStringLiteral("the thumbnail is cut; screenshots in ") + kShots));
    const QRect deleteButton(123, 212, 120, 20);
    const QColor background = before.pixelColor(deleteButton.center());

    QVERIFY(at(cell.center().x(), cell.center().y()));
    QVERIFY(xdotool({QStringLiteral("click"), QStringLiteral("1")}));
    QImage chosen;
    const auto isHighlight = [](QRgb c) { return qBlue(c) > qRed(c) + 60 && qBlue(c) > qGreen(c) + 20; };
    QVERIFY2(waitFor(
                 [&] {
                     chosen = grab(QStringLiteral("chosen"), list);
                     return !chosen.isNull() && chosen.pixelColor(deleteButton.center()) != background;
                 },
                 kStepTimeout),
             qPrintable(QStringLiteral("no Delete button after the click; screenshots in ") + kShots));
    QVERIFY2(isHighlight(chosen.pixel(22 + 2, cell.center().y())),
             qPrintable(QStringLiteral("the row shows no selection; screenshots in ") + kShots));
    QVERIFY(isGreen(chosen.pixel(cell.center())));

    QVERIFY(at(deleteButton.center().x(), deleteButton.center().y()));
    QVERIFY(xdotool({QStringLiteral("click"), QStringLiteral("1")}));
    QImage marked;
    QVERIFY2(waitFor(
                 [&] {
                     marked = grab(QStringLiteral("marked"), list);
                     return !marked.isNull() && !isGreen(marked.pixel(cell.center()));
                 },
                 kStepTimeout),
             qPrintable(QStringLiteral("Delete did not mark the picture; screenshots in ") + kShots));

    // Cancel keeps it; the quit ends the program.
    QVERIFY(key(QStringLiteral("Escape")));
    QVERIFY2(waitFor([&] { return visibleWindows(QStringLiteral("--name"), QStringLiteral("^List of images")).isEmpty(); },
                     kStepTimeout),
             "Escape left the image list up");
    if (!xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), m_window}))
        QVERIFY(xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), m_window}));
    QVERIFY(key(QStringLiteral("ctrl+q")));
    QVERIFY2(m_program->waitForFinished(kStartTimeout),
             qPrintable(QStringLiteral("Ctrl+Q did not end the program; it said:\n") + output()));
}

// Where the server shows a window's own area (without the window manager's frame), in screen pixels.
QRect TestRealX::windowGeometry(const QString& window)
{
    QProcess p;
    p.setProcessEnvironment(xEnvironment());
    p.start(kGrab, {QStringLiteral("--place"), window});
    if (!p.waitForFinished(kStepTimeout) || p.exitCode() != 0) {
        stop(&p);
        return {};
    }
    const QStringList n = QString::fromLatin1(p.readAllStandardOutput()).simplified().split(QLatin1Char(' '));
    return n.size() == 4 ? QRect(n.at(0).toInt(), n.at(1).toInt(), n.at(2).toInt(), n.at(3).toInt()) : QRect();
}

// Chooses a picture through the add command's open dialog; the framing window that comes up.
QString TestRealX::openPicture(const QString& path)
{
    if (!xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), m_window}))
        xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), m_window});
    if (!key(QStringLiteral("ctrl+p")) || waitForWindow(QStringLiteral("Choice of image")).isEmpty())
        return {};
    if (!xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), path})
        || !key(QStringLiteral("Return")))
        return {};
    return waitForWindow(QStringLiteral("Framing and background color"));
}

// Cancel in the framing window, then Return at its next showing, adds the picture; the window
// comes back where the player left it. Two pictures added then hide at the same centre, only the
// second drawn, and dragging there moves the second.
void TestRealX::returnAddsThePictureAndADragMovesTheNewOne()
{
    if (m_canvasTop <= 0)
        QSKIP("the board's place on the screen was not found");
    const auto writeFlat = [&](const char* name, const QColor& c) {
        const QString path = m_scratch.filePath(QStringLiteral("work/") + QLatin1String(name));
        QImage img(160, 160, QImage::Format_RGB32);
        img.fill(c);
        return img.save(path, "PNG") ? path : QString();
    };
    const QString magenta = writeFlat("magenta.png", QColor(255, 0, 255));
    const QString blue = writeFlat("blue.png", QColor(0, 0, 255));
    QVERIFY(!magenta.isEmpty() && !blue.isEmpty());
    QFile::remove(m_scratch.filePath(QStringLiteral("config/Brandolfen/MacPrefsQuorvelle.txt")));
    startProgram();
    if (QTest::currentTestFailed())
        return;
    const auto output = [this] { return QString::fromLocal8Bit(m_program->readAll()); };
    const auto gone = [&](const QString& title) {
        return waitFor([&] { return visibleWindows(QStringLiteral("--name"), QLatin1Char('^') + title).isEmpty(); },
                       kStepTimeout);
    };

    // The first showing: the player moves the window by its title bar, then presses Cancel.
    QString framing = openPicture(magenta);
    QVERIFY2(!framing.isEmpty(), qPrintable(QStringLiteral("no framing window; the program said:\n") + output()));
    QRect first;
    QVERIFY(waitFor([&] { return (first = windowGeometry(framing)).width() == 440; }, kStepTimeout));
    const QPoint title(first.x() + 100, first.y() - 8);
    QVERIFY(xdotool({QStringLiteral("mousemove"), QString::number(title.x()), QString::number(title.y())}));
    QVERIFY(xdotool({QStringLiteral("mousedown"), QStringLiteral("1")}));
    for (int step = 1; step <= 4; ++step)
        QVERIFY(xdotool({QStringLiteral("mousemove"), QString::number(title.x() - 15 * step),
                         QString::number(title.y() + 10 * step)}));
    QVERIFY(xdotool({QStringLiteral("mouseup"), QStringLiteral("1")}));
    QRect moved;
    QVERIFY2(waitFor([&] { return (moved = windowGeometry(framing)).topLeft() == first.topLeft() + QPoint(-60, 40); },
                     kStepTimeout),
             qPrintable(QStringLiteral("the title bar drag did not move the window from %1,%2")
                            .arg(first.x())
                            .arg(first.y())));
    QVERIFY(xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), framing, QStringLiteral("360"),
                     QStringLiteral("480")}));
    QVERIFY(xdotool({QStringLiteral("click"), QStringLiteral("1")}));
    QVERIFY2(gone(QStringLiteral("Framing")), "Cancel left the framing window up");

    // The second showing: where it was left, and Return adds the picture.
    framing = openPicture(magenta);
    QVERIFY2(!framing.isEmpty(), qPrintable(QStringLiteral("no framing window; the program said:\n") + output()));
    QRect again;
    QVERIFY(waitFor([&] { return (again = windowGeometry(framing)).width() == 440; }, kStepTimeout));
    QThread::msleep(500);
    again = windowGeometry(framing);
    QVERIFY2(again.topLeft() == moved.topLeft(),
             qPrintable(QStringLiteral("the framing window came back at %1,%2, not at %3,%4")
                            .arg(again.x())
                            .arg(again.y())
                            .arg(moved.x())
                            .arg(moved.y())));
    QVERIFY(key(QStringLiteral("Return")));
    QVERIFY2(gone(QStringLiteral("Framing")), "Return left the framing window up");

    QImage shot = grab(QStringLiteral("added"));
    QVERIFY(!shot.isNull());
    const QPoint centre(shot.width() / 2, m_canvasTop + (shot.height() - m_canvasTop) / 2);
    const auto near = [](QRgb c, QColor want) {
        return std::abs(qRed(c) - want.red()) + std::abs(qGreen(c) - want.green()) + std::abs(qBlue(c) - want.blue())
               < 60;
    };
    QVERIFY2(waitFor([&] { return near((shot = grab(QStringLiteral("added"))).pixel(centre), QColor(255, 0, 255)); },
                     kStepTimeout),
             qPrintable(QStringLiteral("Return did not add the picture: no thumbnail at the centre; screenshots in ")
                        + kShots));

    // A second picture, then a drag from the centre.
    framing = openPicture(blue);
    QVERIFY2(!framing.isEmpty(), qPrintable(QStringLiteral("no framing window; the program said:\n") + output()));
    QVERIFY(key(QStringLiteral("Return")));
    QVERIFY2(gone(QStringLiteral("Framing")), "Return left the framing window up");
    QVERIFY2(waitFor([&] { return near((shot = grab(QStringLiteral("second"))).pixel(centre), QColor(0, 0, 255)); },
                     kStepTimeout),
             qPrintable(QStringLiteral("the second picture is not drawn at the centre; screenshots in ") + kShots));
    const QPoint drop = centre + QPoint(-200, 100);
    const auto screenPoint = [&](QPoint p) {
        const QRect main = windowGeometry(m_window);
        return QStringList{QString::number(main.x() + p.x()), QString::number(main.y() + p.y())};
    };
    QVERIFY(xdotool(QStringList{QStringLiteral("mousemove")} + screenPoint(centre)));
    QVERIFY(xdotool(QStringList{QStringLiteral("mousemove")} + screenPoint(centre + QPoint(1, 0))));
    QVERIFY(xdotool({QStringLiteral("mousedown"), QStringLiteral("1")}));
    for (int step = 1; step <= 5; ++step)
        QVERIFY(xdotool(QStringList{QStringLiteral("mousemove")} + screenPoint(centre + (drop - centre) * step / 5)));
    QVERIFY(xdotool({QStringLiteral("mouseup"), QStringLiteral("1")}));
    QVERIFY2(waitFor([&] { return near((shot = grab(QStringLiteral("dragged"))).pixel(drop), QColor(0, 0, 255)); },
                     kStepTimeout),
             qPrintable(QStringLiteral("the new picture did not follow the drag; screenshots in ") + kShots));
    // The first picture is not drawn: nothing of it shows at the centre.
    QVERIFY2(!near(shot.pixel(centre), QColor(255, 0, 255)) && !near(shot.pixel(centre), QColor(0, 0, 255)),
             qPrintable(QStringLiteral("a thumbnail is left at the centre; screenshots in ") + kShots));

    // The About box too comes back where the player moved it.
    const auto openAbout = [&] {
        if (!xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), m_window}))
            xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), m_window});
        return key(QStringLiteral("ctrl+colon")) ? waitForWindow(QStringLiteral("About")) : QString();
    };
    QString about = openAbout();
    QVERIFY2(!about.isEmpty(), qPrintable(QStringLiteral("no About box; the program said:\n") + output()));
    QRect aboutAt;
    QVERIFY(waitFor([&] { return (aboutAt = windowGeometry(about)).width() > 0; }, kStepTimeout));
    const QPoint aboutTitle(aboutAt.x() + 60, aboutAt.y() - 8);
    QVERIFY(xdotool({QStringLiteral("mousemove"), QString::number(aboutTitle.x()), QString::number(aboutTitle.y())}));
    QVERIFY(xdotool({QStringLiteral("mousedown"), QStringLiteral("1")}));
    for (int step = 1; step <= 4; ++step)
        QVERIFY(xdotool({QStringLiteral("mousemove"), QString::number(aboutTitle.x() + 20 * step),
                         QString::number(aboutTitle.y() + 5 * step)}));
    QVERIFY(xdotool({QStringLiteral("mouseup"), QStringLiteral("1")}));
    QVERIFY2(waitFor([&] { return windowGeometry(about).topLeft() == aboutAt.topLeft() + QPoint(80, 20); },
                     kStepTimeout),
             "the title bar drag did not move the About box");
    aboutAt = windowGeometry(about);
    QVERIFY(key(QStringLiteral("Return")));
    QVERIFY2(gone(QStringLiteral("About")), "Return left the About box up");
    about = openAbout();
    QVERIFY(!about.isEmpty());
    QThread::msleep(500);
    const QRect aboutAgain = windowGeometry(about);
    QVERIFY2(aboutAgain.topLeft() == aboutAt.topLeft(),
             qPrintable(QStringLiteral("the About box came back at %1,%2, not at %3,%4")
                            .arg(aboutAgain.x())
                            .arg(aboutAgain.y())
                            .arg(aboutAt.x())
                            .arg(aboutAt.y())));
    QVERIFY(key(QStringLiteral("Return")));
    QVERIFY2(gone(QStringLiteral("About")), "Return left the About box up");

    if (!xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), m_window}))
        QVERIFY(xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), m_window}));
    QVERIFY(key(QStringLiteral("ctrl+q")));
    QVERIFY2(m_program->waitForFinished(kStartTimeout),
             qPrintable(QStringLiteral("Ctrl+Q did not end the program; it said:\n") + output()));
}

void TestRealX::cleanupTestCase()
{
    stop(m_program.get());
    stop(m_wm.get());
    stop(m_xvfb.get());
}

QTEST_MAIN(TestRealX)
#include "tst_realx.moc"
