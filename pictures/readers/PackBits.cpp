#include "pictures/readers/PackBits.h"

#include "platform/ByteCursor.h"

#include <algorithm>
#include <cstring>

namespace readers {

qsizetype unpackBits(QByteArrayView in, std::span<uint8_t> out, int unit)
{
    if (unit != 1 && unit != 2)
        return -1;
    // Only bytes and runs of bytes are read: the byte order plays no part.
    platform::ByteCursor src(in, QSysInfo::BigEndian);
    const size_t outSize = out.size();
    size_t op = 0;
    while (op < outSize) {
        const int n = static_cast<int8_t>(src.u8());
        if (!src.ok())
            return -1;
        if (n >= 0) {
            // n + 1 literal items
            const QByteArrayView literal = src.sub(qsizetype(n + 1) * unit);
            if (!src.ok())
                return -1;
            const size_t take = std::min<size_t>(size_t(literal.size()), outSize - op);
            std::memcpy(out.data() + op, literal.data(), take);
            op += take;
        } else if (n != -128) {
            // one item repeated 1 - n times
            const QByteArrayView item = src.sub(unit);
            if (!src.ok())
                return -1;
            const size_t count = size_t(1 - n);
            for (size_t i = 0; i < count && op < outSize; ++i)
                for (int b = 0; b < unit && op < outSize; ++b)
                    out[op++] = static_cast<uint8_t>(item[b]);
        }
    }
    return src.pos();
}

} // namespace readers
