/*
 * Keeps every appended byte in one QByteArray; data() lends it, while take() hands it over and
 * leaves the writer empty for the next record.
 */
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <cstdint>
#include <utility>

namespace platform {

// Little-endian writer that appends to a byte array.
class LEWriter {
public:
    const QByteArray& data() const { return m_data; }
    QByteArray take() { return std::exchange(m_data, {}); }

    void u8(uint8_t v) { m_data.append(static_cast<char>(v)); }
    void u16(uint16_t v);
    void u32(uint32_t v);
    // The conversion keeps the two's-complement bits, so -1 is written as FF FF FF FF.
    void i32(int32_t v) { u32(static_cast<uint32_t>(v)); }
    void f64(double v);
    void bytes(QByteArrayView b) { m_data.append(b); }

private:
    QByteArray m_data;
};

} // namespace platform
