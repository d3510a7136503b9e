#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QSysInfo>
#include <QtEndian>
#include <cstdint>

namespace platform {

// Bounds-checked cursor over bytes of a file we did not write, reading numbers in the file's byte
// order. A read past the end returns 0 (or empty bytes) and makes ok() false for good, so a
// caller can read a whole record and check once.
class ByteCursor {
public:
    ByteCursor(QByteArrayView data, QSysInfo::Endian order) : m_data(data), m_order(order) {}

    bool ok() const { return m_ok; }
    // Marks the data as bad, as a read past the end does.
    void fail() { m_ok = false; }
    qsizetype pos() const { return m_pos; }
    qsizetype size() const { return m_data.size(); }
    qsizetype remaining() const { return m_data.size() - m_pos; }
    bool atEnd() const { return m_pos >= m_data.size(); }

    uint8_t u8()
    {
        const uchar* p = take(1);
        return p ? p[0] : 0;
    }
    uint16_t u16() { return number<uint16_t>(); }
    uint32_t u32() { return number<uint32_t>(); }
    int16_t i16() { return static_cast<int16_t>(u16()); }
    int32_t i32() { return static_cast<int32_t>(u32()); }
    double f64();

    // Exactly the next n bytes, copied or as a view into the data, and the cursor moves past
    // them; empty bytes and !ok() when fewer remain or n is negative.
    QByteArray bytes(qint64 n);
    QByteArrayView sub(qint64 n);
    // The next n bytes without moving; empty when fewer remain.
    QByteArrayView peek(qint64 n) const;
    bool skip(qint64 n) { return take(n) != nullptr; }
    // Moves to an absolute offset within the data (the end included).
    bool seek(qint64 offset);

private:
    // The next n bytes, or nullptr (and !ok() for good) when they are not all there.
    const uchar* take(qint64 n)
    {
        if (!m_ok || n < 0 || n > remaining()) {
            m_ok = false;
            return nullptr;
        }
        const auto* p = reinterpret_cast<const uchar*>(m_data.data()) + m_pos;
        m_pos += n;
        return p;
    }

    template <typename T>
    T number()
    {
        const uchar* p = take(sizeof(T));
        if (!p)
            return 0;
        return m_order == QSysInfo::BigEndian ? qFromBigEndian<T>(p) : qFromLittleEndian<T>(p);
    }

    QByteArrayView m_data;
    QSysInfo::Endian m_order;
    qsizetype m_pos = 0;
    bool m_ok = true;
};

} // namespace platform
