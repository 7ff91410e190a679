// Writes a DNG for the benchmark: make_dng <preview.jpg> <out.dng> <width> <height>, a raw mosaic of
// width x height whose full-size embedded preview is the given JPEG (made with the tests' libtiff writer).
#include <cstdlib>
#include <string>

#include "preview/ImageFixtures.h"

int main(int argc, char **argv)
{
    if (argc != 5)
        return 2;
    const auto width = static_cast<uint32_t>(std::atoi(argv[3]));
    const auto height = static_cast<uint32_t>(std::atoi(argv[4]));
    WriteDng(argv[2], width, height, ReadBytes(argv[1]), width, height, 1);
    return 0;
}
