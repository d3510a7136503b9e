#pragma once

#include "pictures/PictureTypes.h"

// The file type of the program's own binary files. Nothing reads it; kept with the other types.
const PictureTypes::FileType& MyBinFilesType();
void InitBinFileTypes();
