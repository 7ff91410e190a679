// The row reducer against a plain box mean computed pixel by pixel, for every row layout and for the
// reduction shapes the decoders meet: both directions, one direction, none, bottom-up rows, a stop midway.
#include <cstring>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "preview/RowReducer.h"

namespace {

struct LayoutCase
{
    RowFormat format;
    int channels;
};

const LayoutCase kLayouts[] = {{RowFormat::Argb32, 4},
                               {RowFormat::Rgb24, 3},
                               {RowFormat::Rgba32, 4},
                               {RowFormat::Grey8, 1},
                               {RowFormat::InvertedGrey8, 1}};

uint32_t ToArgb(RowFormat format, const uint8_t *p)
{
    uint32_t v = 0;
    switch (format) {
    case RowFormat::Argb32:
        std::memcpy(&v, p, 4);
        return v;
    case RowFormat::Rgb24:
        return 0xff000000u | uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
    case RowFormat::Rgba32:
        return uint32_t(p[3]) << 24 | uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
    case RowFormat::Grey8:
        return 0xff000000u | p[0] * 0x010101u;
    case RowFormat::InvertedGrey8:
        return 0xff000000u | (255u - p[0]) * 0x010101u;
    }
    return v;
}

// Rounded mean of each channel over the source pixels whose x * w / W and y * h / H land on (dx, dy),
// counting only rows below rowsGiven (in the order given).
QImage BoxMean(const std::vector<uint32_t> &argb, int W, int H, int w, int h,
               const std::vector<int> &rowsGiven)
{
    QImage out(w, h, QImage::Format_ARGB32);
    out.fill(0);
    std::vector<uint64_t> sums(size_t(w) * h * 4, 0);
    std::vector<uint64_t> counts(size_t(w) * h, 0);
    for (int y : rowsGiven)
        for (int x = 0; x < W; ++x) {
            const size_t d = size_t(int64_t{y} * h / H) * w + size_t(int64_t{x} * w / W);
            for (int c = 0; c < 4; ++c)
                sums[d * 4 + c] += argb[size_t(y) * W + x] >> (8 * c) & 0xff;
            ++counts[d];
        }
    for (int dy = 0; dy < h; ++dy)
        for (int dx = 0; dx < w; ++dx) {
            const size_t d = size_t(dy) * w + dx;
            if (counts[d] == 0)
                continue;
            uint32_t p = 0;
            for (int c = 0; c < 4; ++c)
                p |= uint32_t((sums[d * 4 + c] + counts[d] / 2) / counts[d]) << (8 * c);
            reinterpret_cast<uint32_t *>(out.scanLine(dy))[dx] = p;
        }
    return out;
}

struct ShapeCase
{
    int W, H, w, h;
    bool bottomUp;
    bool stopAtTwoThirds;
};

const ShapeCase kShapes[] = {
    {97, 61, 13, 7, false, false},   {97, 61, 13, 7, true, true},  {300, 200, 185, 123, false, true},
    {50, 40, 50, 40, false, false},  {50, 40, 50, 9, true, false}, {50, 40, 7, 40, false, false},
    {1000, 3, 185, 1, false, false}, {3, 900, 1, 2, false, false}, // 450 rows per dest row: 32-bit sums
    {40, 30, 1, 1, false, true},
};

TEST(RowReducerTest, MatchesBoxMeanForEveryLayoutAndShape)
{
    std::mt19937 random(7);
    for (const LayoutCase &layout : kLayouts) {
        for (const ShapeCase &s : kShapes) {
            SCOPED_TRACE(testing::Message() << "format " << int(layout.format) << ", " << s.W << "x" << s.H
                                            << " to " << s.w << "x" << s.h);
            std::vector<uint8_t> bytes(size_t(s.W) * s.H * layout.channels);
            for (size_t i = 0; i < bytes.size(); ++i) // noise, with flat stretches that give exact ties
                bytes[i] = (i / 64) % 3 == 0 ? uint8_t(200 + i % 2) : uint8_t(random());
            std::vector<uint32_t> argb(size_t(s.W) * s.H);
            for (size_t i = 0; i < argb.size(); ++i)
                argb[i] = ToArgb(layout.format, &bytes[i * layout.channels]);

            RowReducer reducer(s.W, s.H, QSize(s.w, s.h), layout.format);
            std::vector<int> rowsGiven;
            const int count = s.stopAtTwoThirds ? s.H * 2 / 3 : s.H;
            for (int i = 0; i < count; ++i) {
                const int y = s.bottomUp ? s.H - 1 - i : i;
                reducer.AddRow(y, &bytes[size_t(y) * s.W * layout.channels]);
                rowsGiven.push_back(y);
            }
            const QImage got = reducer.Take();
            ASSERT_EQ(got.size(), QSize(s.w, s.h));
            EXPECT_EQ(got, BoxMean(argb, s.W, s.H, s.w, s.h, rowsGiven));
        }
    }
}

} // namespace
