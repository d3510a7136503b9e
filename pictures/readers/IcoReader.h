#pragma once

#include "pictures/readers/IconFamily.h"

#include <QByteArrayView>
#include <QImage>
#include <QList>

namespace platform {
class PictureBudget;
}

namespace readers {

// Reads every entry of a Windows icon (or cursor) file, each with its transparency. Qt decodes
// most entries; 24-bit entries are decoded here because Qt ignores their AND mask.
class IcoReader {
public:
    static bool canRead(QByteArrayView data);
    // Each picture goes through keep as it is decoded.
    static QList<QImage> read(QByteArrayView data, platform::PictureBudget& budget, const KeepPicture& keep = {});
    // Every entry that decodes, with its bit count; an entry's mask is its AND mask or alpha.
    // Each entry is asked of the budget, from the size it declares, before it is decoded;
    // reading stops at the first that does not fit.
    static QList<IconMember> members(QByteArrayView data, platform::PictureBudget& budget);
    // The same, each handed to take as it is decoded.
    static void members(QByteArrayView data, platform::PictureBudget& budget, const MemberSink& take);
    // One 24-bit BMP entry (header, BGR rows bottom-up, then the 1-bit AND mask). hasMask, when
    // given, says whether the AND mask was there.
    static QImage readBmp24(QByteArrayView entry, bool* hasMask = nullptr);
};

} // namespace readers
