// JPEG through libjpeg-turbo, decoded at the smallest DCT scale that still covers the preview.
#include "preview/ImageDecoder.h"

#include <csetjmp>
#include <cstdio>
#include <string>
#include <vector>

#include <jerror.h>
#include <jpeglib.h>

#include "preview/PreviewSize.h"
#include "preview/RowReducer.h"

namespace {

// Progressive files with more scans than this are refused: each scan costs a pass over the whole image.
constexpr int kMaxScans = 1000;
constexpr long kMaxLibraryMemory = 1024L * 1024 * 1024;

// Owns the decompressor and its error exit. libjpeg leaves a fatal error by longjmp to jump; nothing
// with a destructor may live between the setjmp and the library calls.
struct JpegReader
{
    struct ErrorManager
    {
        jpeg_error_mgr pub;
        std::jmp_buf jump;
        JpegReader *owner;
        bool endOfFile = false;
        char message[JMSG_LENGTH_MAX] = {}; // the library's text for the failure
    };
    struct Progress
    {
        jpeg_progress_mgr pub;
        JpegReader *owner;
    };

    jpeg_decompress_struct info{};
    ErrorManager error{};
    Progress progress{};
    std::FILE *file = nullptr;
    bool ownsFile = true;
    ProgressReporter *reporter = nullptr;
    std::unique_ptr<RowReducer> reducer;
    std::vector<uint32_t> row;
    bool inStart = false;
    bool created = false;
    // Four-component files are decoded to CMYK and turned into RGB here; Adobe's applications store the
    // components inverted (255 is no ink), and mark their files with an APP14 segment.
    bool cmyk = false;
    bool invertedCmyk = false;

    ~JpegReader()
    {
        if (created)
            jpeg_destroy_decompress(&info);
        if (file && ownsFile)
            std::fclose(file);
    }

    static void ErrorExit(j_common_ptr cinfo)
    {
        auto *err = reinterpret_cast<ErrorManager *>(cinfo->err);
        LibraryMessage(cinfo, err->message);
        std::longjmp(err->jump, 1);
    }
    // "libjpeg: " and the text of the library's last message.
    static void LibraryMessage(j_common_ptr cinfo, char (&out)[JMSG_LENGTH_MAX])
    {
        char text[JMSG_LENGTH_MAX] = {};
        cinfo->err->format_message(cinfo, text);
        std::snprintf(out, sizeof out, "libjpeg: %.180s", text);
    }
    static void OutputMessage(j_common_ptr) {}

    // Warnings are not shown, with one exception: when the file ends and the decoder then runs short of
    // data for pixels, libjpeg would fill the rest of the picture with grey and call the read complete.
    // That is a file that could not be read, and fails. A file that lacks only its closing marker, or a
    // progressive one cut between scans, still has every pixel and reads as before.
    static void EmitMessage(j_common_ptr cinfo, int level)
    {
        if (level >= 0)
            return;
        auto *err = reinterpret_cast<ErrorManager *>(cinfo->err);
        if (err->pub.msg_code == JWRN_JPEG_EOF) {
            err->endOfFile = true;
            LibraryMessage(cinfo, err->message);
        } else if (err->pub.msg_code == JWRN_HIT_MARKER && err->endOfFile)
            std::longjmp(err->jump, 1);
    }

    static void OnProgress(j_common_ptr cinfo)
    {
        auto *self = reinterpret_cast<Progress *>(cinfo->progress)->owner;
        auto *d = reinterpret_cast<j_decompress_ptr>(cinfo);
        if (d->input_scan_number > kMaxScans) {
            std::snprintf(self->error.message, sizeof self->error.message, "JPEG has more than %d scans",
                          kMaxScans);
            std::longjmp(self->error.jump, 1);
        }
        const jpeg_progress_mgr &p = *cinfo->progress;
        const int64_t limit = p.pass_limit > 0 ? p.pass_limit : 1;
        self->reporter->BeginPass(p.completed_passes, p.total_passes, limit);
        if (!self->reporter->Advance(p.pass_counter) && self->inStart)
            std::longjmp(self->error.jump, 2);
    }
};

class JpegDecoder : public ImageDecoder
{
  public:
    DecodeResult Decode(const ByteSource &source, QSize target, ProgressReporter &progress) override
    {
        JpegReader r;
        r.reporter = &progress;
        r.file = source.Open();
        if (!r.file)
            return DecodeFailure("cannot open the file");
        return Run(r, target);
    }

    static DecodeResult FromStream(std::FILE *stream, QSize target, ProgressReporter &progress)
    {
        JpegReader r;
        r.reporter = &progress;
        r.file = stream;
        r.ownsFile = false;
        return Run(r, target);
    }

  private:
    // Kept apart from Decode so that no object with a destructor lives in the frame of the setjmp.
    static DecodeResult Run(JpegReader &r, QSize target)
    {
        DecodeResult result;
        r.info.err = jpeg_std_error(&r.error.pub);
        r.error.pub.error_exit = &JpegReader::ErrorExit;
        r.error.pub.output_message = &JpegReader::OutputMessage;
        r.error.pub.emit_message = &JpegReader::EmitMessage;
        r.error.owner = &r;
        const int jumped = setjmp(r.error.jump);
        if (jumped != 0) {
            if (jumped == 2) {
                result.status = DecodeStatus::Stopped;
                result.picture = r.reducer ? r.reducer->Take() : QImage();
            } else {
                result.reason = r.error.message;
            }
            return result;
        }
        jpeg_create_decompress(&r.info);
        r.created = true;
        r.info.mem->max_memory_to_use = kMaxLibraryMemory;
        r.progress.pub.progress_monitor = &JpegReader::OnProgress;
        r.progress.owner = &r;
        r.info.progress = &r.progress.pub;
        jpeg_stdio_src(&r.info, r.file);
        jpeg_read_header(&r.info, TRUE);
        if (int64_t{r.info.image_width} * r.info.image_height > kMaxImagePixels) {
            std::snprintf(r.error.message, sizeof r.error.message, "JPEG header claims %u x %u pixels",
                          r.info.image_width, r.info.image_height);
            ErrorOut(r);
        }
        const QSize dest = PreviewSize(r.info.image_width, r.info.image_height, target);
        // The smallest scale n/8 whose output still covers the preview in both directions.
        unsigned num = 8;
        for (unsigned n = 1; n <= 8; ++n) {
            if ((int64_t{r.info.image_width} * n + 7) / 8 >= dest.width() &&
                (int64_t{r.info.image_height} * n + 7) / 8 >= dest.height()) {
                num = n;
                break;
            }
        }
        r.info.scale_num = num;
        r.info.scale_denom = 8;
        r.cmyk = r.info.jpeg_color_space == JCS_CMYK || r.info.jpeg_color_space == JCS_YCCK;
        r.invertedCmyk = r.cmyk && r.info.saw_Adobe_marker;
        r.info.out_color_space = r.cmyk ? JCS_CMYK : JCS_EXT_BGRA;
        r.info.dct_method = JDCT_ISLOW;
        r.inStart = true;
        jpeg_start_decompress(&r.info);
        r.inStart = false;
        r.reducer = std::make_unique<RowReducer>(static_cast<int>(r.info.output_width),
                                                 static_cast<int>(r.info.output_height), dest);
        r.row.resize(r.info.output_width);
        while (r.info.output_scanline < r.info.output_height) {
            const int y = static_cast<int>(r.info.output_scanline);
            // A picture kept at full size is decoded straight into its rows.
            uint8_t *direct = r.cmyk ? nullptr : r.reducer->DirectRow(y);
            auto *line =
                direct ? reinterpret_cast<JSAMPROW>(direct) : reinterpret_cast<JSAMPROW>(r.row.data());
            if (jpeg_read_scanlines(&r.info, &line, 1) != 1) {
                std::snprintf(r.error.message, sizeof r.error.message, "no data for row %d", y);
                ErrorOut(r);
            }
            if (r.cmyk)
                CmykToArgb(r.row, r.invertedCmyk);
            r.reducer->AddRow(y, reinterpret_cast<const uint8_t *>(line));
            if (r.reporter->Stopped())
                break;
        }
        if (r.reporter->Stopped()) {
            result.status = DecodeStatus::Stopped;
            jpeg_abort_decompress(&r.info);
        } else {
            jpeg_finish_decompress(&r.info);
            result.status = DecodeStatus::Completed;
        }
        result.picture = r.reducer->Take();
        return result;
    }

    // Converts a row of C, M, Y, K bytes in place.
    static void CmykToArgb(std::vector<uint32_t> &row, bool inverted)
    {
        const uint32_t flip = inverted ? 0 : 255;
        for (uint32_t &pixel : row) {
            const auto *p = reinterpret_cast<const uint8_t *>(&pixel);
            const uint32_t k = p[3] ^ flip;
            const uint32_t r = ((p[0] ^ flip) * k + 127) / 255;
            const uint32_t g = ((p[1] ^ flip) * k + 127) / 255;
            const uint32_t b = ((p[2] ^ flip) * k + 127) / 255;
            pixel = 0xff000000u | r << 16 | g << 8 | b;
        }
    }

    [[noreturn]] static void ErrorOut(JpegReader &r) { std::longjmp(r.error.jump, 1); }
};

} // namespace

std::unique_ptr<ImageDecoder> MakeJpegDecoder()
{
    return std::make_unique<JpegDecoder>();
}

DecodeResult DecodeJpegStream(std::FILE *stream, QSize target, ProgressReporter &progress)
{
    return JpegDecoder::FromStream(stream, target, progress);
}
