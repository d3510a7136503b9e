#pragma once

#include "platform/ChildServer.h"
#include "platform/FileItem.h"

#include <QString>

#include <memory>

class PicList;

// Reading a picture file in a child process of our own (the program quorvelle-decode), so that
// a library that takes gigabytes or hangs on a hostile file ends the child, never the game.
// The child hands the list back as one block: a header, a table of the pictures and their
// pixels, each picture 32-bit and 64-byte aligned.
namespace PictureDecoderProcess {

inline constexpr const char* ProgramName = "quorvelle-decode";

// The helper beside the program (the build tree) or in its libexec folder (an installed tree);
// empty when there is none.
QString helperPath();

// How long the child may read one file before it is killed: a backstop well beyond the reading's
// own deadline, which counts its CPU time (PictureLimits::MaxReadMilliseconds) and so lasts
// longer on a busy machine, and beyond the time passed at which a reading refuses
// (PictureLimits::MaxReadWallMilliseconds), so that the reader says why first.
inline constexpr int DeadlineMilliseconds = 60000;

// What the child may take: enough for the largest document PictureLimits allow, with room for
// the libraries' own buffers, and a deadline.
platform::ChildLimits limits();

// LoadPicList in the helper; nullptr is a read error (the child refused the file, failed,
// crashed, ran out of its limits or handed back something malformed). Without a helper, or with
// one that cannot be started, every file is a read error: no picture is read outside the child. `reason`, when given, receives why a file was refused or a list is empty: the
// reader's words, or what became of the child. Waits in an event loop of its own (tools,
// benchmarks); the game reads with a PictureDecoder. `byPage` reads a document as the game adds
// it, its first page and its page count (PicList::IsDocument); otherwise it is read whole.
std::shared_ptr<PicList> Load(const platform::FileItem& f, QString* reason = nullptr, bool byPage = false);
std::shared_ptr<PicList> Load(const platform::FileItem& f, const QString& helper, const platform::ChildLimits& limits,
                              QString* reason = nullptr, bool byPage = false);

// The file the player chose, open for reading, for the helper that may open nothing itself; -1
// when it cannot be opened. A named pipe or a device is opened without waiting.
int OpenForHelper(const platform::FileItem& f);
// The flags the helper's Open request carries.
quint32 OpenFlags();

// The most a block's head (header, texts and table) takes.
qint64 HeadBytes();
// What a block's head declares: the end of its pictures, and whether the child goes on serving
// (the pages of a document); an end of -1 when the head is malformed.
platform::ChildServer::Layout Measure(const uchar* head, qint64 size);

// The block the child writes, for a list read (with the reader's reason, if any) or for a file
// refused: false on a write error.
bool Write(int fd, const PicList& list, const QString& reason = QString());
bool WriteRefusal(int fd, const QString& reason);
// The same at the start of fd (the list, or the refusal when list is none): the bytes the block
// takes, -1 on a write error. The list gives up its pictures as they are written, so that none
// is held twice.
qint64 WriteAnswer(int fd, PicList* list, const QString& reason);
// The list from a block, its pictures over its bytes (kept alive by keepAlive); nullptr when the
// block says the file was refused, or when any count, size, format or offset is out of bounds
// (then `reason` is empty).
std::shared_ptr<PicList> Parse(const uchar* data, qint64 size, const std::shared_ptr<const void>& keepAlive,
                               QString* reason = nullptr);

// The helper's main: started by the game (a ChildServer), it sets up its readers, enters its
// sandbox, readies room for a picture and answers the requests that come (see PageServer).
// Exit codes: 2 not started by the game or a malformed request, 3 write error, 4 no sandbox.
int ChildMain(int argc, char** argv);

} // namespace PictureDecoderProcess
