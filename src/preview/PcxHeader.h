#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

// The 128-byte header of a PCX file, as stored. Shared by the reader and by the header reader that gives
// the image values.
struct PcxHeader
{
    static constexpr size_t kBytes = 128;

    int version = 0;
    int encoding = 0; // 1 for run-length encoded, 0 for plain
    int bitsPerPlane = 0;
    int xMin = 0, yMin = 0, xMax = 0, yMax = 0;
    uint8_t egaPalette[48] = {}; // 16 entries of R, G, B
    int planes = 0;
    int bytesPerLine = 0; // of each plane

    int64_t Width() const { return int64_t{xMax} - xMin + 1; }
    int64_t Height() const { return int64_t{yMax} - yMin + 1; }
};

// Parses the first PcxHeader::kBytes bytes of a file, zeros standing for what a short file lacks. Null when
// the manufacturer byte is not PCX's.
std::optional<PcxHeader> ParsePcxHeader(const uint8_t *bytes);
