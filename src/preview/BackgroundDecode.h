#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include <QFuture>
#include <QImage>
#include <QSize>

#include "preview/FileFacts.h"

struct ImageHeader;

// The facts of a regular file; size is -1 when path is not one.
FileFacts ReadFileFacts(const std::string &path);

// The size of the picture to decode: the photo fitted into an area, or the photo at a scale.
struct PictureRequest
{
    std::string path;
    // Fit the photo into this many device pixels (never enlarged); used when valid.
    QSize fitInto;
    // Otherwise the photo scaled by this (at most 1).
    double scale = 1.0;
};

struct DecodedPhoto
{
    std::string path;
    // The facts read before the decode.
    FileFacts facts;
    // The photo's full size as it is shown; empty when the header could not be read.
    QSize photoSize;
    // The whole photo at the requested size; null when the file could not be read or the decode was
    // cancelled.
    QImage picture;
};

// Decodes on a worker thread of the global pool through the image readers' scaled decoding. Nothing of a
// window is touched and no progress hook is called; setting *cancel stops the read early (the result then
// has no picture). The caller decides on its own thread whether the result still belongs to its file.
QFuture<DecodedPhoto> DecodeInBackground(PictureRequest request, std::shared_ptr<std::atomic<bool>> cancel);

// The same work on the calling thread.
DecodedPhoto DecodePhoto(const PictureRequest &request, const std::atomic<bool> &cancel);

// The size the request's photo, with this header, is read at: what the image readers are given, which is
// the photo as stored, before it is turned upright. Empty when the header has no size.
QSize DecodeTarget(const ImageHeader &header, const PictureRequest &request);
