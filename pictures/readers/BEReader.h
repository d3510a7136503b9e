#pragma once

#include <QByteArrayView>
#include <cstdint>

namespace readers {

// Bounds-checked big-endian cursor over bytes of a file we did not write. A read past the end
// returns 0 (or an empty view) and makes ok() false for good, so a caller can read a whole
// record and check once.
class BEReader {
public:
    explicit BEReader(QByteArrayView data) : m_data(data) {}

    bool ok() const { return m_ok; }
    qsizetype pos() const { return m_pos; }
    qsizetype size() const { return m_data.size(); }
    qsizetype remaining() const { return m_data.size() - m_pos; }
    bool atEnd() const { return m_pos >= m_data.size(); }
    void fail() { m_ok = false; }

    uint8_t u8();
    uint16_t u16be();
    uint32_t u32be();
    int16_t i16be() { return static_cast<int16_t>(u16be()); }
    int32_t i32be() { return static_cast<int32_t>(u32be()); }
    uint16_t u16le();
    uint32_t u32le();
    bool skip(qint64 n);
    // Moves to an absolute offset within the data.
    bool seek(qint64 offset);
    // The next n bytes as a view (and the cursor moves past them), or an empty view and !ok().
    QByteArrayView sub(qint64 n);
    // The next n bytes without moving.
    QByteArrayView peek(qint64 n) const;

private:
    const uint8_t* take(qint64 n);

    QByteArrayView m_data;
    qsizetype m_pos = 0;
    bool m_ok = true;
};

} // namespace readers
