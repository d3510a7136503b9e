/*
 * Feeds arbitrary bytes to the JPEG 2000 reader with a fresh budget and traps on an image with a
 * zero side. A decoded image must also come from a valid header within the tile and component
 * limits, and be no larger than that header's size.
 */
#include "FuzzSupport.h"
#include "pictures/readers/Jp2Reader.h"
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
    platform::PictureBudget budget;
    const QImage image = readers::Jp2Reader::read(bytes, budget);
    fuzz::checkImage(image);
    // A picture comes only from a header we read and bounded ourselves, and is no larger.
    if (!image.isNull()) {
        const readers::Jp2Reader::Header h = readers::Jp2Reader::header(bytes);
        fuzz::check(h.valid && h.tiles <= PictureLimits::MaxJp2Tiles && h.components <= PictureLimits::MaxJp2Components);
        fuzz::check(image.width() <= h.width && image.height() <= h.height);
    }
    return 0;
}
