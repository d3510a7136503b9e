#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <cstdint>

namespace platform {

// Bounds-checked little-endian reader over bytes we did not write ourselves. A read past the
// end returns 0 (or empty bytes) and makes ok() false for good, so a caller can read a whole
// record and check once.
class LEReader {
public:
    explicit LEReader(QByteArrayView data) : m_data(data) {}

    bool ok() const { return m_ok; }
    qsizetype pos() const { return m_pos; }
    qsizetype remaining() const { return m_data.size() - m_pos; }
    bool atEnd() const { return m_pos >= m_data.size(); }

    uint8_t u8();
    uint16_t u16();
    uint32_t u32();
    int32_t i32();
    double f64();
    // Exactly n bytes, or empty bytes and !ok() when fewer remain or n is negative.
    QByteArray bytes(qint64 n);
    bool skip(qint64 n);

private:
    bool take(qint64 n, const char** out);

    QByteArrayView m_data;
    qsizetype m_pos = 0;
    bool m_ok = true;
};

} // namespace platform
