// TIFF through libtiff: common 8-bit stripped files row by row, every other kind through libtiff's RGBA
// reader in bands of strips or tiles. TiffFile keeps the file's share of memory near one strip or less.
#include "preview/ImageDecoder.h"

#include <algorithm>
#include <optional>
#include <vector>

#include <tiffio.h>

#include "preview/PreviewSize.h"
#include "preview/RowReducer.h"
#include "preview/TiffFile.h"

namespace {

constexpr tmsize_t kMaxLibraryAlloc = tmsize_t{256} << 20;
constexpr int64_t kMaxBandBytes = int64_t{256} << 20;

inline uint32_t FromAbgr(uint32_t p)
{
    return (p & 0xff00ff00u) | (p & 0xffu) << 16 | (p >> 16 & 0xffu);
}

class TiffDecoder : public ImageDecoder
{
  public:
    DecodeResult Decode(const std::string &path, QSize target, ProgressReporter &progress) override
    {
        DecodeResult result;
        TiffFile file(path, kMaxLibraryAlloc);
        TIFF *tiff = file.Tiff();
        if (!tiff)
            return result;
        uint32_t width = 0;
        uint32_t height = 0;
        if (!TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width) ||
            !TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height) || width == 0 || height == 0 ||
            uint64_t{width} * height > uint64_t(kMaxImagePixels))
            return result;
        const std::optional<RowFormat> scanlineFormat = ScanlineFormat(tiff);
        RowReducer reducer(static_cast<int>(width), static_cast<int>(height),
                           PreviewSize(width, height, target), scanlineFormat.value_or(RowFormat::Argb32));
        const bool ok =
            scanlineFormat ? ReadScanlines(file, reducer, progress) : ReadRgbaBands(tiff, reducer, progress);
        if (!ok)
            return result;
        result.status = progress.Stopped() ? DecodeStatus::Stopped : DecodeStatus::Completed;
        result.picture = reducer.Take();
        return result;
    }

  private:
    struct Layout
    {
        uint16_t bits = 1;
        uint16_t samples = 1;
        uint16_t planar = PLANARCONFIG_CONTIG;
        uint16_t photometric = 0;
        uint16_t compression = COMPRESSION_NONE;
    };

    static Layout LayoutOf(TIFF *tiff)
    {
        Layout l;
        TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &l.bits);
        TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &l.samples);
        TIFFGetFieldDefaulted(tiff, TIFFTAG_PLANARCONFIG, &l.planar);
        TIFFGetFieldDefaulted(tiff, TIFFTAG_COMPRESSION, &l.compression);
        if (!TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &l.photometric))
            l.photometric = 0xffff;
        return l;
    }

    // 8-bit grey, RGB or RGBA in contiguous strips: the layouts that stream a row at a time, straight
    // into the reducer.
    static std::optional<RowFormat> ScanlineFormat(TIFF *tiff)
    {
        const Layout l = LayoutOf(tiff);
        if (TIFFIsTiled(tiff) || l.planar != PLANARCONFIG_CONTIG || l.bits != 8 ||
            l.compression == COMPRESSION_OJPEG || l.compression == COMPRESSION_JPEG)
            return std::nullopt;
        if (l.photometric == PHOTOMETRIC_RGB && l.samples == 3)
            return RowFormat::Rgb24;
        if (l.photometric == PHOTOMETRIC_RGB && l.samples == 4)
            return RowFormat::Rgba32;
        if (l.photometric == PHOTOMETRIC_MINISBLACK && l.samples == 1)
            return RowFormat::Grey8;
        if (l.photometric == PHOTOMETRIC_MINISWHITE && l.samples == 1)
            return RowFormat::InvertedGrey8;
        return std::nullopt;
    }

    static bool ReadScanlines(TiffFile &file, RowReducer &reducer, ProgressReporter &progress)
    {
        TIFF *tiff = file.Tiff();
        const int w = reducer.SourceWidth();
        const int h = reducer.SourceHeight();
        if (TIFFScanlineSize64(tiff) < uint64_t(w) * LayoutOf(tiff).samples)
            return false;
        std::vector<uint8_t> line(static_cast<size_t>(TIFFScanlineSize64(tiff)));
        progress.BeginPass(0, 1, h);
        for (int y = 0; y < h; ++y) {
            if (TIFFReadScanline(tiff, line.data(), static_cast<uint32_t>(y), 0) < 0)
                return false;
            file.RowDecoded(static_cast<uint32_t>(y));
            reducer.AddRow(y, line.data());
            if (!progress.Advance(y + 1))
                break;
        }
        return true;
    }

    struct RgbaImage
    {
        TIFFRGBAImage image{};
        bool begun = false;
        ~RgbaImage()
        {
            if (begun)
                TIFFRGBAImageEnd(&image);
        }
    };

    static bool ReadRgbaBands(TIFF *tiff, RowReducer &reducer, ProgressReporter &progress)
    {
        char message[1024] = {};
        if (!TIFFRGBAImageOK(tiff, message))
            return false;
        RgbaImage rgba;
        if (!TIFFRGBAImageBegin(&rgba.image, tiff, 1, message))
            return false;
        rgba.begun = true;
        // Rows come as stored, as they do on the scanline road; the loader turns the reduced picture.
        rgba.image.req_orientation = rgba.image.orientation;
        const int w = reducer.SourceWidth();
        const int h = reducer.SourceHeight();
        uint32_t band = 0;
        if (TIFFIsTiled(tiff))
            TIFFGetField(tiff, TIFFTAG_TILELENGTH, &band);
        else
            TIFFGetFieldDefaulted(tiff, TIFFTAG_ROWSPERSTRIP, &band);
        band = std::clamp<uint32_t>(band, 1, static_cast<uint32_t>(h));
        if (int64_t{w} * band * 4 > kMaxBandBytes)
            band = static_cast<uint32_t>(std::max<int64_t>(kMaxBandBytes / (int64_t{w} * 4), 1));
        std::vector<uint32_t> raster(size_t(w) * band);
        std::vector<uint32_t> row(w);
        progress.BeginPass(0, 1, h);
        for (int y = 0; y < h; y += static_cast<int>(band)) {
            const int rows = std::min<int>(static_cast<int>(band), h - y);
            rgba.image.row_offset = y;
            rgba.image.col_offset = 0;
            if (!TIFFRGBAImageGet(&rgba.image, raster.data(), static_cast<uint32_t>(w),
                                  static_cast<uint32_t>(rows)))
                return false;
            for (int i = 0; i < rows; ++i) {
                const uint32_t *s = raster.data() + size_t(i) * w;
                for (int x = 0; x < w; ++x)
                    row[x] = FromAbgr(s[x]);
                reducer.AddRow(y + i, row.data());
            }
            if (!progress.Advance(y + rows))
                break;
        }
        return true;
    }
};

} // namespace

std::unique_ptr<ImageDecoder> MakeTiffDecoder()
{
    return std::make_unique<TiffDecoder>();
}
