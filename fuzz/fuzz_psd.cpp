/*
 * Runs the Photoshop reader on arbitrary bytes and traps on an image with a zero side.
 */
#include "FuzzSupport.h"
#include "pictures/readers/PsdReader.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::startUp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::checkImage(readers::PsdReader::read(fuzz::bytesOf(data, size)));
    return 0;
}
