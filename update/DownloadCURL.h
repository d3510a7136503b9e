#pragma once

#include "update/appcast/HttpFetch.h"

#include <QString>

#include <functional>

class QIODevice;

// What a transfer shows of its progress: the download window's bar and result line.
class DownloadProgressView {
public:
    virtual ~DownloadProgressView() = default;
    // The bar's value, 0 to 100; set only once the total is known.
    virtual void setProgress(int percent) = 0;
    // The result line: the percentage followed by " %".
    virtual void setResultText(const QString& text) = 0;
};

// Fetches one file into BinaryDownLoad and shows the progress in the download window, whichever
// window started it. Perform() does not block: the result code (0 for success) comes through
// finished(). The address rule, time-out and cap are those of the update check.
class DownloadCURL : public HttpFetch {
    Q_OBJECT
public:
    explicit DownloadCURL(QObject* parent = nullptr);

    // The stream that receives the data; set by the caller, never closed here.
    QIODevice* BinaryDownLoad = nullptr;
    // Declared; nothing uses it.
    int Percent = 0;
    // The total announced by the last progress report; 0 while none was announced.
    double Size = 0;
    QString OptionURL;

    void Perform();

    // How a transfer reaches the download window: the window's accessor, which creates it hidden
    // when needed. Without one, progress is not shown.
    static void setProgressViewAccessor(std::function<DownloadProgressView*()> accessor);

protected:
    // Appends the chunk to BinaryDownLoad; returns the bytes it took, so a short write fails the
    // transfer.
    virtual qint64 Event_Write(const QByteArray& chunk);
    // Only the first two values are used; the result is always false.
    virtual bool Event_Progress(qint64 dlTotal, qint64 dlNow, qint64 ulTotal, qint64 ulNow, double percentage);

    qint64 writeChunk(const QByteArray& chunk) override { return Event_Write(chunk); }
    void reportProgress(qint64 total, qint64 received) override;
};
