/*
 * Box-reduces an image that streams in row by row into an ARGB32 picture. The constructor fixes
 * the reduced size, the source columns each reduced column covers, and the narrowest sum type that
 * cannot overflow. AddRow copies rows straight when the sizes match; otherwise it adds each row
 * into per-column sums, which Flush averages into one reduced row once a row for the next reduced
 * row arrives. SampleRow writes nearest pixels for interlaced passes. Take flushes the last sums
 * and clears every row never written.
 */
#include "preview/RowReducer.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace {

int ChannelsOf(RowFormat format)
{
    switch (format) {
    case RowFormat::Argb32:
    case RowFormat::Rgba32:
        return 4;
    case RowFormat::Rgb24:
        return 3;
    case RowFormat::Grey8:
    case RowFormat::InvertedGrey8:
        return 1;
    }
    // A value outside the enum counts as four channels.
    return 4;
}

// Adds n bytes to n sums. The fixed-length inner block lets the compiler use vector adds.
template <typename Sum> void AddBytes(Sum *__restrict sums, const uint8_t *__restrict bytes, size_t n)
{
    constexpr size_t kBlock = 32;
    size_t i = 0;
    // Whole blocks of 32 bytes first, then the remainder one by one; the Sum type chosen by the
    // constructor keeps each sum from wrapping.
    for (; i + kBlock <= n; i += kBlock)
        for (size_t k = 0; k < kBlock; ++k)
            sums[i + k] = static_cast<Sum>(sums[i + k] + bytes[i + k]);
    for (; i < n; ++i)
        sums[i] = static_cast<Sum>(sums[i] + bytes[i]);
}

} // namespace

RowReducer::RowReducer(int sourceWidth, int sourceHeight, QSize dest, RowFormat format)
    : sourceWidth_(std::max(sourceWidth, 1)), sourceHeight_(std::max(sourceHeight, 1)), format_(format),
      channels_(ChannelsOf(format))
{
    const int w = std::clamp(dest.width(), 1, sourceWidth_);
    const int h = std::clamp(dest.height(), 1, sourceHeight_);
    dest_ = QImage(w, h, QImage::Format_ARGB32);
    if (dest_.isNull())
        throw std::bad_alloc();
    reached_.assign(size_t(h), 0);
    // Source column x belongs to dest column x * w / W, so dest column d starts at ceil(d * W / w).
    runStart_.resize(size_t(w) + 1);
    // With 10 source columns into 3, the runs start at 0, 4, 7 and end at 10, so the reduced
    // columns cover 4, 3 and 3 source columns.
    for (int d = 0; d <= w; ++d)
        runStart_[d] = static_cast<int>((int64_t{d} * sourceWidth_ + w - 1) / w);
    sampleColumn_.resize(w);
    // The source column at the centre of each reduced column: 10 into 3 samples columns 1, 5 and
    // 8.
    for (int x = 0; x < w; ++x)
        sampleColumn_[x] = static_cast<int>((2 * int64_t{x} + 1) * sourceWidth_ / (2 * int64_t{w}));
    if (w == sourceWidth_ && h == sourceHeight_)
        return; // rows are copied, nothing to sum
    // Rows per reduced row, rounded up, times 255 bounds each sum. uint16_t holds up to 257 rows,
    // so 1000 rows into 4 (250 each) uses it.
    const int64_t rowsPerDestRow = (int64_t{sourceHeight_} + h - 1) / h;
    const size_t sumCount = size_t(sourceWidth_) * size_t(channels_);
    if (rowsPerDestRow * 255 <= std::numeric_limits<uint16_t>::max())
        sums16_.assign(sumCount, 0);
    else if (rowsPerDestRow * 255 <= std::numeric_limits<uint32_t>::max())
        sums32_.assign(sumCount, 0);
    else
        sums64_.assign(sumCount, 0);
}

void RowReducer::AddRow(int y, const uint8_t *row)
{
    if (y < 0 || y >= sourceHeight_)
        return;
    const int w = dest_.width();
    // With 10 source rows into 3, rows 0 to 3 go to row 0, rows 4 to 6 to row 1 and rows 7 to 9 to
    // row 2.
    const int destRow = static_cast<int>(int64_t{y} * dest_.height() / sourceHeight_);
    if (w == sourceWidth_ && dest_.height() == sourceHeight_) {
        auto *out = reinterpret_cast<uint32_t *>(dest_.scanLine(destRow));
        Reach(destRow, true);
        if (format_ == RowFormat::Argb32) {
            // The row may already be this scanline, written there through DirectRow; copying it
            // onto itself is skipped.
            if (row != reinterpret_cast<const uint8_t *>(out))
                std::memcpy(out, row, size_t(w) * 4);
            return;
        }
        const bool invert = format_ == RowFormat::InvertedGrey8;
        uint32_t channels[4] = {};
        for (int x = 0; x < w; ++x, row += channels_) {
            for (int c = 0; c < channels_; ++c)
                channels[c] = invert ? 255u - row[c] : row[c];
            out[x] = Pack(channels);
        }
        return;
    }
    // The source rows of one reduced row are contiguous, so a change of reduced row ends the
    // previous one whether rows arrive top-down or bottom-up.
    if (destRow != currentDestRow_) {
        Flush();
        currentDestRow_ = destRow;
    }
    if (!sums16_.empty())
        Accumulate(sums16_, row);
    else if (!sums32_.empty())
        Accumulate(sums32_, row);
    else
        Accumulate(sums64_, row);
    ++rowsSummed_;
}

uint8_t *RowReducer::DirectRow(int y)
{
    if (format_ != RowFormat::Argb32 || y < 0 || y >= sourceHeight_ || dest_.width() != sourceWidth_ ||
        dest_.height() != sourceHeight_)
        return nullptr;
    return dest_.scanLine(y);
}

void RowReducer::Reach(int d, bool wholeRow)
{
    // Only the first visit counts. A row written column by column is zeroed first, so columns no
    // pass reaches stay transparent.
    if (reached_[size_t(d)])
        return;
    reached_[size_t(d)] = 1;
    if (!wholeRow)
        std::memset(dest_.scanLine(d), 0, size_t(dest_.width()) * 4);
}

template <typename Sum> void RowReducer::Accumulate(std::vector<Sum> &sums, const uint8_t *row)
{
    AddBytes(sums.data(), row, sums.size());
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
        Reach(static_cast<int>(d), false);
        auto *out = reinterpret_cast<uint32_t *>(dest_.scanLine(static_cast<int>(d)));
        for (int x = 0; x < dest_.width(); ++x) {
            const int sx = sampleColumn_[x];
            // Only the columns this pass delivered: xStart 2 and xStep 4 take source columns 2, 6,
            // 10 and so on.
            if (sx >= xStart && (sx - xStart) % xStep == 0)
                out[x] = row[sx];
        }
    }
}

uint32_t RowReducer::Pack(const uint32_t *channels) const
{
    switch (format_) {
    case RowFormat::Argb32: {
        // The channels are in the row's memory order, which is the picture's too.
        const uint8_t bytes[4] = {uint8_t(channels[0]), uint8_t(channels[1]), uint8_t(channels[2]),
                                  uint8_t(channels[3])};
        uint32_t p = 0;
        std::memcpy(&p, bytes, 4);
        return p;
    }
    case RowFormat::Rgb24:
        return 0xff000000u | channels[0] << 16 | channels[1] << 8 | channels[2];
    case RowFormat::Rgba32:
        return channels[3] << 24 | channels[0] << 16 | channels[1] << 8 | channels[2];
    case RowFormat::Grey8:
    case RowFormat::InvertedGrey8: // inverted before packing
        // Grey repeats the mean in red, green and blue, fully opaque.
        return 0xff000000u | channels[0] * 0x010101u;
    }
    return 0;
}

template <typename Sum> void RowReducer::FlushSums(std::vector<Sum> &sums)
{
    // Every column of the row is written here, so it is not cleared.
    Reach(currentDestRow_, true);
    // The channel count fixed at compile time lets the column loop run without an inner loop.
    switch (channels_) {
    case 4:
        FlushSumsOf<Sum, 4>(sums);
        break;
    case 3:
        FlushSumsOf<Sum, 3>(sums);
        break;
    default:
        FlushSumsOf<Sum, 1>(sums);
        break;
    }
    // The sums are zeroed for the next reduced row.
    std::fill(sums.begin(), sums.end(), Sum{0});
}

template <typename Sum, int Channels> void RowReducer::FlushSumsOf(const std::vector<Sum> &sums)
{
    auto *out = reinterpret_cast<uint32_t *>(dest_.scanLine(currentDestRow_));
    const Sum *s = sums.data();
    for (int d = 0; d < dest_.width(); ++d) {
        const int x0 = runStart_[d];
        const int x1 = runStart_[size_t(d) + 1];
        uint64_t total[Channels] = {};
        for (const Sum *p = s + size_t(x0) * Channels, *end = s + size_t(x1) * Channels; p < end;
             p += Channels)
            for (int c = 0; c < Channels; ++c)
                total[c] += p[c];
        // The number of source pixels in the box; a run of 4 columns over 3 rows gives 12. Adding
        // n / 2 rounds the mean to nearest.
        const uint64_t n = uint64_t(x1 - x0) * uint64_t(rowsSummed_);
        if (format_ == RowFormat::InvertedGrey8)
            total[0] = 255 * n - total[0];
        uint32_t channels[4] = {};
        for (int c = 0; c < Channels; ++c)
            channels[c] = static_cast<uint32_t>((total[c] + n / 2) / n);
        out[d] = Pack(channels);
    }
}

void RowReducer::Flush()
{
    if (currentDestRow_ >= 0 && rowsSummed_ > 0) {
        if (!sums16_.empty())
            FlushSums(sums16_);
        else if (!sums32_.empty())
            FlushSums(sums32_);
        else
            FlushSums(sums64_);
    }
    // Reset even when nothing was summed, so the next AddRow starts a new row.
    currentDestRow_ = -1;
    rowsSummed_ = 0;
}

QImage RowReducer::Take()
{
    Flush();
    // Reach leaves rows already written alone and clears the rest to transparent.
    for (int d = 0; d < dest_.height(); ++d)
        Reach(d, false);
    return std::move(dest_);
}
