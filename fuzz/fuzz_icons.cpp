#include "FuzzSupport.h"
#include "pictures/readers/IcnsReader.h"
#include "pictures/readers/IcoReader.h"
#include "pictures/readers/IconFamily.h"
#include "platform/PictureBudget.h"
#include "platform/PictureLimits.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::startUp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArrayView bytes = fuzz::bytesOf(data, size);
    // Both icon readers, whatever the first bytes say, each within one file's picture count.
    platform::PictureBudget icnsBudget;
    const QList<QImage> icns = readers::IcnsReader::read(bytes, icnsBudget);
    fuzz::check(icns.size() <= PictureLimits::MaxPictures);
    for (const QImage& image : icns)
        fuzz::check(!image.isNull());
    platform::PictureBudget icoBudget;
    const QList<QImage> ico = readers::IcoReader::read(bytes, icoBudget);
    fuzz::check(ico.size() <= PictureLimits::MaxPictures);
    for (const QImage& image : ico)
        fuzz::check(!image.isNull());
    // And the family taken from them, with the masks applied by hand.
    platform::PictureBudget familyBudget;
    for (const QImage& image : readers::IconFamily::read(bytes, familyBudget))
        fuzz::check(!image.isNull());
    return 0;
}
