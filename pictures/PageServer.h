#pragma once

#include <QByteArray>
#include <QtGlobal>

// The decoding child's requests, answered one after another in its answer file (see
// platform/ChildWire.h): the file handed in, read whole or as the first page of a document, then
// any other page of that document. Each read has a budget of its own, as a whole file has, and is
// answered with the block PictureDecoderProcess::Parse reads.
namespace PageServer {

// What answers a probe request: a test decoder's tries of its sandbox, written to fd; the bytes
// written, -1 on an error. The game's decoder sets none, and a probe is a malformed request to it.
using Probe = qint64 (*)(int fd, const QByteArray& arguments);
// Before Serve.
void SetProbe(Probe probe);

// In the child, set up and sandboxed: answers until the game closes the requests or goes. Never
// returns; exit codes: 0 no more requests, 2 a malformed request, 3 a write error.
[[noreturn]] void Serve(int fd);

} // namespace PageServer
