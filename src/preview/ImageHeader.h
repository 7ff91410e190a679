#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "preview/ByteSource.h"

enum class ImageFormat { Unknown, Jpeg, Png, Gif, Bmp, Pcx, Tiff, Heif, Webp, Raw };

struct ImageHeader
{
    ImageFormat format = ImageFormat::Unknown;
    // -1 each when the content is not recognised. The photo as displayed: sides swapped when orientation
    // turns it a quarter.
    int32_t width = -1;
    int32_t height = -1;
    // The stored orientation (see ExifOrientation.h) that the decoded picture is still to be turned by.
    int orientation = 1;
};

// The extension of the reader for format ("jpg", "png", ...); empty for Unknown.
const char *ReaderExtension(ImageFormat format);

// Recognises the format by the file's content, whatever its name, and reads the image's dimensions from
// its header: the first frame of a JPEG, the IHDR of a PNG, the logical screen of a GIF, the first IFD of
// a TIFF, and the orientation it stores. Reads only headers; never decodes pixels.
ImageHeader ReadImageHeader(const ByteSource &source);
inline ImageHeader ReadImageHeader(const std::string &path)
{
    return ReadImageHeader(ByteSource::File(path));
}

// Headers read through the format's own library, beside its reader. HEIF's sizes already carry the
// file's rotation, which its reader applies (orientation 1). A camera raw file's come from LibRaw, with its
// flip as the orientation; a file LibRaw does not take gets ReadImageHeader's values.
ImageHeader ReadHeifHeader(const ByteSource &source);
ImageHeader ReadWebpHeader(const uint8_t *head, size_t size);
ImageHeader ReadRawHeader(const ByteSource &source);
