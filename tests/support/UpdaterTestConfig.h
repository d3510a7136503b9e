#pragma once

#include "LocalHttpServer.h"
#include "update/appcast/AppcastUpdater.h"

#include <QDir>

// An update configuration that can never reach beyond this machine: the feed is on 127.0.0.1
// (where nothing listens unless a test serves it), plain http allowed there only, a key of the
// right size that signs nothing, downloads under the test's own home.
inline UpdaterConfig offlineUpdaterConfig(const QUrl& feed = LocalHttpServer::refusingUrl())
{
    UpdaterConfig config;
    config.feedUrl = feed;
    config.edPublicKey = QByteArray(32, '\x5a');
    config.currentVersion = QStringLiteral("1.0.0");
    config.downloadDir = QDir::home().filePath(QStringLiteral("Downloads"));
    config.allowLoopbackHttp = true;
    config.timeoutMs = 10000;
    return config;
}
