#pragma once

#include <cstdint>
#include <string>

#include "preview/ByteSource.h"

enum class ImageFormat { Unknown, Jpeg, Png, Gif, Bmp, Pcx, Tiff };

struct ImageHeader
{
    ImageFormat format = ImageFormat::Unknown;
    // -1 each when the content is not recognised.
    int32_t width = -1;
    int32_t height = -1;
};

// The extension of the reader for format ("jpg", "png", ...); empty for Unknown.
const char *ReaderExtension(ImageFormat format);

// Recognises the format by the file's content, whatever its name, and reads the image's dimensions from
// its header: the first frame of a JPEG, the IHDR of a PNG, the logical screen of a GIF, the first IFD of
// a TIFF. Reads only headers; never decodes pixels.
ImageHeader ReadImageHeader(const ByteSource &source);
inline ImageHeader ReadImageHeader(const std::string &path)
{
    return ReadImageHeader(ByteSource::File(path));
}
