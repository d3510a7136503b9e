#pragma once

#include "platform/Installable.h"

#include <QList>
#include <QLocale>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QUrl>

namespace platform {

// One network interface as the About box and the update check see it.
struct NetworkInterfaceInfo {
    QString name;
    QString ipAddress;
    QString macAddress;
    QString subnetMask;
};

struct NetworkSnapshot {
    QList<NetworkInterfaceInfo> interfaces; // loopback and link-local already left out
    bool connected = false;
};

// What the program asks of the system: screen, mouse, folders, language, network, URLs.
// Tests install a fake with fixed answers.
class Environment : public Installable<Environment> {
public:
    virtual ~Environment() = default;

    // The first screen's area less menu bars and docks.
    virtual QRect availableGeometry() = 0;
    virtual int screenDepth() = 0;
    virtual QPoint mousePosition() = 0;
    // The user's preferences folder (the parent of our "Brandolfen" folder).
    virtual QString preferencesFolder() = 0;
    virtual QString desktopFolder() = 0;
    // The folder of the built-in pictures, sounds and help: "Resources" beside the executable's folder
    // in the build tree, the data folder in an installed tree.
    virtual QString resourcesFolder() = 0;
    // "0" English, "1" French, "2" German, "" for any other system language.
    virtual QString systemLanguageDigit() = 0;
    // The system's locale, whatever language the game speaks (Qt's default locale follows the
    // game's): the numbers the player types and the preferences file keeps are written in it.
    virtual QLocale systemLocale() = 0;
    virtual NetworkSnapshot network() = 0;
    // Opens a document with its default application or an address in the browser, without
    // waiting for them; what they write stays out of the game's log.
    virtual bool openUrl(const QUrl& url) = 0;
    // The program that openUrl hands its work to, as the log names it when opening fails.
    virtual QString opener() = 0;

    // The real service, used when none is installed.
    static Environment& fallback();
};

// The real answers; exposed so tests can check the parts that do not depend on the machine.
class SystemEnvironment : public Environment {
public:
    QRect availableGeometry() override;
    int screenDepth() override;
    QPoint mousePosition() override;
    QString preferencesFolder() override;
    QString desktopFolder() override;
    QString resourcesFolder() override;
    QString systemLanguageDigit() override;
    QLocale systemLocale() override;
    NetworkSnapshot network() override;
    bool openUrl(const QUrl& url) override;
    QString opener() override;

    // Language digit for a locale language; pure, for tests.
    static QString languageDigit(const QString& localeName);
    // Resources folder for an executable folder: its parent's "Resources" when there is one (the
    // build tree), else the data folder at dataFromBin from it (an installed tree).
    static QString resourcesFolderFor(const QString& executableDir, const QString& dataFromBin);
    // The data folder as installed, relative to the executable's folder ("../share/quorvelle").
    static QString installedDataFromBin();
};

} // namespace platform
