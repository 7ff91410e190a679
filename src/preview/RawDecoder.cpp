// Camera raw files through LibRaw. The embedded preview is shown, a JPEG through our JPEG reader with its
// DCT scaling; only a file without one is demosaiced, at half size. LibRaw's flip becomes the header's
// orientation, which the loader applies to the reduced picture like any other.
#include "preview/ImageDecoder.h"
#include "preview/ImageHeader.h"

#include <cstdio>
#include <memory>
#include <string>
#include <utility>

#include <libraw/libraw.h>

#include "preview/PreviewSize.h"
#include "preview/RowReducer.h"

namespace {

// LibRaw's flip (bit 4 swaps the sides, bit 2 mirrors top to bottom, bit 1 left to right) as the
// Orientation tag's value.
int OrientationOfFlip(int flip)
{
    static constexpr int kOrientation[8] = {1, 2, 4, 3, 5, 8, 6, 7};
    return kOrientation[flip & 7];
}

std::string Reason(int error)
{
    return std::string("LibRaw: ") + libraw_strerror(error);
}

// The file opened by LibRaw, bytes in memory through its buffer reader (which keeps the pointer: source
// outlives the LibRaw object); null with reason set when LibRaw does not take it.
std::unique_ptr<LibRaw> OpenRaw(const ByteSource &source, std::string &reason)
{
    auto raw = std::make_unique<LibRaw>(LIBRAW_OPTIONS_NONE);
    int error = LIBRAW_SUCCESS;
    if (!source.InMemory())
        error = raw->open_file(source.Path().c_str());
    else if (source.Size() == 0)
        error = LIBRAW_IO_ERROR;
    else
        error = raw->open_buffer(const_cast<uint8_t *>(source.Data()), source.Size());
    if (error != LIBRAW_SUCCESS) {
        reason = Reason(error);
        return nullptr;
    }
    return raw;
}

struct ProcessedImage
{
    libraw_processed_image_t *image = nullptr;
    ~ProcessedImage()
    {
        if (image)
            LibRaw::dcraw_clear_mem(image);
    }
};

struct MemoryStream
{
    std::FILE *file = nullptr;
    ~MemoryStream()
    {
        if (file)
            std::fclose(file);
    }
};

// Each of LibRaw's processing stages is one step of the gauge; a false from the hook cancels.
int OnRawProgress(void *data, LibRaw_progress stage, int, int)
{
    auto *progress = static_cast<ProgressReporter *>(data);
    int step = 0;
    while (step < 20 && (1 << step) < static_cast<int>(stage))
        ++step;
    return progress->Advance(step) ? 0 : 1;
}

class RawDecoder : public ImageDecoder
{
  public:
    DecodeResult Decode(const ByteSource &source, QSize target, ProgressReporter &progress) override
    {
        std::string reason;
        std::unique_ptr<LibRaw> raw = OpenRaw(source, reason);
        if (!raw)
            return DecodeFailure(std::move(reason));
        if (const int error = raw->unpack_thumb(); error == LIBRAW_SUCCESS) {
            DecodeResult preview = Preview(raw->imgdata.thumbnail, target, progress);
            if (preview.status != DecodeStatus::Failed)
                return preview;
            reason = "the embedded preview failed (" + preview.reason + "), then ";
        } else {
            reason = "no embedded preview (" + Reason(error) + "), then ";
        }
        DecodeResult half = HalfSize(*raw, target, progress);
        if (half.status == DecodeStatus::Failed)
            half.reason = reason + "the half-size decode: " + half.reason;
        return half;
    }

  private:
    static DecodeResult Preview(const libraw_thumbnail_t &thumb, QSize target, ProgressReporter &progress)
    {
        if (!thumb.thumb || thumb.tlength == 0)
            return DecodeFailure("the preview is empty");
        if (thumb.tformat == LIBRAW_THUMBNAIL_JPEG) {
            MemoryStream stream;
            stream.file = fmemopen(thumb.thumb, thumb.tlength, "rb");
            return stream.file ? DecodeJpegStream(stream.file, target, progress)
                               : DecodeFailure("cannot open the preview in memory");
        }
        const int w = thumb.twidth;
        const int h = thumb.theight;
        if (thumb.tformat != LIBRAW_THUMBNAIL_BITMAP || thumb.tcolors != 3 || w <= 0 || h <= 0 ||
            int64_t{w} * h * 3 > int64_t{thumb.tlength})
            return DecodeFailure("the preview is neither a JPEG nor an RGB bitmap of its size");
        return Reduce(reinterpret_cast<const uint8_t *>(thumb.thumb), w, h, target, progress);
    }

    static DecodeResult HalfSize(LibRaw &raw, QSize target, ProgressReporter &progress)
    {
        DecodeResult result;
        libraw_output_params_t &params = raw.imgdata.params;
        params.half_size = 1;
        params.use_camera_wb = 1;
        params.output_bps = 8;
        params.user_qual = 0;
        params.user_flip = 0; // the loader turns the reduced picture
        raw.set_progress_handler(&OnRawProgress, &progress);
        progress.BeginPass(0, 2, 20);
        ProcessedImage processed;
        int error = raw.unpack();
        if (error == LIBRAW_SUCCESS)
            error = raw.dcraw_process();
        if (error == LIBRAW_SUCCESS)
            processed.image = raw.dcraw_make_mem_image(&error);
        if (progress.Stopped()) {
            result.status = DecodeStatus::Stopped;
            return result;
        }
        if (error != LIBRAW_SUCCESS)
            return DecodeFailure(Reason(error));
        const libraw_processed_image_t *image = processed.image;
        if (!image || image->type != LIBRAW_IMAGE_BITMAP || image->colors != 3 || image->bits != 8 ||
            int64_t{image->width} * image->height * 3 > int64_t{image->data_size})
            return DecodeFailure("LibRaw gave no 8-bit RGB picture");
        return Reduce(image->data, image->width, image->height, target, progress, 1);
    }

    static DecodeResult Reduce(const uint8_t *rgb, int w, int h, QSize target, ProgressReporter &progress,
                               int pass = 0)
    {
        if (w <= 0 || h <= 0 || int64_t{w} * h > kMaxImagePixels)
            return DecodeFailure("the picture claims " + PixelCount(w, h));
        RowReducer reducer(w, h, PreviewSize(w, h, target), RowFormat::Rgb24);
        return ReduceWholePicture(reducer, rgb, static_cast<size_t>(w) * 3, pass, pass + 1, progress);
    }
};

} // namespace

std::unique_ptr<ImageDecoder> MakeRawDecoder()
{
    return std::make_unique<RawDecoder>();
}

ImageHeader ReadRawHeader(const ByteSource &source)
{
    std::string reason;
    std::unique_ptr<LibRaw> raw = OpenRaw(source, reason);
    if (!raw)
        return ReadImageHeader(source);
    ImageHeader header;
    header.format = ImageFormat::Raw;
    header.width = raw->imgdata.sizes.width;
    header.height = raw->imgdata.sizes.height;
    header.orientation = OrientationOfFlip(raw->imgdata.sizes.flip);
    if (header.width <= 0 || header.height <= 0)
        return ReadImageHeader(source);
    if (header.orientation >= 5)
        std::swap(header.width, header.height);
    return header;
}
