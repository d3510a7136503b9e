#include "FuzzSupport.h"
#include "pictures/readers/Jp2Reader.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::startUp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::checkImage(readers::Jp2Reader::read(fuzz::bytesOf(data, size)));
    return 0;
}
