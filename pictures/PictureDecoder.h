#pragma once

#include "platform/ChildServer.h"
#include "platform/FileItem.h"

#include <QObject>

#include <functional>
#include <memory>

class PicList;

// One picture file read in the decoding process while the game's event loop runs on: the
// loading window's wheel turns and the board paints, and no other timer or reply runs inside the
// read. The helper is started when the decoder is made (before the open dialog opens), so that
// its start-up is over by the time the player has chosen; a decoder that goes unused ends its
// helper, leaving nothing behind. A document's helper goes on serving its pages (takeServer).
class PictureDecoder : public QObject {
    Q_OBJECT

public:
    using Done = std::function<void(std::shared_ptr<PicList>)>;

    // The helper beside the program with the game's limits.
    PictureDecoder();
    // Without a helper (an empty path: none beside the program) every file is refused: the game
    // reads no picture itself.
    PictureDecoder(const QString& helper, const platform::ChildLimits& limits);
    ~PictureDecoder() override;

    // Reads the file once (a document read by the page: its first page and its page count, see
    // PicList::IsDocument); done gets the list (nullptr a read error) exactly once, from the event
    // loop. The decoder must outlive the call of done (deleteLater from inside it). A second load is
    // refused with a read error. Not `byPage`, a document is read whole.
    void load(const platform::FileItem& f, Done done, bool byPage = true);
    // Why the file was refused or its list is empty: the reader's words, or what became of the
    // helper.
    const QString& reason() const { return m_reason; }

    // The helper, while it runs; 0 when there is none.
    qint64 helperPid() const;
    // The helper that read a document, to serve its other pages (DocumentPages); nullptr when
    // the file read was none, or the helper is gone.
    std::unique_ptr<platform::ChildServer> takeServer();

private:
    void onAnswered(qint32 page, const platform::ChildAnswer& answer);
    void onFailed(qint32 page, const QString& why);
    void finish(std::shared_ptr<PicList> list);

    QString m_helper;
    platform::ChildLimits m_limits;
    std::unique_ptr<platform::ChildServer> m_server;
    platform::FileItem m_file;
    QString m_reason;
    Done m_done;
    bool m_used = false;
};
