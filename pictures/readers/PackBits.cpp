#include "pictures/readers/PackBits.h"

#include <algorithm>
#include <cstring>

namespace readers {

qsizetype unpackBits(QByteArrayView in, std::span<uint8_t> out, int unit)
{
    if (unit != 1 && unit != 2)
        return -1;
    const auto* src = reinterpret_cast<const uint8_t*>(in.data());
    const qsizetype inSize = in.size();
    const size_t outSize = out.size();
    qsizetype ip = 0;
    size_t op = 0;
    while (op < outSize) {
        if (ip >= inSize)
            return -1;
        const int n = static_cast<int8_t>(src[ip++]);
        if (n >= 0) {
            // n + 1 literal items
            const qsizetype bytes = qsizetype(n + 1) * unit;
            if (bytes > inSize - ip)
                return -1;
            const size_t take = std::min<size_t>(size_t(bytes), outSize - op);
            std::memcpy(out.data() + op, src + ip, take);
            ip += bytes;
            op += take;
        } else if (n != -128) {
            // one item repeated 1 - n times
            if (unit > inSize - ip)
                return -1;
            const size_t count = size_t(1 - n);
            for (size_t i = 0; i < count && op < outSize; ++i)
                for (int b = 0; b < unit && op < outSize; ++b)
                    out[op++] = src[ip + b];
            ip += unit;
        }
    }
    return ip;
}

} // namespace readers
