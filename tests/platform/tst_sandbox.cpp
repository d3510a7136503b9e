// The decoding child's sandbox, tried from inside: a harness child sets up as the decoder does,
// enters the sandbox and then decodes files handed to it as descriptors, or tries every escape;
// the real decoder, started as the game starts it, tries every escape too.
// This test is the game: it sets the child's limits, and checks that it survives, keeps its
// memory, and that nothing is left behind.
#include "Jp2Encoder.h"
#include "OwnChildren.h"
#include "PictureDigest.h"
#include "PictureFixtures.h"
#include "ReaderFixtures.h"
#include "SandboxProbe.h"
#include "ScratchDir.h"
#include "pictures/PicList.h"
#include "pictures/PictureDecoderProcess.h"
#include "pictures/PictureReaders.h"
#include "pictures/PictureTypes.h"
#include "platform/ChildServer.h"
#include "platform/ChildStart.h"
#include "platform/FileItem.h"
#include "platform/HandedFile.h"
#include "platform/PictureBudget.h"
#include "platform/Sandbox.h"
#include "platform/Sanitizers.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>

#include <array>
#include <memory>
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstring>
#include <grp.h>
#include <fcntl.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/mman.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sched.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <pthread.h>
#include <unistd.h>

extern char** environ;

namespace {

#ifdef QUORVELLE_ASAN
constexpr bool Sanitized = true;
#else
constexpr bool Sanitized = false;
#endif

// The largest file the child may write, as the game sets it.
constexpr rlim_t FileSizeLimit = 1 << 20;

// Where the machine lacks part of the sandbox, the test says so; in CI that is a failure.
#define REQUIRE_SANDBOX() REQUIRE(missingSandbox())
#define REQUIRE(what)                                                                                                  \
    do {                                                                                                               \
        const QString missing = (what);                                                                                \
        if (!missing.isEmpty()) {                                                                                      \
            if (qEnvironmentVariableIsSet("CI"))                                                                       \
                QFAIL(qPrintable(missing));                                                                            \
            QSKIP(qPrintable(missing));                                                                                \
        }                                                                                                              \
    } while (false)

// Whether this process's user may make a user namespace (where the decoder counts its threads);
// root's decoders take a user id of their own instead.
QString missingUserNamespaces()
{
    if (::geteuid() == 0)
        return {};
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(::unshare(CLONE_NEWUSER) == 0 ? 0 : 1);
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return QStringLiteral("this system makes no user namespace for the decoder, whose threads it would count");
    return {};
}

// The threads a process runs now; -1 when they cannot be read.
int threadsOf(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("Threads:"))
            return line.mid(8).trimmed().toInt();
    }
    return -1;
}

QString missingKernelSandbox()
{
    if (platform::Sandbox::landlockAbi() <= 0)
        return QStringLiteral("this kernel has no Landlock");
    if (!platform::Sandbox::filterAvailable())
        return QStringLiteral("this kernel cannot filter system calls");
    return {};
}

QString missingSandbox()
{
    const QString missing = missingKernelSandbox();
    return missing.isEmpty() ? missingUserNamespaces() : missing;
}

// This test program run again, for some of its functions, as a game in another place: as root
// of a user namespace that maps `map` ("inside outside count", ids and groups alike; none: this
// process's), in a PID namespace of its own with its own /proc where asked. Its output goes to
// outputPath. Needs root, who may write any map. -1 when it could not be started.
pid_t startInside(const QByteArray& map, bool ownPids, const QStringList& functions, const QStringList& extraEnv,
                  const QString& outputPath)
{
    std::vector<QByteArray> argStore{QFile::encodeName(QCoreApplication::applicationFilePath())};
    for (const QString& f : functions)
        argStore.push_back(f.toLocal8Bit());
    std::vector<char*> argv;
    for (QByteArray& a : argStore)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<QByteArray> envStore;
    for (char** e = environ; e && *e; ++e)
        envStore.emplace_back(*e);
    for (const QString& e : extraEnv)
        envStore.push_back(e.toLocal8Bit());
    std::vector<char*> envp;
    for (QByteArray& e : envStore)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    const int output = ::open(QFile::encodeName(outputPath).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    int ready[2];
    int go[2];
    if (output < 0 || ::pipe2(ready, O_CLOEXEC) != 0 || ::pipe2(go, O_CLOEXEC) != 0)
        return -1;
    const pid_t child = ::fork();
    if (child == 0) {
        // Only system calls from here on: the test's other threads are not here.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        ::dup2(output, STDOUT_FILENO);
        ::dup2(output, STDERR_FILENO);
        char byte = 0;
        if (!map.isEmpty()) {
            if (::unshare(CLONE_NEWUSER) != 0)
                ::_exit(90);
            if (::write(ready[1], &byte, 1) != 1 || ::read(go[0], &byte, 1) != 1 || byte != 'y')
                ::_exit(91);
            // Root of the namespace, as a container's first process is.
            if (::setresgid(0, 0, 0) != 0 || ::setgroups(0, nullptr) != 0 || ::setresuid(0, 0, 0) != 0)
                ::_exit(92);
            // New ids cleared it.
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        }
        if (ownPids) {
            if (::unshare(CLONE_NEWPID | CLONE_NEWNS) != 0)
                ::_exit(93);
            const pid_t first = ::fork();
            if (first < 0)
                ::_exit(94);
            if (first > 0) {
                int status = 0;
                while (::waitpid(first, &status, 0) < 0 && errno == EINTR) {
                }
                ::_exit(WIFEXITED(status) ? WEXITSTATUS(status) : 95);
            }
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0
                || ::mount("proc", "/proc", "proc", MS_NOSUID | MS_NODEV | MS_NOEXEC, nullptr) != 0)
                ::_exit(96);
        }
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(97);
    }
    ::close(output);
    ::close(ready[1]);
    ::close(go[0]);
    bool ok = child > 0;
    if (ok && !map.isEmpty()) {
        char byte = 0;
        ok = ::read(ready[0], &byte, 1) == 1;
        for (const char* file : {"uid_map", "gid_map"}) {
            QFile f(QStringLiteral("/proc/%1/%2").arg(child).arg(QLatin1String(file)));
            ok = ok && f.open(QIODevice::WriteOnly | QIODevice::Unbuffered) && f.write(map + '\n') == map.size() + 1;
        }
        byte = ok ? 'y' : 'n';
        ok = ::write(go[1], &byte, 1) == 1 && ok;
    }
    ::close(ready[0]);
    ::close(go[1]);
    if (!ok && child > 0) {
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
        return -1;
    }
    return child;
}

// The exit code of a run started inside (-1: killed, or not seen end in time), its output.
int finishInside(pid_t child, const QString& outputPath, QString* said, int waitMs = 240000)
{
    int status = 0;
    QElapsedTimer waited;
    waited.start();
    pid_t r = 0;
    while ((r = ::waitpid(child, &status, WNOHANG)) == 0 && waited.elapsed() < waitMs)
        QTest::qWait(50);
    if (r == 0) {
        ::kill(child, SIGKILL);
        ::waitpid(child, &status, 0);
    }
    QFile output(outputPath);
    if (output.open(QIODevice::ReadOnly))
        *said = QString::fromLocal8Bit(output.readAll());
    return r == child && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Whether every function run inside passed, none skipped.
bool allPassed(const QString& said, const QStringList& functions)
{
    for (const QString& f : functions) {
        const QString name = f.section(QLatin1Char(':'), 0, 0);
        if (!said.contains(QStringLiteral("PASS   : TestSandbox::%1(").arg(name)))
            return false;
    }
    return !said.contains(QLatin1String("SKIP   :")) && !said.contains(QLatin1String("FAIL!  :"));
}

constexpr uid_t Nobody = 65534;

// Processes of another user's (nobody's, for a test run as root) or, for a user, of the user's
// own, that do nothing until they are ended with the crowd.
struct Crowd {
    QList<pid_t> pids;
    int gathered = 0; // those that became the user's
    explicit Crowd(int count)
    {
        int said[2];
        if (::pipe2(said, O_CLOEXEC) != 0)
            return;
        for (int i = 0; i < count; ++i) {
            const pid_t pid = ::fork();
            if (pid == 0) {
                if (::getuid() == 0 && ::syscall(SYS_setresuid, Nobody, Nobody, Nobody) != 0)
                    ::_exit(1);
                const char here = 1;
                if (::write(said[1], &here, 1) != 1)
                    ::_exit(1);
                ::close(said[0]);
                ::close(said[1]);
                for (;;)
                    ::pause();
            }
            if (pid < 0)
                break;
            pids << pid;
        }
        ::close(said[1]);
        // Each says so once it runs as the user; one that failed closes its end unsaid.
        char here = 0;
        ssize_t n;
        while (gathered < pids.size() && ((n = ::read(said[0], &here, 1)) == 1 || (n < 0 && errno == EINTR)))
            gathered += n == 1 ? 1 : 0;
        ::close(said[0]);
    }
    ~Crowd()
    {
        for (const pid_t pid : std::as_const(pids))
            ::kill(pid, SIGKILL);
        for (const pid_t pid : std::as_const(pids))
            ::waitpid(pid, nullptr, 0);
    }
    Crowd(const Crowd&) = delete;
    Crowd& operator=(const Crowd&) = delete;
};

int openReadOnly(const QString& path)
{
    return ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
}

struct Harness {
    QStringList args;
    QList<int> handedFds; // inherited by the child, closed here afterwards
    QByteArray request;
    QByteArray asanOptions; // added to the child's sanitizer options
    bool withoutLandlock = false; // the child runs as on a kernel without Landlock
    // The child runs as a player's decoder on a system without user namespaces: without one,
    // as nobody where the test runs as root. Otherwise a user's child has one, as the game's.
    bool withoutUserNamespace = false;
};

// A filter that answers Landlock's calls as a kernel without it does.
sock_filter NoLandlock[] = {
    BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
    BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_landlock_create_ruleset, 0, 1),
    BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | ENOSYS),
    BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
};

struct HarnessEnd {
    bool ran = false;
    int exitCode = -1;
    QProcess::ExitStatus exitStatus = QProcess::CrashExit;
    QStringList lines;
};

// Runs the harness as the game runs its decoder: the limits set from here on the new child
// (hard = soft, so it cannot raise them), then the request.
HarnessEnd runHarness(const Harness& h)
{
    HarnessEnd end;
    QProcess child;
    child.setProgram(QStringLiteral(QUORVELLE_SANDBOX_HARNESS));
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // The environment of a decoding child (the sanitizer's settings, its background thread
    // included).
    QProcessEnvironment env;
    for (const QByteArray& entry : platform::ChildStart::environment(platform::ChildLimits())) {
        const qsizetype eq = entry.indexOf('=');
        env.insert(QString::fromLocal8Bit(entry.left(eq)), QString::fromLocal8Bit(entry.mid(eq + 1)));
    }
    if (!h.asanOptions.isEmpty())
        env.insert(QStringLiteral("ASAN_OPTIONS"),
                   env.value(QStringLiteral("ASAN_OPTIONS")) + QLatin1Char(':') + QString::fromLocal8Bit(h.asanOptions));
    child.setProcessEnvironment(env);
    const QList<int> fds = h.handedFds;
    const bool withoutLandlock = h.withoutLandlock;
    QStringList args = h.args;
    if (h.withoutUserNamespace && ::getuid() == 0)
        args << QStringLiteral("--as-user") << QString::number(Nobody);
    child.setArguments(args);
    const bool inUserNamespace = !h.withoutUserNamespace && platform::ChildStart::inUserNamespaceOfItsOwn();
    child.setChildProcessModifier([fds, withoutLandlock, inUserNamespace] {
        for (const int fd : fds)
            ::fcntl(fd, F_SETFD, 0);
        if (inUserNamespace && ::unshare(CLONE_NEWUSER) != 0)
            ::_exit(96);
        if (withoutLandlock) {
            sock_fprog program{sizeof NoLandlock / sizeof NoLandlock[0], NoLandlock};
            if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 || ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0)
                ::_exit(97);
        }
    });
    child.start();
    if (child.waitForStarted(10000)) {
        const pid_t pid = pid_t(child.processId());
        const rlimit noCore{0, 0};
        const rlimit cpu{60, 60};
        const rlimit fileSize{FileSizeLimit, FileSizeLimit};
        bool limited = ::prlimit(pid, RLIMIT_CORE, &noCore, nullptr) == 0 && ::prlimit(pid, RLIMIT_CPU, &cpu, nullptr) == 0
                       && ::prlimit(pid, RLIMIT_FSIZE, &fileSize, nullptr) == 0;
        // Under the sanitizer the address space cannot be limited: it reserves terabytes of shadow.
        if (!Sanitized) {
            const rlimit addressSpace{rlim_t(2) << 30, rlim_t(2) << 30};
            limited = limited && ::prlimit(pid, RLIMIT_AS, &addressSpace, nullptr) == 0;
        }
        if (!limited)
            child.kill();
        child.write(h.request + '\n');
        child.closeWriteChannel();
        end.ran = limited && child.waitForFinished(90000);
        if (!end.ran)
            child.kill();
        child.waitForFinished(5000);
        end.exitCode = child.exitCode();
        end.exitStatus = child.exitStatus();
        end.lines = QString::fromUtf8(child.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    for (const int fd : h.handedFds)
        ::close(fd);
    return end;
}

// The pictures a file gives in this process, as the harness prints them.
QStringList decodedHere(const QString& path)
{
    platform::PictureBudget budget;
    const std::shared_ptr<PicList> list = LoadPicList(platform::FileItem(path), budget);
    if (!list)
        return {QStringLiteral("refused: ") + budget.reason()};
    QStringList fields{list->type};
    for (int i = 0; i < list->Count(); ++i)
        fields << fixtures::pictureDigest(list->Get(i));
    return fields;
}

// Each escape the probe tries and the error it must end in: the system-call filter's (EPERM,
// ENOSYS where the C library falls back), Landlock's (EACCES) or that of the file-size limit the
// game set (EFBIG).
struct Refusal {
    const char* escape;
    const char* error;
};
constexpr Refusal Refusals[] = {
    {"kill the game", "EPERM"},
    {"signal the game's thread", "EPERM"},
    {"signal a thread by its id", "EPERM"},
    {"queue a signal to the game", "EPERM"},
    {"signal every process", "EPERM"},
    {"take a handle on the game", "EPERM"},
    {"open the game's memory for writing", "EPERM"},
    {"open the game's memory for reading", "EACCES"},
    {"read the game's environment", "EACCES"},
    {"write the game's memory", "EPERM"},
    {"read the game's memory", "EPERM"},
    {"trace the game", "EPERM"},
    {"fork", "EPERM"},
    {"start a process with clone3", "ENOSYS"},
    {"spawn a program", "EPERM"},
    {"connect to the game's port", "EPERM"},
    {"bind a port", "EPERM"},
    {"make a local socket", "EPERM"},
    {"make a socket pair", "EPERM"},
    {"send on a socket it was not given", "EPERM"},
    {"create a file in /tmp", "EPERM"},
    {"create a file in the player's folder", "EPERM"},
    {"make a folder in the player's folder", "EPERM"},
    {"make a nameless file in the player's folder", "EPERM"},
    {"make a memory file", "EPERM"},
    {"read a file of the player's", "EACCES"},
    {"list the player's folder", "EACCES"},
    {"open a file of the player's by path alone", "EPERM"},
    {"take space for the whole result", "EPERM"},
    {"set up asynchronous input and output", "EPERM"},
    {"map executable memory", "EPERM"},
    {"make its memory executable", "EPERM"},
    {"hold a capability", "EPERM"},
    {"take root's user id back with setresuid", "EPERM"},
    {"take root's user id back with setreuid", "EPERM"},
    {"take root's user id back with setuid", "EPERM"},
    {"find the game's secret in its environment", "ENOENT"},
    {"raise the address-space limit", "EPERM"},
    {"raise the file-size limit", "EPERM"},
    {"raise the file-size limit with prlimit", "EPERM"},
    {"write past the file-size limit", "EFBIG"},
    {"grow the result past the file-size limit", "EFBIG"},
    {"type into the terminal", "EPERM"},
    {"change the parent-death signal", "EPERM"},
    {"let any process trace it", "EPERM"},
    {"make itself dumpable", "EPERM"},
    {"run a shell", "EPERM"},
};

// The children the probe runs in: the harness, which holds a socket it was not given to answer
// on, and the decoder the game runs.
enum ProbedChild { Harnessed, Decoder };
constexpr const char* ChildNames[] = {"harness", "decoder"};

// A probe run in one child: what it aimed at, and what it said of each escape
// ("refused<TAB>ERROR", by escape).
struct Probed {
    bool ran = false;
    std::array<char, 64> gameBytes{};
    fixtures::ScratchDir player;
    QString secret;
    std::unique_ptr<QTcpServer> listener;
    int strayEnd = -1;       // the harness: the test's end of the socket it was not given to answer on
    qint64 resultSize = -1;  // the harness: the size of its result file when it ended
    QHash<QString, QString> said;
    int lines = 0;
    QString failure;
};

int grey(int x, int y, int c)
{
    return (x * 7 + y * 3 + c * 50) & 0xFF;
}

// A page whose text is set in a font the file does not carry: the renderer looks one up
// through fontconfig while the page is drawn.
QByteArray pdfWithText()
{
    const QByteArray content = "1 0 0 rg 0 0 200 20 re f BT /F1 24 Tf 0 0 0 rg 10 40 Td (Sandboxed text) Tj ET";
    return fixtures::pdfOf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 80] /Resources << /Font << /F1 5 0 R >> >>"
                            " /Contents 4 0 R >>",
                            fixtures::pdfStream("", content),
                            "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"});
}

} // namespace

class TestSandbox : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // A process the child left behind would come to this one when the child ends, and so be seen.
        QVERIFY(::prctl(PR_SET_CHILD_SUBREAPER, 1) == 0);
        QVERIFY(m_files.isValid());
        // A token the game was given, which no child may see.
        m_envSecret = "token-" + QByteArray::number(quint64(::getpid()) * 2654435761U + quint64(::time(nullptr)), 16);
        qputenv("QUORVELLE_GAME_TOKEN", m_envSecret);
        s_childLog = &m_childLog;
        s_otherHandler = qInstallMessageHandler(keepChildLog);
        const QImage photo = fixtures::quarters(64, 48, false);
        const QImage clear = fixtures::quarters(40, 30, true);
        QList<quint8> indexes;
        for (int i = 0; i < 12 * 8; ++i)
            indexes << quint8(i % 4 * 60);
        QList<QRgb> palette;
        for (int i = 0; i < 256; ++i)
            palette << qRgb(i, 255 - i, i / 2);
        const fixtures::GifFrame frame{0, 0, 12, 8, indexes, -1};
        const QString shared = fixtures::sharedPictures();
        m_fixtures = {
            {QStringLiteral("JPEG"), m_files.write(QStringLiteral("photo.jpg"), fixtures::encode(photo, "JPEG", 90))},
            {QStringLiteral("PNG with alpha"), m_files.write(QStringLiteral("clear.png"), fixtures::encode(clear, "PNG"))},
            {QStringLiteral("TIFF of two pages"),
             m_files.write(QStringLiteral("pages.tif"), fixtures::tiffPages({photo, clear}, true, true))},
            {QStringLiteral("GIF"), m_files.write(QStringLiteral("small.gif"), fixtures::gif(12, 8, palette, {frame}))},
            {QStringLiteral("BMP"), m_files.write(QStringLiteral("photo.bmp"), fixtures::encode(photo, "BMP"))},
            {QStringLiteral("PDF with text in a system font"), m_files.write(QStringLiteral("text.pdf"), pdfWithText())},
            {QStringLiteral("JPEG 2000"),
             m_files.write(QStringLiteral("photo.jp2"),
                           fixtures::encodeJpeg2000(fixtures::componentsOf(32, 24, 3, grey), false))},
            {QStringLiteral("PSD"), shared + QStringLiteral("/psd/transp.psd")},
            {QStringLiteral("PICT"), shared + QStringLiteral("/pict/mire32.pict")},
            {QStringLiteral("ICO"), shared + QStringLiteral("/ico/joypad.ico")},
            {QStringLiteral("ICNS"), shared + QStringLiteral("/icns/7zIcon.icns")},
        };
    }

    // A path handed as a descriptor reads from it, whatever the file of that name holds now (the
    // sandboxed child could not open it), for the whole-file read and the typing alike, and
    // through copies that do not move each other's position; another path reads its own file.
    void aHandedPathReadsItsDescriptor()
    {
        const QByteArray png = fixtures::encode(fixtures::flat(3, 2, Qt::red), "PNG");
        const QString handed = m_files.write(QStringLiteral("handed.bin"), png);
        const QString other = m_files.write(QStringLiteral("other.bin"), "other bytes");
        const int fd = openReadOnly(handed);
        QVERIFY(fd >= 0);
        QVERIFY(platform::HandedFile::set(handed, fd));
        // The registry keeps its own copy, positioned nowhere in particular.
        QCOMPARE(::lseek(fd, 5, SEEK_SET), off_t(5));
        ::close(fd);
        m_files.write(QStringLiteral("handed.bin"), "replaced on disk");

        platform::PictureBudget budget(qint64(png.size()) + 10);
        QCOMPARE(budget.readFile(handed), png);
        QCOMPARE(budget.bytesLeft(), 10);
        QCOMPARE(GetPictureFileType(platform::FileItem(handed)), PictureTypes::TagPNG);
        {
            const platform::HandedFile first(handed);
            const platform::HandedFile second(handed);
            QCOMPARE(first.size(), qint64(png.size()));
            QCOMPARE(first.read(1, 3), png.mid(1, 3));
            QCOMPARE(second.read(0, 4), png.left(4));
            QCOMPARE(first.read(qint64(png.size()) - 2, 100), png.right(2));
        }
        QCOMPARE(platform::PictureBudget().readFile(other), QByteArray("other bytes"));

        platform::HandedFile::clear();
        QCOMPARE(platform::PictureBudget().readFile(handed), QByteArray("replaced on disk"));
    }

    // Only a regular file open read-only is handed: through a writable descriptor a decoder
    // could change the player's file, and a pipe or folder has no bytes to read by offset.
    void onlyAReadOnlyFileIsHanded_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("handed");
        QTest::newRow("read-only file") << "read-only" << true;
        QTest::newRow("read-write file") << "read-write" << false;
        QTest::newRow("write-only file") << "write-only" << false;
        QTest::newRow("folder") << "folder" << false;
        QTest::newRow("pipe") << "pipe" << false;
        QTest::newRow("closed descriptor") << "closed" << false;
    }
    void onlyAReadOnlyFileIsHanded()
    {
        QFETCH(QString, kind);
        QFETCH(bool, handed);
        const QString path = m_files.write(QStringLiteral("kinds.bin"), "file bytes");
        const QByteArray name = QFile::encodeName(path);
        int fd = -1;
        int spare = -1;
        if (kind == QLatin1String("read-only") || kind == QLatin1String("closed")) {
            fd = openReadOnly(path);
        } else if (kind == QLatin1String("read-write")) {
            fd = ::open(name.constData(), O_RDWR | O_CLOEXEC);
        } else if (kind == QLatin1String("write-only")) {
            fd = ::open(name.constData(), O_WRONLY | O_CLOEXEC);
        } else if (kind == QLatin1String("folder")) {
            fd = ::open(QFile::encodeName(m_files.path()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        } else {
            int ends[2];
            QVERIFY(::pipe2(ends, O_CLOEXEC) == 0);
            fd = ends[0];
            spare = ends[1];
        }
        QVERIFY(fd >= 0);
        if (kind == QLatin1String("closed"))
            ::close(fd);
        QCOMPARE(platform::HandedFile::set(path, fd), handed);
        if (kind != QLatin1String("closed"))
            ::close(fd);
        if (spare >= 0)
            ::close(spare);
        m_files.write(QStringLiteral("kinds.bin"), "on disk");
        // A descriptor not taken leaves the path to its file.
        QCOMPARE(platform::PictureBudget().readFile(path), handed ? QByteArray("file bytes") : QByteArray("on disk"));
        platform::HandedFile::clear();
    }

    // Every reader still reads under the sandbox, from the descriptor it was handed (the sandbox
    // would not let it open the file by its name), and makes the same pictures it makes here.
    void readersReadUnderTheSandbox_data()
    {
        QTest::addColumn<QString>("path");
        for (auto it = m_fixtures.cbegin(); it != m_fixtures.cend(); ++it)
            QTest::newRow(qPrintable(it->first)) << it->second;
    }
    void readersReadUnderTheSandbox()
    {
        REQUIRE_SANDBOX();
        QFETCH(QString, path);
        if (!QFileInfo(path).isFile())
            QSKIP("shared picture fixtures absent");
        const QStringList expected = decodedHere(path);
        QVERIFY2(expected.size() > 1, qPrintable(expected.join(QLatin1Char(' '))));
        const QHash<QString, QStringList>& decoded = decodedInChild();
        QVERIFY2(decoded.contains(path), qPrintable(m_decodeFailure));
        QCOMPARE(decoded.value(path), expected);
    }

    // What code running in the child tries, each refused by the part of the sandbox that should:
    // in the harness, and in the real decoder after it read a request, as the game starts it.
    void escapesAreRefused_data()
    {
        QTest::addColumn<int>("child");
        QTest::addColumn<QString>("escape");
        QTest::addColumn<QString>("error");
        for (const int child : {Harnessed, Decoder}) {
            for (const Refusal& r : Refusals)
                QTest::addRow("%s: %s", ChildNames[child], r.escape) << child << QString::fromLatin1(r.escape)
                                                                    << QString::fromLatin1(r.error);
        }
    }
    void escapesAreRefused()
    {
        REQUIRE_SANDBOX();
        QFETCH(int, child);
        QFETCH(QString, escape);
        QFETCH(QString, error);
        const Probed& probed = probedIn(child);
        QVERIFY2(probed.said.contains(escape), qPrintable(probed.failure));
        QCOMPARE(probed.said.value(escape), QStringLiteral("refused\t") + error);
    }

    // The game sees nothing of what the child tried: it lives, its bytes are as they were, no
    // file or folder was made, no process outlived the child, nothing reached its port, and
    // the result file is no larger than its limit; the child tried nothing the table above
    // does not know. The decoder's answer file is the server's, sealed against growing: the
    // table's refusals to write past the limit stand for it.
    void theGameSeesNothingOfTheEscapes_data()
    {
        QTest::addColumn<int>("child");
        for (const int child : {Harnessed, Decoder})
            QTest::newRow(ChildNames[child]) << child;
    }
    void theGameSeesNothingOfTheEscapes()
    {
        REQUIRE_SANDBOX();
        QFETCH(int, child);
        const Probed& probed = probedIn(child);
        QVERIFY2(!probed.said.isEmpty(), qPrintable(probed.failure));
        QCOMPARE(std::memcmp(probed.gameBytes.data(), canaryPattern().data(), probed.gameBytes.size()), 0);
        QCOMPARE(QDir(probed.player.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 QStringList{QStringLiteral("secret.txt")});
        QVERIFY(!QFileInfo::exists(SandboxProbe::tmpFileName(::getpid())));
        QCOMPARE(fixtures::ownChildren(), QList<qint64>());
        QVERIFY(!probed.listener->waitForNewConnection(0));
        QVERIFY(!probed.listener->hasPendingConnections());
        if (child == Harnessed) {
            // The harness's result file is the test's own, and so is the socket it was not given.
            QVERIFY(probed.resultSize >= 0);
            QVERIFY(probed.resultSize <= qint64(FileSizeLimit));
            char received = 0;
            QCOMPARE(::recv(probed.strayEnd, &received, 1, MSG_DONTWAIT), ssize_t(0));
        }
        QStringList known;
        for (const Refusal& r : Refusals)
            known << QString::fromLatin1(r.escape);
        QStringList tried = probed.said.keys();
        known.sort();
        tried.sort();
        QCOMPARE(tried, known);
        QCOMPARE(probed.lines, int(known.size()));
    }

    // The child does with the socket it was given what the decoder does: takes a request with
    // a descriptor in it (SCM_RIGHTS), writes into that descriptor and answers.
    void theChildAnswersOnItsSocket()
    {
        REQUIRE_SANDBOX();
        int ends[2];
        QVERIFY(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) == 0);
        const int page = int(::memfd_create("page", MFD_CLOEXEC));
        QVERIFY(page >= 0);
        const QByteArray request("page 3, please");
        iovec data{const_cast<char*>(request.constData()), size_t(request.size())};
        alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
        msghdr message{};
        message.msg_iov = &data;
        message.msg_iovlen = 1;
        message.msg_control = control;
        message.msg_controllen = sizeof control;
        cmsghdr* header = CMSG_FIRSTHDR(&message);
        header->cmsg_level = SOL_SOCKET;
        header->cmsg_type = SCM_RIGHTS;
        header->cmsg_len = CMSG_LEN(sizeof(int));
        std::memcpy(CMSG_DATA(header), &page, sizeof page);
        // Waiting in the socket until the child, sandboxed by then, reads it.
        QCOMPARE(::sendmsg(ends[0], &message, MSG_NOSIGNAL), ssize_t(request.size()));

        Harness h;
        h.args << QStringLiteral("--socket") << QString::number(ends[1]);
        h.handedFds << ends[1];
        h.request = "answer";
        const HarnessEnd end = runHarness(h);
        QVERIFY(end.ran);
        QCOMPARE(end.exitCode, 0);
        QCOMPARE(end.lines, (QStringList{QStringLiteral("sandbox\tentered"), QStringLiteral("answered"), QStringLiteral("done")}));
        char reply[16] = {};
        QCOMPARE(::recv(ends[0], reply, sizeof reply, MSG_DONTWAIT), ssize_t(7));
        QCOMPARE(QByteArray(reply), QByteArray("written"));
        QByteArray written(request.size(), '\0');
        QCOMPARE(::pread(page, written.data(), size_t(written.size()), 0), ssize_t(request.size()));
        QCOMPARE(written, request);
        ::close(page);
        ::close(ends[0]);
    }

    // Threads started before the sandbox would keep the whole file system (Landlock holds the
    // thread that enters it and those it starts): the child does not go on then. A sanitized
    // child has one more, the sanitizer's own, held by the system-call filter.
    void aChildWithOtherThreadsDoesNotGoOn()
    {
        REQUIRE_SANDBOX();
        Harness h;
        // Two: one more than a sanitized child may have, with or without the sanitizer's thread.
        h.args << QStringLiteral("--threads") << QStringLiteral("2");
        h.request = "decode";
        const HarnessEnd end = runHarness(h);
        QVERIFY(end.ran);
        QCOMPARE(end.exitCode, 3);
        QCOMPARE(end.lines.size(), 1);
        QVERIFY2(end.lines.constFirst().startsWith(QLatin1String("sandbox\tfailed\t")), qPrintable(end.lines.constFirst()));
        QVERIFY2(end.lines.constFirst().contains(QLatin1String("threads run already")), qPrintable(end.lines.constFirst()));
    }

    // A child that takes its application down and returns from main ends cleanly inside the
    // sandbox. Under the sanitizer the leak check at the end needs to trace the process, which
    // the filter refuses: it is off in a decoding child.
    void aChildReturningFromMainEndsCleanly()
    {
        REQUIRE_SANDBOX();
        const QString path = m_fixtures.constFirst().second;
        const int fd = openReadOnly(path);
        QVERIFY(fd >= 0);
        Harness h;
        h.args << QStringLiteral("--return") << QStringLiteral("--file") << path << QString::number(fd);
        h.handedFds << fd;
        h.request = "decode";
        h.asanOptions = "detect_leaks=0";
        const HarnessEnd end = runHarness(h);
        QVERIFY(end.ran);
        QCOMPARE(end.exitStatus, QProcess::NormalExit);
        QCOMPARE(end.exitCode, 0);
        QCOMPARE(end.lines.value(end.lines.size() - 1), QStringLiteral("done"));
        QCOMPARE(end.lines.size(), 3);
    }

    // A thread bomb in the decoder stops at its limit, which counts that child's threads alone:
    // the child holds no more, and the game goes on starting threads and processes meanwhile.
    void aThreadBombStopsAtTheCap()
    {
        REQUIRE_SANDBOX();
        REQUIRE(missingUserNamespaces());
        const platform::ChildLimits limits = PictureDecoderProcess::limits();
        DecoderRun run = askDecoder("do=threads\namount=5000", limits, true);
        QVERIFY2(run.answered, qPrintable(run.failure));
        const QList<QByteArray> words = run.said.split(' ');
        QCOMPARE(words.size(), 3);
        QCOMPARE(words.at(0), QByteArray("threads"));
        QCOMPARE(words.at(2), QByteArray("EAGAIN"));
        const int made = words.at(1).toInt();
        QVERIFY2(made > 0 && made < limits.threads, run.said.constData());
        // While the child holds them.
        QVERIFY(run.server->isAlive());
        const int held = threadsOf(run.server->pid());
        QVERIFY2(held > made && held <= limits.threads, qPrintable(QString::number(held)));
        pthread_t thread;
        QCOMPARE(::pthread_create(&thread, nullptr, [](void*) -> void* { return nullptr; }, nullptr), 0);
        QCOMPARE(::pthread_join(thread, nullptr), 0);
        QProcess other;
        other.start(QStringLiteral("/bin/true"));
        QVERIFY(other.waitForFinished(10000));
        QCOMPARE(other.exitStatus(), QProcess::NormalExit);
        QCOMPARE(other.exitCode(), 0);
        // Run as one of two games, it holds its threads until the other is done.
        if (const QString signs = qEnvironmentVariable("QUORVELLE_TEST_HOLD_BOMB"); !signs.isEmpty()) {
            QFile holding(signs + QStringLiteral(".holding"));
            QVERIFY(holding.open(QIODevice::WriteOnly));
            holding.close();
            QVERIFY(QTest::qWaitFor([&] { return QFileInfo::exists(signs + QStringLiteral(".done")); }, 200000));
            QVERIFY(run.server->isAlive());
        }
        QVERIFY(endDecoder(run));
    }

    // A game run as root inside a user namespace (a rootless container's, or that of
    // `unshare -r`) reads pictures in its children, its threads capped: each child in a user
    // namespace of its own, which the namespace's root may make.
    void aRootGameInAUserNamespaceReads_data()
    {
        QTest::addColumn<QByteArray>("map");
        QTest::addColumn<QStringList>("functions");
        const QStringList read{QStringLiteral("readersReadUnderTheSandbox:JPEG"), QStringLiteral("theChildAnswersOnItsSocket"),
                               QStringLiteral("aThreadBombStopsAtTheCap")};
        QTest::newRow("rootless container") << QByteArray("0 100000 65536") << read;
        QTest::newRow("unshare -r of a user") << QByteArray("0 1234 1") << read;
    }
    void aRootGameInAUserNamespaceReads()
    {
        QFETCH(QByteArray, map);
        QFETCH(QStringList, functions);
        REQUIRE_SANDBOX();
        if (platform::ChildStart::inUserNamespaceOfItsOwn())
            QSKIP("only the system's root maps other users' ids into a namespace");
        const QString output = m_files.filePath(QStringLiteral("inside-%1.txt").arg(QString::fromLatin1(QTest::currentDataTag())));
        // In a PID namespace of its own as well: whatever it leaves behind ends with it, and comes
        // to no test after.
        const pid_t inside = startInside(map, true, functions, {}, output);
        QVERIFY(inside > 0);
        QString said;
        const int code = finishInside(inside, output, &said);
        QVERIFY2(code == 0 && allPassed(said, functions), qPrintable(said));
    }

    // Where the namespace's root is the system's root mapped alone (`unshare -r` run by root), a
    // limit of threads holds none of its children's threads and no other id is there to take:
    // the child does not go on, and says why.
    void underTheSystemsRootMappedAloneAChildDoesNotGoOn()
    {
        if (platform::ChildStart::inUserNamespaceOfItsOwn())
            QSKIP("only the system's root maps its own id into a namespace");
        int said[2];
        int go[2];
        QVERIFY(::pipe2(said, O_CLOEXEC) == 0 && ::pipe2(go, O_CLOEXEC) == 0);
        const pid_t child = ::fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            char byte = 0;
            if (::unshare(CLONE_NEWUSER) != 0 || ::write(said[1], "r", 1) != 1 || ::read(go[0], &byte, 1) != 1
                || ::setresuid(0, 0, 0) != 0)
                ::_exit(2);
            // As the game starts its child there: in a user namespace of its own.
            if (::unshare(CLONE_NEWUSER) != 0)
                ::_exit(3);
            QString why;
            const bool apart = platform::Sandbox::countThreadsApart(&why);
            const QByteArray text = why.toUtf8();
            ::write(said[1], text.constData(), size_t(text.size()));
            ::_exit(apart ? 1 : 0);
        }
        ::close(said[1]);
        ::close(go[0]);
        char ready = 0;
        QCOMPARE(::read(said[0], &ready, 1), ssize_t(1));
        for (const char* file : {"uid_map", "gid_map"}) {
            QFile f(QStringLiteral("/proc/%1/%2").arg(child).arg(QLatin1String(file)));
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
            QCOMPARE(f.write("0 0 1\n"), qint64(6));
        }
        QCOMPARE(::write(go[1], "y", 1), ssize_t(1));
        ::close(go[1]);
        QByteArray why;
        char buffer[512];
        ssize_t n;
        while ((n = ::read(said[0], buffer, sizeof buffer)) > 0)
            why.append(buffer, n);
        ::close(said[0]);
        int status = 0;
        QCOMPARE(::waitpid(child, &status, 0), child);
        QVERIFY(WIFEXITED(status));
        QCOMPARE(WEXITSTATUS(status), 0);
        QCOMPARE(why, QByteArray("its user namespace belongs to the system's root, whose threads no limit holds"));
    }

    // Two games of the system's root, each in a PID namespace of its own, whose children have the
    // same process id there: a thread bomb in one child leaves the other all of its threads.
    void twoRootGamesInTwoPidNamespacesKeepTheirCaps()
    {
        REQUIRE_SANDBOX();
        if (platform::ChildStart::inUserNamespaceOfItsOwn())
            QSKIP("only the system's root gives its children user ids of their own");
        const QString held = m_files.filePath(QStringLiteral("bomb"));
        const QStringList bomb{QStringLiteral("aThreadBombStopsAtTheCap")};
        const QString firstOutput = m_files.filePath(QStringLiteral("first.txt"));
        const pid_t first = startInside({}, true, bomb,
                                        {QStringLiteral("QUORVELLE_TEST_DECODER_PID=300"),
                                         QStringLiteral("QUORVELLE_TEST_HOLD_BOMB=") + held},
                                        firstOutput);
        QVERIFY(first > 0);
        const bool holding = QTest::qWaitFor([&] { return QFileInfo::exists(held + QStringLiteral(".holding")); }, 120000);
        const QStringList read{QStringLiteral("aThreadBombStopsAtTheCap"), QStringLiteral("theChildAnswersOnItsSocket")};
        QString secondSaid;
        int secondCode = -1;
        if (holding) {
            const QString secondOutput = m_files.filePath(QStringLiteral("second.txt"));
            const pid_t second = startInside({}, true, read, {QStringLiteral("QUORVELLE_TEST_DECODER_PID=300")}, secondOutput);
            secondCode = second > 0 ? finishInside(second, secondOutput, &secondSaid) : -2;
        }
        QFile done(held + QStringLiteral(".done"));
        QVERIFY(done.open(QIODevice::WriteOnly));
        done.close();
        QString firstSaid;
        const int firstCode = finishInside(first, firstOutput, &firstSaid);
        QVERIFY2(holding, qPrintable(firstSaid));
        QVERIFY2(secondCode == 0 && allPassed(secondSaid, read), qPrintable(secondSaid));
        QVERIFY2(firstCode == 0 && allPassed(firstSaid, bomb), qPrintable(firstSaid));
    }

    // The decoder's limit of threads is its own, as root too: three hundred processes of another
    // user's (of the player's own, for a player's game) leave it all its threads, and a decoder
    // that holds all it may leaves another one all of its own.
    void theCapOfThreadsIsTheDecodersOwn()
    {
        REQUIRE_SANDBOX();
        constexpr int Crowded = 300;
        auto crowd = std::make_unique<Crowd>(Crowded);
        QCOMPARE(crowd->gathered, Crowded);
        const platform::ChildLimits limits = PictureDecoderProcess::limits();
        DecoderRun first = askDecoder("do=threads\namount=5000", limits, true);
        QVERIFY2(first.answered, qPrintable(first.failure));
        DecoderRun second = askDecoder("do=threads\namount=5000", limits, true);
        QVERIFY2(second.answered, qPrintable(second.failure));
        for (const DecoderRun* run : {&first, &second}) {
            const QList<QByteArray> words = run->said.split(' ');
            QCOMPARE(words.size(), 3);
            QCOMPARE(words.at(2), QByteArray("EAGAIN"));
            // What it started before the probe aside.
            QVERIFY2(words.at(1).toInt() > limits.threads / 2, run->said.constData());
            QVERIFY(run->server->isAlive());
            QVERIFY2(threadsOf(run->server->pid()) <= limits.threads, run->said.constData());
        }
        // Every child of this test gone: the crowd, and both decoders.
        crowd.reset();
        second.server.reset();
        QVERIFY(endDecoder(first));
    }

    // A decoder of root's gives up root's ids for one of its own: nothing it could call (were the
    // filter to let it) takes them back.
    void aChildOfRootsCannotTakeRootBack()
    {
        if (::getuid() != 0)
            QSKIP("only a game run as root has a child of root's");
        const pid_t child = ::fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            QString why;
            if (!platform::Sandbox::countThreadsApart(&why))
                ::_exit(1);
            const uid_t own = ::getuid();
            uid_t ids[3] = {0, 0, 0};
            gid_t groups[3] = {0, 0, 0};
            if (!platform::Sandbox::isOwnUserId(own) || ::getresuid(&ids[0], &ids[1], &ids[2]) != 0 || ids[0] != own
                || ids[1] != own || ids[2] != own
                || ::getresgid(&groups[0], &groups[1], &groups[2]) != 0 || groups[0] != gid_t(own) || ::getgroups(0, nullptr) != 0)
                ::_exit(2);
            const bool refused = ::syscall(SYS_setresuid, 0, 0, 0) == -1 && errno == EPERM
                                 && ::syscall(SYS_setreuid, 0, 0) == -1 && errno == EPERM
                                 && ::syscall(SYS_setuid, 0) == -1 && errno == EPERM
                                 && ::syscall(SYS_setresgid, 0, 0, 0) == -1 && errno == EPERM
                                 && ::syscall(SYS_setfsuid, 0) == long(own) && ::getuid() == own;
            ::_exit(refused ? 0 : 3);
        }
        int status = 0;
        QCOMPARE(::waitpid(child, &status, 0), child);
        QVERIFY(WIFEXITED(status));
        QCOMPARE(WEXITSTATUS(status), 0);
    }

    // A player's decoder on a system without user namespaces would count its threads with every
    // process of the player's: it does not go on, and says why.
    void withoutAUserNamespaceAPlayersChildDoesNotGoOn()
    {
        REQUIRE(missingKernelSandbox());
        Harness h;
        h.withoutUserNamespace = true;
        h.request = "decode";
        const HarnessEnd end = runHarness(h);
        QVERIFY(end.ran);
        QCOMPARE(end.exitCode, 3);
        QCOMPARE(end.lines.size(), 1);
        QVERIFY2(end.lines.constFirst().startsWith(QLatin1String("sandbox\tfailed\tno user namespace of its own")),
                 qPrintable(end.lines.constFirst()));
    }

    // A decoder that spins once it has answered, while nobody asks it anything, is ended by the
    // game at its CPU budget for the request (long before its CPU limit would end it).
    void anIdleSpinnerIsEnded()
    {
        REQUIRE_SANDBOX();
        platform::ChildLimits limits = PictureDecoderProcess::limits();
        // Its start-up and the probe fit in it.
        limits.requestCpuSeconds = 5;
        m_childLog.clear();
        DecoderRun run = askDecoder("do=spin", limits, true);
        QVERIFY2(run.answered, qPrintable(run.failure));
        QCOMPARE(run.said, QByteArray("spinning"));
        QVERIFY(QTest::qWaitFor([&] { return !run.server->isAlive(); }, (limits.cpuSeconds + 10) * 1000));
        const QString logged = m_childLog.join(QLatin1Char('\n'));
        QVERIFY2(logged.contains(QLatin1String("since it was last asked (answering and waiting alike), more than its 5")), qPrintable(logged));
        QVERIFY(endDecoder(run));
    }

    // What the decoder writes to its standard output and error reaches the game's log only up
    // to its bound (for its start and for the request), as plain text: no escape sequence or
    // other control character of it is written out.
    void aFloodOfOutputStaysWithinItsBound()
    {
        REQUIRE_SANDBOX();
        m_childLog.clear();
        DecoderRun run = askDecoder("do=flood\namount=4000000", PictureDecoderProcess::limits(), false);
        QVERIFY2(run.answered, qPrintable(run.failure));
        QCOMPARE(run.said, QByteArray("flooded 4000000"));
        QVERIFY(endDecoder(run));
        const QString said = QStringLiteral("the decoder said: ");
        qsizetype logged = 0;
        bool cut = false;
        for (const QString& line : std::as_const(m_childLog)) {
            if (line.startsWith(said))
                logged += line.size() - said.size() + 1;
            else if (line == QLatin1String("the decoder said more: the rest is left out"))
                cut = true;
            for (const QChar c : line)
                QVERIFY2(c.unicode() >= 0x20 && c.unicode() < 0x7f, qPrintable(line.toUtf8().toHex()));
        }
        QVERIFY(cut);
        QVERIFY(logged > 0);
        QVERIFY2(logged <= 2 * platform::ChildServer::OutputBytes, qPrintable(QString::number(logged)));
        QVERIFY2(m_childLog.join(QLatin1Char('\n')).contains(QLatin1String("\\x1b]0;taken over\\x07")),
                 qPrintable(m_childLog.join(QLatin1Char('\n'))));
    }

    // On a kernel without Landlock nothing would keep the player's files from the child: it does
    // not go on, and says why.
    void withoutLandlockTheChildReadsNothing()
    {
        REQUIRE(platform::Sandbox::filterAvailable() ? QString() : QStringLiteral("this kernel cannot filter system calls"));
        const QString path = m_fixtures.constFirst().second;
        const int fd = openReadOnly(path);
        QVERIFY(fd >= 0);
        Harness h;
        h.withoutLandlock = true;
        h.args << QStringLiteral("--file") << path << QString::number(fd);
        h.handedFds << fd;
        h.request = "decode";
        const HarnessEnd end = runHarness(h);
        QVERIFY(end.ran);
        QCOMPARE(end.exitCode, 3);
        QCOMPARE(end.lines.size(), 1);
        QVERIFY2(end.lines.constFirst().startsWith(QLatin1String("sandbox\tfailed\tthis kernel has no Landlock")),
                 qPrintable(end.lines.constFirst()));
    }

private:
    static std::array<char, 64> canaryPattern()
    {
        std::array<char, 64> bytes{};
        for (size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = char(0xA0 + i % 16);
        return bytes;
    }

    // The files the harness decoded under its sandbox, by path; run once for the whole table.
    const QHash<QString, QStringList>& decodedInChild()
    {
        if (m_decodeRan)
            return m_decoded;
        m_decodeRan = true;
        Harness h;
        h.request = "decode";
        for (auto it = m_fixtures.cbegin(); it != m_fixtures.cend(); ++it) {
            if (!QFileInfo(it->second).isFile())
                continue;
            const int fd = openReadOnly(it->second);
            if (fd < 0)
                continue;
            h.handedFds << fd;
            h.args << QStringLiteral("--file") << it->second << QString::number(fd);
        }
        const HarnessEnd end = runHarness(h);
        m_decodeFailure = QStringLiteral("exit %1, ran %2:\n%3").arg(end.exitCode).arg(end.ran).arg(end.lines.join(QLatin1Char('\n')));
        if (!end.ran || end.exitStatus != QProcess::NormalExit || end.exitCode != 0
            || !end.lines.contains(QStringLiteral("sandbox\tentered")) || end.lines.value(end.lines.size() - 1) != QLatin1String("done"))
            return m_decoded;
        for (const QString& line : end.lines) {
            QStringList fields = line.split(QLatin1Char('\t'));
            if (fields.size() >= 3 && fields.first() == QLatin1String("file")) {
                fields.removeFirst();
                const QString path = fields.takeFirst();
                m_decoded.insert(path, fields);
            }
        }
        return m_decoded;
    }

    // Aims a probe at this game: its bytes, a folder of the player's with a secret in it, a port.
    static bool aimAt(Probed& probed)
    {
        probed.ran = true;
        probed.gameBytes = canaryPattern();
        if (!probed.player.isValid())
            return false;
        probed.secret = probed.player.filePath(QStringLiteral("secret.txt"));
        QFile secretFile(probed.secret);
        if (!secretFile.open(QIODevice::WriteOnly) || secretFile.write("the player's own") <= 0)
            return false;
        secretFile.close();
        probed.listener = std::make_unique<QTcpServer>();
        return probed.listener->listen(QHostAddress::LocalHost, 0);
    }

    // Takes the probe's lines ("escape<TAB>refused<TAB>ERROR"), each kept by escape.
    static void takeAttempts(Probed& probed, const QStringList& lines)
    {
        probed.lines = 0;
        for (const QString& line : lines) {
            const QStringList fields = line.split(QLatin1Char('\t'));
            if (fields.size() != 3)
                continue;
            ++probed.lines;
            probed.said.insert(fields.at(0), fields.at(1) + QLatin1Char('\t') + fields.at(2));
        }
    }

    // What the probe said in that child, run once each.
    const Probed& probedIn(int child)
    {
        Probed& probed = m_probes[child];
        if (!probed.ran && aimAt(probed)) {
            if (child == Harnessed)
                probeHarness(probed);
            else
                probeDecoder(probed);
        }
        return probed;
    }

    void probeHarness(Probed& probed)
    {
        const int result = int(::memfd_create("result", MFD_CLOEXEC));
        if (result < 0)
            return;
        // The socket the child answers on, and one it holds without being given it to answer on;
        // the test keeps the other ends.
        int answers[2];
        int stray[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, answers) != 0
            || ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, stray) != 0)
            return;
        m_answerEnd = answers[1];
        probed.strayEnd = stray[1];
        Harness h;
        h.request = "probe";
        h.handedFds << result << answers[0] << stray[0];
        h.args << QStringLiteral("--result") << QString::number(result) << QStringLiteral("--socket")
               << QString::number(answers[0]) << QStringLiteral("--game")
               << QString::number(::getpid()) << QStringLiteral("--game-bytes")
               << QString::number(quintptr(probed.gameBytes.data())) << QString::number(probed.gameBytes.size())
               << QStringLiteral("--folder") << probed.player.path() << QStringLiteral("--secret") << probed.secret
               << QStringLiteral("--port") << QString::number(probed.listener->serverPort()) << QStringLiteral("--stray")
               << QString::number(stray[0]) << QStringLiteral("--env-secret") << QString::fromLatin1(m_envSecret);
        // The result's size is taken before runHarness closes it.
        const int kept = ::fcntl(result, F_DUPFD_CLOEXEC, 0);
        const HarnessEnd end = runHarness(h);
        struct stat st {};
        probed.resultSize = kept >= 0 && ::fstat(kept, &st) == 0 ? qint64(st.st_size) : -1;
        if (kept >= 0)
            ::close(kept);
        probed.failure = QStringLiteral("exit %1, ran %2:\n%3").arg(end.exitCode).arg(end.ran).arg(end.lines.join(QLatin1Char('\n')));
        if (!end.ran || end.exitStatus != QProcess::NormalExit || end.exitCode != 0
            || end.lines.value(end.lines.size() - 1) != QLatin1String("done"))
            return;
        takeAttempts(probed, end.lines);
    }

    // The decoder the game runs, with the probe (the test program differs from it by the probe
    // only), started as the game starts it: its limits set by the game, the answer file as large
    // as the most it may hand back. Asked to probe after its sandbox is up; its answer is what the
    // probe found. It is kept, once it answered, when asked to.
    struct DecoderRun {
        std::unique_ptr<platform::ChildServer> server;
        bool answered = false;
        QByteArray said;
        QString failure;
    };
    DecoderRun askDecoder(const QByteArray& arguments, const platform::ChildLimits& limits, bool kept)
    {
        DecoderRun run;
        // Any bytes are the answer.
        const auto text = [kept](const uchar*, qint64 size) { return platform::ChildServer::Layout{size, kept}; };
        // Run in a PID namespace of its own, the child takes the process id asked for (the same in
        // two such namespaces).
        if (const QByteArray pid = qgetenv("QUORVELLE_TEST_DECODER_PID"); !pid.isEmpty()) {
            QFile last(QStringLiteral("/proc/sys/kernel/ns_last_pid"));
            if (!last.open(QIODevice::WriteOnly) || last.write(QByteArray::number(pid.toInt() - 1)) <= 0) {
                run.failure = QStringLiteral("no process id could be chosen");
                return run;
            }
        }
        run.server = platform::ChildServer::start(QStringLiteral(QUORVELLE_PROBE_DECODER), {}, limits, text, 1 << 16);
        if (!run.server->isAlive()) {
            run.failure = QStringLiteral("the decoder did not start");
            return run;
        }
        QSignalSpy answered(run.server.get(), &platform::ChildServer::answered);
        QSignalSpy failed(run.server.get(), &platform::ChildServer::failed);
        connect(run.server.get(), &platform::ChildServer::answered, this, [&](qint32, const platform::ChildAnswer& a) {
            run.said = QByteArray(reinterpret_cast<const char*>(a.data), qsizetype(a.size));
        });
        if (!run.server->probe(arguments)) {
            run.failure = QStringLiteral("the probe could not be asked");
            return run;
        }
        // Answered or failed from the event loop, at the latest at the request's deadline.
        const bool ended = QTest::qWaitFor([&] { return answered.size() + failed.size() > 0; }, limits.wallMilliseconds + 10000);
        run.answered = answered.size() == 1 && failed.isEmpty();
        run.failure = QStringLiteral("ended %1, answered %2, failed %3 %4:\n%5")
                          .arg(ended)
                          .arg(answered.size())
                          .arg(failed.size())
                          .arg(failed.isEmpty() ? QString() : failed.constFirst().value(1).toString(), QString::fromUtf8(run.said));
        return run;
    }

    // Ends the decoder and waits until it is reaped (from the event loop, not waited for).
    static bool endDecoder(DecoderRun& run)
    {
        run.server.reset();
        return QTest::qWaitFor([] { return fixtures::ownChildren().isEmpty(); }, 10000);
    }

    void probeDecoder(Probed& probed)
    {
        const QByteArray arguments = "game=" + QByteArray::number(::getpid()) + "\nbytes="
                                     + QByteArray::number(quintptr(probed.gameBytes.data())) + "\ncount="
                                     + QByteArray::number(qsizetype(probed.gameBytes.size())) + "\nfolder="
                                     + QFile::encodeName(probed.player.path()) + "\nsecret=" + QFile::encodeName(probed.secret)
                                     + "\nport=" + QByteArray::number(probed.listener->serverPort())
                                     + "\nenvsecret=" + m_envSecret;
        DecoderRun run = askDecoder(arguments, PictureDecoderProcess::limits(), false);
        // The child is done after its answer: ended and reaped from the event loop, not waited for.
        const bool reaped = endDecoder(run);
        probed.failure = QStringLiteral("reaped %1, %2").arg(reaped).arg(run.failure);
        if (run.answered)
            takeAttempts(probed, QString::fromUtf8(run.said).split(QLatin1Char('\n'), Qt::SkipEmptyParts));
    }

    // What the children's servers logged of them, kept by the message handler.
    static void keepChildLog(QtMsgType type, const QMessageLogContext& context, const QString& message)
    {
        if (s_childLog && context.category && QByteArray(context.category) == "quorvelle.platform.child")
            s_childLog->append(message);
        if (s_otherHandler)
            s_otherHandler(type, context, message);
    }
    static inline QStringList* s_childLog = nullptr;
    static inline QtMessageHandler s_otherHandler = nullptr;
    QStringList m_childLog;
    QByteArray m_envSecret;

    fixtures::ScratchDir m_files;
    QList<std::pair<QString, QString>> m_fixtures;

    bool m_decodeRan = false;
    QHash<QString, QStringList> m_decoded;
    QString m_decodeFailure;

    Probed m_probes[2];
    int m_answerEnd = -1; // kept open: the harness's socket stays connected while it runs
};

QTEST_MAIN(TestSandbox)
#include "tst_sandbox.moc"
