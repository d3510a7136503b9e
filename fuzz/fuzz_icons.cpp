#include "FuzzSupport.h"
#include "pictures/readers/IcnsReader.h"
#include "pictures/readers/IcoReader.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::startUp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArrayView bytes = fuzz::bytesOf(data, size);
    // Both icon readers, whatever the first bytes say.
    for (const QImage& image : readers::IcnsReader::read(bytes))
        fuzz::check(!image.isNull());
    for (const QImage& image : readers::IcoReader::read(bytes))
        fuzz::check(!image.isNull());
    return 0;
}
