#pragma once

// The decoding child's requests, answered one after another in its answer file (see
// platform/ChildWire.h): the file handed in, read whole or as the first page of a document, then
// any other page of that document. Each read has a budget of its own, as a whole file has, and is
// answered with the block PictureDecoderProcess::Parse reads.
namespace PageServer {

// In the child, set up and sandboxed: answers until the game closes the requests or goes. Never
// returns; exit codes: 0 no more requests, 2 a malformed request, 3 a write error.
[[noreturn]] void Serve(int fd);

} // namespace PageServer
