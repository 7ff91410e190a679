#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include <QImage>

#include "preview/ByteSource.h"

// The Orientation tag's eight values say how the stored pixels are turned for display: 1 upright,
// 2 mirrored left to right, 3 turned half round, 4 mirrored top to bottom, 5 mirrored along the main
// diagonal, 6 turned a quarter clockwise, 7 mirrored along the other diagonal, 8 turned a quarter
// counter-clockwise. Every other value counts as 1.
inline constexpr int kUpright = 1;

// The Orientation of IFD0 in an Exif block, read with libexif. The block is the TIFF structure, with or
// without the "Exif\0\0" header in front of it. 1 when the tag is missing, malformed or out of range.
int ExifBlockOrientation(const uint8_t *data, size_t size);

// The orientation a file stores, found by its content: the Exif APP1 segment of a JPEG, the eXIf chunk
// of a PNG, the EXIF chunk of a WebP file, tag 274 of a TIFF's first directory. 1 for other content.
int FileOrientation(const ByteSource &source);

// True for the values that swap width and height (5 to 8).
bool SwapsSides(int orientation);

// The picture as displayed for a stored orientation.
QImage Oriented(QImage picture, int orientation);
