#pragma once

#include <Version.h>

#include <QString>

// The program's version from the build: "1.0.0" and "Quorvelle 1.0.0".
inline QString ProgramShortVersion()
{
    return QStringLiteral("%1.%2.%3").arg(Version::Major).arg(Version::Minor).arg(Version::Bug);
}

inline QString ProgramLongVersion()
{
    return QStringLiteral("Quorvelle %1").arg(ProgramShortVersion());
}
