// Feeds arbitrary bytes to the orientation path: libexif on the bytes as an Exif block, then the same
// bytes inside a JPEG's Exif segment, a PNG's eXIf chunk and a WebP file's EXIF chunk, read by content
// from memory, and the turn of a small picture by whatever value comes back.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "preview/ExifOrientation.h"

namespace {

void Put(std::vector<uint8_t> &out, uint32_t v, int bytes, bool big)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<uint8_t>(v >> (8 * (big ? bytes - 1 - i : i))));
}

void ReadByContent(const std::vector<uint8_t> &bytes)
{
    const int orientation = FileOrientation(ByteSource::Memory(bytes.data(), bytes.size()));
    if (orientation < 1 || orientation > 8)
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const int orientation = ExifBlockOrientation(data, size);
    if (orientation < 1 || orientation > 8)
        __builtin_trap();
    QImage picture(3, 2, QImage::Format_ARGB32);
    picture.fill(0xff102030);
    const QImage turned = Oriented(picture, orientation);
    if (turned.size() != (SwapsSides(orientation) ? QSize(2, 3) : QSize(3, 2)))
        __builtin_trap();

    const std::vector<uint8_t> block(data, data + size);

    std::vector<uint8_t> jpeg = {0xff, 0xd8, 0xff, 0xe1};
    Put(jpeg, static_cast<uint32_t>(std::min<size_t>(size + 8, 0xffff)), 2, true);
    jpeg.insert(jpeg.end(), {'E', 'x', 'i', 'f', 0, 0});
    jpeg.insert(jpeg.end(), block.begin(), block.end());
    jpeg.insert(jpeg.end(), {0xff, 0xd9});
    ReadByContent(jpeg);

    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    Put(png, static_cast<uint32_t>(size), 4, true);
    png.insert(png.end(), {'e', 'X', 'I', 'f'});
    png.insert(png.end(), block.begin(), block.end());
    Put(png, 0, 4, true);
    ReadByContent(png);

    std::vector<uint8_t> webp = {'R', 'I', 'F', 'F'};
    Put(webp, static_cast<uint32_t>(size + 12), 4, false);
    webp.insert(webp.end(), {'W', 'E', 'B', 'P', 'E', 'X', 'I', 'F'});
    Put(webp, static_cast<uint32_t>(size), 4, false);
    webp.insert(webp.end(), block.begin(), block.end());
    ReadByContent(webp);
    return 0;
}
