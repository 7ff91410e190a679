#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QTransform>

#include "preview/BackgroundDecode.h"
#include "preview/ExifOrientation.h"
#include "preview/ImageFixtures.h"
#include "preview/ImageLibProgress.h"
#include "preview/QuarterTurn.h"
#include "preview/TPMultiImage.h"

namespace {

// A 60 x 40 picture of four quarters: red top left, green top right, blue bottom left, white bottom right.
const char *const kQuarters =
    "-size 30x20 xc:red xc:lime +append \\( -size 30x20 xc:blue xc:white +append \\) "
    "-append -depth 8";

enum Colour { Red, Green, Blue, White };

// The colours at the displayed picture's corners (top left, top right, bottom left, bottom right).
struct Corners
{
    Colour topLeft, topRight, bottomLeft, bottomRight;
};

const Corners kDisplayed[9] = {
    {},
    {Red, Green, Blue, White}, // 1 upright
    {Green, Red, White, Blue}, // 2 mirrored left to right
    {White, Blue, Green, Red}, // 3 half round
    {Blue, White, Red, Green}, // 4 mirrored top to bottom
    {Red, Blue, Green, White}, // 5 main diagonal
    {Blue, Red, White, Green}, // 6 quarter clockwise
    {White, Green, Blue, Red}, // 7 other diagonal
    {Green, White, Red, Blue}, // 8 quarter counter-clockwise
};

Colour Classify(QColor c)
{
    if (c.red() > 180 && c.green() > 180 && c.blue() > 180)
        return White;
    if (c.red() > 180)
        return Red;
    if (c.green() > 180)
        return Green;
    return Blue;
}

void ExpectUpright(const TPMultiImage &view, int orientation)
{
    const bool turned = SwapsSides(orientation);
    EXPECT_EQ(view.ImageWidth(), turned ? 40 : 60);
    EXPECT_EQ(view.ImageHeight(), turned ? 60 : 40);
    const QImage &p = view.Picture();
    ASSERT_EQ(p.size(), turned ? QSize(40, 60) : QSize(60, 40));
    const int r = p.width() - 4;
    const int b = p.height() - 4;
    const Corners &want = kDisplayed[orientation];
    EXPECT_EQ(Classify(p.pixelColor(3, 3)), want.topLeft);
    EXPECT_EQ(Classify(p.pixelColor(r, 3)), want.topRight);
    EXPECT_EQ(Classify(p.pixelColor(3, b)), want.bottomLeft);
    EXPECT_EQ(Classify(p.pixelColor(r, b)), want.bottomRight);
}

struct OrientedCase
{
    const char *name;
    int orientation;
};

class OrientationTest : public ::testing::TestWithParam<OrientedCase>
{
  protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        view.resize(100, 100);
    }
    void Load(const std::string &path)
    {
        ImageLibProgress = nullptr;
        view.SetImageName(path);
        ASSERT_TRUE(view.LastLoadSucceeded());
    }
    std::string Dir() const { return dir.path().toStdString(); }

    QTemporaryDir dir;
    TPMultiImage view;
};

// JPEG APP1, PNG eXIf and WebP EXIF, in both byte orders; TIFF's own tag on the scanline road (LZW) and
// on libtiff's RGBA road (JPEG-compressed).
TEST_P(OrientationTest, EveryValueShowsUpright)
{
    const OrientedCase &c = GetParam();
    const std::string name = c.name;
    const std::string ext = name.substr(name.rfind('.') + 1);
    std::string path;
    if (ext == "tif") {
        const std::string compress = name.find("jpeg") != std::string::npos ? "JPEG" : "LZW";
        static const char *const kTiffNames[] = {"",           "TopLeft", "TopRight", "BottomRight",
                                                 "BottomLeft", "LeftTop", "RightTop", "RightBottom",
                                                 "LeftBottom"};
        path = MakeImage(Dir(), name,
                         std::string(kQuarters) + " -compress " + compress + " -orient " +
                             kTiffNames[c.orientation]);
    } else {
        const bool png = ext == "png";
        path = MakeImage(Dir(), png ? name : "made.jpg", std::string(kQuarters) + " -quality 95");
        std::vector<uint8_t> bytes = ReadBytes(path);
        const std::vector<uint8_t> block = ExifBlock(c.orientation, c.orientation % 2 == 0);
        if (png)
            InsertPngExif(bytes, block);
        else
            InsertJpegExif(bytes, block);
        WriteBytes(path, bytes);
        if (ext == "webp") {
            // cwebp carries the JPEG's Exif block over into the WebP file's EXIF chunk.
            const std::string webp = Dir() + "/" + name;
            const std::string command =
                "cwebp -quiet -lossless -metadata exif '" + path + "' -o '" + webp + "'";
            ASSERT_EQ(std::system(command.c_str()), 0);
            path = webp;
        } else if (ext == "jpg") {
            std::filesystem::rename(path, Dir() + "/" + name);
            path = Dir() + "/" + name;
        }
    }
    Load(path);
    ExpectUpright(view, c.orientation);
}

// A view larger than the preview (the large view) fits the upright photo into its area; the readers are
// given the stored photo's size, so a quarter-turned photo is decoded as sharp as an upright one.
TEST(OrientedFitTest, TurnedPhotoIsDecodedAtItsFittedSize)
{
    QTemporaryDir dir;
    const std::string path = MakeImage(dir.path().toStdString(), "plain.jpg",
                                       "-size 600x400 gradient:red-blue -depth 8 -quality 90");
    const std::vector<uint8_t> plain = ReadBytes(path);
    for (int orientation : {1, 3, 6, 8}) {
        std::vector<uint8_t> bytes = plain;
        InsertJpegExif(bytes, ExifBlock(orientation, false));
        WriteBytes(path, bytes);
        PictureRequest request;
        request.path = path;
        request.fitInto = QSize(300, 300);
        const std::atomic<bool> cancel{false};
        const DecodedPhoto decoded = DecodePhoto(request, cancel);
        const bool turned = SwapsSides(orientation);
        EXPECT_EQ(decoded.photoSize, turned ? QSize(400, 600) : QSize(600, 400)) << orientation;
        EXPECT_EQ(decoded.picture.size(), turned ? QSize(200, 300) : QSize(300, 200)) << orientation;
    }
}

// The quarter turns give the source's memory back as they go: the turned picture is the one Qt's own
// transforms make, and a source shared with another owner is left whole.
TEST(QuarterTurnTest, MatchesQtsTurnsAndLeavesASharedSourceWhole)
{
    QImage source(301, 203, QImage::Format_ARGB32); // rows of 1204 bytes: bands end inside pages
    for (int y = 0; y < source.height(); ++y)
        for (int x = 0; x < source.width(); ++x)
            source.setPixel(x, y, qRgba(x % 256, y % 256, (x * y) % 256, 255 - (x + y) % 128));
    const QImage pristine = source.copy();
    const QTransform quarter = QTransform().rotate(90);
    const QImage expected[9] = {{},
                                {},
                                {},
                                {},
                                {},
                                pristine.transformed(quarter).mirrored(true, false),
                                pristine.transformed(quarter),
                                pristine.mirrored(true, false).transformed(quarter),
                                pristine.transformed(QTransform().rotate(270))};
    for (int orientation = 5; orientation <= 8; ++orientation) {
        const QImage shared = source;
        EXPECT_EQ(QuarterTurned(shared, orientation), expected[orientation]) << orientation;
        EXPECT_EQ(source, pristine) << orientation;
        EXPECT_EQ(QuarterTurned(pristine.copy(), orientation), expected[orientation]) << orientation;
    }
}

std::vector<OrientedCase> AllCases()
{
    std::vector<OrientedCase> cases;
    for (const char *name : {"o.jpg", "o.png", "o.tif", "o-jpeg.tif", "o.webp"})
        for (int o = 1; o <= 8; ++o)
            cases.push_back({name, o});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Formats, OrientationTest, ::testing::ValuesIn(AllCases()), [](const auto &info) {
    std::string n = info.param.name;
    for (char &ch : n)
        if (ch == '.' || ch == '-')
            ch = '_';
    return n + "_" + std::to_string(info.param.orientation);
});

// Values the tag cannot hold, a tag of the wrong type and a block cut short all read as upright.
TEST(ExifBlockTest, MalformedBlocksReadUpright)
{
    for (int bigEndian : {0, 1}) {
        for (int o = 1; o <= 8; ++o)
            EXPECT_EQ(ExifBlockOrientation(ExifBlock(o, bigEndian).data(), ExifBlock(o, bigEndian).size()),
                      o);
        // Without the "Exif\0\0" header, as PNG and WebP store it.
        const std::vector<uint8_t> six = ExifBlock(6, bigEndian);
        EXPECT_EQ(ExifBlockOrientation(six.data() + 6, six.size() - 6), 6);
        for (size_t cut = 0; cut < six.size(); ++cut) {
            const int o = ExifBlockOrientation(six.data(), cut);
            EXPECT_TRUE(o == 1 || o == 6) << cut;
        }
    }
    for (int bad : {0, 9, 0x106, 0xffff}) {
        std::vector<uint8_t> block = ExifBlock(1, true);
        // The value is the only SHORT 1 in the block after the IFD entry's tag 0x0112.
        for (size_t i = 6; i + 9 < block.size(); ++i) {
            if (block[i] == 0x01 && block[i + 1] == 0x12) {
                block[i + 8] = uint8_t(bad >> 8);
                block[i + 9] = uint8_t(bad);
                break;
            }
        }
        EXPECT_EQ(ExifBlockOrientation(block.data(), block.size()), 1) << bad;
    }
    EXPECT_EQ(ExifBlockOrientation(nullptr, 0), 1);
}

} // namespace
