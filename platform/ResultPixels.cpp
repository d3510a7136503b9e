#include "platform/ResultPixels.h"

#include "platform/PictureLimits.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <limits>
#include <map>
#include <memory>
#include <mutex>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// The file pictures are made in, of a size the game set and sealed. Freed blocks are given back:
// their pages are punched out, and a later picture reuses them.
struct Arena {
    int fd = -1;
    qint64 reserved = 0;
    qint64 limit = 0;
    qint64 page = 4096;
    qint64 end = 0;
    bool frozen = false;
    std::map<qint64, qint64> holes;                          // offset, length
    std::map<const uchar*, std::pair<qint64, qint64>> blocks; // start, (offset, length)
    // The room warm() readied, mapped and touched: the first picture that fits takes its head;
    // the rest stays in the file unless a picture lies behind it.
    uchar* roomBits = nullptr;
    qint64 roomOffset = 0;
    qint64 roomLength = 0;
    qint64 roomTaken = 0;
    bool roomOpen = false;

    ~Arena()
    {
        if (fd >= 0)
            ::close(fd);
    }

    qint64 take(qint64 length)
    {
        for (auto it = holes.begin(); it != holes.end(); ++it) {
            if (it->second < length)
                continue;
            const qint64 offset = it->first;
            const qint64 rest = it->second - length;
            holes.erase(it);
            if (rest > 0)
                holes.emplace(offset + length, rest);
            return offset;
        }
        if (end > limit - length)
            return -1;
        const qint64 offset = end;
        end += length;
        return offset;
    }

    void giveBack(qint64 offset, qint64 length)
    {
        auto next = holes.lower_bound(offset);
        if (next != holes.end() && next->first == offset + length) {
            length += next->second;
            next = holes.erase(next);
        }
        if (next != holes.begin()) {
            const auto before = std::prev(next);
            if (before->first + before->second == offset) {
                offset = before->first;
                length += before->second;
                holes.erase(before);
            }
        }
        // The pages go back to the system; the hole reads as zeros.
        ::fallocate(fd, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, off_t(offset), off_t(length));
        if (offset + length == end) {
            end = offset;
            return;
        }
        holes.emplace(offset, length);
    }

    // What of the room no picture took goes: unmapped, and back to the system when `giveBack`.
    void dropRoom(bool giveBackPages)
    {
        if (!roomBits)
            return;
        if (roomTaken < roomLength) {
            ::munmap(roomBits + roomTaken, size_t(roomLength - roomTaken));
            if (giveBackPages)
                giveBack(roomOffset + roomTaken, roomLength - roomTaken);
        }
        roomBits = nullptr;
        roomOpen = false;
    }
};

std::mutex lock;
std::shared_ptr<Arena> current;

struct Owner {
    std::shared_ptr<Arena> arena;
    uchar* start;
};

// Below this a picture is made as fast in fresh memory.
constexpr qint64 SmallestWarm = qint64(1) << 20;
// Where small pictures go, behind the reserved head.
constexpr qint64 SmallArea = qint64(4) << 20;
// Each step of warm() between looks at whether to stop.
constexpr qint64 WarmStep = qint64(2) << 20;

void release(void* info)
{
    const std::unique_ptr<Owner> owner(static_cast<Owner*>(info));
    const std::lock_guard<std::mutex> guard(lock);
    Arena& arena = *owner->arena;
    const auto it = arena.blocks.find(owner->start);
    if (it == arena.blocks.end())
        return;
    const auto [offset, length] = it->second;
    arena.blocks.erase(it);
    ::munmap(owner->start, size_t(length));
    if (!arena.frozen)
        arena.giveBack(offset, length);
}

} // namespace

bool ResultPixels::install(int fd, qint64 reserved)
{
    struct stat st {};
    if (fd < 0 || reserved < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    auto arena = std::make_shared<Arena>();
    arena->page = std::max<qint64>(4096, ::sysconf(_SC_PAGESIZE));
    arena->reserved = (reserved + arena->page - 1) / arena->page * arena->page;
    // The file keeps the size it was given: pictures lie within it. Small pictures come first,
    // ahead of the room warm() readies, so that they never leave it in the middle of a block.
    arena->limit = qint64(st.st_size);
    arena->end = std::min(arena->limit, arena->reserved + SmallArea);
    if (arena->end > arena->reserved)
        arena->holes.emplace(arena->reserved, arena->end - arena->reserved);
    arena->fd = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (arena->fd < 0)
        return false;
    const std::lock_guard<std::mutex> guard(lock);
    current = std::move(arena);
    return true;
}

void ResultPixels::uninstall()
{
    const std::lock_guard<std::mutex> guard(lock);
    if (current) {
        current->dropRoom(!current->frozen);
        current->frozen = true;
    }
    current.reset();
}

void ResultPixels::warm(qint64 bytes, const std::function<bool()>& stop)
{
    std::unique_lock<std::mutex> guard(lock);
    if (!current || current->frozen || current->roomBits || bytes <= 0)
        return;
    const std::shared_ptr<Arena> arena = current;
    const qint64 length = (bytes + arena->page - 1) / arena->page * arena->page;
    const qint64 offset = arena->take(length);
    if (offset < 0)
        return;
    void* start = ::mmap(nullptr, size_t(length), PROT_READ | PROT_WRITE, MAP_SHARED, arena->fd, off_t(offset));
    if (start == MAP_FAILED) {
        arena->giveBack(offset, length);
        return;
    }
    ::madvise(start, size_t(length), MADV_DONTFORK);
    guard.unlock();
    // The kernel makes the pages, and one write a page makes the mapping of each known: only
    // then is a decoder's first write to it as fast as any other. Nobody sees this room yet.
    auto* bits = static_cast<uchar*>(start);
    qint64 done = 0;
    while (done < length && !(stop && stop())) {
        const qint64 step = std::min(WarmStep, length - done);
        ::madvise(bits + done, size_t(step), MADV_POPULATE_WRITE);
        for (qint64 at = done; at < done + step; at += arena->page)
            static_cast<volatile uchar*>(bits)[at] = 0;
        done += step;
    }
    guard.lock();
    if (arena->frozen || current != arena || done < SmallestWarm) {
        ::munmap(bits, size_t(length));
        if (!arena->frozen)
            arena->giveBack(offset, length);
        return;
    }
    // Only the part touched is kept.
    if (done < length) {
        ::munmap(bits + done, size_t(length - done));
        arena->giveBack(offset + done, length - done);
    }
    arena->roomBits = bits;
    arena->roomOffset = offset;
    arena->roomLength = done;
    arena->roomTaken = 0;
    arena->roomOpen = true;
}

QImage ResultPixels::allocate(qint64 w, qint64 h, QImage::Format format)
{
    return make(w, h, format, false);
}

QImage ResultPixels::allocateWarm(qint64 w, qint64 h, QImage::Format format)
{
    return make(w, h, format, true);
}

QImage ResultPixels::make(qint64 w, qint64 h, QImage::Format format, bool onlyWarm)
{
    if (!PictureLimits::fits(w, h) || QImage::toPixelFormat(format).bitsPerPixel() != 32)
        return {};
    std::unique_lock<std::mutex> guard(lock);
    if (!current || current->frozen)
        return {};
    const std::shared_ptr<Arena> arena = current;
    const qint64 bytesPerLine = w * 4;
    const qint64 length = (bytesPerLine * h + arena->page - 1) / arena->page * arena->page;
    uchar* bits = nullptr;
    qint64 offset = -1;
    if (arena->roomOpen && length >= SmallestWarm && length <= arena->roomLength) {
        // The readied room: its head is the picture. Giving the rest back would cost as much as
        // making the picture in fresh pages, so it waits until the result is handed over.
        bits = arena->roomBits;
        offset = arena->roomOffset;
        arena->roomTaken = length;
        arena->roomOpen = false;
    } else {
        if (onlyWarm)
            return {};
        offset = arena->take(length);
        if (offset < 0)
            return {};
        void* start = ::mmap(nullptr, size_t(length), PROT_READ | PROT_WRITE, MAP_SHARED, arena->fd, off_t(offset));
        if (start == MAP_FAILED) {
            arena->giveBack(offset, length);
            return {};
        }
        bits = static_cast<uchar*>(start);
        // A process started from here would hold the file writable and keep the game from sealing it.
        ::madvise(start, size_t(length), MADV_DONTFORK);
    }
    arena->blocks.emplace(bits, std::make_pair(offset, length));
    guard.unlock();
    auto* owner = new Owner {arena, bits};
    QImage picture(bits, int(w), int(h), qsizetype(bytesPerLine), format, release, owner);
    if (picture.isNull())
        release(owner);
    return picture;
}

QImage ResultPixels::keep(QImage picture)
{
    if (picture.isNull() || picture.depth() != 32 || offsetOf(picture) >= 0)
        return picture;
    {
        // A second picture kept: the readied room held the first, and what of it is left would
        // lie idle beside them all.
        const std::lock_guard<std::mutex> guard(lock);
        if (current && !current->frozen && current->roomBits && !current->roomOpen)
            current->dropRoom(true);
    }
    QImage kept = allocate(picture.width(), picture.height(), picture.format());
    if (kept.isNull())
        return picture;
    const std::size_t lineBytes = std::size_t(picture.width()) * 4;
    for (int y = 0; y < picture.height(); ++y)
        std::memcpy(kept.scanLine(y), picture.constScanLine(y), lineBytes);
    return kept;
}

void ResultPixels::convert(QImage& picture, QImage::Format format)
{
    if (picture.format() == format)
        return;
    // A picture shared with another is converted into a copy, never under the other's eyes.
    if (!picture.isDetached()) {
        picture = picture.convertToFormat(format);
        return;
    }
    if (picture.depth() != 32 || QImage::toPixelFormat(format).bitsPerPixel() != 32 || offsetOf(picture) < 0) {
        picture.convertTo(format);
        return;
    }
    const QImage::Format from = picture.format();
    const int w = picture.width();
    const int h = picture.height();
    const qsizetype bytesPerLine = picture.bytesPerLine();
    uchar* bits = picture.bits();
    constexpr int Lines = 64;
    for (int y = 0; y < h; y += Lines) {
        const int n = std::min(Lines, h - y);
        const QImage part = QImage(bits + y * bytesPerLine, w, n, bytesPerLine, from).convertToFormat(format);
        if (part.isNull()) {
            picture = QImage();
            return;
        }
        for (int i = 0; i < n; ++i)
            std::memcpy(bits + (y + i) * bytesPerLine, part.constScanLine(i), size_t(w) * 4);
    }
    // The same lines seen in the new format; the block goes with the last of them.
    auto* keep = new QImage(std::move(picture));
    picture = QImage(bits, w, h, bytesPerLine, format, [](void* info) { delete static_cast<QImage*>(info); }, keep);
    if (picture.isNull())
        delete keep;
}

qint64 ResultPixels::finish(int fd)
{
    struct stat ours {};
    struct stat theirs {};
    const std::lock_guard<std::mutex> guard(lock);
    if (!current || current->frozen || ::fstat(current->fd, &ours) != 0 || ::fstat(fd, &theirs) != 0
        || ours.st_dev != theirs.st_dev || ours.st_ino != theirs.st_ino)
        return -1;
    Arena& arena = *current;
    arena.roomOpen = false;
    arena.frozen = true;
    // Nothing beyond the last picture alive goes to the game (which gives back what lies behind
    // it); what of the room no picture took and lies before it goes now.
    qint64 end = arena.reserved;
    for (const auto& [start, block] : arena.blocks)
        end = std::max(end, block.first + block.second);
    if (arena.roomBits && end > arena.roomOffset + arena.roomLength)
        arena.dropRoom(true);
    return end;
}

qint64 ResultPixels::offsetOf(const QImage& picture)
{
    if (picture.isNull())
        return -1;
    const uchar* bits = picture.constBits();
    const std::lock_guard<std::mutex> guard(lock);
    if (!current)
        return -1;
    const auto it = current->blocks.find(bits);
    if (it == current->blocks.end() || picture.sizeInBytes() > it->second.second)
        return -1;
    return it->second.first;
}

} // namespace platform
