/*
 * Runs the PICT reader on arbitrary bytes with a fresh budget per input and traps on an image with
 * a zero side.
 */
#include "FuzzSupport.h"
#include "pictures/readers/PictReader.h"
#include "platform/PictureBudget.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::startUp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    platform::PictureBudget budget;
    fuzz::checkImage(readers::PictReader::read(fuzz::bytesOf(data, size), budget));
    return 0;
}
