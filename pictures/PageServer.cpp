#include "pictures/PageServer.h"

#include "pictures/PdfPages.h"
#include "pictures/PicList.h"
#include "pictures/PictureDecoderProcess.h"
#include "pictures/PictureReaders.h"
#include "pictures/PictureTypes.h"
#include "platform/ChildSide.h"
#include "platform/FileItem.h"
#include "platform/HandedFile.h"
#include "platform/PictureBudget.h"
#include "platform/PictureLimits.h"
#include "platform/ResultPixels.h"

#include <QFile>
#include <QLoggingCategory>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <fcntl.h>
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcPageServer, "quorvelle.pictures.pageserver", QtWarningMsg)

namespace PageServer {

namespace {

using platform::ChildWire::Kind;

// The largest buffer a process may take from its heap (glibc's ceiling).
constexpr int MaxHeapBuffer = 32 * 1024 * 1024;
// The heap readied while the child waits: a document's bytes and a renderer's buffers.
constexpr qint64 WarmHeapBytes = qint64(16) << 20;

[[noreturn]] void leave(int code)
{
    std::fflush(nullptr);
    ::_exit(code);
}

// The page (from 0) of the document, or the whole file (WholeFile, or a file that is no
// document); the reason of a refusal in the log (never in the game's message): it is what stands
// behind the player's "Read error.", so it shows without being asked for.
qint64 answerPage(int fd, const platform::FileItem& document, int page, bool* byPage)
{
    platform::PictureBudget budget;
    std::shared_ptr<PicList> list = page == platform::ChildWire::WholeFile ? LoadPicList(document, budget)
                                                                           : LoadPicListPage(document, budget, page);
    *byPage = list && list->IsDocument();
    if (!list)
        qCWarning(lcPageServer).noquote() << "refused" << document.path() << "page" << page << "-" << budget.reason();
    return PictureDecoderProcess::WriteAnswer(fd, list.get(), budget.reason());
}

// The readers' working memory (a file's bytes, a renderer's buffers) comes from the heap and
// stays there from one picture to the next, as in a process that has read a few already; a part
// of it is touched while the child waits. Memory met for the first time costs more than decoding
// a page into it, and a fresh child would otherwise meet all of it at the player's request.
void warmHeap(const std::function<bool()>& stop)
{
    mallopt(M_MMAP_THRESHOLD, MaxHeapBuffer);
    mallopt(M_TRIM_THRESHOLD, int(PictureLimits::MaxBytes));
    auto* block = static_cast<volatile char*>(std::malloc(size_t(WarmHeapBytes)));
    if (!block)
        return;
    const long page = ::sysconf(_SC_PAGESIZE);
    for (qint64 at = 0; at < WarmHeapBytes && !stop(); at += page)
        block[at] = 0;
    std::free(const_cast<char*>(block));
}

// A test decoder's probe of its sandbox; none in the game's decoder.
Probe probeHook = nullptr;

} // namespace

void SetProbe(Probe probe)
{
    probeHook = probe;
}

void Serve(int fd)
{
    platform::FileItem document;
    bool opened = false;
    bool paging = false;
    platform::ChildSide::Request request;
    warmHeap(platform::ChildSide::waiting);
    while (platform::ChildSide::next(&request)) {
        if (request.kind == Kind::Probe && request.fd < 0 && probeHook) {
            const qint64 said = probeHook(fd, request.tail);
            if (said < 0 || !platform::ChildSide::answer(request.page, said))
                leave(3);
            continue;
        }
        const int handed = request.fd;
        const bool opening = request.kind == Kind::Open || request.kind == Kind::Quiet;
        // One file a child, handed in with the request that opens it, and nothing with the rest.
        if (opening == opened || (handed >= 0) != opening)
            leave(2);
        if (opening) {
            const QString path = QFile::decodeName(request.tail);
            if (path.isEmpty() || !platform::HandedFile::set(path, handed))
                leave(2);
            ::close(handed);
            opened = true;
            document = platform::FileItem(path);
            PictureTypes::QuickTimePresent = !(request.flags & platform::ChildWire::WithoutImporter);
            // A spare opens the document for the pages asked later.
            if (request.kind == Kind::Quiet) {
                if (GetPictureFileType(document) == PictureTypes::TagPDF)
                    OpenPdfAhead(document, platform::ChildSide::waiting);
                continue;
            }
        } else if (request.kind == Kind::Page && !paging) {
            // From here on pages come from heap memory touched once and kept (see warmHeap), not
            // from new mappings, each page of which would cost a fault on first use.
            paging = true;
            platform::ResultPixels::uninstall();
        }
        if ((request.kind != Kind::Open && request.kind != Kind::Page)
            || (request.page < 0 && (request.kind == Kind::Page || request.page != platform::ChildWire::WholeFile)))
            leave(2);
        bool byPage = false;
        const qint64 bytes = answerPage(fd, document, request.page, &byPage);
        if (bytes < 0)
            leave(3);
        // A large last answer: nothing of the file stays mapped here, so that the game can seal
        // it and take the answer at once rather than wait for this process to end. A small one
        // is copied: letting go of the room would only keep it waiting.
        if (!byPage && bytes >= platform::ChildWire::MapFromBytes)
            platform::ResultPixels::uninstall();
        if (!platform::ChildSide::answer(request.page, bytes))
            break;
        // The first page of a document is shown: out of the player's way, the memory the rest of
        // the answer file holds goes back (the answer itself is the game's to copy), and the
        // document stays open for the next page.
        if (request.kind == Kind::Open && byPage) {
            const long pageSize = ::sysconf(_SC_PAGESIZE);
            const qint64 kept = (bytes + pageSize - 1) / pageSize * pageSize;
            struct stat st {};
            platform::ResultPixels::uninstall();
            if (::fstat(fd, &st) == 0 && st.st_size > kept)
                ::fallocate(fd, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, kept, st.st_size - kept);
            if (GetPictureFileType(document) == PictureTypes::TagPDF)
                OpenPdfAhead(document, platform::ChildSide::waiting);
        }
    }
    leave(0);
}

} // namespace PageServer
