#pragma once

#include "update/appcast/AppcastUpdater.h"
#include "update/appcast/UpdaterUi.h"

#include <QStringList>

// Records what an interactive check shows, one line per call, and answers as told.
class FakeUpdaterUi : public UpdaterUi {
public:
    void setTexts(const UpdaterTexts& t) override { texts = t; }
    void showChecking(std::function<void()> cancel) override
    {
        calls.append(QStringLiteral("checking"));
        if (cancelWhileChecking)
            cancel();
    }
    void showUpToDate(const QString& currentVersion) override
    {
        calls.append(QStringLiteral("upToDate ") + currentVersion);
        ++messages;
    }
    void offerUpdate(const AppcastItem& item, const QString& currentVersion,
                     std::function<void(bool)> answer) override
    {
        calls.append(QStringLiteral("offer %1 over %2").arg(item.DisplayVersionString, currentVersion));
        offered = item;
        answer(acceptOffer);
    }
    void showDownloading(const QString& fileName, qint64 total, std::function<void()> cancel) override
    {
        calls.append(QStringLiteral("downloading %1 %2").arg(fileName).arg(total));
        cancelDownload = cancel;
    }
    void showProgress(qint64 received, qint64 total) override
    {
        progress.append({received, total});
        if (cancelOnProgress && cancelDownload) {
            cancelDownload();
            cancelDownload = nullptr;
        }
    }
    void showDownloaded(const QString& filePath) override
    {
        calls.append(QStringLiteral("downloaded"));
        savedPath = filePath;
        ++messages;
    }
    void showError(const QString& message) override
    {
        calls.append(QStringLiteral("error"));
        errors.append(message);
        ++messages;
    }
    void dismiss() override { calls.append(QStringLiteral("dismiss")); }

    UpdaterTexts texts;
    bool acceptOffer = true;
    bool cancelWhileChecking = false;
    bool cancelOnProgress = false;

    QStringList calls;
    QStringList errors;
    QList<QPair<qint64, qint64>> progress;
    AppcastItem offered;
    QString savedPath;
    int messages = 0; // up to date, downloaded and errors: what ends a check for the user
    std::function<void()> cancelDownload;
};
