#pragma once

#include <QString>

#include <functional>

struct AppcastItem;
struct UpdaterTexts;

// The windows of an interactive check. An answer or a Cancel comes back through the callback
// given, at most once; the updater takes it up from the event loop, never inside the call.
class UpdaterUi {
public:
    virtual ~UpdaterUi() = default;

    // The texts of the windows, in the language of the check that follows.
    virtual void setTexts(const UpdaterTexts& texts) = 0;

    // The feed is being read; cancel stops the check.
    virtual void showChecking(std::function<void()> cancel) = 0;
    virtual void showUpToDate(const QString& currentVersion) = 0;
    // answer(true) downloads the item (the default), answer(false) is Later.
    virtual void offerUpdate(const AppcastItem& item, const QString& currentVersion,
                             std::function<void(bool download)> answer) = 0;
    // total is the feed's length, 0 when it gives none; cancel stops the download.
    virtual void showDownloading(const QString& fileName, qint64 total, std::function<void()> cancel) = 0;
    virtual void showProgress(qint64 received, qint64 total) = 0;
    // The verified file; the window offers to open its folder.
    virtual void showDownloaded(const QString& filePath) = 0;
    virtual void showError(const QString& message) = 0;
    // The check ended without anything to say (Later, or Cancel while checking).
    virtual void dismiss() = 0;
};
