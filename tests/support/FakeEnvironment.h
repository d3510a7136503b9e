#pragma once

#include "platform/Environment.h"

#include <QDir>

// Fixed answers for screen, mouse, folders, language, locale and network; records opened URLs.
class FakeEnvironment : public platform::Environment {
public:
    QRect availableGeometry() override { return screen; }
    int screenDepth() override { return depth; }
    QPoint mousePosition() override { return mouse; }
    QString preferencesFolder() override { return prefsFolder; }
    QString desktopFolder() override { return desktop; }
    QString resourcesFolder() override { return resources; }
    QString systemLanguageDigit() override { return languageDigit; }
    QLocale systemLocale() override { return locale; }
    platform::NetworkSnapshot network() override { return net; }
    bool openUrl(const QUrl& url) override
    {
        opened.append(url);
        return openSucceeds;
    }
    QString opener() override { return QStringLiteral("fake-opener"); }

    QRect screen{0, 0, 1920, 1200};
    int depth = 32;
    QPoint mouse{100, 100};
    QString prefsFolder = QDir::homePath() + QStringLiteral("/prefs");
    QString desktop = QDir::homePath() + QStringLiteral("/Desktop");
    QString resources = QStringLiteral(QUORVELLE_SOURCE_DIR "/resources");
    QString languageDigit = QStringLiteral("0");
    // The system's locale; Qt's default locale follows the game's language instead.
    QLocale locale = QLocale::c();
    platform::NetworkSnapshot net;
    QList<QUrl> opened;
    bool openSucceeds = true;
};
