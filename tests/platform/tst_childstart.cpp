#include "platform/ChildStart.h"

#include "platform/ChildServer.h"
#include "ScratchDir.h"

#include <QFile>
#include <QTest>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

using platform::ChildLimits;
using platform::ChildServer;

namespace {

// What the game logged of its children, kept by the message handler.
QStringList* s_childLog = nullptr;
QtMessageHandler s_otherHandler = nullptr;

void keepChildLog(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (s_childLog && context.category && QByteArray(context.category) == "quorvelle.platform.child")
        s_childLog->append(message);
    if (s_otherHandler)
        s_otherHandler(type, context, message);
}

QString errorText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Whether the environment a child is given has a variable of that name.
bool childHas(const QByteArray& name)
{
    for (const QByteArray& entry : platform::ChildStart::environment(ChildLimits())) {
        if (entry.startsWith(name + '='))
            return true;
    }
    return false;
}

// How a process that may not make a user namespace ends, in the tests below.
enum Ending { AsExpected = 0, NoUserTaken = 10, NoFilter, NotStarted, InANamespace, StartedAfterAll, NotLogged };

} // namespace

class TestChildStart : public QObject {
    Q_OBJECT

    fixtures::ScratchDir m_dir;
    QStringList m_childLog;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        s_childLog = &m_childLog;
        s_otherHandler = qInstallMessageHandler(keepChildLog);
    }

    void cleanupTestCase()
    {
        qInstallMessageHandler(s_otherHandler);
        s_childLog = nullptr;
    }

    // Of the game's environment a child gets what its readers use, the locale by the POSIX
    // categories' names alone: any other variable (a token, a name that merely starts like a
    // locale's) stays with the game.
    void theEnvironmentIsAnAllowList_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<bool>("passed");
        for (const char* name : {"LANG", "LANGUAGE", "LC_ALL", "LC_CTYPE", "LC_COLLATE", "LC_MESSAGES", "LC_MONETARY",
                                 "LC_NUMERIC", "LC_TIME", "HOME", "QT_LOGGING_RULES"})
            QTest::newRow(name) << QByteArray(name) << true;
        for (const char* name : {"LC_GAME_TOKEN", "LC_", "LC_TIMEX", "LC_PAPER", "QUORVELLE_GAME_TOKEN", "lc_all"})
            QTest::newRow(name) << QByteArray(name) << false;
    }
    void theEnvironmentIsAnAllowList()
    {
        QFETCH(QByteArray, name);
        QFETCH(bool, passed);
        const QByteArray before = qgetenv(name.constData());
        const bool wasSet = qEnvironmentVariableIsSet(name.constData());
        qputenv(name.constData(), "C");
        const bool has = childHas(name);
        if (wasSet)
            qputenv(name.constData(), before);
        else
            qunsetenv(name.constData());
        QCOMPARE(has, passed);
    }

    // A child whose program cannot run is no child, and the log says why, in the system's words.
    void whyAChildDidNotStartIsLogged_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("error");
        QTest::newRow("missing") << "missing" << ENOENT;
        QTest::newRow("not executable") << "not executable" << EACCES;
        QTest::newRow("not a program") << "not a program" << ENOEXEC;
    }
    void whyAChildDidNotStartIsLogged()
    {
        QFETCH(QString, kind);
        QFETCH(int, error);
        QString path = m_dir.filePath(QStringLiteral("quorvelle-decode"));
        QFile::remove(path);
        if (kind == QLatin1String("missing")) {
            path = m_dir.filePath(QStringLiteral("nowhere/quorvelle-decode"));
        } else {
            QFile program(path);
            QVERIFY(program.open(QIODevice::WriteOnly));
            QVERIFY(program.write(QByteArray(64, '\x7f')) == 64);
            program.close();
            QVERIFY(program.setPermissions(kind == QLatin1String("not a program")
                                               ? QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther
                                               : QFile::ReadOwner | QFile::WriteOwner));
        }
        m_childLog.clear();
        const auto server = ChildServer::start(path, {}, ChildLimits(),
                                               [](const uchar*, qint64 size) { return ChildServer::Layout{size, false}; }, 64);
        QVERIFY(!server->isAlive());
        const QString said = QStringLiteral("the decoder could not be started: %1: %2").arg(path, errorText(error));
        QVERIFY2(m_childLog.contains(said), qPrintable(m_childLog.join(QLatin1Char('\n'))));
    }

    // Where the system makes a player's game no user namespace (the clone refused here by a
    // filter), the child starts without one when the error means that there is none, and does
    // not start, saying why, when it means something else (no memory, no process left).
    void aRefusedNamespaceStartsWithoutOneOnlyWhereThereIsNone_data()
    {
        QTest::addColumn<int>("error");
        QTest::addColumn<bool>("started");
        QTest::newRow("EPERM") << EPERM << true;
        QTest::newRow("EINVAL") << EINVAL << true;
        QTest::newRow("ENOSPC") << ENOSPC << true;
        QTest::newRow("EUSERS") << EUSERS << true;
        QTest::newRow("EAGAIN") << EAGAIN << false;
        QTest::newRow("ENOMEM") << ENOMEM << false;
    }
    void aRefusedNamespaceStartsWithoutOneOnlyWhereThereIsNone()
    {
        QFETCH(int, error);
        QFETCH(bool, started);
        // A process of its own: a player's (a user's id taken where the test runs as root), with
        // the filter on it.
        const pid_t tester = ::fork();
        QVERIFY(tester >= 0);
        if (tester == 0)
            ::_exit(startRefused(error, started));
        int status = 0;
        QCOMPARE(::waitpid(tester, &status, 0), tester);
        QVERIFY(WIFEXITED(status));
        QCOMPARE(WEXITSTATUS(status), int(AsExpected));
    }

private:
    // In a process of its own: a child started while the kernel refuses its user namespace with
    // error; how it went.
    static Ending startRefused(int error, bool started)
    {
        constexpr uid_t Nobody = 65534;
        if (::getuid() == 0 && ::setresuid(Nobody, Nobody, Nobody) != 0)
            return NoUserTaken;
        sock_filter refuse[] = {
            BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
            BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_clone, 0, 3),
            BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[0])),
            BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, CLONE_NEWUSER, 0, 1),
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | std::uint32_t(error)),
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        };
        sock_fprog program{sizeof refuse / sizeof refuse[0], refuse};
        if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 || ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0)
            return NoFilter;
        const int nowhere = ::open("/dev/null", O_RDWR | O_CLOEXEC);
        QStringList log;
        s_childLog = &log;
        // Without a namespace of its own, the child's map of user ids holds the system's.
        const pid_t child = platform::ChildStart::spawn(
            QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("read -r map < /proc/self/uid_map")}, ChildLimits(),
            nowhere, nowhere, nowhere);
        if (!started) {
            if (child > 0)
                return StartedAfterAll;
            return log.contains(QStringLiteral("the decoder could not be started: /bin/sh: ") + errorText(error))
                       ? AsExpected
                       : NotLogged;
        }
        if (child <= 0)
            return NotStarted;
        int status = 0;
        if (::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
            return InANamespace;
        return AsExpected;
    }
};

QTEST_MAIN(TestChildStart)
#include "tst_childstart.moc"
