/*
 * Decodes little-endian integers, doubles and raw byte runs from a borrowed view, every read going
 * through take(), which checks the length against what remains and, on failure, clears ok() so
 * every later read fails too.
 */
#include "platform/LEReader.h"

#include <cstring>

namespace platform {

bool LEReader::take(qint64 n, const char** out)
{
    // Once one read has failed, later takes fail even when they would fit; a negative n is refused
    // so the position never moves back.
    if (!m_ok || n < 0 || n > remaining()) {
        m_ok = false;
        return false;
    }
    *out = m_data.data() + m_pos;
    m_pos += n;
    return true;
}

uint8_t LEReader::u8()
{
    const char* p = nullptr;
    if (!take(1, &p))
        return 0;
    return static_cast<uint8_t>(p[0]);
}

uint16_t LEReader::u16()
{
    const char* p = nullptr;
    if (!take(2, &p))
        return 0;
    return static_cast<uint16_t>(static_cast<uint8_t>(p[0]) | (static_cast<uint8_t>(p[1]) << 8));
}

uint32_t LEReader::u32()
{
    const char* p = nullptr;
    if (!take(4, &p))
        return 0;
    uint32_t v = 0;
    // Bytes are folded from the last to the first, so p[3] ends highest: bytes 01 02 03 04 give
    // 0x04030201.
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | static_cast<uint8_t>(p[i]);
    return v;
}

int32_t LEReader::i32()
{
    return static_cast<int32_t>(u32());
}

double LEReader::f64()
{
    const char* p = nullptr;
    if (!take(8, &p))
        return 0.0;
    uint64_t v = 0;
    for (int i = 7; i >= 0; --i)
        v = (v << 8) | static_cast<uint8_t>(p[i]);
    double d = 0;
    // memcpy reuses the assembled bits as a double, so eight bytes written by LEWriter::f64 come
    // back exactly.
    std::memcpy(&d, &v, sizeof d);
    return d;
}

QByteArray LEReader::bytes(qint64 n)
{
    const char* p = nullptr;
    if (!take(n, &p))
        return {};
    return QByteArray(p, static_cast<qsizetype>(n));
}

bool LEReader::skip(qint64 n)
{
    const char* p = nullptr;
    return take(n, &p);
}

} // namespace platform
