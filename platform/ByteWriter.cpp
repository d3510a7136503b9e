#include "platform/ByteWriter.h"

#include <bit>

namespace platform {

void ByteWriter::f64(double v)
{
    number(std::bit_cast<uint64_t>(v));
}

void ByteWriter::i32At(qsizetype at, int32_t v)
{
    Q_ASSERT(at >= 0 && at <= m_data.size() - 4);
    if (at < 0 || at > m_data.size() - 4)
        return;
    store(static_cast<uint32_t>(v), reinterpret_cast<uchar*>(m_data.data()) + at);
}

} // namespace platform
