/*
 * Turns the first 128 bytes of a PCX file into a PcxHeader, refusing any whose first byte is not
 * 0x0a and reading two-byte fields with ReadLe16.
 */
#include "preview/PcxHeader.h"

#include <algorithm>

#include "preview/BufferedFile.h"

std::optional<PcxHeader> ParsePcxHeader(const uint8_t *h)
{
    if (h[0] != 0x0a)
        return std::nullopt;
    PcxHeader p;
    p.version = h[1];
    p.encoding = h[2];
    p.bitsPerPlane = h[3];
    p.xMin = ReadLe16(h + 4);
    p.yMin = ReadLe16(h + 6);
    p.xMax = ReadLe16(h + 8);
    p.yMax = ReadLe16(h + 10);
    std::copy(h + 16, h + 64, p.egaPalette);
    p.planes = h[65];
    p.bytesPerLine = ReadLe16(h + 66);
    return p;
}
