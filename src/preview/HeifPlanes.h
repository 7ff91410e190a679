#pragma once

#include <QSize>

#include <libheif/heif.h>

#include "preview/ImageDecoder.h"

// Whether image holds planes that ReduceHeifPlanes takes: R, G and B of the image's full size, each of 1 to
// 16 bits, and perhaps an alpha plane of the same size.
bool HasReducibleHeifPlanes(const heif_image *image);

// Reduces each plane of image on its own to the preview size for target, then joins the small planes into
// the ARGB32 picture, so that no interleaved copy of the whole image is made. Premultiplied alpha is undone
// after the reduction. The rows are pass `pass` of `passes`; a stop request ends it early with the rows
// reduced so far.
DecodeResult ReduceHeifPlanes(heif_image *image, QSize target, int pass, int passes,
                              ProgressReporter &progress);
