#pragma once

#include "pictures/readers/IconFamily.h"

#include <QByteArrayView>
#include <QImage>
#include <QList>

namespace platform {
class PictureBudget;
}

namespace readers {

// Reads every member of an icon family (.icns), each with its mask. The 24-bit members (is32,
// il32, ih32, it32) and the JPEG 2000 ones are decoded here; Qt's plugin decodes the members of
// 1, 4 and 8 bits, with their fixed palettes, and the PNG ones.
class IcnsReader {
public:
    static bool canRead(QByteArrayView data);
    // Each picture goes through keep as it is decoded.
    static QList<QImage> read(QByteArrayView data, platform::PictureBudget& budget, const KeepPicture& keep = {});
    // Every member that decodes, in file order, with its depth and whether its mask is in the
    // file. A classic member takes its group's 8-bit mask, else its 1-bit one; PNG, JPEG 2000
    // and ARGB members carry their own.
    // Each member is asked of the budget, from the size it declares, before it is decoded.
    static QList<IconMember> members(QByteArrayView data, platform::PictureBudget& budget);
    // The same, each handed to take as it is decoded.
    static void members(QByteArrayView data, platform::PictureBudget& budget, const MemberSink& take);

private:
    // familyMasks: each classic member with its mask as members() says; otherwise as Qt pairs
    // them (for every member of the file).
    static void decode(QByteArrayView data, bool familyMasks, platform::PictureBudget& budget, const MemberSink& take);
};

} // namespace readers
