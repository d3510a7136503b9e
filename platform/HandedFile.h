#pragma once

#include <QByteArray>
#include <QString>

namespace platform {

// A file the readers open by its path. A sandboxed decoder may open nothing outside the system's
// folders, so the game hands it the player's file as an open descriptor: a path handed that way
// reads from a copy of the descriptor, every other path from the file itself. Reads go by offset,
// so two opens of one handed file never move each other's position.
class HandedFile {
public:
    // From now on every HandedFile of exactly `path` reads from a copy of fd; false when fd is
    // not a regular file open read-only. Handing the path again replaces the earlier one.
    static bool set(const QString& path, int fd);
    // Forgets every handed path (their copies are closed).
    static void clear();
    // Whether path was handed: then it names a regular file, whatever lies at that path now and
    // whether this process may look there.
    static bool isHanded(const QString& path);

    // Opens path for reading, handed or not (a folder does not open).
    explicit HandedFile(const QString& path);
    ~HandedFile();
    HandedFile(const HandedFile&) = delete;
    HandedFile& operator=(const HandedFile&) = delete;

    bool isOpen() const { return m_fd >= 0; }
    // The size the file has now; -1 when it is not open.
    qint64 size() const;
    // Up to `size` bytes from `offset`, in a buffer of that size and no larger; fewer when the
    // file ends or fails first.
    QByteArray read(qint64 offset, qint64 size) const;
    // Up to `size` bytes from `offset` into `into`: how many came, fewer when the file ends or
    // fails first.
    qint64 read(qint64 offset, char* into, qint64 size) const;

private:
    int m_fd = -1;
};

} // namespace platform
