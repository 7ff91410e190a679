// PNG through libpng, reduced row by row; interlaced files are sampled pass by pass.
#include "preview/ImageDecoder.h"

#include <csetjmp>
#include <cstdio>
#include <string>
#include <vector>

#include <png.h>

#include "preview/PreviewSize.h"
#include "preview/RowReducer.h"

namespace {

// 1 << 20 = 1048576 pixels per side, given to libpng as the width and height limit when it reads
// the header.
constexpr png_uint_32 kMaxSide = 1u << 20;
// 8 << 20 bytes: the largest single chunk libpng will allocate.
constexpr png_alloc_size_t kMaxChunkBytes = 8u << 20;

// Owns the libpng reader; libpng leaves an error by longjmp to png_jmpbuf.
struct PngReader
{
    png_structp png = nullptr;
    png_infop info = nullptr;
    std::FILE *file = nullptr;
    std::unique_ptr<RowReducer> reducer;
    std::vector<uint32_t> row;
    std::string reason; // why the read failed

    // Runs when Decode's frame ends, including after an error has jumped back into Run, so the
    // read struct, the info struct if created, and the file are always released.
    ~PngReader()
    {
        if (png)
            png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
        if (file)
            std::fclose(file);
    }

    // Stores the library's text in the reader registered as error pointer, then jumps back to
    // Run's setjmp with value 1.
    static void Error(png_structp png, png_const_charp message)
    {
        static_cast<PngReader *>(png_get_error_ptr(png))->reason = std::string("libpng: ") + message;
        png_longjmp(png, 1);
    }
    // libpng warnings are dropped.
    static void Warning(png_structp, png_const_charp) {}
};

// Adam7 columns: first column and step of each pass.
constexpr int kPassXStart[7] = {0, 4, 0, 2, 0, 1, 0};
// Together with kPassXStart, these tables describe each Adam7 pass. For example, pass 2 covers
// every fourth column from 0 on every eighth row from 4.
constexpr int kPassXStep[7] = {8, 8, 4, 4, 2, 2, 1};
constexpr int kPassYStart[7] = {0, 0, 4, 0, 2, 0, 1};
constexpr int kPassYStep[7] = {8, 8, 8, 4, 4, 2, 2};

class PngDecoder : public ImageDecoder
{
  public:
    DecodeResult Decode(const ByteSource &source, QSize target, ProgressReporter &progress) override
    {
        PngReader r;
        r.file = source.Open();
        if (!r.file)
            return DecodeFailure("cannot open the file");
        // &r is the error pointer, which lets Error write to r.reason.
        r.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &r, &PngReader::Error, &PngReader::Warning);
        r.info = r.png ? png_create_info_struct(r.png) : nullptr;
        if (!r.info)
            return DecodeFailure("libpng: out of memory");
        return Run(r, target, progress);
    }

  private:
    static DecodeResult Run(PngReader &r, QSize target, ProgressReporter &progress)
    {
        DecodeResult result;
        // Every libpng failure comes back here; the result carries only the reason.
        if (setjmp(png_jmpbuf(r.png))) {
            result.reason = r.reason;
            return result;
        }
        png_set_user_limits(r.png, kMaxSide, kMaxSide);
        png_set_chunk_malloc_max(r.png, kMaxChunkBytes);
        png_init_io(r.png, r.file);
        png_read_info(r.png, r.info);
        const png_uint_32 width = png_get_image_width(r.png, r.info);
        const png_uint_32 height = png_get_image_height(r.png, r.info);
        // The product is computed in 64 bits so it cannot overflow.
        if (uint64_t{width} * height > uint64_t(kMaxImagePixels)) {
            // No object with a destructor here: png_error leaves by longjmp.
            char message[80];
            std::snprintf(message, sizeof message, "header claims %u x %u pixels", width, height);
            png_error(r.png, message);
        }
        // The next five calls expand palettes, low bit depths and transparency, cut 16-bit samples
        // to 8, turn grey into RGB, and append an opaque alpha. Each pixel becomes B, G, R, A,
        // which on a little-endian machine reads as one 0xAARRGGBB word.
        png_set_expand(r.png);
        png_set_strip_16(r.png);
        png_set_gray_to_rgb(r.png);
        png_set_bgr(r.png);
        png_set_add_alpha(r.png, 0xff, PNG_FILLER_AFTER);
        // Returns 7 for an interlaced file and 1 otherwise. Each pass then calls png_read_row once
        // for every row of the image.
        const int passes = png_set_interlace_handling(r.png);
        png_read_update_info(r.png, r.info);
        if (png_get_rowbytes(r.png, r.info) != size_t(width) * 4)
            png_error(r.png, "rows are not 4 bytes a pixel after the transformations");
        const int w = static_cast<int>(width);
        const int h = static_cast<int>(height);
        r.reducer = std::make_unique<RowReducer>(w, h, PreviewSize(w, h, target));
        r.row.assign(width, 0);
        auto *line = reinterpret_cast<png_bytep>(r.row.data());
        bool stopped = false;
        // For interlaced files, only rows in the current pass are sampled, using that pass's first
        // column and step. The check on kPassXStart skips passes that have no column in a narrow
        // image, such as pass 1 when the width is 3.
        for (int pass = 0; pass < passes && !stopped; ++pass) {
            progress.BeginPass(pass, passes, h);
            for (int y = 0; y < h; ++y) {
                png_read_row(r.png, line, nullptr);
                if (passes == 1) {
                    r.reducer->AddRow(y, r.row.data());
                } else if (y >= kPassYStart[pass] && (y - kPassYStart[pass]) % kPassYStep[pass] == 0 &&
                           kPassXStart[pass] < w) {
                    r.reducer->SampleRow(y, r.row.data(), kPassXStart[pass], kPassXStep[pass]);
                }
                // A stop ends both loops; the picture keeps the rows sampled so far.
                if (!progress.Advance(y + 1)) {
                    stopped = true;
                    break;
                }
            }
        }
        // The chunks after the image data are not read: the last row has already checked the compressed
        // stream, and a file cut after it (no IEND) has every pixel.
        result.status = stopped ? DecodeStatus::Stopped : DecodeStatus::Completed;
        result.picture = r.reducer->Take();
        return result;
    }
};

} // namespace

std::unique_ptr<ImageDecoder> MakePngDecoder()
{
    return std::make_unique<PngDecoder>();
}
