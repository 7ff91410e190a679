// The readers beyond the first six on real files: camera raw through LibRaw (made here with libtiff),
// animated WebP, and bogus files under every new extension.
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "preview/ImageFixtures.h"
#include "preview/ImageLibProgress.h"
#include "preview/ImageLoader.h"
#include "preview/TPMultiImage.h"

namespace {

struct Hooks
{
    std::vector<int> reports;
    std::vector<QString> messages;
    int loadEnded = 0;
    int stopAfter = -1;

    Hooks()
    {
        ImageLibProgress = [this](int16_t percent) {
            reports.push_back(percent);
            return stopAfter < 0 || static_cast<int>(reports.size()) < stopAfter;
        };
        ImageLibLoadEnded = [this] { ++loadEnded; };
        ImageLibInformation = [this](const QString &text) { messages.push_back(text); };
    }
    ~Hooks()
    {
        ImageLibProgress = nullptr;
        ImageLibLoadEnded = nullptr;
        ImageLibInformation = nullptr;
    }
};

class NewFormatsTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        view.resize(100, 100);
    }
    std::string Dir() const { return dir.path().toStdString(); }
    // A 600 x 400 JPEG, red at the top and blue at the bottom.
    std::vector<uint8_t> PreviewJpeg()
    {
        return ReadBytes(MakeImage(Dir(), "preview.jpg", "-size 600x400 gradient:red-blue -quality 90"));
    }

    QTemporaryDir dir;
    TPMultiImage view;
};

// The embedded full-size preview is shown, turned by the raw file's orientation (6: a quarter clockwise,
// so the red top of the preview lies on the right), and the resolution is the photo's as displayed.
TEST_F(NewFormatsTest, DngShowsItsPreviewUpright)
{
    const std::string path = Dir() + "/shot.DNG";
    WriteDng(path, 600, 400, PreviewJpeg(), 600, 400, 6);
    Hooks hooks;
    view.SetImageName(path);
    ASSERT_TRUE(view.LastLoadSucceeded());
    EXPECT_TRUE(hooks.messages.empty());
    EXPECT_EQ(view.ImageWidth(), 400);
    EXPECT_EQ(view.ImageHeight(), 600);
    ASSERT_EQ(view.Picture().size(), QSize(67, 100));
    const QColor right = view.Picture().pixelColor(64, 50);
    const QColor left = view.Picture().pixelColor(2, 50);
    EXPECT_GT(right.red(), 200);
    EXPECT_LT(right.blue(), 60);
    EXPECT_GT(left.blue(), 200);
    EXPECT_LT(left.red(), 60);
    ASSERT_GE(hooks.reports.size(), 3u);
    EXPECT_EQ(hooks.reports.back(), 100);
    EXPECT_TRUE(std::is_sorted(hooks.reports.begin(), hooks.reports.end()));
}

// Without a preview the mosaic is demosaiced at half size: 300 x 200, reduced and turned.
TEST_F(NewFormatsTest, DngWithoutPreviewIsDecodedAtHalfSize)
{
    const std::string path = Dir() + "/bare.dng";
    WriteDng(path, 600, 400, {}, 0, 0, 6);
    Hooks hooks;
    view.SetImageName(path);
    ASSERT_TRUE(view.LastLoadSucceeded());
    EXPECT_EQ(view.ImageWidth(), 400);
    EXPECT_EQ(view.ImageHeight(), 600);
    EXPECT_EQ(view.Picture().size(), QSize(67, 100));
    // The left half of the mosaic is darker; turned a quarter clockwise it is the top.
    EXPECT_LT(qGray(view.Picture().pixel(33, 5)), qGray(view.Picture().pixel(33, 94)));
    EXPECT_EQ(hooks.reports.back(), 100);
    EXPECT_TRUE(std::is_sorted(hooks.reports.begin(), hooks.reports.end()));
}

// LibRaw reads bytes in memory through its buffer reader: the same load as from the file, with and without
// an embedded preview.
TEST_F(NewFormatsTest, RawBytesInMemoryLoadAsTheFile)
{
    for (bool preview : {true, false}) {
        SCOPED_TRACE(preview);
        const std::string path = Dir() + "/memory.cr2";
        WriteDng(path, 600, 400, preview ? PreviewJpeg() : std::vector<uint8_t>{}, 600, 400, 8);
        const std::vector<uint8_t> bytes = ReadBytes(path);
        const ImageLoad fromFile = LoadImageFile(path, QSize(100, 100), {});
        const ImageLoad fromMemory = LoadImageBytes(bytes.data(), bytes.size(), "cr2", QSize(100, 100), {});
        ASSERT_EQ(fromFile.kind, LoadKind::Completed);
        EXPECT_EQ(fromMemory.kind, LoadKind::Completed);
        EXPECT_EQ(fromMemory.picture, fromFile.picture);
        EXPECT_EQ(fromMemory.header.format, ImageFormat::Raw);
        EXPECT_EQ(fromMemory.header.orientation, 8);
        EXPECT_EQ(fromMemory.header.width, 400);
        EXPECT_EQ(fromMemory.header.height, 600);
    }
}

TEST_F(NewFormatsTest, FalseFromTheHookStopsARawRead)
{
    for (bool preview : {true, false}) {
        const std::string path = Dir() + "/stop.nef";
        WriteDng(path, 600, 400, preview ? PreviewJpeg() : std::vector<uint8_t>{}, 600, 400, 1);
        Hooks hooks;
        hooks.stopAfter = 2;
        view.SetImageName(path);
        EXPECT_FALSE(view.LastLoadSucceeded()) << preview;
        EXPECT_EQ(hooks.reports.size(), 2u) << preview;
        EXPECT_TRUE(hooks.messages.empty()) << preview;
        EXPECT_EQ(hooks.loadEnded, 1) << preview;
    }
}

TEST_F(NewFormatsTest, AnimatedWebpShowsItsFirstFrame)
{
    const std::string path =
        MakeImage(Dir(), "anim.webp", "-delay 10 -size 60x40 xc:red xc:blue -loop 0 -quality 95");
    Hooks hooks;
    view.SetImageName(path);
    ASSERT_TRUE(view.LastLoadSucceeded());
    EXPECT_EQ(view.Picture().size(), QSize(60, 40));
    EXPECT_GT(view.Picture().pixelColor(30, 20).red(), 200);
    EXPECT_EQ(view.ImageWidth(), 60);
    EXPECT_EQ(hooks.reports.back(), 100);
}

// Text under a raw or HEIF name, empty files, and cut files: the read-failed message with the name's
// extension in lower case, no picture, and no busy state left behind.
TEST_F(NewFormatsTest, BogusFilesFailWithTheMessage)
{
    const std::vector<uint8_t> text(300, 'x');
    const std::vector<uint8_t> heic =
        ReadBytes(MakeImage(Dir(), "made.heic", "-size 300x200 gradient:red-blue -quality 90"));
    const std::vector<uint8_t> avif =
        ReadBytes(MakeImage(Dir(), "made.avif", "-size 300x200 gradient:red-blue -quality 90"));
    const std::vector<uint8_t> webp =
        ReadBytes(MakeImage(Dir(), "made.webp", "-size 300x200 gradient:red-blue -quality 90"));
    const std::string dngPath = Dir() + "/made.dng";
    WriteDng(dngPath, 600, 400, PreviewJpeg(), 600, 400, 1);
    const std::vector<uint8_t> dng = ReadBytes(dngPath);
    auto cut = [](const std::vector<uint8_t> &bytes, size_t keep) {
        return std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<ptrdiff_t>(keep));
    };
    const struct
    {
        const char *name;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"text.CR2", text},
        {"text.heic", text},
        {"empty.webp", {}},
        {"empty.Avif", {}},
        {"empty.arw", {}},
        {"text.x3f", text},
        {"cut.heic", cut(heic, heic.size() / 2)},
        {"cut.avif", cut(avif, avif.size() / 2)},
        {"cut.webp", cut(webp, webp.size() / 2)},
        {"cut.dng", cut(dng, 2000)},
        {"head.heic", cut(heic, 40)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = Dir() + "/" + c.name;
        WriteBytes(path, c.bytes);
        Hooks hooks;
        view.SetImageName(path);
        std::string ext = std::filesystem::path(c.name).extension().string().substr(1);
        std::transform(ext.begin(), ext.end(), ext.begin(),
                       [](unsigned char ch) { return std::tolower(ch); });
        ASSERT_EQ(hooks.messages.size(), 1u);
        EXPECT_EQ(hooks.messages[0], QString::fromStdString("Reading " + ext + " file failed"));
        EXPECT_FALSE(view.HasPicture());
        EXPECT_FALSE(view.LastLoadSucceeded());
        EXPECT_EQ(view.ImageFileSize(), static_cast<int64_t>(c.bytes.size()));
        // Every report below 100 is followed by the end of the busy state.
        const bool below =
            std::any_of(hooks.reports.begin(), hooks.reports.end(), [](int p) { return p < 100; });
        EXPECT_EQ(hooks.loadEnded, below ? 1 : 0);
    }
}

} // namespace
