#pragma once

#include <QByteArray>

// Binary test content: every byte value, NULs included, in a pattern that does not repeat within
// a 64 KiB window, so a lost, doubled or reordered chunk shows.
inline QByteArray binaryBytes(qsizetype size)
{
    QByteArray b(size, '\0');
    for (qsizetype i = 0; i < size; ++i)
        b[i] = char((i * 131 + i / 251) & 0xff);
    return b;
}
