// TIFF through libtiff: common 8-bit stripped files row by row, every other kind through libtiff's RGBA
// reader in bands of strips or tiles.
#include "preview/ImageDecoder.h"

#include <algorithm>
#include <vector>

#include <tiffio.h>

#include "preview/PreviewSize.h"
#include "preview/RowReducer.h"

namespace {

constexpr tmsize_t kMaxLibraryAlloc = tmsize_t{256} << 20;
constexpr int64_t kMaxBandBytes = int64_t{256} << 20;

int Silent(TIFF *, void *, const char *, const char *, va_list)
{
    return 1;
}

struct TiffReader
{
    TIFF *tiff = nullptr;
    ~TiffReader()
    {
        if (tiff)
            TIFFClose(tiff);
    }
};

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
        TiffReader r;
        TIFFOpenOptions *options = TIFFOpenOptionsAlloc();
        if (!options)
            return result;
        TIFFOpenOptionsSetMaxSingleMemAlloc(options, kMaxLibraryAlloc);
        TIFFOpenOptionsSetErrorHandlerExtR(options, &Silent, nullptr);
        TIFFOpenOptionsSetWarningHandlerExtR(options, &Silent, nullptr);
        r.tiff = TIFFOpenExt(path.c_str(), "r", options);
        TIFFOpenOptionsFree(options);
        if (!r.tiff)
            return result;
        uint32_t width = 0;
        uint32_t height = 0;
        if (!TIFFGetField(r.tiff, TIFFTAG_IMAGEWIDTH, &width) ||
            !TIFFGetField(r.tiff, TIFFTAG_IMAGELENGTH, &height) || width == 0 || height == 0 ||
            uint64_t{width} * height > uint64_t(kMaxImagePixels))
            return result;
        RowReducer reducer(static_cast<int>(width), static_cast<int>(height),
                           PreviewSize(width, height, target));
        const bool ok = CanReadScanlines(r.tiff) ? ReadScanlines(r.tiff, reducer, progress)
                                                 : ReadRgbaBands(r.tiff, reducer, progress);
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

    // 8-bit grey, RGB or RGBA in contiguous strips: the layouts that stream a row at a time.
    static bool CanReadScanlines(TIFF *tiff)
    {
        const Layout l = LayoutOf(tiff);
        if (TIFFIsTiled(tiff) || l.planar != PLANARCONFIG_CONTIG || l.bits != 8 ||
            l.compression == COMPRESSION_OJPEG || l.compression == COMPRESSION_JPEG)
            return false;
        if (l.photometric == PHOTOMETRIC_RGB)
            return l.samples == 3 || l.samples == 4;
        if (l.photometric == PHOTOMETRIC_MINISBLACK || l.photometric == PHOTOMETRIC_MINISWHITE)
            return l.samples == 1;
        return false;
    }

    static bool ReadScanlines(TIFF *tiff, RowReducer &reducer, ProgressReporter &progress)
    {
        const Layout l = LayoutOf(tiff);
        const int w = reducer.SourceWidth();
        const int h = reducer.SourceHeight();
        if (TIFFScanlineSize64(tiff) < uint64_t(w) * l.samples)
            return false;
        std::vector<uint8_t> line(static_cast<size_t>(TIFFScanlineSize64(tiff)));
        std::vector<uint32_t> row(w);
        const bool invert = l.photometric == PHOTOMETRIC_MINISWHITE;
        progress.BeginPass(0, 1, h);
        for (int y = 0; y < h; ++y) {
            if (TIFFReadScanline(tiff, line.data(), static_cast<uint32_t>(y), 0) < 0)
                return false;
            const uint8_t *s = line.data();
            if (l.samples == 1) {
                for (int x = 0; x < w; ++x) {
                    const uint32_t g = invert ? 255u - s[x] : s[x];
                    row[x] = 0xff000000u | g * 0x010101u;
                }
            } else {
                for (int x = 0; x < w; ++x, s += l.samples) {
                    const uint32_t a = l.samples == 4 ? s[3] : 0xffu;
                    row[x] = a << 24 | uint32_t(s[0]) << 16 | uint32_t(s[1]) << 8 | s[2];
                }
            }
            reducer.AddRow(y, row.data());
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
        if (!TIFFRGBAImageBegin(&rgba.image, tiff, 0, message))
            return false;
        rgba.begun = true;
        rgba.image.req_orientation = ORIENTATION_TOPLEFT;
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
