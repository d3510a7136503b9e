#pragma once

// What the game and a decoding child say to each other, and how the memory they share is sealed.
// Both sides include this and nothing of each other.
//
// The child is started with two descriptors of the game's making and nothing else open:
//   SocketFd  one end of a socket pair of packets: requests in, answers out;
//   AnswerFd  a memory file of a fixed size, sealed against growing and shrinking, that the child
//             writes each answer into, from its start.
// The game then sets the child's limits on it (prlimit), and the child, once its libraries are set
// up, locks itself in (no processes, no new files, no network, no signals to others) before it
// reads a request. Requests come one at a time; each is answered once, or the child is ended.
//
//   Open   the picture file, handed in as a read-only descriptor with the packet (SCM_RIGHTS),
//          and its name behind the request: read it whole, or the first page of a document.
//   Quiet  as Open, but only gets ready (a spare that may take over a document's pages later);
//          no answer.
//   Page   another page of the document opened.
//
// An answer says which page it is and how many bytes it wrote. The game believes none of it: it
// reads the block's head into memory of its own, checks it, and takes only the bytes the head
// declares, copied, or mapped once the child is gone and can write no more.

#include <QtGlobal>

#include <fcntl.h>

namespace platform::ChildWire {

inline constexpr int SocketFd = 3;
inline constexpr int AnswerFd = 4;

inline constexpr quint32 RequestMagic = 0x51565251; // "QRVQ"
inline constexpr quint32 AnswerMagic = 0x51565241;  // "ARVQ"

enum class Kind : quint32 {
    Open = 1,
    Quiet = 2,
    Page = 3,
    // Tries to leave the sandbox and says how each try ended (test builds only).
    Probe = 4,
};

// Open: the system importer's stand-in is not there.
inline constexpr quint32 WithoutImporter = 1;

struct Request {
    quint32 magic = RequestMagic;
    Kind kind = Kind::Page;
    qint32 page = 0;
    quint32 flags = 0;
    // The bytes of the file's name that follow (Open, Quiet), or of the probe's arguments.
    quint32 nameBytes = 0;
    quint32 reserved = 0;
};
static_assert(sizeof(Request) == 24);

inline constexpr quint32 MaxNameBytes = 4096;
inline constexpr qsizetype MaxRequestBytes = qsizetype(sizeof(Request)) + MaxNameBytes;

struct Answer {
    quint32 magic = AnswerMagic;
    qint32 page = 0;
    qint64 bytes = 0;
};
static_assert(sizeof(Answer) == 16);

// The answer file from its making: its size is the most the child may ever hand back.
inline constexpr int MadeSeals = F_SEAL_GROW | F_SEAL_SHRINK;
// Once the child is gone and the game maps what it left: nobody writes it again.
inline constexpr int TakenSeals = F_SEAL_WRITE | F_SEAL_SEAL;

// The child's environment: the game's pid and the wall deadline of a request, so that the child
// ends itself should the game be slow to end it.
inline constexpr const char* Variable = "QUORVELLE_CHILD";

} // namespace platform::ChildWire
