/*
 * Encodes each value low byte first through u8(), the inverse of LEReader's reads: 0x01020304 is
 * appended as 04 03 02 01.
 */
#include "platform/LEWriter.h"

#include <cstring>

namespace platform {

void LEWriter::u16(uint16_t v)
{
    u8(static_cast<uint8_t>(v & 0xFF));
    u8(static_cast<uint8_t>(v >> 8));
}

void LEWriter::u32(uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        u8(static_cast<uint8_t>((v >> (8 * i)) & 0xFF));
}

void LEWriter::f64(double v)
{
    uint64_t bits = 0;
    std::memcpy(&bits, &v, sizeof bits);
    for (int i = 0; i < 8; ++i)
        u8(static_cast<uint8_t>((bits >> (8 * i)) & 0xFF));
}

} // namespace platform
