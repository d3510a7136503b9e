/*
 * Every read goes through take, which checks the bounds and the lasting ok flag, moves the cursor
 * and hands back a pointer into the data; the typed readers then put the bytes together in big- or
 * little-endian order and give 0 when take fails.
 */
#include "pictures/readers/BEReader.h"

namespace readers {

const uint8_t* BEReader::take(qint64 n)
{
    // Once m_ok is false, every later take fails even when n fits, and the cursor does not move.
    if (!m_ok || n < 0 || n > remaining()) {
        m_ok = false;
        return nullptr;
    }
    const auto* p = reinterpret_cast<const uint8_t*>(m_data.data()) + m_pos;
    m_pos += n;
    return p;
}

uint8_t BEReader::u8()
{
    const uint8_t* p = take(1);
    return p ? p[0] : 0;
}

uint16_t BEReader::u16be()
{
    const uint8_t* p = take(2);
    // The bytes 0x12 0x34 give 0x1234.
    return p ? static_cast<uint16_t>((p[0] << 8) | p[1]) : 0;
}

uint32_t BEReader::u32be()
{
    const uint8_t* p = take(4);
    if (!p)
        return 0;
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

uint16_t BEReader::u16le()
{
    const uint8_t* p = take(2);
    // The same bytes 0x12 0x34 give 0x3412 here.
    return p ? static_cast<uint16_t>(p[0] | (p[1] << 8)) : 0;
}

uint32_t BEReader::u32le()
{
    const uint8_t* p = take(4);
    if (!p)
        return 0;
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

bool BEReader::skip(qint64 n)
{
    return take(n) != nullptr;
}

bool BEReader::seek(qint64 offset)
{
    // An offset equal to the size is allowed and leaves atEnd() true.
    if (!m_ok || offset < 0 || offset > m_data.size()) {
        m_ok = false;
        return false;
    }
    m_pos = offset;
    return true;
}

QByteArrayView BEReader::sub(qint64 n)
{
    const uint8_t* p = take(n);
    if (!p)
        return {};
    return QByteArrayView(reinterpret_cast<const char*>(p), n);
}

QByteArrayView BEReader::peek(qint64 n) const
{
    // A peek that does not fit leaves m_ok as it was, unlike sub.
    if (!m_ok || n < 0 || n > remaining())
        return {};
    return m_data.sliced(m_pos, n);
}

} // namespace readers
