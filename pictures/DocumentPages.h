#pragma once

#include "platform/ChildRooms.h"
#include "platform/ChildServer.h"
#include "platform/FileItem.h"

#include <QObject>

#include <memory>

class PicList;

// The pages of a document read by the page (PicList::IsDocument), each rendered when it is
// asked for by the decoding process that read the document, which goes on serving its pages one
// after another, each page under the limits a whole file has. The last request wins: a page
// still rendering when another is asked for is ended with its process, and never arrives; a
// spare process, started with the document open while the player looks at the first page, takes
// over if it is still alive. The list holds only the page that arrived last; the memory pages
// are copied into belongs to this object. Whatever runs when the object goes is ended, leaving
// nothing behind.
class DocumentPages : public QObject {
    Q_OBJECT

public:
    // The helper beside the program with the game's limits; `server` is the one that read the
    // document (PictureDecoder::takeServer), when it is still there.
    DocumentPages(std::shared_ptr<PicList> list, const platform::FileItem& f,
                  std::unique_ptr<platform::ChildServer> server = nullptr);
    DocumentPages(std::shared_ptr<PicList> list, const platform::FileItem& f, const QString& helper,
                  const platform::ChildLimits& limits, std::unique_ptr<platform::ChildServer> server = nullptr);
    ~DocumentPages() override;

    // Renders the page (from 0) in a child; pageReady or pageFailed follow from the event loop.
    // The page held so far is released now. A page outside the document fails at once.
    void request(int page);
    // The page being rendered, -1 when none.
    int pending() const { return m_page; }
    const platform::FileItem& file() const { return m_file; }
    // The processes serving the document now (the one asked and the spare), 0 each when none.
    qint64 serverPid() const;
    qint64 sparePid() const;
    // The rooms pages are copied into, kept for the next.
    const platform::ChildRooms& rooms() const { return *m_rooms; }

Q_SIGNALS:
    // The list holds the page now.
    void pageReady(int page);
    // The child refused the page, crashed, ran out of its limits or handed back something else.
    void pageFailed(int page);

private:
    void adopt(std::unique_ptr<platform::ChildServer> server);
    void onAnswered(qint32 page, const platform::ChildAnswer& answer);
    void onFailed(qint32 page, const QString& why);
    // A process with the document open, ready for pages; nullptr when none could be started.
    std::unique_ptr<platform::ChildServer> startServer();
    void startSpare();
    // The spare held while a page renders goes on starting up.
    void spareGoesOn();
    // The server is done with: ended now, deleted from the event loop.
    void retire();

    std::shared_ptr<PicList> m_list;
    platform::FileItem m_file;
    QString m_helper;
    platform::ChildLimits m_limits;
    std::shared_ptr<platform::ChildRooms> m_rooms = std::make_shared<platform::ChildRooms>();
    std::unique_ptr<platform::ChildServer> m_spare;
    std::unique_ptr<platform::ChildServer> m_server;
    int m_page = -1;
};
