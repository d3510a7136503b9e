#include "dialogs/BinFileTypes.h"

namespace {
PictureTypes::FileType binFiles;
} // namespace

const PictureTypes::FileType& MyBinFilesType()
{
    return binFiles;
}

void InitBinFileTypes()
{
    binFiles = PictureTypes::FileType{QStringLiteral("MyBinFiles"), QString(), QStringLiteral("QVTB"),
                                      QStringLiteral("QVTB")};
}
