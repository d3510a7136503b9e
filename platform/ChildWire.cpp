#include "platform/ChildWire.h"

#include "platform/PictureLimits.h"

#include <QImage>

#include <algorithm>

#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::ChildWire {

static_assert(MaxBlockPictures == quint32(PictureLimits::MaxPictures));

namespace {

// No picture lies further into a block than this: offsets stay far from overflowing.
constexpr quint64 MaxOffset = quint64(PictureLimits::MaxFileBytes) * 4;

} // namespace

bool sealTaken(int fd)
{
    const int seals = ::fcntl(fd, F_GET_SEALS);
    return seals >= 0 && ((seals & TakenSeals) == TakenSeals || ::fcntl(fd, F_ADD_SEALS, TakenSeals) == 0);
}

bool holdsNoMoreThan(int fd, qint64 bytes)
{
    struct stat st {};
    const qint64 page = std::max<qint64>(512, ::sysconf(_SC_PAGESIZE));
    // st_blocks counts 512-byte units, whatever the file system's block.
    return bytes >= 0 && ::fstat(fd, &st) == 0 && qint64(st.st_blocks) * 512 <= (bytes + page - 1) / page * page;
}

bool isBlockFormat(quint32 format)
{
    return format == QImage::Format_RGB32 || format == QImage::Format_ARGB32
           || format == QImage::Format_ARGB32_Premultiplied;
}

BlockEntry BlockHead::entry(quint32 i) const
{
    BlockEntry e;
    std::memcpy(&e, table + std::size_t(i) * sizeof e, sizeof e);
    return e;
}

bool readHead(const uchar* data, qint64 size, BlockHead* head)
{
    BlockHeader h;
    if (!data || size < qint64(sizeof h))
        return false;
    std::memcpy(&h, data, sizeof h);
    if (std::memcmp(h.magic, BlockMagic, sizeof h.magic) != 0 || h.version != BlockVersion)
        return false;
    // A document comes with its page, one of two or more; a refusal with its reason alone.
    const bool byPage = h.document != 0;
    if (h.count > MaxBlockPictures || h.typeBytes > MaxTypeBytes || h.reasonBytes > MaxReasonBytes || h.refused > 1
        || (h.refused && (h.count != 0 || h.reasonBytes == 0 || byPage))
        || (byPage && (h.document < 2 || h.document > MaxBlockPictures || h.held >= h.document || h.count != 1))
        || (!byPage && h.held != 0))
        return false;
    const qint64 tableStart = qint64(sizeof h) + h.typeBytes + h.reasonBytes;
    const qint64 tableEnd = tableStart + qint64(h.count) * qint64(sizeof(BlockEntry));
    if (tableEnd > size)
        return false;
    BlockHead read;
    read.header = h;
    read.type = reinterpret_cast<const char*>(data + sizeof h);
    read.reason = read.type + h.typeBytes;
    read.table = data + tableStart;
    // Pictures lie in order and apart: a block never declares more than its pictures take.
    qint64 end = tableEnd;
    for (quint32 i = 0; i < h.count; ++i) {
        const BlockEntry e = read.entry(i);
        if (!isBlockFormat(e.format) || !PictureLimits::fits(e.width, e.height) || e.bytesPerLine % 4 != 0
            || qint64(e.bytesPerLine) < qint64(e.width) * 4 || qint64(e.bytesPerLine) > qint64(e.width) * 4 + BlockAlignment
            || e.offset % BlockAlignment != 0 || e.offset < quint64(end) || e.offset > MaxOffset)
            return false;
        end = qint64(e.offset) + qint64(e.bytesPerLine) * e.height;
    }
    read.end = end;
    *head = read;
    return true;
}

} // namespace platform::ChildWire
