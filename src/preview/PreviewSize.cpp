/*
 * Works out the size an image is decoded at by fitting one side to the target and scaling the
 * other in proportion, rounded to nearest.
 */
#include "preview/PreviewSize.h"

#include <algorithm>

QSize PreviewSize(int64_t width, int64_t height, QSize target)
{
    if (width <= 0 || height <= 0)
        return {};
    int64_t outW = 0;
    int64_t outH = 0;
    if (target.isEmpty()) {
        const int64_t longer = std::max(width, height);
        const int64_t side = std::min<int64_t>(longer, kUnboundedPreviewSide);
        outW = (width * side + longer / 2) / longer;
        outH = (height * side + longer / 2) / longer;
    } else if (height >= width) {
        outH = target.height();
        outW = (width * outH + height / 2) / height;
    } else {
        outW = target.width();
        outH = (height * outW + width / 2) / width;
    }
    outW = std::clamp<int64_t>(outW, 1, width);
    outH = std::clamp<int64_t>(outH, 1, height);
    return {static_cast<int>(outW), static_cast<int>(outH)};
}
