#include "pictures/readers/IconFamily.h"

#include "pictures/readers/IcnsReader.h"
#include "pictures/readers/IcoReader.h"
#include "platform/PictureBudget.h"

#include <array>

namespace readers {

namespace {

constexpr int kSizes = 4;

// 0 thumbnail, 1 huge, 2 large, 3 small, by the longer side.
int sizeOf(const QImage& picture)
{
    const int side = std::max(picture.width(), picture.height());
    return side > 48 ? 0 : side > 32 ? 1 : side > 16 ? 2 : 3;
}

bool better(const IconMember& candidate, const IconMember& held)
{
    const int a = std::max(candidate.picture.width(), candidate.picture.height());
    const int b = std::max(held.picture.width(), held.picture.height());
    return a != b ? a > b : candidate.depth > held.depth;
}

} // namespace

QList<QImage> IconFamily::read(QByteArrayView data)
{
    platform::PictureBudget budget;
    return read(data, budget);
}

QList<QImage> IconFamily::read(QByteArrayView data, platform::PictureBudget& budget)
{
    if (IcnsReader::canRead(data))
        return choose(IcnsReader::members(data, budget));
    // A damaged icon directory is for the icon reader to name.
    return choose(IcoReader::members(data, budget));
}

QList<QImage> IconFamily::choose(const QList<IconMember>& members)
{
    std::array<const IconMember*, kSizes> chosen{};
    for (const IconMember& m : members) {
        if (m.picture.isNull() || !m.hasMask)
            continue;
        const IconMember*& slot = chosen[size_t(sizeOf(m.picture))];
        if (!slot || better(m, *slot))
            slot = &m;
    }
    QList<QImage> family;
    for (const IconMember* m : chosen) {
        if (m)
            family.append(m->picture.convertToFormat(QImage::Format_ARGB32_Premultiplied));
    }
    return family;
}

} // namespace readers
