// libheif 1.15 turns every coded colour picture into full-size R, G and B planes before it hands it out,
// whatever colourspace is asked for (a grey picture too, when RGB is asked for); an interleaved RGBA
// picture is a second whole copy made from those planes. Here the planes are reduced as they are.
#include "preview/HeifPlanes.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "preview/PreviewSize.h"
#include "preview/RowReducer.h"

namespace {

QSize ImageSize(const heif_image *image)
{
    // The R plane's size is taken as the picture's size; every other plane must match it to pass
    // PlaneFits.
    return {heif_image_get_width(image, heif_channel_R), heif_image_get_height(image, heif_channel_R)};
}

// A plane passes only if it exists, has pixels, holds 1 to 16 bits and matches the size, and if
// its stride covers a row at one byte per sample up to 8 bits and two above. A 4000-wide 10-bit
// plane needs a stride of at least 8000.
bool PlaneFits(const heif_image *image, heif_channel channel, QSize size)
{
    if (!heif_image_has_channel(image, channel))
        return false;
    const int bits = heif_image_get_bits_per_pixel_range(image, channel);
    int stride = 0;
    const uint8_t *pixels = heif_image_get_plane_readonly(image, channel, &stride);
    return pixels && bits >= 1 && bits <= 16 && heif_image_get_width(image, channel) == size.width() &&
           heif_image_get_height(image, channel) == size.height() &&
           int64_t{stride} >= int64_t{size.width()} * (bits > 8 ? 2 : 1);
}

// One plane reduced on its own. Samples of another depth than 8 bits (held in 16 bits above 8) are brought
// to 8 bits, rounded, on the way.
class PlaneReducer
{
  public:
    PlaneReducer(const heif_image *image, heif_channel channel, QSize size, QSize dest)
        : reducer_(size.width(), size.height(), dest, RowFormat::Grey8)
    {
        pixels_ = heif_image_get_plane_readonly(image, channel, &stride_);
        const int bits = heif_image_get_bits_per_pixel_range(image, channel);
        // 8-bit planes feed their rows straight to the reducer, leaving the table and row buffer
        // empty.
        if (bits == 8)
            return;
        wide_ = bits > 8;
        const uint32_t max = (1u << bits) - 1;
        // A 65536-entry table covers every 16-bit sample, so values above the stated range still
        // index inside it.
        toByte_.resize(wide_ ? 65536 : 256);
        for (uint32_t v = 0; v < toByte_.size(); ++v) // samples above the range saturate
            toByte_[v] = static_cast<uint8_t>((std::min(v, max) * 255 + max / 2) / max);
        row_.resize(static_cast<size_t>(size.width()));
    }

    void AddRow(int y)
    {
        const uint8_t *source = pixels_ + static_cast<size_t>(y) * static_cast<size_t>(stride_);
        if (toByte_.empty()) {
            reducer_.AddRow(y, source);
            return;
        }
        if (wide_) {
            for (size_t x = 0; x < row_.size(); ++x) {
                uint16_t sample = 0;
                // memcpy reads the two-byte sample in host order without assuming the address is
                // aligned for uint16_t.
                std::memcpy(&sample, source + 2 * x, 2);
                row_[x] = toByte_[sample];
            }
        } else {
            for (size_t x = 0; x < row_.size(); ++x)
                row_[x] = toByte_[source[x]];
        }
        reducer_.AddRow(y, row_.data());
    }

    QImage Take() { return reducer_.Take(); }

  private:
    RowReducer reducer_;
    const uint8_t *pixels_ = nullptr;
    int stride_ = 0;
    bool wide_ = false;
    std::vector<uint8_t> toByte_; // empty for 8-bit samples
    std::vector<uint8_t> row_;
};

uint32_t Unpremultiply(uint32_t c, uint32_t a)
{
    // Rounds and caps at 255, since a colour above its alpha would overflow. Colour 64 with alpha
    // 128 gives 128, and 200 with alpha 100 gives 255. Callers pass a nonzero alpha.
    return std::min<uint32_t>(255, (c * 255 + a / 2) / a);
}

} // namespace

bool HasReducibleHeifPlanes(const heif_image *image)
{
    if (heif_image_get_colorspace(image) != heif_colorspace_RGB ||
        heif_image_get_chroma_format(image) != heif_chroma_444)
        return false;
    const QSize size = ImageSize(image);
    if (size.width() <= 0 || size.height() <= 0)
        return false;
    // An alpha plane that does not fit rejects the image, so the caller falls back to libheif's
    // RGBA conversion.
    if (heif_image_has_channel(image, heif_channel_Alpha) && !PlaneFits(image, heif_channel_Alpha, size))
        return false;
    return PlaneFits(image, heif_channel_R, size) && PlaneFits(image, heif_channel_G, size) &&
           PlaneFits(image, heif_channel_B, size);
}

DecodeResult ReduceHeifPlanes(heif_image *image, QSize target, int pass, int passes,
                              ProgressReporter &progress)
{
    const QSize size = ImageSize(image);
    const QSize dest = PreviewSize(size.width(), size.height(), target);
    const bool alpha = heif_image_has_channel(image, heif_channel_Alpha);
    std::vector<PlaneReducer> planes;
    // Reserving room for all four keeps the reducers from being moved while they are added. The R,
    // G, B, alpha order is what the indexes 0 to 3 below rely on.
    planes.reserve(4);
    for (heif_channel channel : {heif_channel_R, heif_channel_G, heif_channel_B})
        planes.emplace_back(image, channel, size, dest);
    if (alpha)
        planes.emplace_back(image, heif_channel_Alpha, size, dest);

    progress.BeginPass(pass, passes, size.height());
    // Every plane takes row y before the stop check, so all planes stop at the same height.
    for (int y = 0; y < size.height(); ++y) {
        for (PlaneReducer &plane : planes)
            plane.AddRow(y);
        if (!progress.Advance(y + 1))
            break;
    }

    // Each small plane is grey ARGB32: its value in the low byte, rows never reached transparent.
    std::vector<QImage> small;
    for (PlaneReducer &plane : planes)
        small.push_back(plane.Take());
    // All small planes share one size, because each was built from the same size and dest.
    const QImage &first = small.front();
    QImage picture(first.size(), QImage::Format_ARGB32);
    // A null QImage here means the allocation failed, which ImageDecoder lets surface as
    // std::bad_alloc.
    if (picture.isNull())
        throw std::bad_alloc();
    const bool premultiplied = alpha && heif_image_is_premultiplied_alpha(image);
    for (int y = 0; y < picture.height(); ++y) {
        const QRgb *rows[4] = {}; // R, G, B and alpha
        for (size_t i = 0; i < small.size(); ++i)
            rows[i] = reinterpret_cast<const QRgb *>(small[i].constScanLine(y));
        auto *out = reinterpret_cast<QRgb *>(picture.scanLine(y));
        for (int x = 0; x < picture.width(); ++x) {
            // Pixels in rows the reducer never reached are transparent in the R plane and stay
            // fully transparent in the output.
            if (qAlpha(rows[0][x]) == 0) {
                out[x] = 0;
                continue;
            }
            uint32_t r = rows[0][x] & 0xff;
            uint32_t g = rows[1][x] & 0xff;
            uint32_t b = rows[2][x] & 0xff;
            const uint32_t a = alpha ? rows[3][x] & 0xff : 255;
            // Premultiplied colour is restored only for partly transparent pixels; alpha 0 gives
            // black.
            if (premultiplied && a < 255) {
                r = a ? Unpremultiply(r, a) : 0;
                g = a ? Unpremultiply(g, a) : 0;
                b = a ? Unpremultiply(b, a) : 0;
            }
            out[x] =
                qRgba(static_cast<int>(r), static_cast<int>(g), static_cast<int>(b), static_cast<int>(a));
        }
    }
    DecodeResult result;
    // A stopped reduction still returns the rows joined so far, with Stopped status.
    result.status = progress.Stopped() ? DecodeStatus::Stopped : DecodeStatus::Completed;
    result.picture = std::move(picture);
    return result;
}
