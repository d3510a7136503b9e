#include "pictures/readers/PackBits.h"

#include "platform/ByteCursor.h"

#include <algorithm>
#include <cstring>

namespace readers {

namespace {

// The run a count byte of 0x80 or more announces: PackBits repeats the next item 257 - n times
// (0x80 announces nothing), an icon family's packing repeats the next byte n - 125 times.
enum class Runs { PackBits, IconFamily };

qsizetype expand(QByteArrayView in, std::span<uint8_t> out, int unit, Runs runs)
{
    // Only bytes and runs of bytes are read: the byte order plays no part.
    platform::ByteCursor src(in, QSysInfo::BigEndian);
    const size_t outSize = out.size();
    size_t op = 0;
    while (op < outSize) {
        const uint8_t n = src.u8();
        if (!src.ok())
            return -1;
        if (n < 0x80) {
            // n + 1 literal items
            const QByteArrayView literal = src.sub(qsizetype(n + 1) * unit);
            if (!src.ok())
                return -1;
            const size_t take = std::min<size_t>(size_t(literal.size()), outSize - op);
            std::memcpy(out.data() + op, literal.data(), take);
            op += take;
        } else if (runs == Runs::IconFamily || n != 0x80) {
            const QByteArrayView item = src.sub(unit);
            if (!src.ok())
                return -1;
            const size_t count = runs == Runs::IconFamily ? size_t(n) - 125 : size_t(257 - n);
            for (size_t i = 0; i < count && op < outSize; ++i)
                for (int b = 0; b < unit && op < outSize; ++b)
                    out[op++] = static_cast<uint8_t>(item[b]);
        }
    }
    return src.pos();
}

} // namespace

qsizetype unpackBits(QByteArrayView in, std::span<uint8_t> out, int unit)
{
    if (unit != 1 && unit != 2)
        return -1;
    return expand(in, out, unit, Runs::PackBits);
}

qsizetype unpackIconRuns(QByteArrayView in, std::span<uint8_t> out)
{
    return expand(in, out, 1, Runs::IconFamily);
}

} // namespace readers
