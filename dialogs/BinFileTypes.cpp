/*
 * Holds one file type, empty until InitBinFileTypes assigns it; MyBinFilesType hands it out by
 * reference.
 */
#include "dialogs/BinFileTypes.h"

namespace {
platform::FileType binFiles;
} // namespace

const platform::FileType& MyBinFilesType()
{
    return binFiles;
}

void InitBinFileTypes()
{
    binFiles = platform::FileType{QStringLiteral("MyBinFiles"), QString(), QStringLiteral("QVTB"),
                                      QStringLiteral("QVTB")};
}
