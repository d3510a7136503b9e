#include "platform/ChildRooms.h"

#include <algorithm>
#include <sys/mman.h>

namespace platform {

namespace {

constexpr qint64 HugePage = 2 * 1024 * 1024;

} // namespace

ChildRooms::Room::~Room()
{
    if (base)
        ::munmap(base, length);
}

std::shared_ptr<ChildRooms::Room> ChildRooms::roomFor(qint64 size)
{
    if (size < 0)
        return nullptr;
    for (const std::shared_ptr<Room>& kept : m_kept) {
        if (kept.use_count() == 1 && kept->capacity >= size)
            return kept;
    }
    // Free ones too small make way.
    std::erase_if(m_kept, [](const std::shared_ptr<Room>& kept) { return kept.use_count() == 1; });
    auto room = std::make_shared<Room>();
    room->capacity = std::max<qint64>(HugePage, (size + HugePage - 1) / HugePage * HugePage);
    room->length = std::size_t(room->capacity + HugePage);
    void* base = ::mmap(nullptr, room->length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (base == MAP_FAILED)
        return nullptr;
    room->base = base;
    const auto start = reinterpret_cast<quintptr>(base);
    room->data = static_cast<uchar*>(base) + ((quintptr(HugePage) - start % quintptr(HugePage)) % quintptr(HugePage));
    // Only a hint: without huge pages the room works all the same.
    ::madvise(room->data, std::size_t(room->capacity), MADV_HUGEPAGE);
    if (m_kept.size() < Kept)
        m_kept.push_back(room);
    return room;
}

} // namespace platform
