// WebP through libwebp, decoded straight at the preview size by its own scaling, incrementally so that
// progress shows and a stop takes effect between slices. Animations show their first frame.
#include "preview/ImageDecoder.h"
#include "preview/ImageHeader.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include <webp/decode.h>
#include <webp/demux.h>

#include "preview/BufferedFile.h"
#include "preview/PreviewSize.h"
#include "preview/RowReducer.h"

namespace {

// Builds the failure reason from the stage name and libwebp's numeric status.
std::string StatusReason(const char *stage, VP8StatusCode status)
{
    return std::string("libwebp: ") + stage + " failed with status " +
           std::to_string(static_cast<int>(status));
}

// WebP's own limit is 16383 on each side; a file is at most 4 GiB by its RIFF size field.
constexpr int64_t kMaxFileBytes = int64_t{1} << 30;
// The file is fed to the incremental decoder in this many slices, so progress moves about every 4
// % of the bytes.
constexpr int kSlices = 25;

#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
// On little-endian machines, BGRA bytes are the in-memory layout of QImage's ARGB32 words; on
// big-endian ones, ARGB bytes are.
constexpr WEBP_CSP_MODE kArgb32Mode = MODE_BGRA;
#else
constexpr WEBP_CSP_MODE kArgb32Mode = MODE_ARGB;
#endif

// The whole file, which libwebp decodes from memory: bytes in memory as they are, a file read into buffer.
// Empty with reason set when it cannot be had.
WebPData WholeFile(const ByteSource &source, std::vector<uint8_t> &buffer, std::string &reason)
{
    // In-memory bytes are used without a copy, and buffer stays empty.
    if (source.InMemory()) {
        if (source.Size() == 0 || source.Size() > static_cast<size_t>(kMaxFileBytes)) {
            reason = "the file is empty or larger than 1 GiB";
            return {};
        }
        return {source.Data(), source.Size()};
    }
    // A file is read whole into buffer, and the returned WebPData points into it, so buffer must
    // outlive the result.
    BufferedFile file(source);
    if (!file.IsOpen()) {
        reason = "cannot open the file";
        return {};
    }
    if (file.Size() <= 0 || file.Size() > kMaxFileBytes) {
        reason = "the file is empty or larger than 1 GiB";
        return {};
    }
    buffer.resize(static_cast<size_t>(file.Size()));
    if (!file.Read(buffer.data(), buffer.size())) {
        reason = "cannot read the file";
        return {};
    }
    return {buffer.data(), buffer.size()};
}

// Owns the incremental decoder and deletes it on every return path.
struct IncrementalDecoder
{
    WebPIDecoder *decoder = nullptr;
    ~IncrementalDecoder()
    {
        if (decoder)
            WebPIDelete(decoder);
    }
};

// Owns the animation decoder and deletes it on every return path.
struct AnimationDecoder
{
    WebPAnimDecoder *decoder = nullptr;
    ~AnimationDecoder()
    {
        if (decoder)
            WebPAnimDecoderDelete(decoder);
    }
};

class WebpDecoder : public ImageDecoder
{
  public:
    // Reads the header for the size and the animation flag, then chooses the preview size.
    // Animations go to FirstFrame; a still picture is decoded straight into a QImage, slice by
    // slice, with the bytes fed reported as progress.
    DecodeResult Decode(const ByteSource &source, QSize target, ProgressReporter &progress) override
    {
        DecodeResult result;
        std::vector<uint8_t> buffer;
        std::string reason;
        const WebPData bytes = WholeFile(source, buffer, reason);
        // A null bytes pointer is how WholeFile fails, and reason is then set.
        if (!bytes.bytes)
            return DecodeFailure(std::move(reason));
        WebPDecoderConfig config;
        if (!WebPInitDecoderConfig(&config))
            return DecodeFailure("libwebp: version mismatch");
        if (const VP8StatusCode status = WebPGetFeatures(bytes.bytes, bytes.size, &config.input);
            status != VP8_STATUS_OK)
            return DecodeFailure(StatusReason("no WebP header", status));
        const int width = config.input.width;
        const int height = config.input.height;
        if (width <= 0 || height <= 0)
            return DecodeFailure("WebP header claims " + PixelCount(width, height));
        // When dest differs from the stored size, libwebp scales while decoding, so no full-size
        // copy is made.
        const QSize dest = PreviewSize(width, height, target);
        if (config.input.has_animation)
            return FirstFrame(bytes, dest, progress);

        // Rows not reached stay transparent, as the other readers leave them.
        QImage picture(dest, QImage::Format_ARGB32);
        if (picture.isNull())
            return DecodeFailure("no memory for the picture");
        picture.fill(Qt::transparent);
        config.options.use_threads = 0;
        if (dest != QSize(width, height)) {
            config.options.use_scaling = 1;
            config.options.scaled_width = dest.width();
            config.options.scaled_height = dest.height();
        }
        // libwebp writes straight into picture's pixels using its stride and size. picture is
        // declared before incremental, so it outlives the decoder.
        config.output.colorspace = kArgb32Mode;
        config.output.is_external_memory = 1;
        config.output.u.RGBA.rgba = picture.bits();
        config.output.u.RGBA.stride = static_cast<int>(picture.bytesPerLine());
        config.output.u.RGBA.size = static_cast<size_t>(picture.sizeInBytes());

        IncrementalDecoder incremental;
        // The decoder starts with no input; WebPIUpdate below is given the same start pointer with
        // a growing size.
        incremental.decoder = WebPIDecode(nullptr, 0, &config);
        if (!incremental.decoder)
            return DecodeFailure("libwebp refused the decoder settings");
        // The share of the file handed to the decoder is the progress; rows come out of a slice in bursts.
        progress.BeginPass(0, 1, static_cast<int64_t>(bytes.size));
        // Each slice is at least one byte so that tiny files still advance. Example: a 1000-byte
        // file gives slices of 40 and 25 updates.
        const size_t slice = std::max<size_t>(bytes.size / kSlices, 1);
        VP8StatusCode status = VP8_STATUS_SUSPENDED;
        // SUSPENDED means more data is needed. The loop ends on OK, on an error status, when every
        // byte is fed, or when a progress answer stops it.
        for (size_t fed = 0; fed < bytes.size && status == VP8_STATUS_SUSPENDED;) {
            fed = std::min(bytes.size, fed + slice);
            status = WebPIUpdate(incremental.decoder, bytes.bytes, fed);
            // Progress is not reported after the slice that finishes or fails. A false answer
            // stops feeding.
            if (status == VP8_STATUS_SUSPENDED && !progress.Advance(static_cast<int64_t>(fed)))
                break;
        }
        // A stop outranks the decoder's status and keeps the partly filled picture, whose
        // unreached rows are transparent.
        if (progress.Stopped()) {
            result.status = DecodeStatus::Stopped;
        } else if (status == VP8_STATUS_OK) {
            result.status = DecodeStatus::Completed;
        } else {
            // A decoding error discards the partial picture.
            return DecodeFailure(StatusReason("decoding", status));
        }
        result.picture = std::move(picture);
        return result;
    }

  private:
    // The first frame at the canvas size, reduced to dest.
    static DecodeResult FirstFrame(const WebPData &data, QSize dest, ProgressReporter &progress)
    {
        DecodeResult result;
        WebPAnimDecoderOptions options;
        if (!WebPAnimDecoderOptionsInit(&options))
            return DecodeFailure("libwebp: version mismatch");
        options.color_mode = kArgb32Mode;
        options.use_threads = 0;
        AnimationDecoder animation;
        // A null decoder or failed info means the file is not a usable animation.
        animation.decoder = WebPAnimDecoderNew(&data, &options);
        WebPAnimInfo info;
        if (!animation.decoder || !WebPAnimDecoderGetInfo(animation.decoder, &info))
            return DecodeFailure("libwebp: malformed animation");
        const int w = static_cast<int>(info.canvas_width);
        const int h = static_cast<int>(info.canvas_height);
        // The canvas is decoded at its stored size before reduction, so its full pixel count is
        // bounded here.
        if (w <= 0 || h <= 0 || int64_t{w} * h > kMaxImagePixels)
            return DecodeFailure("WebP animation claims " + PixelCount(w, h));
        progress.BeginPass(0, 2, 1);
        // Gives a chance to stop before the costly frame decode; a stop here returns Stopped with
        // no picture.
        if (!progress.Advance(0)) {
            result.status = DecodeStatus::Stopped;
            return result;
        }
        uint8_t *canvas = nullptr;
        int timestamp = 0;
        // canvas belongs to animation's decoder, so it is reduced here while animation is still
        // alive.
        if (!WebPAnimDecoderGetNext(animation.decoder, &canvas, &timestamp) || !canvas)
            return DecodeFailure("libwebp: the first frame does not decode");
        RowReducer reducer(w, h, dest);
        // Rows are w * 4 bytes apart, at four bytes per pixel in kArgb32Mode.
        return ReduceWholePicture(reducer, canvas, static_cast<size_t>(w) * 4, 1, 2, progress);
    }
};

} // namespace

std::unique_ptr<ImageDecoder> MakeWebpDecoder()
{
    return std::make_unique<WebpDecoder>();
}

// Only the size is read from the first bytes. A failed parse or a non-positive side gives a
// default-built ImageHeader.
ImageHeader ReadWebpHeader(const uint8_t *head, size_t size)
{
    WebPBitstreamFeatures features;
    if (WebPGetFeatures(head, size, &features) != VP8_STATUS_OK || features.width <= 0 ||
        features.height <= 0)
        return {};
    ImageHeader header;
    header.format = ImageFormat::Webp;
    header.width = features.width;
    header.height = features.height;
    return header;
}
