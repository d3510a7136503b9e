#pragma once

#include "platform/ChildWire.h"

#include <QByteArray>

#include <cstddef>

// The decoding child's side of ChildWire: what it does with the descriptors, the requests and
// the deadline the game gave it. Nothing here is of use in the game.
namespace platform::ChildSide {

// First thing in the child's main: the child is killed when the game goes, even when the game
// was killed (and ends now if the game is gone already). False when the child was not started by
// the game.
bool enter();

struct Request {
    ChildWire::Kind kind = ChildWire::Kind::Page;
    qint32 page = 0;
    quint32 flags = 0;
    // The file's name (Open, Quiet), or the probe's arguments.
    QByteArray tail;
    // The file handed in (Open, Quiet): open for reading, owned by the caller; -1 otherwise.
    int fd = -1;
};

// Waits for the next request and arms its deadline (the child ends itself past it, should the
// game be slow to end it); false when the game closed its end or sent anything malformed.
bool next(Request* request);
// Whether a request (or the game's end) is there to be read, without waiting for it.
bool waiting();
// The answer written at the start of the answer file: says so and disarms the deadline. False
// when the game is gone.
bool answer(qint32 page, qint64 bytes);

// Writes all of the bytes to fd (at the offset, when one is given); false on an error.
bool writeAll(int fd, const void* data, std::size_t size, qint64 offset = -1);

} // namespace platform::ChildSide
