#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <tiffio.h>

// Turns the decoded samples of a TIFF row into ARGB32 pixels: unsigned samples of 1 to 16 bits, grey
// (either sense), RGB, palette and CMYK, with an alpha sample when the file names one, contiguous or in
// separate planes. Colour spaces that need libtiff's own conversion (YCbCr, CIE Lab, LogLuv) and floating
// point samples are not converted here.
class TiffPixels
{
  public:
    // Null when the file's layout is not one of those above; reason then says which one it is.
    static std::unique_ptr<TiffPixels> For(TIFF *tiff, std::string &reason);

    // Rows come in this many planes: one when the samples are contiguous, one per sample otherwise.
    int Planes() const { return planar_ ? samples_ : 1; }

    // Converts count pixels from planes[0 .. Planes()), each pointing at the first byte of the pixels'
    // samples in its plane (a row or a tile's row starts on a byte boundary).
    void Convert(const uint8_t *const *planes, int count, uint32_t *out) const;

  private:
    enum class Kind { Grey, Rgb, Palette, Cmyk };

    uint32_t Sample(const uint8_t *const *planes, int64_t pixel, int sample) const;
    uint32_t Scaled(const uint8_t *const *planes, int64_t pixel, int sample) const
    {
        return scale_[Sample(planes, pixel, sample)];
    }

    Kind kind_ = Kind::Grey;
    int bits_ = 8;
    int samples_ = 1;
    bool planar_ = false;
    int alpha_ = -1; // the sample that holds alpha, or -1
    bool premultiplied_ = false;
    bool whiteIsZero_ = false;
    std::vector<uint8_t> scale_;    // sample value to 8 bits
    std::vector<uint32_t> palette_; // index to ARGB
};
