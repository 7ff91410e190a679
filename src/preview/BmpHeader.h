#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

// The file header and the information header of a BMP, as stored. Shared by the reader and by the header
// reader that gives the image values, so that the two never disagree on where a field lies.
struct BmpHeader
{
    static constexpr size_t kFileHeaderBytes = 14;
    // The largest information header read (version 5); longer ones are read up to here.
    static constexpr size_t kMaxInfoBytes = 124;
    static constexpr size_t kBytes = kFileHeaderBytes + kMaxInfoBytes;

    static constexpr uint32_t kRgb = 0;
    static constexpr uint32_t kBitFields = 3;
    static constexpr uint32_t kAlphaBitFields = 6;

    uint32_t dataOffset = 0; // of the pixel rows, from the start of the file
    uint32_t infoSize = 0;   // 12 for the OS/2 header, 40 or more for Windows ones
    int64_t width = 0;
    int64_t height = 0; // negative when the rows are stored top down
    int bitsPerPixel = 0;
    uint32_t compression = kRgb;
    uint32_t colours = 0; // palette entries; 0 for all that the depth allows
    int paletteEntryBytes = 4;
    // The red, green, blue and alpha masks inside the information header (version 3 and later).
    bool masksInHeader = false;
    uint32_t masks[4] = {};

    // The file offset of the palette, just after the information header.
    int64_t PaletteOffset() const { return int64_t{kFileHeaderBytes} + infoSize; }
};

// Parses the first BmpHeader::kBytes bytes of a file, zeros standing for what a short file lacks. Null when
// they are no BMP or the information header is of a size not known here.
std::optional<BmpHeader> ParseBmpHeader(const uint8_t *bytes);
