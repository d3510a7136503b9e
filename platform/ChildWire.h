#pragma once

// What the game and a decoding child say to each other, and how the memory they share is sealed.
// Both sides include this and nothing of each other.
//
// The child is started with its standard input from nowhere, its standard output and error into
// a pipe the game logs, and two descriptors of the game's making; nothing else is open:
//   SocketFd  one end of a socket pair of packets: requests in, answers out;
//   AnswerFd  a memory file of a fixed size, sealed against growing and shrinking, that the child
//             writes each answer into, from its start.
// Its limits are set in it before its program runs, hard as soft, so that it can neither skip nor
// raise them. Once its libraries are set up, it locks itself in (no processes, no new files, no
// network, no signals to others) before it reads a request. Requests come one at a time; each is
// answered once, and the child says nothing else: a second answer, or any word unasked, ends it.
//
//   Open   the picture file, handed in as a read-only descriptor with the packet (SCM_RIGHTS),
//          and its name behind the request: read it whole, or the first page of a document.
//   Quiet  as Open, but only gets ready (a spare that may take over a document's pages later);
//          no answer.
//   Page   another page of the document opened.
//
// An answer says which page it is and how many bytes it wrote, in a Block (below). The game
// believes none of it: it reads the block's head into memory of its own, measures it (readHead),
// and takes only the bytes the head declares, copied, or mapped once sealed (TakenSeals) so that
// nobody can write them any more; then it reads the same head again from what it took, by the
// same rules.

#include <QtGlobal>

#include <fcntl.h>
#include <functional>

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

// The page of an Open request that reads the whole file, a document's first page included,
// rather than the one page of a document.
inline constexpr qint32 WholeFile = -1;

struct Request {
    quint32 magic = RequestMagic;
    Kind kind = Kind::Page;
    qint32 page = 0; // from 0, or WholeFile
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
// Once the game maps what the child left: nobody writes it again. The kernel refuses these
// while any process still maps the file shared, so a child that let go of it before answering
// can be sealed out at once; one that did not is sealed out when it is gone.
inline constexpr int TakenSeals = F_SEAL_WRITE | F_SEAL_SEAL;
// A last answer this large is mapped rather than copied; the child lets go of the file before it
// answers one, so that it can be sealed at once. Smaller ones are copied while the child ends.
inline constexpr qint64 MapFromBytes = qint64(4) << 20;
// Adds TakenSeals, or finds them there: false while the file is still mapped shared.
bool sealTaken(int fd);
// Whether the file's pages hold no more than `bytes` (to the page), holes not counted.
bool holdsNoMoreThan(int fd, qint64 bytes);

// The block of an answer: a BlockHeader, the reader's type and reason texts (UTF-8), a table of
// BlockEntry, one a picture, then the pictures, each 32-bit, its lines BlockAlignment-aligned,
// in table order and apart, so that the last one ends the block. A document's block holds one
// page. All numbers in the machine's order.
inline constexpr char BlockMagic[4] = {'Q', 'V', 'P', 'L'};
inline constexpr quint32 BlockVersion = 3;
inline constexpr qint64 BlockAlignment = 64;
inline constexpr quint32 MaxTypeBytes = 64;
inline constexpr quint32 MaxReasonBytes = 1024;
// No reader keeps more pictures than that (PictureLimits::MaxPictures).
inline constexpr quint32 MaxBlockPictures = 1024;

struct BlockHeader {
    char magic[4] = {BlockMagic[0], BlockMagic[1], BlockMagic[2], BlockMagic[3]};
    quint32 version = BlockVersion;
    quint32 count = 0;       // entries in the table
    quint32 typeBytes = 0;
    quint32 reasonBytes = 0;
    quint32 refused = 0;     // 1: the file was refused for the reason given, and no picture follows
    quint32 document = 0;    // the pages of the document whose page this is; 0: the whole list
    quint32 held = 0;        // which page that is, from 0
};
static_assert(sizeof(BlockHeader) == 32);

// The QImage formats a block carries: 32-bit RGB, ARGB or premultiplied ARGB.
bool isBlockFormat(quint32 format);

struct BlockEntry {
    quint32 format = 0;      // isBlockFormat
    qint32 width = 0;
    qint32 height = 0;
    quint32 bytesPerLine = 0;
    quint64 offset = 0;      // of the first line, from the block's start
};
static_assert(sizeof(BlockEntry) == 24);

// The most a block's head (header, texts and table) takes: what the game reads to measure it.
inline constexpr qint64 MaxHeadBytes = qint64(sizeof(BlockHeader)) + MaxTypeBytes + MaxReasonBytes
                                       + qint64(MaxBlockPictures) * qint64(sizeof(BlockEntry));

// A block's head as the one reader of it found it, every rule checked: what measuring an answer
// and parsing it both go by.
struct BlockHead {
    BlockHeader header;
    const char* type = nullptr;   // typeBytes of them
    const char* reason = nullptr; // reasonBytes of them
    const uchar* table = nullptr; // count entries, as they lie (unaligned): entry() reads one
    qint64 end = 0;               // the end of the last picture, or of the table when there is none

    BlockEntry entry(quint32 i) const;
};

// Reads the head of the block at data (size bytes of it at hand, the head at least): false when
// it is malformed, whatever the rest holds. The pictures need not be at hand: their bytes are
// within the block when end <= the block's size.
bool readHead(const uchar* data, qint64 size, BlockHead* head);

// What the game takes of an answer, from its head alone.
struct Layout {
    qint64 end = -1;   // the bytes the head declares, -1 when it is malformed
    bool more = false; // the child is to answer further requests
};
// How the game measures an answer's head: once per answer, and one way for the whole life of a
// server (given when it starts), as its child writes one block format.
using Measure = std::function<Layout(const uchar* head, qint64 size)>;

// The child's environment: the game's pid and the wall deadline of a request, so that the child
// ends itself should the game be slow to end it.
inline constexpr const char* Variable = "QUORVELLE_CHILD";

} // namespace platform::ChildWire
