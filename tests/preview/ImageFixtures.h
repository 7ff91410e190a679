#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

// Test images made with ImageMagick in a temporary directory.
std::string MakeImage(const std::string &dir, const std::string &name, const std::string &spec);
std::vector<uint8_t> ReadBytes(const std::string &path);
void WriteBytes(const std::string &path, const std::vector<uint8_t> &bytes);
// An 8-bit grey PNG of width x height whose image data holds only its first rows rows, all of value.
std::vector<uint8_t> PngGrey(uint32_t width, uint32_t height, uint32_t rows, uint8_t value);

// An Exif block ("Exif\0\0" and the TIFF structure) holding only IFD0's Orientation, made with libexif.
std::vector<uint8_t> ExifBlock(int orientation, bool bigEndian);
// Puts an Exif block into a JPEG file's bytes as an APP1 segment after SOI, or into a PNG's as an eXIf
// chunk after IHDR (the TIFF structure without the "Exif\0\0" header).
void InsertJpegExif(std::vector<uint8_t> &jpeg, const std::vector<uint8_t> &block);
void InsertPngExif(std::vector<uint8_t> &png, const std::vector<uint8_t> &block);
// A DNG of width x height raw pixels (a 16-bit RGGB mosaic of mid grey) whose first directory holds
// preview, a whole JPEG file, as its full-size preview; orientation goes into tag 274. Made with libtiff.
// With an empty preview the file has none.
void WriteDng(const std::string &path, uint32_t width, uint32_t height, const std::vector<uint8_t> &preview,
              uint32_t previewWidth, uint32_t previewHeight, int orientation);

// Names the cases of a parameterised test after their file names ("a.heic" -> "a_heic"): pass as the last
// argument of INSTANTIATE_TEST_SUITE_P for parameters that have a name member.
struct NamedAfterFile
{
    template <typename Info> std::string operator()(const Info &info) const
    {
        std::string n = info.param.name;
        std::replace(n.begin(), n.end(), '.', '_');
        return n;
    }
};
