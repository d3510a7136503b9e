#pragma once

#include <QByteArrayView>
#include <QImage>
#include <QList>

#include <array>
#include <functional>

namespace platform {
class PictureBudget;
}

namespace readers {

// One member of an icon file as its reader found it.
struct IconMember {
    QImage picture;
    int depth = 0;        // bits per pixel of the stored colours
    bool hasMask = false; // the member's transparency came with it (its own mask or alpha)
};

// Takes each member as it is decoded, so that a file of many members never holds them all on
// the heap at once.
using MemberSink = std::function<void(IconMember&&)>;
// What becomes of each picture a reader keeps, as it is decoded; by default it goes into the
// decoding child's answer (platform::ResultPixels::keep).
using KeepPicture = std::function<QImage(QImage)>;

// The icon family of an icon file (.icns, .ico, .cur): at most four members, one per size, in
// the order thumbnail (above 48 pixels), huge (48), large (32) and small (16), so the largest
// comes first. Each size takes its largest member, the deepest of equal ones, and only a member
// that has both its picture and its mask counts. Pictures come as ARGB32_Premultiplied.
class IconFamily {
public:
    // Members are decoded only while the budget admits them (see IcnsReader, IcoReader).
    static QList<QImage> read(QByteArrayView data, platform::PictureBudget& budget);
    static QList<QImage> choose(const QList<IconMember>& members);
    // choose() as the members come: only the best of each size so far is held.
    class Chooser {
    public:
        void offer(IconMember&& member);
        QList<QImage> family() const;

    private:
        std::array<IconMember, 4> m_chosen{}; // thumbnail, huge, large, small
    };
    // The size a PNG member declares in its header, asked before it is decoded; an invalid size
    // when the header is cut short or a side is 0 or beyond PictureLimits::MaxSide.
    static QSize pngDeclaredSize(QByteArrayView member);
};

} // namespace readers
