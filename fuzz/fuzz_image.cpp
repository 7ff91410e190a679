// Feeds arbitrary bytes to one image reader and the header reader, as the view would read a file of that
// extension, straight from memory. Built once per extension: DRALVO_FUZZ_EXTENSION names the reader
// ("bmp", "gif", ...).
#include <cstdint>

#include "preview/ImageLoader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    LoadImageBytes(data, size, DRALVO_FUZZ_EXTENSION, QSize(185, 185), [](int16_t) { return true; });
    return 0;
}
