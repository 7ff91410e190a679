// The HEIF reader reduces libheif's planes one by one; on files made with heif-enc (grey ones with libheif's
// encoder) its picture must match libheif's own RGBA conversion reduced the same way, for each chroma
// layout, depth and alpha kind.
#include <algorithm>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <libheif/heif.h>

#include "preview/HeifPlanes.h"
#include "preview/ImageDecoder.h"
#include "preview/ImageFixtures.h"
#include "preview/PreviewSize.h"
#include "preview/RowReducer.h"

namespace {

// A noisy orange-to-navy gradient, as photos are; with alpha, opaque at the top and clear at the bottom.
std::string Source(const std::string &dir, bool alpha, int depth)
{
    std::string spec = "-size 300x200 gradient:orange-navy -attenuate 0.3 +noise Gaussian";
    if (alpha)
        spec += " \\( -size 300x200 gradient:white-black \\) -compose CopyOpacity -composite";
    return MakeImage(dir, "source.png", spec + " -depth " + std::to_string(depth));
}

// A grey picture (a diagonal ramp) written by libheif's own encoder as a monochrome image: heif-enc
// always writes colour.
void WriteGreyHeif(const std::string &path, heif_compression_format format)
{
    heif_image *image = nullptr;
    ASSERT_EQ(heif_image_create(300, 200, heif_colorspace_monochrome, heif_chroma_monochrome, &image).code,
              heif_error_Ok);
    heif_image_add_plane(image, heif_channel_Y, 300, 200, 8);
    int stride = 0;
    uint8_t *pixels = heif_image_get_plane(image, heif_channel_Y, &stride);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 300; ++x)
            pixels[y * stride + x] = static_cast<uint8_t>((x + y) * 255 / 500);
    heif_context *context = heif_context_alloc();
    heif_encoder *encoder = nullptr;
    EXPECT_EQ(heif_context_get_encoder_for_format(context, format, &encoder).code, heif_error_Ok);
    heif_encoder_set_lossy_quality(encoder, 90);
    EXPECT_EQ(heif_context_encode_image(context, image, encoder, nullptr, nullptr).code, heif_error_Ok);
    EXPECT_EQ(heif_context_write_to_file(context, path.c_str()).code, heif_error_Ok);
    heif_encoder_release(encoder);
    heif_context_free(context);
    heif_image_release(image);
}

// What libheif hands out for the file: its RGBA conversion of the whole picture, reduced to the view as
// the reader used to, and the R, G and B planes the reader asks for now.
struct Libheif
{
    QImage rgba;
    bool reducible = false;
    int bits = 0;
    bool alpha = false;
};

Libheif DecodeWithLibheif(const std::string &path, QSize target)
{
    Libheif out;
    heif_context *context = heif_context_alloc();
    heif_image_handle *handle = nullptr;
    heif_image *image = nullptr;
    heif_image *planes = nullptr;
    heif_decoding_options *options = heif_decoding_options_alloc();
    options->convert_hdr_to_8bit = 1;
    if (heif_context_read_from_file(context, path.c_str(), nullptr).code == heif_error_Ok &&
        heif_context_get_primary_image_handle(context, &handle).code == heif_error_Ok &&
        heif_decode_image(handle, &image, heif_colorspace_RGB, heif_chroma_interleaved_RGBA, options).code ==
            heif_error_Ok &&
        heif_decode_image(handle, &planes, heif_colorspace_RGB, heif_chroma_444, nullptr).code ==
            heif_error_Ok) {
        const int w = heif_image_get_width(image, heif_channel_interleaved);
        const int h = heif_image_get_height(image, heif_channel_interleaved);
        int stride = 0;
        const uint8_t *pixels = heif_image_get_plane_readonly(image, heif_channel_interleaved, &stride);
        RowReducer reducer(w, h, PreviewSize(w, h, target), RowFormat::Rgba32);
        for (int y = 0; y < h; ++y)
            reducer.AddRow(y, pixels + static_cast<size_t>(y) * static_cast<size_t>(stride));
        out.rgba = reducer.Take();
        out.reducible = HasReducibleHeifPlanes(planes);
        out.bits = heif_image_get_bits_per_pixel_range(planes, heif_channel_R);
        out.alpha = heif_image_has_channel(planes, heif_channel_Alpha);
    }
    heif_image_release(planes);
    heif_image_release(image);
    heif_image_handle_release(handle);
    heif_decoding_options_free(options);
    heif_context_free(context);
    return out;
}

int MaxChannelDifference(const QImage &a, const QImage &b)
{
    int worst = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            worst = std::max({worst, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                              std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
        }
    return worst;
}

struct PlanesCase
{
    const char *name;
    const char *options; // heif-enc's
    bool alpha;
    int depth;         // of the source PNG; heif-enc writes 10 bits from 16
    bool grey = false; // a monochrome file written through libheif instead
};

class HeifPlanesTest : public ::testing::TestWithParam<PlanesCase>
{
};

TEST_P(HeifPlanesTest, PlanesGiveLibheifsPicture)
{
    const PlanesCase &c = GetParam();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string d = dir.path().toStdString();
    const std::string path = d + "/" + c.name;
    if (c.grey) {
        const bool avif = std::string(c.name).ends_with(".avif");
        WriteGreyHeif(path, avif ? heif_compression_AV1 : heif_compression_HEVC);
    } else {
        const std::string source = Source(d, c.alpha, c.depth);
        const std::string command =
            std::string("heif-enc -q 90 ") + c.options + " -o '" + path + "' '" + source + "' >/dev/null";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
    }

    for (QSize target : {QSize(185, 185), QSize(1000, 1000)}) {
        SCOPED_TRACE(target.width());
        ProgressReporter progress(nullptr);
        const DecodeResult ours = MakeHeifDecoder()->DecodeFile(path, target, progress);
        ASSERT_EQ(ours.status, DecodeStatus::Completed) << ours.reason;
        const Libheif reference = DecodeWithLibheif(path, target);
        ASSERT_FALSE(reference.rgba.isNull());
        EXPECT_TRUE(reference.reducible);
        EXPECT_EQ(reference.bits, c.depth == 16 ? 10 : 8);
        EXPECT_EQ(reference.alpha, c.alpha);
        ASSERT_EQ(ours.picture.size(), reference.rgba.size());
        EXPECT_LE(MaxChannelDifference(ours.picture, reference.rgba), 2);
    }
}

INSTANTIATE_TEST_SUITE_P(Files, HeifPlanesTest,
                         ::testing::Values(PlanesCase{"c420.heic", "", false, 8},
                                           PlanesCase{"c422.heic", "-p chroma=422", false, 8},
                                           PlanesCase{"c444.heic", "-p chroma=444", false, 8},
                                           PlanesCase{"alpha.heic", "", true, 8},
                                           PlanesCase{"ten.heic", "-b 10", false, 16},
                                           PlanesCase{"ten_alpha.heic", "-b 10", true, 16},
                                           PlanesCase{"c420.avif", "-A", false, 8},
                                           PlanesCase{"c444.avif", "-A -p chroma=444", false, 8},
                                           PlanesCase{"alpha.avif", "-A", true, 8},
                                           PlanesCase{"grey.heic", "", false, 8, true},
                                           PlanesCase{"grey.avif", "", false, 8, true}),
                         NamedAfterFile());

// A file whose colour is stored premultiplied by its alpha (heif-enc --premultiplied-alpha, lossless): one
// straight colour under an alpha falling from opaque at the top to clear at the bottom. libheif hands the
// premultiplied values out as they are; the reader shows the straight colour wherever the alpha leaves
// enough precision to recover it (shown as stored, half-way down it would be half as bright).
TEST(HeifPremultipliedTest, ShowsTheStraightColour)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string d = dir.path().toStdString();
    const std::string source = MakeImage(
        d, "premultiplied.png",
        "-size 60x40 'xc:rgb(200,100,50)' \\( -size 60x40 gradient:white-black \\) -compose Multiply "
        "-composite \\( -size 60x40 gradient:white-black \\) -alpha off -compose CopyOpacity -composite "
        "-depth 8 -define png:color-type=6");
    const std::string path = d + "/premultiplied.heic";
    const std::string command =
        "heif-enc -L -p chroma=444 --matrix_coefficients=0 --premultiplied-alpha -o '" + path + "' '" +
        source + "' >/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    ProgressReporter progress(nullptr);
    const DecodeResult ours = MakeHeifDecoder()->DecodeFile(path, QSize(30, 20), progress);
    ASSERT_EQ(ours.status, DecodeStatus::Completed) << ours.reason;
    ASSERT_EQ(ours.picture.size(), QSize(30, 20));
    for (int y = 0; y < 20; ++y) {
        const QColor c = ours.picture.pixelColor(15, y);
        SCOPED_TRACE(y);
        EXPECT_NEAR(c.alpha(), 255 - (2 * y + 1) * 255 / 39, 8);
        if (c.alpha() >= 96) { // ImageMagick's premultiplied values are a level low at times
            EXPECT_NEAR(c.red(), 200, 6);
            EXPECT_NEAR(c.green(), 100, 6);
            EXPECT_NEAR(c.blue(), 50, 6);
        }
    }
}

} // namespace
