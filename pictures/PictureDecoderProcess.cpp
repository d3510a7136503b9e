#include "pictures/PictureDecoderProcess.h"

#include "pictures/PageServer.h"
#include "pictures/PicList.h"
#include "pictures/PictureDecoder.h"
#include "pictures/PictureReaders.h"
#include "pictures/PictureTypes.h"
#include "platform/ChildSide.h"
#include "platform/PictureLimits.h"
#include "platform/ResultPixels.h"
#include "platform/Sandbox.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLoggingCategory>

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcDecoder, "quorvelle.pictures.decoder", QtWarningMsg)

namespace PictureDecoderProcess {

namespace {

using namespace platform::ChildWire;

// The room for a picture readied while the helper waits for a file: a photograph of 16
// megapixels.
constexpr qint64 WarmBytes = qint64(64) << 20;
// No reader keeps more pictures than that.
constexpr qint64 MaxCount = PictureLimits::MaxPictures;
// What a picture made in the result file may take beyond its pixels: the rest of its last page
// (pages of up to 64 KiB).
constexpr qint64 MaxPagePadding = 64 * 1024;

qint64 alignUp(qint64 n)
{
    return (n + BlockAlignment - 1) / BlockAlignment * BlockAlignment;
}

template <typename T>
void put(QByteArray& out, const T& value)
{
    out.append(reinterpret_cast<const char*>(&value), sizeof value);
}

void releaseMapping(void* info)
{
    delete static_cast<std::shared_ptr<const void>*>(info);
}

} // namespace

QString helperPath()
{
    if (!QCoreApplication::instance())
        return {};
    const QDir bin(QCoreApplication::applicationDirPath());
    const QString name = QLatin1String(ProgramName);
    for (const QString& candidate : {bin.filePath(name), bin.filePath(QStringLiteral(QUORVELLE_LIBEXEC_FROM_BIN "/") + name)}) {
        const QFileInfo info(candidate);
        if (info.isFile() && info.isExecutable())
            return info.absoluteFilePath();
    }
    return {};
}

platform::ChildLimits limits()
{
    platform::ChildLimits l;
    // All the pages of a document, a page being rendered twice over (the library's bitmap and
    // ours), and the libraries and threads themselves.
    l.addressSpaceBytes = PictureLimits::MaxTotalBytes + 2 * PictureLimits::MaxBytes + (qint64(1) << 30);
    l.cpuSeconds = 60;
    l.wallMilliseconds = DeadlineMilliseconds;
    l.sanitizerMaxAllocationMB = 2 * PictureLimits::AllocationLimitMB;
    l.sanitizerRssLimitMB = 4096;
    l.maxResultBytes = PictureLimits::MaxTotalBytes + MaxPagePadding + alignUp(MaxHeadBytes) + MaxCount * MaxPagePadding;
    return l;
}

std::shared_ptr<PicList> Load(const platform::FileItem& f, QString* reason, bool byPage)
{
    return Load(f, helperPath(), limits(), reason, byPage);
}

std::shared_ptr<PicList> Load(const platform::FileItem& f, const QString& helper, const platform::ChildLimits& childLimits,
                              QString* reason, bool byPage)
{
    QString unused;
    QString& why = reason ? *reason : unused;
    why.clear();
    PictureDecoder decoder(helper, childLimits);
    std::shared_ptr<PicList> list;
    bool done = false;
    QEventLoop loop;
    decoder.load(
        f,
        [&](std::shared_ptr<PicList> got) {
            list = std::move(got);
            done = true;
            loop.quit();
        },
        byPage);
    if (!done)
        loop.exec();
    why = decoder.reason();
    return list;
}

namespace {

// The end of the block written, -1 on an error. With `giveUp`, the list gives up its pictures as
// they are written: a picture on the heap goes once it lies in the file.
qint64 writeBlock(int fd, PicList* list, const QString& reason, bool giveUp)
{
    // The pictures a reader made in this file stay where they are; the others are written behind.
    const qint64 sharedEnd = platform::ResultPixels::finish(fd);
    QList<QImage> pictures;
    // Of a document, the page held alone.
    const int document = list && list->IsDocument() ? list->Count() : 0;
    const int held = list && list->IsDocument() ? list->HeldPage() : 0;
    if (document > 0 && (document > MaxCount || held < 0))
        return -1;
    for (int i = document > 0 ? held : 0; list && i < (document > 0 ? held + 1 : list->Count()); ++i) {
        QImage p = list->Get(i);
        if (!isBlockFormat(quint32(p.format())))
            p = p.convertToFormat(p.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
        if (p.isNull())
            return -1;
        pictures.append(p);
    }
    const QByteArray type = list ? list->type.toUtf8().left(MaxTypeBytes) : QByteArray();
    if (list && giveUp)
        *list = PicList(list->type);
    const QByteArray why = reason.toUtf8().left(MaxReasonBytes);
    BlockHeader header;
    header.count = quint32(pictures.size());
    header.typeBytes = quint32(type.size());
    header.reasonBytes = quint32(why.size());
    header.refused = list ? 0 : 1;
    header.document = quint32(document);
    header.held = quint32(held);
    QByteArray head;
    put(head, header);
    head.append(type);
    head.append(why);
    // In list order and apart, as readHead takes them: a picture that lies before the end of the
    // one ahead of it (or twice in the list) is written anew.
    qint64 end = alignUp(head.size() + pictures.size() * qint64(sizeof(BlockEntry)));
    qint64 behind = std::max(end, sharedEnd);
    QList<std::pair<QImage, qint64>> copies;
    for (const QImage& p : pictures) {
        const qint64 inPlace = sharedEnd >= 0 ? platform::ResultPixels::offsetOf(p) : -1;
        qint64 offset = inPlace;
        if (inPlace < end || inPlace % BlockAlignment != 0) {
            offset = alignUp(behind);
            copies.append({p, offset});
            behind = offset + p.sizeInBytes();
        }
        BlockEntry entry;
        entry.format = quint32(p.format());
        entry.width = p.width();
        entry.height = p.height();
        entry.bytesPerLine = quint32(p.bytesPerLine());
        entry.offset = quint64(offset);
        put(head, entry);
        end = offset + p.sizeInBytes();
    }
    pictures.clear();
    if (!platform::ChildSide::writeAll(fd, head.constData(), size_t(head.size()), 0))
        return -1;
    for (qsizetype i = 0; i < copies.size(); ++i) {
        QImage& p = copies[i].first;
        if (!platform::ChildSide::writeAll(fd, p.constBits(), size_t(p.sizeInBytes()), copies[i].second))
            return -1;
        p = QImage();
        // What the heap gives back goes back to the system now, while more pictures are still
        // to come into the file (a page alone keeps the memory it will be drawn in next).
        if (giveUp && i + 1 < copies.size())
            ::malloc_trim(0);
    }
    return std::max(end, qint64(head.size()));
}

} // namespace

bool Write(int fd, const PicList& list, const QString& reason)
{
    PicList shared = list;
    return writeBlock(fd, &shared, reason, false) >= 0;
}

bool WriteRefusal(int fd, const QString& reason)
{
    return writeBlock(fd, nullptr, reason.isEmpty() ? QStringLiteral("no reader read the file") : reason, false) >= 0;
}

qint64 WriteAnswer(int fd, PicList* list, const QString& reason)
{
    return writeBlock(fd, list, list || !reason.isEmpty() ? reason : QStringLiteral("no reader read the file"), true);
}

int OpenForHelper(const platform::FileItem& f)
{
    const int fd = ::open(QFile::encodeName(f.path()).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return -1;
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return fd;
}

quint32 OpenFlags()
{
    return PictureTypes::QuickTimePresent ? 0 : platform::ChildWire::WithoutImporter;
}

qint64 HeadBytes()
{
    return MaxHeadBytes;
}

platform::ChildServer::Layout Measure(const uchar* head, qint64 size)
{
    platform::ChildServer::Layout layout;
    BlockHead h;
    if (!readHead(head, size, &h))
        return layout;
    layout.end = h.end;
    layout.more = h.header.document != 0;
    return layout;
}

std::shared_ptr<PicList> Parse(const uchar* data, qint64 size, const std::shared_ptr<const void>& keepAlive, QString* reason)
{
    if (reason)
        reason->clear();
    // The rules the answer was measured by, and every picture within the bytes at hand.
    BlockHead h;
    if (!readHead(data, size, &h) || h.end > size)
        return nullptr;
    if (reason)
        *reason = QString::fromUtf8(h.reason, h.header.reasonBytes);
    if (h.header.refused)
        return nullptr;
    auto list = std::make_shared<PicList>(QString::fromUtf8(h.type, h.header.typeBytes));
    const bool byPage = h.header.document != 0;
    if (byPage)
        list->SetPageCount(int(h.header.document));
    for (quint32 i = 0; i < h.header.count; ++i) {
        const BlockEntry e = h.entry(i);
        auto* info = new std::shared_ptr<const void>(keepAlive);
        const QImage picture(data + e.offset, e.width, e.height, qsizetype(e.bytesPerLine), QImage::Format(e.format),
                             releaseMapping, info);
        if (picture.isNull()) {
            delete info;
            if (reason)
                reason->clear();
            return nullptr;
        }
        if (byPage)
            list->Hold(int(h.header.held), picture);
        else
            list->Add(picture);
    }
    return list;
}

int ChildMain(int argc, char** argv)
{
    if (!platform::ChildSide::enter() || argc != 1)
        return 2;
    // Text in pictures is drawn with the system's fonts, which take a GUI application.
    int appArgc = 1;
    QGuiApplication app(appArgc, argv);
    // Files are typed as the game types them.
    RegisterPictureTypes();
    RegisterPictureTypes2();
    // The libraries, fonts and renderer meet their first use now, while the player chooses, and
    // before the door closes on the files they load.
    WarmUpReaders();
    QString why;
    platform::Sandbox::Options sandbox;
    sandbox.socketFd = platform::ChildWire::SocketFd;
    sandbox.resultFd = platform::ChildWire::AnswerFd;
    if (!platform::Sandbox::enter(sandbox, &why)) {
        qCCritical(lcDecoder).noquote() << "no sandbox, no pictures:" << why;
        std::fflush(nullptr);
        ::_exit(4);
    }
    // The readers make their pictures in the answer itself, behind the room its head may take
    // (failing that, on the heap, and they are written there).
    platform::ResultPixels::install(platform::ChildWire::AnswerFd, MaxHeadBytes);
    platform::ResultPixels::warm(WarmBytes, platform::ChildSide::waiting);
    PageServer::Serve(platform::ChildWire::AnswerFd);
}

} // namespace PictureDecoderProcess
