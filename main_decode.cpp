// quorvelle-decode: the game's picture reader, run as a child of the game on one file.
#include "pictures/PictureDecoderProcess.h"

int main(int argc, char** argv)
{
    return PictureDecoderProcess::ChildMain(argc, argv);
}
