#pragma once

#include <QtGlobal>

#include <cstddef>
#include <memory>
#include <vector>

namespace platform {

// Memory of the game's own that a child's answers are copied into, kept for the next answers:
// touching fresh pages costs more than the copy into them. The rooms belong to whoever asks (the
// pages of one document): at most two are kept (the page on screen holds one while the next
// comes into the other), and they go with their owner, but for a room a picture still holds.
class ChildRooms {
public:
    struct Room {
        void* base = nullptr;
        std::size_t length = 0;
        uchar* data = nullptr;
        qint64 capacity = 0;
        Room() = default;
        Room(const Room&) = delete;
        Room& operator=(const Room&) = delete;
        ~Room();
    };

    static constexpr std::size_t Kept = 2;

    // Room for size bytes: a kept one nothing else holds and big enough, or a new one, in huge
    // pages where the system has them; nullptr when no memory can be mapped.
    std::shared_ptr<Room> roomFor(qint64 size);
    // The rooms kept, free or held.
    std::size_t kept() const { return m_kept.size(); }

private:
    std::vector<std::shared_ptr<Room>> m_kept;
};

} // namespace platform
