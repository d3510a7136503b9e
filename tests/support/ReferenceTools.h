#pragma once

// The reference decoders and converters the reader tests compare with (openjpeg's, libjpeg's,
// libtiff's and LittleCMS's command-line tools), run on files written at test time.

#include <QByteArray>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

namespace fixtures {

// Where the tool is, or empty when it is not installed.
inline QString referenceTool(const QString& name)
{
    return QStandardPaths::findExecutable(name);
}

// Runs a tool to its end; empty when it ran and succeeded, else what went wrong.
inline QString runTool(const QString& program, const QStringList& arguments, QByteArray* output = nullptr)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
        return program + QStringLiteral(" did not finish");
    }
    if (output)
        *output = process.readAllStandardOutput();
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return program + QLatin1Char(' ') + arguments.join(QLatin1Char(' ')) + QStringLiteral(": ")
            + QString::fromLocal8Bit(process.readAllStandardError()).simplified();
    return {};
}

} // namespace fixtures

// Leaves the test unless `present`: skipped on a developer's machine without what it names,
// failed in CI, which installs everything scripts/install-deps lists.
#define REQUIRE_INSTALLED(present, what)                                                                               \
    if (!(present)) {                                                                                                \
        const QByteArray missing = QByteArray(what) + " (scripts/install-deps installs it)";                         \
        if (qEnvironmentVariableIsEmpty("CI"))                                                                       \
            QSKIP(missing.constData());                                                                              \
        QFAIL(missing.constData());                                                                                  \
    }

// Sets `path` to the tool, or leaves the test as REQUIRE_INSTALLED does.
#define REQUIRE_REFERENCE_TOOL(path, name)                                                                             \
    const QString path = fixtures::referenceTool(QLatin1String(name));                                               \
    REQUIRE_INSTALLED(!path.isEmpty(), QByteArray(name) + " is not installed")
