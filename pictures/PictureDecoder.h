#pragma once

#include "platform/ChildProcess.h"
#include "platform/FileItem.h"

#include <QObject>

#include <functional>
#include <memory>

class PicList;

// One picture file read in the decoding process while the game's event loop runs on: the
// loading window's wheel turns and the board paints, and no other timer or reply runs inside the
// read. The helper is started when the decoder is made (before the open dialog opens), so that
// its start-up is over by the time the player has chosen; a decoder that goes unused ends its
// helper, leaving nothing behind.
class PictureDecoder : public QObject {
    Q_OBJECT

public:
    using Done = std::function<void(std::shared_ptr<PicList>)>;

    // The helper beside the program with the game's limits.
    PictureDecoder();
    // Without a helper (an empty path) files are read in the game.
    PictureDecoder(const QString& helper, const platform::ChildLimits& limits);
    ~PictureDecoder() override;

    // Reads the file once (a document read by the page: its first page and its page count, see
    // PicList::IsDocument); done gets the list (nullptr a read error) exactly once: from the event
    // loop when the helper has ended, or before load returns when the file is read in the game.
    // The decoder must outlive the call of done (deleteLater from inside it). A second load is
    // refused with a read error.
    void load(const platform::FileItem& f, Done done);

    // The helper started ahead, while it runs; 0 when there is none.
    qint64 helperPid() const;

private:
    void onFinished();

    QString m_helper;
    platform::ChildLimits m_limits;
    std::unique_ptr<platform::ChildRun> m_run;
    platform::FileItem m_file;
    Done m_done;
    bool m_used = false;
};
