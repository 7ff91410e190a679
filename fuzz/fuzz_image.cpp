// Feeds arbitrary bytes to one image reader and the header reader through a file, as the view would.
// Built once per extension: DRALVO_FUZZ_EXTENSION names the reader ("bmp", "gif", ...).
#include <cstdint>
#include <cstdio>
#include <string>

#include <unistd.h>

#include "preview/ImageLoader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const std::string path =
        "/tmp/fuzz_image_" + std::to_string(getpid()) + "." + DRALVO_FUZZ_EXTENSION;
    std::FILE *file = std::fopen(path.c_str(), "wb");
    if (!file)
        return 0;
    std::fwrite(data, 1, size, file);
    std::fclose(file);
    LoadImageFile(path, QSize(185, 185), [](int16_t) { return true; });
    return 0;
}
