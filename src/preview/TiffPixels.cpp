/*
 * Reads a TIFF directory's tags once in For to decide whether its samples can be turned into
 * ARGB32 here. For also builds the tables the conversion needs: a lookup from each possible sample
 * value to 8 bits and, for palette images, the colour map packed as opaque ARGB. Convert then
 * walks the pixels one by one and fetches each sample through Sample, which handles contiguous or
 * planar layout and 8-bit, 16-bit or packed widths. It combines the channels by photometric kind
 * and undoes premultiplied alpha last. Convert relies on the tables that only For fills.
 */
#include "preview/TiffPixels.h"

#include <algorithm>
#include <cstring>

namespace {

// Alpha goes in the top byte, then red, green and blue. Each argument must already be below 256,
// or it spills into the next channel.
uint32_t Pack(uint32_t a, uint32_t r, uint32_t g, uint32_t b)
{
    return a << 24 | r << 16 | g << 8 | b;
}

// Colour channels of a premultiplied pixel back to straight alpha.
uint32_t Unpremultiply(uint32_t c, uint32_t a)
{
    // Adding half of a before dividing rounds to nearest, and the result is capped at 255.
    // Example: c 64, a 128 gives (16320 + 64) / 128 = 128. Zero alpha gives black.
    return a == 0 ? 0 : std::min<uint32_t>(255, (c * 255 + a / 2) / a);
}

} // namespace

std::unique_ptr<TiffPixels> TiffPixels::For(TIFF *tiff, std::string &reason)
{
    uint16_t bits = 1, samples = 1, planar = PLANARCONFIG_CONTIG, format = SAMPLEFORMAT_UINT;
    // Photometric is read with plain TIFFGetField, so when the tag is absent 0xffff stays and the
    // switch's default case refuses the file.
    uint16_t photometric = 0xffff, inkset = INKSET_CMYK, compression = COMPRESSION_NONE;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_PLANARCONFIG, &planar);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLEFORMAT, &format);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_INKSET, &inkset);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_COMPRESSION, &compression);
    TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &photometric);

    auto pixels = std::unique_ptr<TiffPixels>(new TiffPixels);
    TiffPixels &p = *pixels;
    // The number of leading samples that carry colour; any extra samples after them are searched
    // for alpha.
    int colours = 1;
    switch (photometric) {
    case PHOTOMETRIC_MINISBLACK:
    case PHOTOMETRIC_MINISWHITE:
        p.kind_ = Kind::Grey;
        break;
    case PHOTOMETRIC_RGB:
        p.kind_ = Kind::Rgb;
        colours = 3;
        break;
    case PHOTOMETRIC_PALETTE:
        p.kind_ = Kind::Palette;
        break;
    case PHOTOMETRIC_SEPARATED:
        p.kind_ = Kind::Cmyk;
        colours = 4;
        // Only the four-ink CMYK set is converted.
        if (inkset != INKSET_CMYK) {
            reason = "TIFF inks other than CMYK";
            return nullptr;
        }
        break;
    default:
        reason = "TIFF photometric " + std::to_string(photometric);
        return nullptr;
    }
    // Samples must be unsigned (VOID is read the same way) and 1 to 16 bits wide. This keeps the
    // scale table at no more than 65536 entries and lets a packed value fit Sample's 32-bit
    // accumulator.
    if (bits < 1 || bits > 16 || (format != SAMPLEFORMAT_UINT && format != SAMPLEFORMAT_VOID)) {
        reason = "TIFF samples of " + std::to_string(bits) + " bits in format " + std::to_string(format);
        return nullptr;
    }
    // With fewer samples than the kind's colours, Convert would read samples that the pixel does
    // not have.
    if (samples < colours || compression == COMPRESSION_OJPEG) {
        reason = "TIFF of " + std::to_string(samples) + " samples for photometric " +
                 std::to_string(photometric) + ", compression " + std::to_string(compression);
        return nullptr;
    }
    p.bits_ = bits;
    p.samples_ = samples;
    // A single-sample image has one plane either way, so it is treated as contiguous.
    p.planar_ = planar == PLANARCONFIG_SEPARATE && samples > 1;

    uint16_t extraCount = 0;
    uint16_t *extraTypes = nullptr;
    if (TIFFGetField(tiff, TIFFTAG_EXTRASAMPLES, &extraCount, &extraTypes) && extraTypes) {
        // Extra sample i is sample colours + i. The first one marked as alpha wins, and entries
        // past the sample count are ignored.
        for (int i = 0; i < extraCount && colours + i < samples; ++i) {
            if (extraTypes[i] == EXTRASAMPLE_ASSOCALPHA || extraTypes[i] == EXTRASAMPLE_UNASSALPHA) {
                p.alpha_ = colours + i;
                p.premultiplied_ = extraTypes[i] == EXTRASAMPLE_ASSOCALPHA;
                break;
            }
        }
    }

    // Maps every possible sample value to 0..255 with rounding. Example: for 4 bits max is 15, and
    // 7 becomes (1785 + 7) / 15 = 119.
    const uint32_t max = (1u << bits) - 1;
    p.scale_.resize(size_t{max} + 1);
    for (uint32_t v = 0; v <= max; ++v)
        p.scale_[v] = static_cast<uint8_t>((v * 255 + max / 2) / max);
    // MINISWHITE is inverted in Convert, after scaling.
    p.whiteIsZero_ = photometric == PHOTOMETRIC_MINISWHITE;
    if (p.kind_ == Kind::Palette) {
        uint16_t *red = nullptr, *green = nullptr, *blue = nullptr;
        if (!TIFFGetField(tiff, TIFFTAG_COLORMAP, &red, &green, &blue) || !red || !green || !blue) {
            reason = "TIFF palette image without a colour map";
            return nullptr;
        }
        // libtiff gives 2^bits entries. Some writers store 8-bit values where 16-bit ones belong.
        const size_t entries = size_t{max} + 1;
        // When every entry is below 256, the map is used unshifted. Otherwise each 16-bit value
        // keeps its high byte.
        bool eightBit = true;
        for (size_t i = 0; i < entries && eightBit; ++i)
            eightBit = red[i] < 256 && green[i] < 256 && blue[i] < 256;
        const int shift = eightBit ? 0 : 8;
        p.palette_.resize(entries);
        for (size_t i = 0; i < entries; ++i)
            p.palette_[i] = Pack(255, red[i] >> shift, green[i] >> shift, blue[i] >> shift);
    }
    return pixels;
}

// In planar layout each sample has its own plane, and the pixel indexes that plane directly. In
// contiguous layout samples interleave, so the index is pixel * samples_ + sample.
uint32_t TiffPixels::Sample(const uint8_t *const *planes, int64_t pixel, int sample) const
{
    const uint8_t *plane = planes[planar_ ? sample : 0];
    const int64_t index = planar_ ? pixel : pixel * samples_ + sample;
    if (bits_ == 8)
        return plane[index];
    if (bits_ == 16) { // libtiff has put them in the machine's byte order
        uint16_t v;
        std::memcpy(&v, plane + index * 2, 2);
        return v;
    }
    // Packed from the most significant bit; a sample spans at most three bytes.
    const int64_t bit = index * bits_;
    const uint8_t *p = plane + bit / 8;
    // Example with 12 bits at index 1: bit 12 starts in byte 1 and the span is 4 + 12 = 16. Two
    // bytes are read, the shift is 16 - 16 = 0, and the mask keeps 12 bits.
    const int span = static_cast<int>(bit % 8) + bits_;
    uint32_t acc = 0;
    for (int i = 0; i < (span + 7) / 8; ++i)
        acc = acc << 8 | p[i];
    return (acc >> ((span + 7) / 8 * 8 - span)) & ((1u << bits_) - 1);
}

void TiffPixels::Convert(const uint8_t *const *planes, int count, uint32_t *out) const
{
    for (int x = 0; x < count; ++x) {
        // Alpha is read first; it is opaque 255 when no sample holds it.
        const uint32_t a = alpha_ >= 0 ? Scaled(planes, x, alpha_) : 255;
        uint32_t r, g, b;
        switch (kind_) {
        case Kind::Grey:
            r = g = b = whiteIsZero_ ? 255 - Scaled(planes, x, 0) : Scaled(planes, x, 0);
            break;
        case Kind::Rgb:
            r = Scaled(planes, x, 0);
            g = Scaled(planes, x, 1);
            b = Scaled(planes, x, 2);
            break;
        case Kind::Palette: {
            // The index is the raw sample, not the scaled one. The map has 2^bits entries, so
            // every index is in range.
            const uint32_t c = palette_[Sample(planes, x, 0)];
            r = c >> 16 & 0xff;
            g = c >> 8 & 0xff;
            b = c & 0xff;
            break;
        }
        case Kind::Cmyk:
        default: {
            // Each ink is inverted and multiplied by the inverse of black, with rounding. Example:
            // C 0, K 128 gives k 127 and r = (32385 + 127) / 255 = 127.
            const uint32_t k = 255 - Scaled(planes, x, 3);
            r = ((255 - Scaled(planes, x, 0)) * k + 127) / 255;
            g = ((255 - Scaled(planes, x, 1)) * k + 127) / 255;
            b = ((255 - Scaled(planes, x, 2)) * k + 127) / 255;
            break;
        }
        }
        // Without an alpha sample a is 255, so opaque pixels skip the division.
        if (premultiplied_ && a < 255) {
            r = Unpremultiply(r, a);
            g = Unpremultiply(g, a);
            b = Unpremultiply(b, a);
        }
        out[x] = Pack(a, r, g, b);
    }
}
