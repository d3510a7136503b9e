#include "platform/ByteCursor.h"

#include <bit>

namespace platform {

double ByteCursor::f64()
{
    return std::bit_cast<double>(number<uint64_t>());
}

QByteArray ByteCursor::bytes(qint64 n)
{
    const uchar* p = take(n);
    if (!p)
        return {};
    return QByteArray(reinterpret_cast<const char*>(p), n);
}

QByteArrayView ByteCursor::sub(qint64 n)
{
    const uchar* p = take(n);
    if (!p)
        return {};
    return QByteArrayView(p, n);
}

QByteArrayView ByteCursor::peek(qint64 n) const
{
    if (!m_ok || n < 0 || n > remaining())
        return {};
    return m_data.sliced(m_pos, n);
}

bool ByteCursor::seek(qint64 offset)
{
    if (!m_ok || offset < 0 || offset > m_data.size()) {
        m_ok = false;
        return false;
    }
    m_pos = offset;
    return true;
}

} // namespace platform
