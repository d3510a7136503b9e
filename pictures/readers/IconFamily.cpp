/*
 * Builds an icon family by streaming each decoded member of an .icns or other icon file into a
 * Chooser, which holds one member per size slot. read tries the icns reader first and otherwise
 * hands the data to the icon reader; choose does the same over members already decoded. family()
 * then converts what was chosen, thumbnail first.
 */
#include "pictures/readers/IconFamily.h"

#include "pictures/readers/IcnsReader.h"
#include "pictures/readers/IcoReader.h"
#include "platform/ByteCursor.h"
#include "platform/PictureBudget.h"
#include "platform/PictureLimits.h"

namespace readers {

namespace {

// 0 thumbnail, 1 huge, 2 large, 3 small, by the longer side.
int sizeOf(const QImage& picture)
{
    const int side = std::max(picture.width(), picture.height());
    // For example, 64 gives 0, 48 gives 1 and 32 gives 2.
    return side > 48 ? 0 : side > 32 ? 1 : side > 16 ? 2 : 3;
}

bool better(const IconMember& candidate, const IconMember& held)
{
    const int a = std::max(candidate.picture.width(), candidate.picture.height());
    const int b = std::max(held.picture.width(), held.picture.height());
    // At equal sides the deeper wins; an equal depth keeps the member already held.
    return a != b ? a > b : candidate.depth > held.depth;
}

} // namespace

QList<QImage> IconFamily::read(QByteArrayView data, platform::PictureBudget& budget)
{
    Chooser chooser;
    const MemberSink offer = [&chooser](IconMember&& m) { chooser.offer(std::move(m)); };
    if (IcnsReader::canRead(data))
        IcnsReader::members(data, budget, offer);
    else // a damaged icon directory is for the icon reader to name
        IcoReader::members(data, budget, offer);
    return chooser.family();
}

QList<QImage> IconFamily::choose(const QList<IconMember>& members)
{
    Chooser chooser;
    for (IconMember m : members)
        chooser.offer(std::move(m));
    return chooser.family();
}

void IconFamily::Chooser::offer(IconMember&& member)
{
    // A member without a mask never takes a slot, even when its slot is empty.
    if (member.picture.isNull() || !member.hasMask)
        return;
    IconMember& slot = m_chosen[size_t(sizeOf(member.picture))];
    if (slot.picture.isNull() || better(member, slot))
        slot = std::move(member);
}

QList<QImage> IconFamily::Chooser::family() const
{
    QList<QImage> family;
    for (const IconMember& m : m_chosen) {
        if (!m.picture.isNull())
            family.append(m.picture.convertToFormat(QImage::Format_ARGB32_Premultiplied));
    }
    return family;
}

QSize IconFamily::pngDeclaredSize(QByteArrayView member)
{
    // Signature (8), IHDR length and type (8), then width and height, big-endian.
    platform::ByteCursor png(member, QSysInfo::BigEndian);
    png.skip(16);
    const uint32_t w = png.u32();
    const uint32_t h = png.u32();
    // ByteCursor reports a short header through ok() after the reads, so a member under 24 bytes
    // gives an invalid size.
    if (!png.ok() || w == 0 || h == 0 || w > uint32_t(PictureLimits::MaxSide) || h > uint32_t(PictureLimits::MaxSide))
        return {};
    return QSize(int(w), int(h));
}

} // namespace readers
