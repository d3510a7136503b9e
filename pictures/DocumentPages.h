#pragma once

#include "platform/ChildProcess.h"
#include "platform/ChildServer.h"
#include "platform/FileItem.h"

#include <QObject>

#include <memory>

class PicList;

// The pages of a document read by the page (PicList::IsDocument), each rendered when it is
// asked for by a decoding process that serves the document's pages one after another (see
// PageServer), each page under the limits a whole file has. The last request wins: a page still
// rendering when another is asked for is ended with its process, and never arrives; a spare
// process, started ahead with the document open, takes over. The list holds only the page that
// arrived last. Whatever runs when the object goes is ended, leaving nothing behind.
class DocumentPages : public QObject {
    Q_OBJECT

public:
    // The helper beside the program with the game's limits.
    DocumentPages(std::shared_ptr<PicList> list, const platform::FileItem& f);
    DocumentPages(std::shared_ptr<PicList> list, const platform::FileItem& f, const QString& helper,
                  const platform::ChildLimits& limits);
    ~DocumentPages() override;

    // Renders the page (from 0) in a child; pageReady or pageFailed follow from the event loop.
    // The page held so far is released now. A page outside the document fails at once.
    void request(int page);
    // The page being rendered, -1 when none.
    int pending() const { return m_page; }
    const platform::FileItem& file() const { return m_file; }

Q_SIGNALS:
    // The list holds the page now.
    void pageReady(int page);
    // The child refused the page, crashed, ran out of its limits or handed back something else.
    void pageFailed(int page);

private:
    void onAnswered(qint32 page, const platform::ChildAnswer& answer);
    void onFailed(qint32 page, const QString& why);
    void startSpare();
    // The spare held while a page renders goes on starting up.
    void spareGoesOn();
    // The server is done with: ended now, deleted from the event loop.
    void retire();

    std::shared_ptr<PicList> m_list;
    platform::FileItem m_file;
    QString m_helper;
    platform::ChildLimits m_limits;
    std::unique_ptr<platform::ChildServer> m_spare;
    std::unique_ptr<platform::ChildServer> m_server;
    int m_page = -1;
};
