#include "board/TPicture.h"
