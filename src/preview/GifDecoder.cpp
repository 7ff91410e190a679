// GIF through giflib: the first image of the file, drawn on its logical screen.
#include "preview/ImageDecoder.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include <gif_lib.h>

#include "preview/PreviewSize.h"
#include "preview/RowReducer.h"

namespace {

// Closes the giflib handle first, then the stream it reads through.
struct GifReader
{
    GifFileType *gif = nullptr;
    std::FILE *file = nullptr;
    ~GifReader()
    {
        if (gif) {
            int error = 0;
            DGifCloseFile(gif, &error);
        }
        if (file)
            std::fclose(file);
    }

    // giflib's input callback: reads from the stream DGifOpen stored as UserData and returns the
    // count read, which is short at the end of the file.
    static int Read(GifFileType *gif, GifByteType *buffer, int size)
    {
        return static_cast<int>(
            std::fread(buffer, 1, static_cast<size_t>(size), static_cast<std::FILE *>(gif->UserData)));
    }
};

// Rows of each interlace pass: first row and step.
constexpr int kPassStart[4] = {0, 4, 2, 1};
// Example: a 10-row interlaced image delivers rows 0 and 8, then 4, then 2 and 6, then 1, 3, 5, 7
// and 9.
constexpr int kPassStep[4] = {8, 8, 4, 2};

// Decodes only the first image, drawn into a reduced picture of the logical screen; later frames
// are never read.
class GifDecoder : public ImageDecoder
{
  public:
    DecodeResult Decode(const ByteSource &source, QSize target, ProgressReporter &progress) override
    {
        DecodeResult result;
        GifReader r;
        int error = 0;
        r.file = source.Open();
        if (!r.file)
            return DecodeFailure("cannot open the file");
        r.gif = DGifOpen(r.file, &GifReader::Read, &error);
        if (!r.gif)
            return DecodeFailure(LibraryReason(error));
        // Stays -1 when no graphics control extension names a transparent index.
        int transparent = -1;
        if (!ReadUpToFirstImage(r.gif, transparent))
            return DecodeFailure(r.gif->Error ? LibraryReason(r.gif->Error)
                                              : "GIF ends before its first image");
        const GifImageDesc &desc = r.gif->Image;
        int screenW = r.gif->SWidth;
        int screenH = r.gif->SHeight;
        // A screen of zero size falls back to the image's extent: an image at left 10 and 20 wide
        // gives a screen 30 wide.
        if (screenW <= 0 || screenH <= 0) {
            screenW = desc.Left + desc.Width;
            screenH = desc.Top + desc.Height;
        }
        if (screenW <= 0 || screenH <= 0 || desc.Width <= 0 || desc.Height <= 0 ||
            int64_t{desc.Width} * desc.Height > kMaxImagePixels ||
            int64_t{screenW} * screenH > kMaxImagePixels)
            return DecodeFailure("GIF claims a screen of " + PixelCount(screenW, screenH) +
                                 " and an image of " + PixelCount(desc.Width, desc.Height));
        const ColorMapObject *map = desc.ColorMap ? desc.ColorMap : r.gif->SColorMap;
        // Starts as a grey ramp, so indices beyond a short or missing colour map still get opaque
        // grey: index 128 is 0xff808080.
        std::vector<uint32_t> palette(256, 0);
        for (int i = 0; i < 256; ++i)
            palette[i] = 0xff000000u | uint32_t(i) * 0x010101u;
        if (map) {
            for (int i = 0; i < std::min(map->ColorCount, 256); ++i) {
                const GifColorType &c = map->Colors[i];
                palette[i] = 0xff000000u | uint32_t(c.Red) << 16 | uint32_t(c.Green) << 8 | c.Blue;
            }
        }
        // The transparent index becomes 0, fully transparent.
        if (transparent >= 0 && transparent < 256)
            palette[transparent] = 0;

        RowReducer reducer(screenW, screenH, PreviewSize(screenW, screenH, target));
        std::vector<GifPixelType> indices(desc.Width);
        // Columns outside the image are never written, so they stay 0 on every row.
        std::vector<uint32_t> row(screenW, 0);
        // The visible part of the image on the screen.
        const int left = std::clamp(desc.Left, 0, screenW);
        const int right = std::clamp(desc.Left + desc.Width, 0, screenW);
        const int passes = desc.Interlace ? 4 : 1;
        bool stopped = false;
        bool failed = false;
        for (int pass = 0; pass < passes && !stopped && !failed; ++pass) {
            const int start = desc.Interlace ? kPassStart[pass] : 0;
            const int step = desc.Interlace ? kPassStep[pass] : 1;
            progress.BeginPass(pass, passes, desc.Height);
            // DGifGetLine delivers lines in stored order, so line follows the pass table rather
            // than counting 0, 1, 2.
            for (int line = start; line < desc.Height; line += step) {
                if (DGifGetLine(r.gif, indices.data(), desc.Width) != GIF_OK) {
                    failed = true;
                    break;
                }
                const int y = desc.Top + line;
                // Lines that fall above or below the screen are decoded but not drawn, so the
                // stream stays in step.
                if (y >= 0 && y < screenH) {
                    for (int x = left; x < right; ++x)
                        row[x] = palette[indices[x - desc.Left]];
                    // Interlaced rows arrive out of order and go through SampleRow; rows in order
                    // go through AddRow.
                    if (desc.Interlace)
                        reducer.SampleRow(y, row.data(), 0, 1);
                    else
                        reducer.AddRow(y, row.data());
                }
                // Progress is the line within the image plus one, against the height given to
                // BeginPass for this pass.
                if (!progress.Advance(line + 1)) {
                    stopped = true;
                    break;
                }
            }
        }
        // A line that fails to decode fails the whole decode, even with rows already drawn, while
        // a stop keeps the partial picture with Stopped status.
        if (failed)
            return DecodeFailure(LibraryReason(r.gif->Error));
        result.status = stopped ? DecodeStatus::Stopped : DecodeStatus::Completed;
        result.picture = reducer.Take();
        return result;
    }

  private:
    static std::string LibraryReason(int error)
    {
        // When giflib has no text for the code, the number is shown instead.
        const char *text = GifErrorString(error);
        return std::string("giflib: ") + (text ? text : "error " + std::to_string(error));
    }

    // Reads the records before the first image, taking its transparent colour from a graphics control
    // extension. Returns false when the file ends or breaks before an image.
    static bool ReadUpToFirstImage(GifFileType *gif, int &transparent)
    {
        // Loops until the first image descriptor; any record that is neither an image nor an
        // extension, such as the terminator, means there is no image.
        for (;;) {
            GifRecordType type = UNDEFINED_RECORD_TYPE;
            if (DGifGetRecordType(gif, &type) != GIF_OK)
                return false;
            if (type == IMAGE_DESC_RECORD_TYPE)
                return DGifGetImageDesc(gif) == GIF_OK;
            if (type != EXTENSION_RECORD_TYPE)
                return false;
            int code = 0;
            GifByteType *ext = nullptr;
            if (DGifGetExtension(gif, &code, &ext) != GIF_OK)
                return false;
            // ext[0] is the block's length, and a graphics control block needs 4 bytes; a later
            // block overwrites an earlier one's transparent index.
            if (code == GRAPHICS_EXT_FUNC_CODE && ext && ext[0] >= 4) {
                GraphicsControlBlock gcb;
                if (DGifExtensionToGCB(ext[0], ext + 1, &gcb) == GIF_OK)
                    transparent = gcb.TransparentColor;
            }
            // The remaining sub-blocks must be read to reach the next record; ext becomes null
            // after the last one.
            while (ext) {
                if (DGifGetExtensionNext(gif, &ext) != GIF_OK)
                    return false;
            }
        }
    }
};

} // namespace

// GifDecoder keeps no state between calls, so one decoder can serve several decodes.
std::unique_ptr<ImageDecoder> MakeGifDecoder()
{
    return std::make_unique<GifDecoder>();
}
