#pragma once

#include <cstdint>

#include <QSize>

// The size an image of width x height pixels is decoded at to be shown in a view of target device pixels:
// the size the stretch rule paints it at, never larger than the image itself. An empty target (a view not
// yet laid out) keeps the image's size up to kUnboundedPreviewSide on its longer side.
QSize PreviewSize(int64_t width, int64_t height, QSize target);

inline constexpr int kUnboundedPreviewSide = 4096;

// Images claiming more pixels than this are refused before anything is allocated for them.
inline constexpr int64_t kMaxImagePixels = int64_t{1} << 30;
