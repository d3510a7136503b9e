#pragma once

#include "platform/ChildProcess.h"
#include "platform/FileItem.h"

#include <QString>

#include <memory>

class PicList;

// Reading a picture file in a child process of our own (the program quorvelle-decode), so that
// a library that takes gigabytes or hangs on a hostile file ends the child, never the game.
// The child hands the list back as one block: a header, a table of the pictures and their
// pixels, each picture 32-bit and 64-byte aligned, and the parent shows them from that block
// without a copy.
namespace PictureDecoderProcess {

inline constexpr const char* ProgramName = "quorvelle-decode";

// The helper beside the program (the build tree) or in its libexec folder (an installed tree);
// empty when there is none.
QString helperPath();

// How long the child may read one file before it is killed.
inline constexpr int DeadlineMilliseconds = 12000;

// What the child may take: enough for the largest document PictureLimits allow, with room for
// the libraries' own buffers, and a deadline.
platform::ChildLimits limits();

// LoadPicList in the helper; nullptr is a read error (the child refused the file, failed,
// crashed, ran out of its limits or handed back something malformed). Without a helper on disk
// the file is read here, in the game (the readers hold PictureLimits either way); a helper that
// is there but cannot be started means a read error, as that is most often a shortage of memory
// or processes. `reason`, when given, receives why a file was refused or a list is empty: the
// reader's words, or what became of the child.
std::shared_ptr<PicList> Load(const platform::FileItem& f, QString* reason = nullptr);
std::shared_ptr<PicList> Load(const platform::FileItem& f, const QString& helper, const platform::ChildLimits& limits,
                              QString* reason = nullptr);

// The helper's arguments when it is started ahead of its file (see PictureDecoder), and the
// request that names the file then: the whole file, or with a page (from 0) the page of a
// document alone, the list then knowing the document's page count (PicList::IsDocument); any
// other file is read whole all the same. (The pages of a document shown one by one come from a
// serving helper, see DocumentPages.)
QStringList AheadArguments();
QStringList Request(const platform::FileItem& f, int page = -1);
// The list the ended helper handed back for the file; nullptr a read error (logged, and said in
// `reason` when given).
std::shared_ptr<PicList> Take(const platform::ChildProcess& child, const platform::FileItem& f, const QString& helper,
                              const platform::ChildLimits& limits, QString* reason = nullptr);

// The block the child writes, for a list read (with the reader's reason, if any) or for a file
// refused: false on a write error.
bool Write(int fd, const PicList& list, const QString& reason = QString());
bool WriteRefusal(int fd, const QString& reason);
// The same at the start of fd (the list, or the refusal when list is none), for a process that
// answers request after request in one file: the bytes the block takes, -1 on a write error.
qint64 WriteAnswer(int fd, const PicList* list, const QString& reason);
// The list from a block, its pictures over its bytes (kept alive by keepAlive); nullptr when the
// block says the file was refused, or when any count, size, format or offset is out of bounds
// (then `reason` is empty).
std::shared_ptr<PicList> Parse(const uchar* data, qint64 size, const std::shared_ptr<const void>& keepAlive,
                               QString* reason = nullptr);

// The helper's main: reads the file named last (with the system importer's stand-in unless
// --without-importer comes first, as PictureTypes::QuickTimePresent says in the game; one page
// of a document after --page N) and writes its list to the result descriptor. Started with
// --ahead, it starts up, readies its readers and room for a picture, then takes those arguments
// as its request (ending quietly when none comes), and says when its result is done. Started
// to serve the pages of a document, it does that instead (see PageServer). Exit codes: 0
// written (the list, the refusal, or no request), 2 not started by the game, 3 write error.
// Once the result is written the process ends at once, without returning.
int ChildMain(int argc, char** argv);

} // namespace PictureDecoderProcess
