#include "pictures/readers/PictReader.h"

#include "pictures/readers/PictOpcodes.h"
#include "platform/PictureBudget.h"

namespace readers {

namespace {

constexpr qsizetype kFileHeaderSize = 512;

// Where the picture starts: right at the beginning or after the 512-byte file header.
// A picture opens with its size, its frame, then the version opcode (0x11 0x01 for version 1,
// 0x0011 0x02FF for version 2).
qsizetype findPicture(QByteArrayView data, int* version)
{
    for (qsizetype start : { qsizetype(0), kFileHeaderSize }) {
        if (data.size() < start + 14)
            continue;
        const auto* p = reinterpret_cast<const uint8_t*>(data.data()) + start + 10;
        if (p[0] == 0x11 && p[1] == 0x01) {
            *version = 1;
            return start;
        }
        if (p[0] == 0x00 && p[1] == 0x11 && p[2] == 0x02 && p[3] == 0xFF) {
            *version = 2;
            return start;
        }
    }
    return -1;
}

} // namespace

bool PictReader::canRead(QByteArrayView data)
{
    int version = 0;
    return findPicture(data, &version) >= 0;
}

QImage PictReader::read(QByteArrayView data, platform::PictureBudget& budget)
{
    int version = 0;
    const qsizetype start = findPicture(data, &version);
    if (start < 0) {
        budget.refuse(QStringLiteral("not a pict file"));
        return {};
    }
    PictOpcodes opcodes(data, start, version);
    const QImage picture = opcodes.run();
    if (picture.isNull()) {
        budget.refuse(opcodes.reason());
        return {};
    }
    if (!budget.take(picture.width(), picture.height()))
        return {};
    return picture;
}

} // namespace readers
