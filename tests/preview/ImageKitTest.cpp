/*
 * Exercises the image kit through TPMultiImage and through LoadImageFile and LoadImageBytes, on
 * files the fixtures make in a temporary directory. Each test loads a file and checks the header
 * values, the file size, the picture's size and colours, and what the three global hooks received.
 * HookRecorder installs those hooks on construction and clears them on destruction, so it must
 * exist before SetImageName runs; a second recorder would replace the first one's hooks.
 * Parameterised suites cover each reader extension and files whose name and content disagree.
 * Single tests cover cut, corrupt, missing, interlaced, multi-pass, oversized and
 * unknown-extension files, and exceptions thrown inside a read.
 */
#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "preview/ImageFixtures.h"
#include "preview/ImageLibProgress.h"
#include "preview/ImageLoader.h"
#include "preview/TPMultiImage.h"

namespace {

// Records every call of the kit's hooks for one test.
class HookRecorder
{
  public:
    // Every percentage in the order reported; tests check that these only rise and end with a
    // single 100.
    std::vector<int> reports;
    std::vector<QString> messages;
    // The number of times the load-ended hook ran. Tests expect one call after a stopped, failed
    // or thrown read that had reported, and none after a success.
    int loadEnded = 0;
    int stopAfter = -1; // number of reports after which the hook answers false

    // The hooks are globals that capture this, so the recorder must stay in scope through every
    // load it records.
    HookRecorder()
    {
        ImageLibProgress = [this](int16_t percent) {
            reports.push_back(percent);
            // With stopAfter 2, the first call sees size 1 and answers true, and the second sees
            // size 2 and answers false; -1 never stops.
            return stopAfter < 0 || static_cast<int>(reports.size()) < stopAfter;
        };
        ImageLibLoadEnded = [this] { ++loadEnded; };
        ImageLibInformation = [this](const QString &text) { messages.push_back(text); };
    }
    // Cleared so that later tests never call into a destroyed recorder.
    ~HookRecorder()
    {
        ImageLibProgress = nullptr;
        ImageLibLoadEnded = nullptr;
        ImageLibInformation = nullptr;
    }
    // A completed read must give exactly one 100; a stopped or failed read must give none.
    int Hundreds() const { return static_cast<int>(std::count(reports.begin(), reports.end(), 100)); }
};

// The kind of load the bytes give from a file of that extension.
LoadKind LoadFileKind(const std::vector<uint8_t> &bytes, const std::string &ext, const std::string &dir)
{
    // Named bytes.<ext> so that the reader chosen by the file name matches the extension that
    // LoadImageBytes is given.
    const std::string path = dir + "/bytes." + ext;
    WriteBytes(path, bytes);
    return LoadImageFile(path, QSize(150, 150), {}).kind;
}

struct FormatCase
{
    const char *ext;     // the reader's extension
    const char *name;    // file name as written, case varied
    const char *options; // ImageMagick options before the output name
};

// The mixed-case names require each extension to be matched regardless of case; jpeg, jpe, jfif
// and tiff cover the alternate extensions of two readers.
const FormatCase kFormats[] = {
    {"jpg", "wide.JPG", "-quality 90"},
    {"png", "wide.Png", ""},
    {"gif", "wide.gif", ""},
    {"bmp", "wide.BMP", "-type TrueColor"},
    {"pcx", "wide.pcx", ""},
    {"tif", "wide.TIF", "-compress LZW"},
    {"heic", "wide.HEIC", "-quality 90"},
    {"avif", "wide.avif", "-quality 90"},
    {"webp", "wide.WebP", "-quality 90"},
    {"jpeg", "wide.jpeg", ""},
    {"jpe", "wide.JPE", ""},
    {"jfif", "wide.jfif", ""},
    {"tiff", "wide.tiff", ""},
};

class ImageKitFormatTest : public ::testing::TestWithParam<FormatCase>
{
  protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        const FormatCase &c = GetParam();
        // ImageMagick picks the writer by the name's extension; the extensions it does not know go through
        // the format they stand for.
        static const std::pair<std::string, std::string> kWriterOf[] = {
            {"jpe", "jpg"}, {"jfif", "jpg"}, {"jpeg", "jpg"}, {"tiff", "tif"}};
        // For jpe, jfif, jpeg and tiff, the file is written as made.jpg or made.tif and then
        // renamed to the case's name below.
        std::string written = c.name;
        for (const auto &[ext, writer] : kWriterOf)
            if (ext == c.ext)
                written = std::string("made.") + writer;
        // A 300x200 red-to-blue gradient at 8 bits per channel, plus the case's own options.
        path = MakeImage(dir.path().toStdString(), written,
                         std::string("-size 300x200 gradient:red-blue -depth 8 ") + c.options);
        if (written != c.name) {
            const std::string renamed = dir.path().toStdString() + "/" + c.name;
            std::filesystem::rename(path, renamed);
            path = renamed;
        }
        // 150x150 fits the 300x200 image at half size: 150x100.
        view.resize(150, 150);
    }

    QTemporaryDir dir;
    std::string path;
    TPMultiImage view;
};

TEST_P(ImageKitFormatTest, DecodesAtPreviewSizeWithValuesAndProgress)
{
    HookRecorder hooks;
    view.SetImageName(path);
    EXPECT_TRUE(view.LastLoadSucceeded());
    EXPECT_EQ(view.ImageName(), path);
    EXPECT_EQ(view.ImageWidth(), 300);
    EXPECT_EQ(view.ImageHeight(), 200);
    // The size on disk, not a decoded size.
    EXPECT_EQ(view.ImageFileSize(), static_cast<int64_t>(std::filesystem::file_size(path)));
    ASSERT_TRUE(view.HasPicture());
    EXPECT_EQ(view.Picture().size(), QSize(150, 100));
    // Red on the left, blue on the right after the gradient's rotation: top is red, bottom blue.
    const QColor top = view.Picture().pixelColor(75, 2);
    const QColor bottom = view.Picture().pixelColor(75, 97);
    EXPECT_GT(top.red(), 200);
    EXPECT_GT(bottom.blue(), 200);
    EXPECT_EQ(top.alpha(), 255);

    // At least three reports, with the last one the only 100, and never falling.
    ASSERT_GE(hooks.reports.size(), 3u);
    EXPECT_EQ(hooks.reports.back(), 100);
    EXPECT_EQ(hooks.Hundreds(), 1);
    EXPECT_TRUE(std::is_sorted(hooks.reports.begin(), hooks.reports.end()));
    // The load-ended hook is expected only after a read that stops or fails; a success must not
    // call it.
    EXPECT_EQ(hooks.loadEnded, 0);
    EXPECT_TRUE(hooks.messages.empty());
}

TEST_P(ImageKitFormatTest, FalseFromTheHookStopsAndKeepsThePartRead)
{
    HookRecorder hooks;
    // The hook answers false on its second report.
    hooks.stopAfter = 2;
    view.SetImageName(path);
    EXPECT_FALSE(view.LastLoadSucceeded());
    // No report follows the false answer, so there is no 100.
    EXPECT_EQ(hooks.reports.size(), 2u);
    EXPECT_EQ(hooks.Hundreds(), 0);
    EXPECT_EQ(hooks.loadEnded, 1);
    EXPECT_TRUE(hooks.messages.empty());
    // The header values and the part already decoded survive the stop, though the load counts as
    // failed.
    EXPECT_EQ(view.ImageWidth(), 300);
    EXPECT_EQ(view.ImageHeight(), 200);
    EXPECT_TRUE(view.HasPicture());
}

TEST_P(ImageKitFormatTest, LoadsWithoutHook)
{
    // Each reader must tolerate a null progress hook.
    ImageLibProgress = nullptr;
    view.SetImageName(path);
    EXPECT_TRUE(view.LastLoadSucceeded());
    EXPECT_TRUE(view.HasPicture());
}

// Cut files and flipped header bytes: a message and no picture, or a picture; never a crash.
TEST_P(ImageKitFormatTest, TruncatedAndCorruptedFilesAreHandled)
{
    HookRecorder hooks;
    const std::vector<uint8_t> good = ReadBytes(path);
    const std::string broken = dir.path().toStdString() + "/broken." + GetParam().ext;
    std::vector<std::vector<uint8_t>> variants;
    // The fixed offsets cut inside the headers; half the file and all but 3 bytes cut later. min
    // keeps a cut past the end of a short file at the file's full size.
    for (size_t cut : {size_t{1}, size_t{10}, size_t{40}, size_t{140}, good.size() / 2, good.size() - 3})
        variants.emplace_back(good.begin(),
                              good.begin() + static_cast<ptrdiff_t>(std::min(cut, good.size())));
    // One variant for every seventh of the first 200 bytes, each with that byte inverted.
    for (size_t i = 0; i < std::min<size_t>(good.size(), 200); i += 7) {
        std::vector<uint8_t> flipped = good;
        flipped[i] ^= 0xff;
        variants.push_back(flipped);
    }
    for (const auto &bytes : variants) {
        WriteBytes(broken, bytes);
        // Cleared per variant, so a message is tied to the bytes that produced it.
        hooks.messages.clear();
        view.SetImageName(broken);
        // The size comes from the broken file, even when nothing decodes.
        EXPECT_EQ(view.ImageFileSize(), static_cast<int64_t>(bytes.size()));
        // Either a picture or silence is allowed. Only a message pins the outcome: it must name
        // the extension, and no picture may remain.
        if (!hooks.messages.empty()) {
            EXPECT_EQ(hooks.messages.front(), QString("Reading %1 file failed").arg(GetParam().ext));
            EXPECT_FALSE(view.HasPicture());
        }
    }
}

// The fuzzers feed the readers from memory: the same bytes give the same load as the file.
TEST_P(ImageKitFormatTest, BytesInMemoryLoadAsTheFile)
{
    const std::vector<uint8_t> bytes = ReadBytes(path);
    const ImageLoad fromFile = LoadImageFile(path, QSize(150, 150), {});
    const ImageLoad fromMemory =
        LoadImageBytes(bytes.data(), bytes.size(), GetParam().ext, QSize(150, 150), {});
    ASSERT_EQ(fromFile.kind, LoadKind::Completed);
    EXPECT_EQ(fromMemory.kind, LoadKind::Completed);
    // Both paths must decode the same pixels at the same 150x150 target.
    EXPECT_EQ(fromMemory.picture, fromFile.picture);
    EXPECT_EQ(fromMemory.header.width, 300);
    EXPECT_EQ(fromMemory.header.height, 200);
    EXPECT_EQ(fromMemory.fileSize, static_cast<int64_t>(bytes.size()));
    // Half a file may complete or fail depending on the format; the memory load must match
    // whatever the file load gives.
    const std::vector<uint8_t> half(bytes.begin(), bytes.begin() + static_cast<ptrdiff_t>(bytes.size() / 2));
    EXPECT_EQ(LoadImageBytes(half.data(), half.size(), GetParam().ext, QSize(150, 150), {}).kind,
              LoadFileKind(half, GetParam().ext, dir.path().toStdString()));
    // A null pointer with zero length must give Failed.
    EXPECT_EQ(LoadImageBytes(nullptr, 0, GetParam().ext, QSize(150, 150), {}).kind, LoadKind::Failed);
}

// Each case is named after its extension, which is unique within kFormats.
INSTANTIATE_TEST_SUITE_P(Formats, ImageKitFormatTest, ::testing::ValuesIn(kFormats),
                         [](const auto &info) { return std::string(info.param.ext); });

// A file of one format named for another: when the reader of the name fails, the reader of the content
// reads it. When both fail (bytes nobody recognises, or a cut file of another format) the message is the
// one of the name; the values always come from the content.
struct MismatchCase
{
    const char *name;
    const char *contentFormat; // ImageMagick's format prefix, or "" for bytes nobody recognises
    bool cut;                  // the content is cut in half
    // The values the view should report; -1 when no header was readable.
    int32_t width;
    int32_t height;
    bool reads;
};

class ImageKitMismatchTest : public ::testing::TestWithParam<MismatchCase>
{
};

TEST_P(ImageKitMismatchTest, ContentReaderTakesOverWhenTheNamesReaderFails)
{
    const MismatchCase &c = GetParam();
    QTemporaryDir dir;
    const std::string d = dir.path().toStdString();
    std::string path = d + "/" + c.name;
    // An empty format writes noise instead of an image.
    if (*c.contentFormat) {
        const std::string made =
            MakeImage(d, std::string("content.") + c.contentFormat, "-size 64x48 xc:red -depth 8");
        std::filesystem::rename(made, path);
        if (c.cut) {
            std::vector<uint8_t> bytes = ReadBytes(path);
            bytes.resize(bytes.size() / 2);
            WriteBytes(path, bytes);
        }
    } else {
        WriteBytes(path, std::vector<uint8_t>(500, 0x55));
    }
    HookRecorder hooks;
    TPMultiImage view;
    view.resize(100, 100);
    view.SetImageName(path);
    // The name's extension without its dot, e.g. "jpg" from "png_as.jpg". A failure message names
    // this extension, not the content's format.
    const std::string ext = std::filesystem::path(c.name).extension().string().substr(1);
    EXPECT_EQ(view.LastLoadSucceeded(), c.reads);
    EXPECT_EQ(view.HasPicture(), c.reads);
    if (c.reads) {
        EXPECT_TRUE(hooks.messages.empty());
        // 64x48 fits inside 100x100 without scaling, so (32, 24) is its middle, which must be
        // nearly pure red.
        const QRgb middle = view.Picture().pixel(32, 24);
        EXPECT_GT(qRed(middle), 240);
        EXPECT_LT(qGreen(middle) + qBlue(middle), 20);
        // A content reader that takes over still reports exactly one 100.
        EXPECT_EQ(hooks.Hundreds(), 1);
    } else {
        EXPECT_EQ(hooks.messages,
                  std::vector<QString>{QString::fromStdString("Reading " + ext + " file failed")});
        EXPECT_EQ(hooks.Hundreds(), 0);
    }
    // Checked for failures too: the values come from the content, or are -1 for noise.
    EXPECT_EQ(view.ImageWidth(), c.width);
    EXPECT_EQ(view.ImageHeight(), c.height);
    EXPECT_EQ(view.ImageFileSize(), static_cast<int64_t>(std::filesystem::file_size(path)));
}

// NamedAfterFile turns "png_as.jpg" into "png_as_jpg".
INSTANTIATE_TEST_SUITE_P(Mismatches, ImageKitMismatchTest,
                         ::testing::Values(MismatchCase{"png_as.jpg", "png", false, 64, 48, true},
                                           MismatchCase{"jpg_as.gif", "jpg", false, 64, 48, true},
                                           MismatchCase{"gif_as.png", "gif", false, 64, 48, true},
                                           MismatchCase{"bmp_as.gif", "bmp", false, 64, 48, true},
                                           MismatchCase{"pcx_as.bmp", "pcx", false, 64, 48, true},
                                           MismatchCase{"tif_as.pcx", "tif", false, 64, 48, true},
                                           MismatchCase{"jpg_as.tif", "jpg", false, 64, 48, true},
                                           MismatchCase{"heic_as.jpg", "heic", false, 64, 48, true},
                                           MismatchCase{"webp_as.png", "webp", false, 64, 48, true},
                                           MismatchCase{"png_as.webp", "png", false, 64, 48, true},
                                           MismatchCase{"jpg_as.avif", "jpg", false, 64, 48, true},
                                           MismatchCase{"png_as.cr2", "png", false, 64, 48, true},
                                           MismatchCase{"cut_png_as.jpg", "png", true, 64, 48, false},
                                           MismatchCase{"noise.jpg", "", false, -1, -1, false}),
                         NamedAfterFile());

// A JPEG or PNG cut inside its image data fails instead of showing libjpeg's grey fill as a complete read;
// one that lacks only its end marker (EOI, IEND) still has every pixel and reads.
TEST(ImageKitTest, CutFileFailsUnlessOnlyItsEndMarkerIsMissing)
{
    QTemporaryDir dir;
    struct Case
    {
        const char *name;
        const char *options;
        size_t dropped; // bytes cut from the end; 0 for half the file
        bool reads;
    };
    // Dropping 2 bytes removes only the JPEG EOI marker FF D9. Dropping 12 removes only the empty
    // IEND chunk (4 bytes each of length, type and CRC). The interlaced JPEG cases cover the
    // progressive path too.
    const Case cases[] = {{"cut.jpg", "", 0, false},
                          {"cut.jpg", "", 2, true},
                          {"cut.jpg", "-interlace Plane", 0, false},
                          {"cut.jpg", "-interlace Plane", 2, true},
                          {"cut.png", "", 0, false},
                          {"cut.png", "", 12, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + c.options + " dropped " + std::to_string(c.dropped));
        const std::string path = MakeImage(dir.path().toStdString(), c.name,
                                           std::string("-size 300x200 gradient:red-blue ") + c.options);
        std::vector<uint8_t> bytes = ReadBytes(path);
        // A dropped count of 0 means half the file.
        bytes.resize(c.dropped ? bytes.size() - c.dropped : bytes.size() / 2);
        WriteBytes(path, bytes);
        HookRecorder hooks;
        TPMultiImage view;
        view.resize(150, 150);
        view.SetImageName(path);
        EXPECT_EQ(view.LastLoadSucceeded(), c.reads);
        EXPECT_EQ(view.HasPicture(), c.reads);
        // section('.', 1) takes the extension: "jpg" or "png".
        const QString failed = QString("Reading %1 file failed").arg(QString(c.name).section('.', 1));
        EXPECT_EQ(hooks.messages, c.reads ? std::vector<QString>{} : std::vector<QString>{failed});
        EXPECT_EQ(hooks.Hundreds(), c.reads ? 1 : 0);
        // A failure after the first report ends the busy state that report began.
        EXPECT_EQ(hooks.loadEnded, !c.reads && !hooks.reports.empty() ? 1 : 0);
        // The width comes from the header, which the cut leaves intact.
        EXPECT_EQ(view.ImageWidth(), 300);
        EXPECT_EQ(view.ImageFileSize(), static_cast<int64_t>(bytes.size()));
    }
}

TEST(ImageKitTest, MissingFileClearsPictureAndKeepsValues)
{
    QTemporaryDir dir;
    // A 40x30 red PNG sets the values that each failed path below must leave in place.
    const std::string path = MakeImage(dir.path().toStdString(), "a.png", "-size 40x30 xc:red");
    TPMultiImage view;
    view.resize(100, 100);
    view.SetImageName(path);
    ASSERT_TRUE(view.HasPicture());
    // A pipe is no file to read: opening it would wait for a writer forever.
    const std::string pipe = dir.path().toStdString() + "/pipe.jpg";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    const std::string folder = dir.path().toStdString() + "/folder.png";
    ASSERT_TRUE(std::filesystem::create_directory(folder));
    HookRecorder hooks;
    // A missing file, an empty name, a pipe, and a directory with an image extension.
    for (const std::string &missing : {dir.path().toStdString() + "/gone.jpg", std::string(), pipe, folder}) {
        view.SetImageName(missing);
        EXPECT_FALSE(view.HasPicture());
        EXPECT_FALSE(view.LastLoadSucceeded());
        EXPECT_EQ(view.ImageWidth(), 40);
        EXPECT_EQ(view.ImageHeight(), 30);
        EXPECT_EQ(view.ImageFileSize(), static_cast<int64_t>(std::filesystem::file_size(path)));
    }
    // None of these paths gets far enough to report progress, post a message or end a busy state.
    EXPECT_TRUE(hooks.reports.empty());
    EXPECT_TRUE(hooks.messages.empty());
    EXPECT_EQ(hooks.loadEnded, 0);
}

// An exception inside the read (here thrown by the hook) clears the picture and keeps the values of the
// load before; no message, and the busy state the read began is ended.
TEST(ImageKitTest, ExceptionInTheReadIsAbsorbed)
{
    QTemporaryDir dir;
    const std::string d = dir.path().toStdString();
    const std::string first = MakeImage(d, "first.png", "-size 40x30 xc:red");
    for (const char *name : {"next.png", "next.gif", "next.bmp", "next.pcx", "next.tif"}) {
        const std::string next = MakeImage(d, name, "-size 64x48 gradient:red-blue");
        // A fresh view each time, so each case starts from first.png's 40x30 values.
        TPMultiImage view;
        view.resize(100, 100);
        view.SetImageName(first);
        HookRecorder hooks;
        // Replaces the recorder's progress hook; the recorder's destructor still clears it at the
        // end of the iteration.
        ImageLibProgress = [&hooks](int16_t percent) -> bool {
            hooks.reports.push_back(percent);
            // Throws on the second report, after the read has begun.
            if (hooks.reports.size() == 2)
                throw std::runtime_error("thrown inside the read");
            return true;
        };
        view.SetImageName(next);
        EXPECT_FALSE(view.HasPicture()) << name;
        EXPECT_FALSE(view.LastLoadSucceeded()) << name;
        // 40x30 are first.png's values, kept because the throwing read is discarded.
        EXPECT_EQ(view.ImageWidth(), 40) << name;
        EXPECT_EQ(view.ImageHeight(), 30) << name;
        EXPECT_EQ(view.ImageFileSize(), static_cast<int64_t>(std::filesystem::file_size(first))) << name;
        EXPECT_EQ(hooks.reports.size(), 2u) << name;
        EXPECT_TRUE(hooks.messages.empty()) << name;
        EXPECT_EQ(hooks.loadEnded, 1) << name;
    }
}

TEST(ImageKitTest, OtherExtensionsGiveValuesButNoPictureOrMessage)
{
    QTemporaryDir dir;
    const std::string made = MakeImage(dir.path().toStdString(), "photo.jpg", "-size 40x30 xc:red");
    // JPEG content named .jpx: the header still gives the width, but nothing is decoded and no
    // progress or message appears.
    const std::string path = dir.path().toStdString() + "/photo.jpx";
    std::filesystem::rename(made, path);
    HookRecorder hooks;
    TPMultiImage view;
    view.SetImageName(path);
    EXPECT_FALSE(view.HasPicture());
    EXPECT_EQ(view.ImageWidth(), 40);
    EXPECT_TRUE(hooks.reports.empty());
    EXPECT_TRUE(hooks.messages.empty());
}

// Run-length BMPs take another road through the reader; a name that is not valid UTF-8 must still open.
TEST(ImageKitTest, RunLengthBmpReadsUnderAnyName)
{
    QTemporaryDir dir;
    const std::string made = MakeImage(dir.path().toStdString(), "rle.bmp",
                                       "-size 64x48 gradient:red-blue -colors 16 -compress RLE");
    // The second name holds the bytes FF FE, which are invalid in UTF-8, and has an upper-case
    // extension.
    for (const std::string name : {"rle.bmp", "odd\xff\xfe.BMP"}) {
        const std::string path = dir.path().toStdString() + "/" + name;
        // On the first pass the file already has this name; on the second it moves from rle.bmp.
        if (path != made)
            std::filesystem::rename(made, path);
        HookRecorder hooks;
        TPMultiImage view;
        view.resize(100, 100);
        view.SetImageName(path);
        EXPECT_TRUE(view.LastLoadSucceeded()) << name;
        // 64x48 fits the 100x100 view and is not enlarged.
        EXPECT_EQ(view.Picture().size(), QSize(64, 48)) << name;
        EXPECT_TRUE(hooks.messages.empty()) << name;
    }
}

TEST(ImageKitTest, InterlacedFilesDecodeWhole)
{
    QTemporaryDir dir;
    HookRecorder hooks;
    for (const char *name : {"i.png", "i.gif"}) {
        const std::string path =
            MakeImage(dir.path().toStdString(), name, "-size 120x200 xc:lime -depth 8 -interlace Line");
        TPMultiImage view;
        view.resize(60, 100);
        view.SetImageName(path);
        ASSERT_TRUE(view.LastLoadSucceeded()) << name;
        EXPECT_EQ(view.Picture().size(), QSize(60, 100));
        // The corners and the centre must all hold the solid colour, showing that every pass
        // reached the final picture.
        for (QPoint p : {QPoint(0, 0), QPoint(59, 99), QPoint(30, 50)})
            EXPECT_EQ(view.Picture().pixel(p), qRgb(0, 255, 0)) << name;
    }
}

// Files read in several passes report rising percentages and one closing 100. A grey progressive JPEG has
// more scans than libjpeg first estimates, so its first pass grows while it runs.
TEST(ImageKitTest, MultiPassProgressOnlyRises)
{
    QTemporaryDir dir;
    const std::pair<const char *, const char *> files[] = {
        {"i.png", "-interlace Line"},
        {"i.gif", "-interlace Line"},
        {"p.jpg", "-interlace Plane"},
        {"g.jpg", "-colorspace Gray -interlace Plane"},
    };
    for (const auto &[name, options] : files) {
        // The test expects more than 25 reports across all passes of a 300x600 image.
        const std::string path = MakeImage(dir.path().toStdString(), name,
                                           std::string("-size 300x600 gradient:white-black ") + options);
        HookRecorder hooks;
        TPMultiImage view;
        view.resize(100, 100);
        view.SetImageName(path);
        ASSERT_TRUE(view.LastLoadSucceeded()) << name;
        EXPECT_GT(hooks.reports.size(), 25u) << name;
        EXPECT_TRUE(std::is_sorted(hooks.reports.begin(), hooks.reports.end())) << name;
        EXPECT_EQ(hooks.Hundreds(), 1) << name;
        EXPECT_EQ(hooks.reports.back(), 100) << name;
    }
}

// Dimensions past 32767 are reported whole; a header claiming a huge image does not exhaust memory.
TEST(ImageKitTest, HugeDimensionsAreReportedAndBounded)
{
    QTemporaryDir dir;
    HookRecorder hooks;
    TPMultiImage view;
    view.resize(185, 185);
    const std::string panorama = dir.path().toStdString() + "/pano.png";
    // All three rows are present, so this panorama reads in full.
    WriteBytes(panorama, PngGrey(40000, 3, 3, 255));
    view.SetImageName(panorama);
    EXPECT_TRUE(view.LastLoadSucceeded());
    // Reported exactly, not clipped to 16 bits.
    EXPECT_EQ(view.ImageWidth(), 40000);
    // The width is scaled down to the view's 185.
    EXPECT_EQ(view.Picture().width(), 185);

    // Headers claim 10^10 and 4 x 10^8 pixels but hold one row of data. The values come through
    // whole, while the decode fails with one message and leaves no picture.
    for (auto [w, h] : {std::pair{100000u, 100000u}, std::pair{20000u, 20000u}}) {
        const std::string claim = dir.path().toStdString() + "/claim.png";
        WriteBytes(claim, PngGrey(w, h, 1, 0));
        hooks.messages.clear();
        view.SetImageName(claim);
        EXPECT_EQ(view.ImageWidth(), static_cast<int32_t>(w));
        EXPECT_EQ(view.ImageHeight(), static_cast<int32_t>(h));
        EXPECT_EQ(hooks.messages.size(), 1u);
        EXPECT_FALSE(view.HasPicture());
    }
}

} // namespace
