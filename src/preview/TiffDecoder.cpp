// TIFF through libtiff. Common 8-bit stripped files go row by row straight into the reducer; other grey,
// RGB, palette and CMYK files of 1 to 16 bits are converted by TiffPixels, stripped ones a row (or, in
// separate planes, a strip) at a time and tiled ones a row of tiles at a time; the colour spaces that only
// libtiff converts (YCbCr, CIE Lab, ...) go through its RGBA reader in bands. TiffFile keeps the file's
// share of memory near one strip or less. Every road hands the rows on as stored; the loader turns the
// reduced picture by the file's orientation.
#include "preview/ImageDecoder.h"

#include <algorithm>
#include <optional>
#include <vector>

#include <tiffio.h>

#include "preview/PreviewSize.h"
#include "preview/RowReducer.h"
#include "preview/TiffFile.h"
#include "preview/TiffPixels.h"

namespace {

// Caps any single allocation libtiff makes for this decoder at 256 MiB.
constexpr tmsize_t kMaxLibraryAlloc = tmsize_t{256} << 20;
// Caps the buffers this decoder holds for one band of strips, tiles or RGBA rows at 256 MiB.
constexpr int64_t kMaxBandBytes = int64_t{256} << 20;

// Turns the packing of TIFFRGBAImage (red in the low byte, blue in bits 16 to 23) into ARGB by
// swapping those two bytes. For example, 0x80332211 becomes 0x80112233, while alpha and green stay
// where they are.
inline uint32_t FromAbgr(uint32_t p)
{
    return (p & 0xff00ff00u) | (p & 0xffu) << 16 | (p >> 16 & 0xffu);
}

class TiffDecoder : public ImageDecoder
{
  public:
    DecodeResult Decode(const ByteSource &source, QSize target, ProgressReporter &progress) override
    {
        // TiffFile keeps the library's last error, so every failure below can report it.
        TiffFile file(source, kMaxLibraryAlloc);
        TIFF *tiff = file.Tiff();
        if (!tiff)
            return DecodeFailure(file.LastError().empty() ? "cannot open the file" : file.LastError());
        uint32_t width = 0;
        uint32_t height = 0;
        // The product is taken in 64 bits, so two large 32-bit sides cannot overflow before being
        // compared with kMaxImagePixels.
        if (!TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width) ||
            !TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height) || width == 0 || height == 0 ||
            uint64_t{width} * height > uint64_t(kMaxImagePixels))
            return DecodeFailure("TIFF claims " + PixelCount(width, height));
        const std::optional<RowFormat> scanlineFormat = ScanlineFormat(tiff);
        // The converted and RGBA roads both hand the reducer 32-bit ARGB rows, so Argb32 is the
        // format whenever no direct scanline format applies.
        RowReducer reducer(static_cast<int>(width), static_cast<int>(height),
                           PreviewSize(width, height, target), scanlineFormat.value_or(RowFormat::Argb32));
        bool ok = false;
        std::string reason;
        // The roads are tried from cheapest to most general. TiffPixels::For may decline and write
        // its reason, and the RGBA road then adds its own message to that reason.
        if (scanlineFormat) {
            ok = ReadScanlines(file, reducer, progress);
        } else if (const std::unique_ptr<TiffPixels> pixels = TiffPixels::For(tiff, reason)) {
            if (TIFFIsTiled(tiff))
                ok = ReadTileRows(tiff, *pixels, reducer, progress);
            else if (pixels->Planes() > 1)
                ok = ReadPlanarStrips(tiff, *pixels, reducer, progress);
            else
                ok = ReadConvertedScanlines(file, *pixels, reducer, progress);
        } else {
            ok = ReadRgbaBands(tiff, reducer, progress, reason);
        }
        if (!ok) {
            // The library's message says more than ours when it has one.
            return DecodeFailure(file.LastError().empty()
                                     ? (reason.empty() ? "TIFF rows could not be read" : reason)
                                     : file.LastError());
        }
        // A stop requested through progress still reaches this point, and the rows added so far
        // are reduced.
        return ReducedPicture(reducer, progress);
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

    // Values missing from the file take libtiff's defaults.
    static Layout LayoutOf(TIFF *tiff)
    {
        Layout l;
        TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &l.bits);
        TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &l.samples);
        TIFFGetFieldDefaulted(tiff, TIFFTAG_PLANARCONFIG, &l.planar);
        TIFFGetFieldDefaulted(tiff, TIFFTAG_COMPRESSION, &l.compression);
        // Photometric has no default here. A file without it gets 0xffff, which matches no
        // scanline format, so it goes to the other roads.
        if (!TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &l.photometric))
            l.photometric = 0xffff;
        return l;
    }

    // 8-bit grey, RGB or RGBA in contiguous strips: the layouts that stream a row at a time, straight into
    // the reducer.
    static std::optional<RowFormat> ScanlineFormat(TIFF *tiff)
    {
        const Layout l = LayoutOf(tiff);
        // Tiled, planar, non-8-bit and JPEG-compressed files never stream straight into the
        // reducer.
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
        // The check ensures that each scanline holds at least one byte per sample for every pixel,
        // since the reducer reads that much from each row.
        if (TIFFScanlineSize64(tiff) < uint64_t(w) * LayoutOf(tiff).samples)
            return false;
        std::vector<uint8_t> line(static_cast<size_t>(TIFFScanlineSize64(tiff)));
        progress.BeginPass(0, 1, h);
        for (int y = 0; y < h; ++y) {
            if (TIFFReadScanline(tiff, line.data(), static_cast<uint32_t>(y), 0) < 0)
                return false;
            // This lets a mapped file give back the pages of its strip that are already behind the
            // decoder.
            file.RowDecoded(static_cast<uint32_t>(y));
            reducer.AddRow(y, line.data());
            // A stop ends the loop but still counts as success, so the partial picture is kept.
            if (!progress.Advance(y + 1))
                break;
        }
        return true;
    }

    // Contiguous strips, one decoded row at a time.
    static bool ReadConvertedScanlines(TiffFile &file, const TiffPixels &pixels, RowReducer &reducer,
                                       ProgressReporter &progress)
    {
        TIFF *tiff = file.Tiff();
        const int w = reducer.SourceWidth();
        const int h = reducer.SourceHeight();
        std::vector<uint8_t> line(static_cast<size_t>(TIFFScanlineSize64(tiff)));
        // An empty scanline size means libtiff cannot describe a row, so nothing is read.
        if (line.empty())
            return false;
        std::vector<uint32_t> row(w);
        // Contiguous samples lie in one buffer, so Convert is given a single plane.
        const uint8_t *planes[1] = {line.data()};
        progress.BeginPass(0, 1, h);
        for (int y = 0; y < h; ++y) {
            if (TIFFReadScanline(tiff, line.data(), static_cast<uint32_t>(y), 0) < 0)
                return false;
            file.RowDecoded(static_cast<uint32_t>(y));
            pixels.Convert(planes, w, row.data());
            reducer.AddRow(y, row.data());
            if (!progress.Advance(y + 1))
                break;
        }
        return true;
    }

    // Separate planes in strips: one strip of each plane at a time, since reading the planes row by row
    // would decode each compressed strip again from its start for every row.
    static bool ReadPlanarStrips(TIFF *tiff, const TiffPixels &pixels, RowReducer &reducer,
                                 ProgressReporter &progress)
    {
        const int w = reducer.SourceWidth();
        const int h = reducer.SourceHeight();
        const int planeCount = pixels.Planes();
        uint32_t rowsPerStrip = 0;
        TIFFGetFieldDefaulted(tiff, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
        // libtiff's default rows-per-strip is very large, so it is clamped to the image height. A
        // missing tag therefore makes each plane a single strip of h rows.
        rowsPerStrip = std::clamp<uint32_t>(rowsPerStrip, 1, static_cast<uint32_t>(h));
        const uint64_t rowBytes = TIFFScanlineSize64(tiff);
        const uint64_t stripBytes = rowBytes * rowsPerStrip;
        // All planes' strips are held at once, so their total is capped. For example, 3 planes of
        // 100 MiB each (300 MiB) exceed the 256 MiB cap and fail.
        if (rowBytes == 0 || stripBytes * planeCount > uint64_t(kMaxBandBytes))
            return false;
        std::vector<std::vector<uint8_t>> strips(planeCount, std::vector<uint8_t>(stripBytes));
        std::vector<const uint8_t *> planes(planeCount);
        std::vector<uint32_t> row(w);
        progress.BeginPass(0, 1, h);
        for (int y0 = 0; y0 < h; y0 += static_cast<int>(rowsPerStrip)) {
            const int rows = std::min<int>(static_cast<int>(rowsPerStrip), h - y0);
            for (int p = 0; p < planeCount; ++p) {
                const uint32_t strip =
                    TIFFComputeStrip(tiff, static_cast<uint32_t>(y0), static_cast<uint16_t>(p));
                const tmsize_t got =
                    TIFFReadEncodedStrip(tiff, strip, strips[p].data(), tmsize_t(stripBytes));
                // The last strip may hold fewer than rowsPerStrip rows. Only the rows this band
                // needs must have arrived.
                if (got < 0 || uint64_t(got) < rowBytes * rows)
                    return false;
            }
            for (int i = 0; i < rows; ++i) {
                for (int p = 0; p < planeCount; ++p)
                    planes[p] = strips[p].data() + rowBytes * i;
                pixels.Convert(planes.data(), w, row.data());
                reducer.AddRow(y0 + i, row.data());
                if (!progress.Advance(y0 + i + 1))
                    return true;
            }
        }
        return true;
    }

    // Tiles, one row of tiles (of every plane) at a time.
    static bool ReadTileRows(TIFF *tiff, const TiffPixels &pixels, RowReducer &reducer,
                             ProgressReporter &progress)
    {
        const int w = reducer.SourceWidth();
        const int h = reducer.SourceHeight();
        const int planeCount = pixels.Planes();
        uint32_t tileWidth = 0;
        uint32_t tileLength = 0;
        if (!TIFFGetField(tiff, TIFFTAG_TILEWIDTH, &tileWidth) ||
            !TIFFGetField(tiff, TIFFTAG_TILELENGTH, &tileLength) || tileWidth == 0 || tileLength == 0)
            return false;
        // The number of tile columns is rounded up. For example, a width of 1000 with 256-wide
        // tiles gives 4 columns, the last one covering 232 pixels.
        const uint64_t across = (uint64_t{uint32_t(w)} + tileWidth - 1) / tileWidth;
        const uint64_t tileBytes = TIFFTileSize64(tiff);
        const uint64_t tileRowBytes = TIFFTileRowSize64(tiff);
        // The second test ensures that indexing rows inside a tile stays within its buffer.
        if (tileBytes == 0 || tileRowBytes * tileLength > tileBytes ||
            tileBytes * across * planeCount > uint64_t(kMaxBandBytes))
            return false;
        // The buffer holds one row of tiles for every plane, stored plane by plane and then column
        // by column.
        std::vector<uint8_t> band(tileBytes * across * planeCount);
        auto tileAt = [&](int plane, uint64_t column) {
            return band.data() + (plane * across + column) * tileBytes;
        };
        std::vector<const uint8_t *> planes(planeCount);
        std::vector<uint32_t> row(w);
        progress.BeginPass(0, 1, h);
        // The step is kept within int, so adding it to y0 cannot turn a huge tile length into a
        // negative stride.
        for (int y0 = 0; y0 < h; y0 += static_cast<int>(std::min<uint32_t>(tileLength, INT32_MAX))) {
            for (int p = 0; p < planeCount; ++p) {
                for (uint64_t c = 0; c < across; ++c) {
                    if (TIFFReadTile(tiff, tileAt(p, c), static_cast<uint32_t>(c * tileWidth),
                                     static_cast<uint32_t>(y0), 0, static_cast<uint16_t>(p)) < 0)
                        return false;
                }
            }
            // The bottom row of tiles may extend past the image, so only the rows the image still
            // has are converted.
            const int rows = static_cast<int>(std::min<int64_t>(tileLength, h - y0));
            for (int i = 0; i < rows; ++i) {
                for (uint64_t c = 0; c < across; ++c) {
                    for (int p = 0; p < planeCount; ++p)
                        planes[p] = tileAt(p, c) + tileRowBytes * i;
                    const uint64_t x = c * tileWidth;
                    // The last column is cut to the image width, so row never receives more than w
                    // pixels.
                    pixels.Convert(planes.data(), static_cast<int>(std::min<uint64_t>(tileWidth, w - x)),
                                   row.data() + x);
                }
                reducer.AddRow(y0 + i, row.data());
                if (!progress.Advance(y0 + i + 1))
                    return true;
            }
        }
        return true;
    }

    // Calls TIFFRGBAImageEnd only if Begin succeeded, on every return path.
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

    static bool ReadRgbaBands(TIFF *tiff, RowReducer &reducer, ProgressReporter &progress,
                              std::string &reason)
    {
        // libtiff writes its message for these calls into a 1024-character buffer.
        char message[1024] = {};
        RgbaImage rgba;
        if (!TIFFRGBAImageOK(tiff, message) || !TIFFRGBAImageBegin(&rgba.image, tiff, 1, message)) {
            // A reason from TiffPixels::For is kept in front, separated by a semicolon.
            reason = reason + (reason.empty() ? "" : "; ") + "libtiff: " + message;
            return false;
        }
        rgba.begun = true;
        // Rows come as stored, as they do on the scanline road; the loader turns the reduced picture.
        rgba.image.req_orientation = rgba.image.orientation;
        const int w = reducer.SourceWidth();
        const int h = reducer.SourceHeight();
        uint32_t band = 0;
        // The band follows the file's own unit: the tile length for tiled files, or the rows per
        // strip otherwise. A tiled file without the tag leaves 0, which the clamp raises to 1.
        if (TIFFIsTiled(tiff))
            TIFFGetField(tiff, TIFFTAG_TILELENGTH, &band);
        else
            TIFFGetFieldDefaulted(tiff, TIFFTAG_ROWSPERSTRIP, &band);
        band = std::clamp<uint32_t>(band, 1, static_cast<uint32_t>(h));
        // The raster is limited to 256 MiB of 4-byte pixels. For example, a width of 100000 allows
        // 268435456 / 400000 = 671 rows per band.
        if (int64_t{w} * band * 4 > kMaxBandBytes)
            band = static_cast<uint32_t>(std::max<int64_t>(kMaxBandBytes / (int64_t{w} * 4), 1));
        std::vector<uint32_t> raster(size_t(w) * band);
        std::vector<uint32_t> row(w);
        progress.BeginPass(0, 1, h);
        for (int y = 0; y < h; y += static_cast<int>(band)) {
            const int rows = std::min<int>(static_cast<int>(band), h - y);
            // Each call fetches the rows starting at this offset into the top of the raster.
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
            // Progress is reported once per band, after all its rows have reached the reducer.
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
