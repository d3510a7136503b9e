#pragma once

#include "platform/FileType.h"

// The file type of the program's own binary files. Nothing reads it; kept with the other types.
const platform::FileType& MyBinFilesType();
void InitBinFileTypes();
