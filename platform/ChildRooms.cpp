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
    // A small answer takes small pages: a huge one costs more to clear than the copy.
    const bool huge = size >= HugePage / 2;
    room->capacity = huge ? (size + HugePage - 1) / HugePage * HugePage : std::max<qint64>(4096, (size + 4095) / 4096 * 4096);
    room->length = std::size_t(room->capacity + (huge ? HugePage : 0));
    void* base = ::mmap(nullptr, room->length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (base == MAP_FAILED)
        return nullptr;
    room->base = base;
    const auto start = reinterpret_cast<quintptr>(base);
    room->data = static_cast<uchar*>(base);
    if (huge) {
        room->data += (quintptr(HugePage) - start % quintptr(HugePage)) % quintptr(HugePage);
        // Only a hint: without huge pages the room works all the same.
        ::madvise(room->data, std::size_t(room->capacity), MADV_HUGEPAGE);
    }
    if (m_kept.size() < Kept)
        m_kept.push_back(room);
    return room;
}

} // namespace platform
