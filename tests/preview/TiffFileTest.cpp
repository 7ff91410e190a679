// TIFF files with small strips, with one big strip and in tiles: the big strip is mapped and read with its
// pages given back along the way, and all decode to the same box-reduced picture, also when the read is
// stopped.
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <tiffio.h>

#include "preview/ImageDecoder.h"
#include "preview/PreviewSize.h"
#include "preview/RowReducer.h"
#include "preview/TiffFile.h"

namespace {

constexpr int kWidth = 1600;
constexpr int kHeight = 1200;
const QSize kView(160, 160);

class TiffFileTest : public testing::Test
{
  protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/dralvo_tiff_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        std::mt19937 random(3); // noise, so that deflate cannot shrink a whole-image strip below 4 MB
        pixels_.resize(size_t(kWidth) * kHeight * 3);
        for (auto &b : pixels_)
            b = uint8_t(random());
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    // Tiles of tileSide x tileSide when tileSide is not 0, strips of rowsPerStrip rows otherwise.
    std::string Write(const std::string &name, uint32_t rowsPerStrip, uint32_t tileSide = 0) const
    {
        const std::string path = dir_ + "/" + name;
        TIFF *tiff = TIFFOpen(path.c_str(), "w");
        EXPECT_NE(tiff, nullptr);
        TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, uint32_t{kWidth});
        TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, uint32_t{kHeight});
        TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, uint16_t{8});
        TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, uint16_t{3});
        TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, uint16_t{PHOTOMETRIC_RGB});
        TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, uint16_t{PLANARCONFIG_CONTIG});
        TIFFSetField(tiff, TIFFTAG_COMPRESSION, uint16_t{COMPRESSION_ADOBE_DEFLATE});
        if (tileSide == 0) {
            TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, rowsPerStrip);
            for (uint32_t y = 0; y < kHeight; ++y)
                EXPECT_EQ(
                    TIFFWriteScanline(tiff, const_cast<uint8_t *>(&pixels_[size_t(y) * kWidth * 3]), y, 0),
                    1);
        } else {
            TIFFSetField(tiff, TIFFTAG_TILEWIDTH, tileSide);
            TIFFSetField(tiff, TIFFTAG_TILELENGTH, tileSide);
            std::vector<uint8_t> tile(size_t(tileSide) * tileSide * 3);
            for (uint32_t ty = 0; ty < kHeight; ty += tileSide) {
                for (uint32_t tx = 0; tx < kWidth; tx += tileSide) {
                    for (uint32_t y = 0; y < tileSide; ++y) {
                        for (uint32_t x = 0; x < tileSide * 3; ++x) {
                            const bool inside = ty + y < kHeight && tx * 3 + x < kWidth * 3;
                            tile[size_t(y) * tileSide * 3 + x] =
                                inside ? pixels_[(size_t(ty) + y) * kWidth * 3 + tx * 3 + x] : 0;
                        }
                    }
                    EXPECT_GE(TIFFWriteTile(tiff, tile.data(), tx, ty, 0, 0), 0);
                }
            }
        }
        TIFFClose(tiff);
        return path;
    }

    // What the pixels reduce to.
    QImage Expected() const
    {
        RowReducer reducer(kWidth, kHeight, PreviewSize(kWidth, kHeight, kView), RowFormat::Rgb24);
        for (int y = 0; y < kHeight; ++y)
            reducer.AddRow(y, &pixels_[size_t(y) * kWidth * 3]);
        return reducer.Take();
    }

    std::string dir_;
    std::vector<uint8_t> pixels_;
};

TEST_F(TiffFileTest, BigStripsAreMappedAndSmallOnesRead)
{
    const std::string whole = Write("whole.tif", kHeight);
    const std::string strips = Write("strips.tif", 16);
    TiffFile mapped(whole, tmsize_t{256} << 20);
    ASSERT_NE(mapped.Tiff(), nullptr);
    EXPECT_GT(TIFFGetStrileByteCount(mapped.Tiff(), 0), TiffFile::kMaxBufferedStrip);
    EXPECT_TRUE(mapped.Mapped());
    TiffFile read(strips, tmsize_t{256} << 20);
    ASSERT_NE(read.Tiff(), nullptr);
    EXPECT_FALSE(read.Mapped());
    EXPECT_EQ(TiffFile((dir_ + "/missing.tif"), tmsize_t{256} << 20).Tiff(), nullptr);
}

TEST_F(TiffFileTest, OneStripManyStripsAndTilesDecodeAlike)
{
    const QImage whole = Expected();
    // Rows per strip, or 0 with a tile side; the tiles overhang the image at its right and bottom.
    for (auto [rowsPerStrip, tileSide] : {std::pair<uint32_t, uint32_t>{kHeight, 0}, {16, 0}, {0, 256}}) {
        SCOPED_TRACE(testing::Message() << rowsPerStrip << " rows per strip, tiles of " << tileSide);
        const std::string path = Write("image.tif", rowsPerStrip, tileSide);
        ProgressReporter progress({});
        DecodeResult done = MakeTiffDecoder()->DecodeFile(path, kView, progress);
        EXPECT_EQ(done.status, DecodeStatus::Completed);
        EXPECT_EQ(done.picture, whole);

        // Stopped at the first report past 40%: the rows read so far, the rest transparent.
        int stoppedAt = -1;
        ProgressReporter stopping([&](int16_t percent) {
            if (percent < 40)
                return true;
            stoppedAt = percent;
            return false;
        });
        DecodeResult part = MakeTiffDecoder()->DecodeFile(path, kView, stopping);
        EXPECT_EQ(part.status, DecodeStatus::Stopped);
        ASSERT_GE(stoppedAt, 40);
        EXPECT_NE(part.picture, whole);
        EXPECT_EQ(part.picture.pixel(0, 0), whole.pixel(0, 0));
        EXPECT_EQ(qAlpha(part.picture.pixel(0, part.picture.height() - 1)), 0);
    }
}

} // namespace
