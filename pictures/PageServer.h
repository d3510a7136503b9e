#pragma once

#include "platform/FileItem.h"

#include <QStringList>

// The pages of one document rendered by one decoding process, page after page, without the
// process ending between them (platform::ChildServer carries the requests and the answers).
// Each page is rendered under a budget of its own, as a whole file is, and answered with the
// block PictureDecoderProcess::Parse reads.
namespace PageServer {

// The helper's arguments: it opens the document while it waits for the first page.
QStringList Arguments(const platform::FileItem& document);
// Whether the helper was started with Arguments().
bool IsServing(int argc, char** argv);
// The room one answer may take: the largest page with its header.
qint64 AnswerBytes();

// In the helper, its application set up: opens the document, then answers each page asked for
// in the file fd until the game closes the requests or goes. Never returns; exit codes: 0 no
// more requests, 2 malformed arguments, 3 a write error.
[[noreturn]] void Serve(int fd, int argc, char** argv);

} // namespace PageServer
