// Checked-in images of the layouts that real files come in (tests/data/make-images.sh): each decodes in
// colour, at its preview size, to the four bars it was made of.
#include <cctype>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include <QColor>

#include "preview/ImageLoader.h"

namespace {

std::string DataFile(const std::string &name)
{
    const char *dir = std::getenv("DRALVO_TEST_DATA");
    return std::string(dir ? dir : "tests/data") + "/images/" + name;
}

const QRgb kColourBars[4] = {qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255), qRgb(255, 255, 255)};
const QRgb kGreyBars[4] = {qRgb(0, 0, 0), qRgb(85, 85, 85), qRgb(170, 170, 170), qRgb(255, 255, 255)};
const QRgb kBilevelBars[4] = {qRgb(0, 0, 0), qRgb(255, 255, 255), qRgb(0, 0, 0), qRgb(255, 255, 255)};

struct FixtureCase
{
    const char *file;
    QSize view;
    QSize picture; // the size decoded for view
    const QRgb *bars;
};

class FixtureDecodeTest : public testing::TestWithParam<FixtureCase>
{
};

TEST_P(FixtureDecodeTest, DecodesTheBarsInColourAtPreviewSize)
{
    const FixtureCase &c = GetParam();
    const ImageLoad load = LoadImageFile(DataFile(c.file), c.view, {});
    ASSERT_EQ(load.kind, LoadKind::Completed) << load.message.toStdString();
    ASSERT_EQ(load.picture.size(), c.picture);
    for (int bar = 0; bar < 4; ++bar) {
        const int x = (2 * bar + 1) * c.picture.width() / 8;
        const QColor got = load.picture.pixelColor(x, c.picture.height() / 2);
        const QColor want(c.bars[bar]);
        SCOPED_TRACE(testing::Message() << "bar " << bar << " at x " << x << ": got " << got.red() << ","
                                        << got.green() << "," << got.blue());
        EXPECT_NEAR(got.red(), want.red(), 16);
        EXPECT_NEAR(got.green(), want.green(), 16);
        EXPECT_NEAR(got.blue(), want.blue(), 16);
        EXPECT_EQ(got.alpha(), 255);
    }
}

// CMYK JPEGs with Adobe's inverted values, plain (transform 0) and YCCK (transform 2), at a DCT scale of
// 1/2 and at full size.
const FixtureCase kJpegCases[] = {
    {"cmyk.jpg", QSize(64, 64), QSize(64, 8), kColourBars},
    {"ycck.jpg", QSize(64, 64), QSize(64, 8), kColourBars},
    {"ycck.jpg", QSize(400, 400), QSize(128, 16), kColourBars},
};

INSTANTIATE_TEST_SUITE_P(Jpeg, FixtureDecodeTest, testing::ValuesIn(kJpegCases), [](const auto &info) {
    return std::string(info.param.file).substr(0, 4) + "_" + std::to_string(info.param.picture.width());
});

// TIFF, tiled or in strips, 1 to 16 bits, grey, RGB, palette and CMYK, contiguous or in planes; the tiles
// of 16 x 16 overhang the 120 x 20 picture at its right and bottom edges. Read whole and reduced.
const FixtureCase kTiffCases[] = {
    {"rgb8-tiled.tif", QSize(120, 120), QSize(120, 20), kColourBars},
    {"rgb8-tiled.tif", QSize(60, 60), QSize(60, 10), kColourBars},
    {"rgb8-jpeg-tiled.tif", QSize(120, 120), QSize(120, 20), kColourBars},
    {"rgb8-planar-strips.tif", QSize(120, 120), QSize(120, 20), kColourBars},
    {"rgb8-planar-tiled.tif", QSize(60, 60), QSize(60, 10), kColourBars},
    {"rgb16-strips.tif", QSize(120, 120), QSize(120, 20), kColourBars},
    {"rgb16-tiled.tif", QSize(60, 60), QSize(60, 10), kColourBars},
    {"rgba16-strips.tif", QSize(120, 120), QSize(120, 20), kColourBars},
    {"cmyk8-strips.tif", QSize(120, 120), QSize(120, 20), kColourBars},
    {"cmyk16-tiled.tif", QSize(60, 60), QSize(60, 10), kColourBars},
    {"palette-strips.tif", QSize(120, 120), QSize(120, 20), kColourBars}, // 2 bits
    {"palette-tiled.tif", QSize(120, 120), QSize(120, 21), kColourBars},  // 8 bits, a grey ramp below
    {"grey1-strips.tif", QSize(60, 60), QSize(60, 10), kBilevelBars},
    {"grey2-strips.tif", QSize(120, 120), QSize(120, 20), kGreyBars},
    {"grey4-strips.tif", QSize(120, 120), QSize(120, 20), kGreyBars},
    {"grey8-tiled.tif", QSize(60, 60), QSize(60, 10), kGreyBars},
    {"grey16-strips.tif", QSize(120, 120), QSize(120, 20), kGreyBars},
};

INSTANTIATE_TEST_SUITE_P(Tiff, FixtureDecodeTest, testing::ValuesIn(kTiffCases), [](const auto &info) {
    std::string name = std::string(info.param.file) + "_" + std::to_string(info.param.picture.width());
    for (char &c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    }
    return name;
});

} // namespace
