#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QSysInfo>
#include <QtEndian>
#include <cstdint>
#include <utility>

namespace platform {

// Appends numbers in one byte order to a byte array: the writing side of ByteCursor.
class ByteWriter {
public:
    explicit ByteWriter(QSysInfo::Endian order) : m_order(order) {}

    const QByteArray& data() const { return m_data; }
    QByteArray take() { return std::exchange(m_data, {}); }
    qsizetype size() const { return m_data.size(); }
    // Drops what was written after the first size bytes; the room stays for what follows.
    void truncate(qsizetype size) { m_data.truncate(size); }

    void u8(uint8_t v) { m_data.append(static_cast<char>(v)); }
    void u16(uint16_t v) { number(v); }
    void u32(uint32_t v) { number(v); }
    void i32(int32_t v) { number(static_cast<uint32_t>(v)); }
    void f64(double v);
    void bytes(QByteArrayView b) { m_data.append(b); }
    // Overwrites four bytes written before, at offset `at` (a count known only at the end).
    void i32At(qsizetype at, int32_t v);

private:
    template <typename T>
    void number(T v)
    {
        uchar b[sizeof(T)];
        store(v, b);
        m_data.append(reinterpret_cast<const char*>(b), qsizetype(sizeof(T)));
    }

    template <typename T>
    void store(T v, uchar* at) const
    {
        if (m_order == QSysInfo::BigEndian)
            qToBigEndian(v, at);
        else
            qToLittleEndian(v, at);
    }

    QSysInfo::Endian m_order;
    QByteArray m_data;
};

} // namespace platform
