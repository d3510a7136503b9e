#include "platform/Environment.h"

#include <QCoreApplication>
#include <QCursor>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLocale>
#include <QNetworkInformation>
#include <QNetworkInterface>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>

namespace platform {

Environment& Environment::fallback()
{
    static SystemEnvironment real;
    return real;
}

QRect SystemEnvironment::availableGeometry()
{
    const QList<QScreen*> screens = QGuiApplication::screens();
    if (screens.isEmpty())
        return QRect(0, 0, 1024, 768);
    return screens.first()->availableGeometry();
}

int SystemEnvironment::screenDepth()
{
    const QList<QScreen*> screens = QGuiApplication::screens();
    return screens.isEmpty() ? 32 : screens.first()->depth();
}

QPoint SystemEnvironment::mousePosition()
{
    return QCursor::pos();
}

QString SystemEnvironment::preferencesFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
}

QString SystemEnvironment::desktopFolder()
{
    const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    if (!desktop.isEmpty() && QDir(desktop).exists())
        return desktop;
    return QDir::homePath();
}

QString SystemEnvironment::resourcesFolderFor(const QString& executableDir, const QString& dataFromBin)
{
    const QString beside = QDir::cleanPath(executableDir + QStringLiteral("/../Resources"));
    if (QFileInfo(beside).isDir())
        return beside;
    // Relative to the executable, so an installed tree works wherever it was installed. When
    // neither folder is there, the missing-files message names this one: an installed program
    // that lost its data is the likelier case, the build tree always links its Resources.
    return QDir::cleanPath(executableDir + QLatin1Char('/') + dataFromBin);
}

QString SystemEnvironment::installedDataFromBin()
{
    return QStringLiteral(QUORVELLE_DATA_FROM_BIN);
}

QString SystemEnvironment::resourcesFolder()
{
    return resourcesFolderFor(QCoreApplication::applicationDirPath(), installedDataFromBin());
}

QString SystemEnvironment::languageDigit(const QString& localeName)
{
    const QString lang = localeName.section(QLatin1Char('_'), 0, 0).section(QLatin1Char('-'), 0, 0);
    if (lang == QLatin1String("en"))
        return QStringLiteral("0");
    if (lang == QLatin1String("fr"))
        return QStringLiteral("1");
    if (lang == QLatin1String("de"))
        return QStringLiteral("2");
    return {};
}

QString SystemEnvironment::systemLanguageDigit()
{
    return languageDigit(QLocale::system().name());
}

QLocale SystemEnvironment::systemLocale()
{
    return QLocale::system();
}

NetworkSnapshot SystemEnvironment::network()
{
    NetworkSnapshot snap;
    bool anyUp = false;
    const QList<QNetworkInterface> all = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface& iface : all) {
        const auto flags = iface.flags();
        if (flags.testFlag(QNetworkInterface::IsLoopBack) || !flags.testFlag(QNetworkInterface::IsUp)
            || !flags.testFlag(QNetworkInterface::IsRunning))
            continue;
        anyUp = true;
        for (const QNetworkAddressEntry& entry : iface.addressEntries()) {
            const QHostAddress ip = entry.ip();
            if (ip.isLoopback() || ip.isLinkLocal() || ip.protocol() != QAbstractSocket::IPv4Protocol)
                continue;
            snap.interfaces.append({iface.humanReadableName(), ip.toString(), iface.hardwareAddress(),
                                    entry.netmask().toString()});
            break;
        }
    }
    // The system's own view when a back-end is there; otherwise any running interface counts.
    if (QNetworkInformation::loadDefaultBackend() && QNetworkInformation::instance()
        && QNetworkInformation::instance()->reachability() != QNetworkInformation::Reachability::Unknown)
        snap.connected = QNetworkInformation::instance()->reachability()
                         != QNetworkInformation::Reachability::Disconnected;
    else
        snap.connected = anyUp;
    return snap;
}

bool SystemEnvironment::openUrl(const QUrl& url)
{
    // Inside a Flatpak or Snap sandbox only Qt's way reaches the desktop (through its portal).
    const bool sandboxed = QFileInfo::exists(QStringLiteral("/.flatpak-info")) || qEnvironmentVariableIsSet("SNAP");
    const QString xdgOpen = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (sandboxed || xdgOpen.isEmpty())
        return QDesktopServices::openUrl(url);
    // Started as Qt starts it, but what the opener and the viewer it starts write goes nowhere:
    // our own output is the game's log. Detached, nothing waits for it.
    QProcess opener;
    opener.setProgram(xdgOpen);
    opener.setArguments({QString::fromLatin1(url.toEncoded())});
    opener.setStandardInputFile(QProcess::nullDevice());
    opener.setStandardOutputFile(QProcess::nullDevice());
    opener.setStandardErrorFile(QProcess::nullDevice());
    return opener.startDetached();
}

QString SystemEnvironment::opener()
{
    // Qt hands documents and addresses to the desktop's opener when it is installed.
    const QString xdgOpen = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (!xdgOpen.isEmpty())
        return xdgOpen;
    return QStringLiteral("xdg-open (not installed: the package xdg-utils provides it)");
}

} // namespace platform
