#include "pictures/PageServer.h"

#include "pictures/PdfPages.h"
#include "pictures/PicList.h"
#include "pictures/PictureDecoderProcess.h"
#include "pictures/PictureReaders.h"
#include "pictures/PictureTypes.h"
#include "platform/ChildServer.h"
#include "platform/PictureBudget.h"
#include "platform/PictureLimits.h"

#include <QFile>
#include <QLoggingCategory>

#include <cstdio>
#include <cstring>
#include <malloc.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcPageServer, "quorvelle.pictures.pageserver", QtWarningMsg)

namespace PageServer {

namespace {

constexpr const char* Option = "--serve";
constexpr const char* WithoutImporter = "--without-importer";
// The header, the type, the reason and one table entry fit in far less.
constexpr qint64 HeadRoom = 64 * 1024;
// The largest buffer a process may take from its heap (glibc's ceiling).
constexpr int MaxHeapBuffer = 32 * 1024 * 1024;

} // namespace

QStringList Arguments(const platform::FileItem& document)
{
    QStringList args{QLatin1String(Option)};
    if (!PictureTypes::QuickTimePresent)
        args << QLatin1String(WithoutImporter);
    args << document.path();
    return args;
}

bool IsServing(int argc, char** argv)
{
    return argc >= 2 && std::strcmp(argv[1], Option) == 0;
}

qint64 AnswerBytes()
{
    return PictureLimits::MaxBytes + HeadRoom;
}

void Serve(int fd, int argc, char** argv)
{
    const bool withoutImporter = argc == 4 && std::strcmp(argv[2], WithoutImporter) == 0;
    if (argc != (withoutImporter ? 4 : 3))
        ::_exit(2);
    PictureTypes::QuickTimePresent = !withoutImporter;
    const platform::FileItem document(QFile::decodeName(argv[argc - 1]));
    // Pages come from heap memory touched once and kept, not from new mappings, each page of
    // which would cost a fault on first use.
    mallopt(M_MMAP_THRESHOLD, MaxHeapBuffer);
    mallopt(M_TRIM_THRESHOLD, int(PictureLimits::MaxBytes));
    QImage first;
    OpenPdfAhead(document, platform::ChildProcess::requestWaiting, &first);
    // Written once unasked, so that the memory file has the pages an answer takes: the first
    // write to a fresh page of it costs far more than a write over one.
    if (!first.isNull() && !platform::ChildProcess::requestWaiting()) {
        PicList warm(QStringLiteral("PDF"));
        warm.Add(first);
        first = QImage();
        PictureDecoderProcess::WriteAnswer(fd, &warm, QString());
    }
    qint32 page = -1;
    while (platform::ChildServer::nextRequest(&page)) {
        std::shared_ptr<PicList> list;
        platform::PictureBudget budget;
        if (page >= 0)
            list = LoadPicListPage(document, budget, page);
        else
            budget.refuse(QStringLiteral("no page %1").arg(page));
        if (!list)
            qCWarning(lcPageServer).noquote() << "refused page" << page << "of" << document.path() << "-"
                                              << budget.reason();
        const qint64 bytes = PictureDecoderProcess::WriteAnswer(fd, list.get(), budget.reason());
        if (bytes < 0 || bytes > AnswerBytes())
            ::_exit(3);
        if (!platform::ChildServer::answer(page, bytes))
            break;
        list.reset();
    }
    std::fflush(nullptr);
    ::_exit(0);
}

} // namespace PageServer
