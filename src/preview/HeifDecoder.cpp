// HEIC/HEIF and AVIF through libheif, which applies the file's own crop, rotation and mirroring to the
// planes it hands out. The stored thumbnail is decoded instead of the image when it covers the view.
#include "preview/ImageDecoder.h"
#include "preview/ImageHeader.h"

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include <libheif/heif.h>

#include "preview/HeifPlanes.h"
#include "preview/PreviewSize.h"
#include "preview/RowReducer.h"

namespace {

std::string Reason(const heif_error &error)
{
    return std::string("libheif: ") + (error.message ? error.message : "error");
}

// The longest side libheif may decode. A grid image declares its output size apart from its stated
// size, and the whole picture is allocated before any tile decodes: without this limit a few hundred
// bytes ask for gigabytes. 12288 still takes a 100 MP camera's files.
constexpr int kMaxSide = 12288;

// The file through our own reader, so that a read asked to stop fails at libheif's next read of image
// data (grid images read each tile as they decode it).
struct HeifInput
{
    std::FILE *file = nullptr;
    int64_t size = 0;
    ProgressReporter *progress = nullptr;

    ~HeifInput()
    {
        if (file)
            std::fclose(file);
    }

    static int64_t Position(void *self) { return ftello(static_cast<HeifInput *>(self)->file); }
    static int Read(void *data, size_t size, void *self)
    {
        auto *in = static_cast<HeifInput *>(self);
        if (in->progress && in->progress->Stopped())
            return 1;
        return std::fread(data, 1, size, in->file) == size ? 0 : 1;
    }
    static int Seek(int64_t position, void *self)
    {
        return fseeko(static_cast<HeifInput *>(self)->file, position, SEEK_SET) == 0 ? 0 : 1;
    }
    static heif_reader_grow_status WaitForFileSize(int64_t target, void *self)
    {
        return target > static_cast<HeifInput *>(self)->size ? heif_reader_grow_status_size_beyond_eof
                                                             : heif_reader_grow_status_size_reached;
    }

    bool Open(const ByteSource &source)
    {
        file = source.Open();
        if (!file || fseeko(file, 0, SEEK_END) != 0)
            return false;
        size = ftello(file);
        return size > 0 && fseeko(file, 0, SEEK_SET) == 0;
    }
};

const heif_reader kReader = {1, &HeifInput::Position, &HeifInput::Read, &HeifInput::Seek,
                             &HeifInput::WaitForFileSize};

// Owns what libheif hands out.
struct HeifFile
{
    heif_context *context = nullptr;
    heif_image_handle *primary = nullptr;
    heif_image_handle *thumbnail = nullptr;

    HeifFile()
    {
        static const bool initialised = heif_init(nullptr).code == heif_error_Ok;
        (void)initialised;
        context = heif_context_alloc();
    }
    ~HeifFile()
    {
        if (thumbnail)
            heif_image_handle_release(thumbnail);
        if (primary)
            heif_image_handle_release(primary);
        if (context)
            heif_context_free(context);
    }
    HeifFile(const HeifFile &) = delete;
    HeifFile &operator=(const HeifFile &) = delete;

    // Empty when the file opened, else why not.
    std::string Open(HeifInput &input)
    {
        if (!context)
            return "libheif: no context";
        // Tiles decode one after another on this thread, where the progress hook may run.
        heif_context_set_max_decoding_threads(context, 0);
        heif_context_set_maximum_image_size_limit(context, kMaxSide);
        heif_error error = heif_context_read_from_reader(context, &kReader, &input, nullptr);
        if (error.code == heif_error_Ok)
            error = heif_context_get_primary_image_handle(context, &primary);
        return error.code == heif_error_Ok ? std::string() : Reason(error);
    }

    // The smallest stored thumbnail that still covers dest, or null.
    heif_image_handle *ThumbnailCovering(QSize dest)
    {
        const int count = heif_image_handle_get_number_of_thumbnails(primary);
        if (count <= 0)
            return nullptr;
        std::vector<heif_item_id> ids(static_cast<size_t>(count));
        heif_image_handle_get_list_of_thumbnail_IDs(primary, ids.data(), count);
        for (heif_item_id id : ids) {
            heif_image_handle *candidate = nullptr;
            if (heif_image_handle_get_thumbnail(primary, id, &candidate).code != heif_error_Ok)
                continue;
            const int w = heif_image_handle_get_width(candidate);
            const int h = heif_image_handle_get_height(candidate);
            const bool covers = w >= dest.width() && h >= dest.height();
            if (covers && (!thumbnail || int64_t{w} * h < int64_t{heif_image_handle_get_width(thumbnail)} *
                                                              heif_image_handle_get_height(thumbnail))) {
                if (thumbnail)
                    heif_image_handle_release(thumbnail);
                thumbnail = candidate;
            } else {
                heif_image_handle_release(candidate);
            }
        }
        return thumbnail;
    }
};

struct DecodedImage
{
    heif_image *image = nullptr;
    heif_decoding_options *options = heif_decoding_options_alloc();
    ~DecodedImage()
    {
        if (image)
            heif_image_release(image);
        heif_decoding_options_free(options);
    }
};

// Decoding is pass 0 (tile by tile for grid images), the reduction pass 1.
void StartDecodeProgress(heif_progress_step, int maxProgress, void *progress)
{
    static_cast<ProgressReporter *>(progress)->BeginPass(0, 2, maxProgress);
}
void DecodeProgress(heif_progress_step, int done, void *progress)
{
    static_cast<ProgressReporter *>(progress)->Advance(done);
}
void EndDecodeProgress(heif_progress_step, void *) {}

class HeifDecoder : public ImageDecoder
{
  public:
    DecodeResult Decode(const ByteSource &source, QSize target, ProgressReporter &progress) override
    {
        DecodeResult result;
        HeifInput input;
        input.progress = &progress;
        HeifFile heif;
        if (!input.Open(source))
            return DecodeFailure("cannot open the file, or it is empty");
        if (std::string reason = heif.Open(input); !reason.empty())
            return DecodeFailure(std::move(reason));
        const int width = heif_image_handle_get_width(heif.primary);
        const int height = heif_image_handle_get_height(heif.primary);
        if (width <= 0 || height <= 0 || int64_t{width} * height > kMaxImagePixels)
            return DecodeFailure("HEIF image claims " + PixelCount(width, height));
        heif_image_handle *handle = heif.ThumbnailCovering(PreviewSize(width, height, target));
        if (!handle)
            handle = heif.primary;

        progress.BeginPass(0, 2, 1);
        if (!progress.Advance(0))
            return Stopped(result);
        DecodedImage decoded;
        decoded.options->convert_hdr_to_8bit = 1;
        decoded.options->start_progress = &StartDecodeProgress;
        decoded.options->on_progress = &DecodeProgress;
        decoded.options->end_progress = &EndDecodeProgress;
        decoded.options->progress_user_data = &progress;
        // R, G and B planes at full resolution are what libheif 1.15 converts every picture to before it
        // hands it out; they are reduced one by one, without an interleaved copy of the whole picture.
        heif_error error =
            heif_decode_image(handle, &decoded.image, heif_colorspace_RGB, heif_chroma_444, decoded.options);
        if (progress.Stopped())
            return Stopped(result);
        if (error.code != heif_error_Ok)
            return DecodeFailure(Reason(error));
        if (HasReducibleHeifPlanes(decoded.image))
            return ReduceHeifPlanes(decoded.image, target, 1, 2, progress);

        // Planes of another kind go through libheif's own conversion to RGBA.
        heif_image_release(decoded.image);
        decoded.image = nullptr;
        error = heif_decode_image(handle, &decoded.image, heif_colorspace_RGB, heif_chroma_interleaved_RGBA,
                                  decoded.options);
        if (progress.Stopped())
            return Stopped(result);
        if (error.code != heif_error_Ok)
            return DecodeFailure(Reason(error));
        const int w = heif_image_get_width(decoded.image, heif_channel_interleaved);
        const int h = heif_image_get_height(decoded.image, heif_channel_interleaved);
        int stride = 0;
        const uint8_t *pixels =
            heif_image_get_plane_readonly(decoded.image, heif_channel_interleaved, &stride);
        if (!pixels || w <= 0 || h <= 0 || stride < w * 4)
            return DecodeFailure("libheif gave no RGBA plane");
        RowReducer reducer(w, h, PreviewSize(w, h, target), RowFormat::Rgba32);
        return ReduceWholePicture(reducer, pixels, static_cast<size_t>(stride), 1, 2, progress);
    }

  private:
    static DecodeResult Stopped(DecodeResult result)
    {
        result.status = DecodeStatus::Stopped;
        return result;
    }
};

} // namespace

std::unique_ptr<ImageDecoder> MakeHeifDecoder()
{
    return std::make_unique<HeifDecoder>();
}

ImageHeader ReadHeifHeader(const ByteSource &source)
{
    HeifInput input;
    HeifFile heif;
    if (!input.Open(source) || !heif.Open(input).empty())
        return {};
    ImageHeader header;
    header.format = ImageFormat::Heif;
    header.width = heif_image_handle_get_width(heif.primary);
    header.height = heif_image_handle_get_height(heif.primary);
    if (header.width <= 0 || header.height <= 0)
        return {};
    return header;
}
