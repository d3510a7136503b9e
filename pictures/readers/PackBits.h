#pragma once

#include <QByteArrayView>
#include <cstdint>
#include <span>

namespace readers {

// Expands PackBits data (as PSD and PICT store it) until `out` is full. `unit` is the size of
// one repeated item: 1 for bytes, 2 for the 16-bit pixels of PICT's packing type 3.
// Returns the number of input bytes used, or -1 when the input ends before `out` is full.
// A run reaching past the end of `out` is cut there: the output never overflows.
qsizetype unpackBits(QByteArrayView in, std::span<uint8_t> out, int unit = 1);

// Expands one channel of an icon family's 24-bit member the same way, with the family's own
// runs: a count byte n below 0x80 is followed by n + 1 literal bytes, one of 0x80 or more by a
// byte repeated n - 125 times (3 to 130).
qsizetype unpackIconRuns(QByteArrayView in, std::span<uint8_t> out);

} // namespace readers
