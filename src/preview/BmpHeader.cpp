/*
 * Decodes a BMP's file and information headers from a buffer of BmpHeader::kBytes bytes. The
 * information header's size picks the layout: 12 gives the OS/2 layout with 16-bit dimensions and
 * three-byte palette entries, and 40 or more gives the Windows layout.
 */
#include "preview/BmpHeader.h"

#include "preview/BufferedFile.h"

std::optional<BmpHeader> ParseBmpHeader(const uint8_t *h)
{
    if (h[0] != 'B' || h[1] != 'M')
        return std::nullopt;
    BmpHeader b;
    b.dataOffset = ReadLe32(h + 10);
    b.infoSize = ReadLe32(h + 14);
    if (b.infoSize == 12) {
        b.width = ReadLe16(h + 18);
        b.height = ReadLe16(h + 20);
        b.bitsPerPixel = ReadLe16(h + 24);
        b.paletteEntryBytes = 3;
    } else if (b.infoSize >= 40) {
        b.width = static_cast<int32_t>(ReadLe32(h + 18));
        b.height = static_cast<int32_t>(ReadLe32(h + 22));
        b.bitsPerPixel = ReadLe16(h + 28);
        b.compression = ReadLe32(h + 30);
        b.colours = ReadLe32(h + 46);
        b.masksInHeader = b.infoSize >= 52;
        // The masks start at byte 54, just past a 40-byte header; the alpha mask at 66 is read
        // only when the header reaches 56 bytes.
        for (int i = 0; i < 4; ++i)
            b.masks[i] = i < 3 || b.infoSize >= 56 ? ReadLe32(h + 54 + 4 * i) : 0;
    } else {
        return std::nullopt;
    }
    return b;
}
