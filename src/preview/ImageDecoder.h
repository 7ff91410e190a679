#pragma once

#include <cstdio>
#include <memory>
#include <string>

#include <QImage>
#include <QSize>

#include "preview/ByteSource.h"
#include "preview/ProgressReporter.h"
#include "preview/RowReducer.h"

enum class DecodeStatus { Completed, Stopped, Failed };

struct DecodeResult
{
    // ARGB32, at most the preview size; after a stop it holds what was decoded so far.
    QImage picture;
    DecodeStatus status = DecodeStatus::Failed;
    // Why the decode failed, in a few words for the log ("BMP header claims 70000 x 70000 pixels",
    // "libjpeg: Premature end of JPEG file"); empty otherwise.
    std::string reason;
};

inline DecodeResult DecodeFailure(std::string reason)
{
    DecodeResult result;
    result.reason = std::move(reason);
    return result;
}

// "W x H pixels", for reasons.
inline std::string PixelCount(int64_t width, int64_t height)
{
    return std::to_string(width) + " x " + std::to_string(height) + " pixels";
}

// One reader per file format. Decode reads the image from source and reduces it while it streams to the
// size the view shows it at (see PreviewSize), reporting progress through progress and stopping when that
// asks. Library errors never leave Decode as longjmp or exception; allocation failures may throw
// std::bad_alloc.
class ImageDecoder
{
  public:
    virtual ~ImageDecoder() = default;
    virtual DecodeResult Decode(const ByteSource &source, QSize target, ProgressReporter &progress) = 0;

    // Decodes the file at path.
    DecodeResult DecodeFile(const std::string &path, QSize target, ProgressReporter &progress)
    {
        return Decode(ByteSource::File(path), target, progress);
    }
};

std::unique_ptr<ImageDecoder> MakeJpegDecoder();
std::unique_ptr<ImageDecoder> MakePngDecoder();
std::unique_ptr<ImageDecoder> MakeGifDecoder();
std::unique_ptr<ImageDecoder> MakeBmpDecoder();
std::unique_ptr<ImageDecoder> MakePcxDecoder();
std::unique_ptr<ImageDecoder> MakeTiffDecoder();
std::unique_ptr<ImageDecoder> MakeHeifDecoder();
std::unique_ptr<ImageDecoder> MakeWebpDecoder();
std::unique_ptr<ImageDecoder> MakeRawDecoder();

// The JPEG reader on a stream open at the start of a JPEG (a camera raw file's embedded preview); the
// stream is left open.
DecodeResult DecodeJpegStream(std::FILE *stream, QSize target, ProgressReporter &progress);

// The end of a read whose rows went into reducer: completed, or stopped with the rows reduced so far.
inline DecodeResult ReducedPicture(RowReducer &reducer, const ProgressReporter &progress)
{
    DecodeResult result;
    result.status = progress.Stopped() ? DecodeStatus::Stopped : DecodeStatus::Completed;
    result.picture = reducer.Take();
    return result;
}

// Reduces a picture that a library decoded whole into memory, one row of stride bytes at a time, as pass
// `pass` of `passes`; a stop request ends it early with the rows reduced so far.
inline DecodeResult ReduceWholePicture(RowReducer &reducer, const uint8_t *pixels, size_t stride, int pass,
                                       int passes, ProgressReporter &progress)
{
    const int h = reducer.SourceHeight();
    progress.BeginPass(pass, passes, h);
    for (int y = 0; y < h; ++y) {
        reducer.AddRow(y, pixels + static_cast<size_t>(y) * stride);
        if (!progress.Advance(y + 1))
            break;
    }
    return ReducedPicture(reducer, progress);
}
