/*
 * Turns a picture request into a decoded photo. ReadFileFacts checks the file, DecodeTarget sizes
 * the read from the image header, and DecodePhoto loads through the image loader while polling a
 * shared cancel flag. DecodeInBackground runs DecodePhoto on the global thread pool and publishes
 * exactly one result through a promise, even when the decode throws.
 */
#include "preview/BackgroundDecode.h"

#include <algorithm>
#include <cmath>

#include <sys/stat.h>

#include <QPromise>
#include <QThreadPool>

#include "preview/ExifOrientation.h"
#include "preview/ImageHeader.h"
#include "preview/ImageLoader.h"
#include "preview/ZoomView.h"

FileFacts ReadFileFacts(const std::string &path)
{
    FileFacts missing;
    missing.size = -1;
    // An empty path or a failed stat both give the facts with size -1.
    return path.empty() ? missing : StatFileFacts(path).value_or(missing);
}

DecodedPhoto DecodePhoto(const PictureRequest &request, const std::atomic<bool> &cancel)
{
    DecodedPhoto result;
    result.path = request.path;
    result.facts = ReadFileFacts(request.path);
    // Cancel is checked before the header is read, so a request cancelled early costs only the
    // stat.
    if (result.facts.size < 0 || cancel)
        return result;
    const ImageHeader header = ReadImageHeader(request.path);
    const QSize target = DecodeTarget(header, request);
    // A header without a size leaves the result with facts only: no photoSize and no picture.
    if (target.isEmpty())
        return result;
    // The photo as it is shown: the header's sides are those of the upright photo.
    result.photoSize = QSize(header.width, header.height);
    // The loader's argument is ignored; each call just reports whether the flag is still clear.
    const auto keepGoing = [&cancel](int16_t) { return !cancel.load(); };
    ImageLoad load = LoadImageFile(request.path, target, keepGoing);
    // A cancel that arrives after the loader completed still drops the picture.
    if (load.kind == LoadKind::Completed && !cancel)
        result.picture = std::move(load.picture);
    return result;
}

QSize DecodeTarget(const ImageHeader &header, const PictureRequest &request)
{
    if (header.width <= 0 || header.height <= 0)
        return {};
    const QSize shown(header.width, header.height);
    QSize target;
    if (request.fitInto.isValid() && !request.fitInto.isEmpty()) {
        target = ZoomView::FitSize(shown, request.fitInto);
    } else {
        // Scale is clamped to 0..1 and each side rounded up with a floor of 1: 4000 x 3000 at 0.25
        // gives 1000 x 750, and scale 0 gives 1 x 1.
        const double scale = std::clamp(request.scale, 0.0, 1.0);
        target = QSize(std::max(1, static_cast<int>(std::ceil(header.width * scale))),
                       std::max(1, static_cast<int>(std::ceil(header.height * scale))));
    }
    // The readers reduce the photo as stored; the loader turns the picture upright afterwards.
    return SwapsSides(header.orientation) ? target.transposed() : target;
}

QFuture<DecodedPhoto> DecodeInBackground(PictureRequest request, std::shared_ptr<std::atomic<bool>> cancel)
{
    // Shared so that the promise outlives this function inside the queued task.
    auto promise = std::make_shared<QPromise<DecodedPhoto>>();
    QFuture<DecodedPhoto> future = promise->future();
    // Started before the task is queued, so the returned future already reports itself running.
    promise->start();
    QThreadPool::globalInstance()->start([promise, request = std::move(request), cancel = std::move(cancel)] {
        try {
            promise->addResult(DecodePhoto(request, *cancel));
        } catch (...) {
            // Any exception still yields a result carrying the path, and finish() below runs
            // either way, so nobody waiting on the future is left hanging.
            promise->addResult(DecodedPhoto{request.path, {}, {}, {}});
        }
        promise->finish();
    });
    return future;
}
