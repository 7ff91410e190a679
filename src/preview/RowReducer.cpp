#include "preview/RowReducer.h"

#include <algorithm>
#include <cstring>

RowReducer::RowReducer(int sourceWidth, int sourceHeight, QSize dest)
    : sourceWidth_(std::max(sourceWidth, 1)), sourceHeight_(std::max(sourceHeight, 1))
{
    const int w = std::clamp(dest.width(), 1, sourceWidth_);
    const int h = std::clamp(dest.height(), 1, sourceHeight_);
    dest_ = QImage(w, h, QImage::Format_ARGB32);
    if (dest_.isNull())
        throw std::bad_alloc();
    dest_.fill(0);
    destColumn_.resize(sourceWidth_);
    for (int x = 0; x < sourceWidth_; ++x)
        destColumn_[x] = static_cast<int>(int64_t{x} * w / sourceWidth_);
    sampleColumn_.resize(w);
    for (int x = 0; x < w; ++x)
        sampleColumn_[x] = static_cast<int>((2 * int64_t{x} + 1) * sourceWidth_ / (2 * int64_t{w}));
    sums_.assign(size_t(w) * 4, 0);
    counts_.assign(w, 0);
}

void RowReducer::AddRow(int y, const uint32_t *row)
{
    if (y < 0 || y >= sourceHeight_)
        return;
    const int w = dest_.width();
    const int destRow = static_cast<int>(int64_t{y} * dest_.height() / sourceHeight_);
    if (w == sourceWidth_ && dest_.height() == sourceHeight_) {
        std::memcpy(dest_.scanLine(destRow), row, size_t(w) * 4);
        return;
    }
    if (destRow != currentDestRow_) {
        Flush();
        currentDestRow_ = destRow;
    }
    uint64_t *sums = sums_.data();
    uint32_t *counts = counts_.data();
    const int *columns = destColumn_.data();
    for (int x = 0; x < sourceWidth_; ++x) {
        const uint32_t p = row[x];
        uint64_t *s = sums + size_t(columns[x]) * 4;
        s[0] += p & 0xff;
        s[1] += (p >> 8) & 0xff;
        s[2] += (p >> 16) & 0xff;
        s[3] += p >> 24;
        ++counts[columns[x]];
    }
}

void RowReducer::SampleRow(int y, const uint32_t *row, int xStart, int xStep)
{
    if (y < 0 || y >= sourceHeight_ || xStep <= 0)
        return;
    const int h = dest_.height();
    // Dest rows whose sampled source row is y.
    const int64_t first = int64_t{y} * h / sourceHeight_ - 1;
    for (int64_t d = std::max<int64_t>(first, 0); d < h; ++d) {
        const int64_t sampled = (2 * d + 1) * sourceHeight_ / (2 * int64_t{h});
        if (sampled < y)
            continue;
        if (sampled > y)
            break;
        auto *out = reinterpret_cast<uint32_t *>(dest_.scanLine(static_cast<int>(d)));
        for (int x = 0; x < dest_.width(); ++x) {
            const int sx = sampleColumn_[x];
            if (sx >= xStart && (sx - xStart) % xStep == 0)
                out[x] = row[sx];
        }
    }
}

void RowReducer::Flush()
{
    if (currentDestRow_ < 0)
        return;
    auto *out = reinterpret_cast<uint32_t *>(dest_.scanLine(currentDestRow_));
    for (int x = 0; x < dest_.width(); ++x) {
        const uint32_t n = counts_[x];
        if (n == 0)
            continue;
        const uint64_t *s = &sums_[size_t(x) * 4];
        const uint64_t half = n / 2;
        out[x] = uint32_t((s[0] + half) / n) | uint32_t((s[1] + half) / n) << 8 |
                 uint32_t((s[2] + half) / n) << 16 | uint32_t((s[3] + half) / n) << 24;
    }
    std::fill(sums_.begin(), sums_.end(), 0);
    std::fill(counts_.begin(), counts_.end(), 0);
    currentDestRow_ = -1;
}

QImage RowReducer::Take()
{
    Flush();
    return std::move(dest_);
}
