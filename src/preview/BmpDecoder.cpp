// BMP: uncompressed and bit-field files read here row by row; run-length files through Qt's reader.
#include "preview/ImageDecoder.h"

#include <algorithm>
#include <bit>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include <QFile>
#include <QImageReader>

#include "preview/BufferedFile.h"
#include "preview/PreviewSize.h"
#include "preview/RowReducer.h"

namespace {

constexpr uint32_t kRgb = 0;
constexpr uint32_t kBitFields = 3;
constexpr uint32_t kAlphaBitFields = 6;

// One colour channel given by a bit mask, scaled to 8 bits.
struct Channel
{
    uint32_t mask = 0;
    int shift = 0;
    uint32_t max = 0;

    explicit Channel(uint32_t m = 0) : mask(m)
    {
        if (mask) {
            shift = std::countr_zero(mask);
            max = mask >> shift;
        }
    }
    uint32_t Get(uint32_t p, uint32_t missing) const
    {
        if (!mask)
            return missing;
        return static_cast<uint32_t>((uint64_t((p & mask) >> shift) * 255 + max / 2) / max);
    }
};

class BmpDecoder : public ImageDecoder
{
  public:
    DecodeResult Decode(const std::string &path, QSize target, ProgressReporter &progress) override
    {
        DecodeResult result;
        BufferedFile file(path);
        uint8_t h[138] = {};
        if (!file.IsOpen() || !file.Read(h, 18) || h[0] != 'B' || h[1] != 'M')
            return result;
        const uint32_t dataOffset = ReadLe32(h + 10);
        const uint32_t headerSize = ReadLe32(h + 14);
        if (headerSize < 12 || !file.Read(h + 18, std::min<uint32_t>(headerSize, 124) - 4))
            return result;
        int64_t width = 0;
        int64_t height = 0;
        int bpp = 0;
        uint32_t compression = kRgb;
        uint32_t colours = 0;
        int paletteEntry = 4;
        if (headerSize == 12) {
            width = ReadLe16(h + 18);
            height = ReadLe16(h + 20);
            bpp = ReadLe16(h + 24);
            paletteEntry = 3;
        } else if (headerSize >= 40) {
            width = static_cast<int32_t>(ReadLe32(h + 18));
            height = static_cast<int32_t>(ReadLe32(h + 22));
            bpp = ReadLe16(h + 28);
            compression = ReadLe32(h + 30);
            colours = ReadLe32(h + 46);
        } else {
            return result;
        }
        const bool topDown = height < 0;
        height = std::abs(height);
        if (width <= 0 || height <= 0 || width * height > kMaxImagePixels)
            return result;
        if (compression != kRgb && compression != kBitFields && compression != kAlphaBitFields)
            return DecodeWithQt(path, target, progress, width, height);

        Channel red, green, blue, alpha;
        if (compression == kBitFields || compression == kAlphaBitFields) {
            uint8_t masks[16] = {};
            if (headerSize >= 52) {
                std::copy(h + 54, h + 70, masks);
            } else if (!file.Read(masks, compression == kAlphaBitFields ? 16 : 12)) {
                return result;
            }
            red = Channel(ReadLe32(masks));
            green = Channel(ReadLe32(masks + 4));
            blue = Channel(ReadLe32(masks + 8));
            if (compression == kAlphaBitFields || headerSize >= 56)
                alpha = Channel(ReadLe32(masks + 12));
        } else if (bpp == 16) {
            red = Channel(0x7c00), green = Channel(0x03e0), blue = Channel(0x001f);
        } else if (bpp == 32) {
            red = Channel(0xff0000), green = Channel(0xff00), blue = Channel(0xff);
        }
        if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32)
            return result;
        if ((bpp == 16 || bpp == 32) && compression == kRgb && headerSize >= 56)
            alpha = Channel(); // the alpha mask of an uncompressed file is not used

        std::vector<uint32_t> palette(256, 0xff000000u);
        if (bpp <= 8) {
            const uint32_t count = colours == 0 || colours > (1u << bpp) ? (1u << bpp) : colours;
            if (!file.Seek(14 + int64_t{headerSize}))
                return result;
            for (uint32_t i = 0; i < count; ++i) {
                uint8_t c[4] = {};
                if (!file.Read(c, paletteEntry))
                    return result;
                palette[i] = 0xff000000u | uint32_t(c[2]) << 16 | uint32_t(c[1]) << 8 | c[0];
            }
        }
        const int64_t stride = (width * bpp + 31) / 32 * 4;
        // A file too short for even one row fails here, before the row buffers are sized by its header: a
        // few hundred bytes claiming a width of 200 million pixels would otherwise take gigabytes.
        if (int64_t{dataOffset} + stride > file.Size() || !file.Seek(dataOffset))
            return result;
        const int w = static_cast<int>(width);
        const int ht = static_cast<int>(height);
        RowReducer reducer(w, ht, PreviewSize(w, ht, target));
        std::vector<uint8_t> line(static_cast<size_t>(stride));
        std::vector<uint32_t> row(w);
        progress.BeginPass(0, 1, ht);
        for (int i = 0; i < ht; ++i) {
            if (!file.Read(line.data(), line.size()))
                return result;
            const uint8_t *s = line.data();
            switch (bpp) {
            case 1:
            case 4:
            case 8: {
                const int perByte = 8 / bpp;
                const uint32_t mask = (1u << bpp) - 1;
                for (int x = 0; x < w; ++x) {
                    const int shift = 8 - bpp * (x % perByte + 1);
                    row[x] = palette[(s[x / perByte] >> shift) & mask];
                }
                break;
            }
            case 24:
                for (int x = 0; x < w; ++x, s += 3)
                    row[x] = 0xff000000u | uint32_t(s[2]) << 16 | uint32_t(s[1]) << 8 | s[0];
                break;
            default: {
                const int bytes = bpp / 8;
                for (int x = 0; x < w; ++x, s += bytes) {
                    const uint32_t p = bytes == 2 ? ReadLe16(s) : ReadLe32(s);
                    row[x] = alpha.Get(p, 0xff) << 24 | red.Get(p, 0) << 16 | green.Get(p, 0) << 8 |
                             blue.Get(p, 0);
                }
            }
            }
            reducer.AddRow(topDown ? i : ht - 1 - i, row.data());
            if (!progress.Advance(i + 1))
                break;
        }
        result.status = progress.Stopped() ? DecodeStatus::Stopped : DecodeStatus::Completed;
        result.picture = reducer.Take();
        return result;
    }

  private:
    // Run-length and embedded files are rare in practice; Qt's reader decodes them whole, within the
    // allocation limit.
    static DecodeResult DecodeWithQt(const std::string &path, QSize target, ProgressReporter &progress,
                                     int64_t width, int64_t height)
    {
        DecodeResult result;
        // Opened by its bytes: a name that is not valid UTF-8 would not survive the trip through QString.
        QFile file;
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0 || !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
            if (fd >= 0)
                ::close(fd);
            return result;
        }
        QImageReader reader(&file, "bmp");
        reader.setAllocationLimit(512);
        progress.BeginPass(0, 1, 1);
        if (!progress.Advance(0))
            return {QImage(), DecodeStatus::Stopped};
        QImage image = reader.read();
        if (image.isNull())
            return result;
        const QSize size = PreviewSize(width, height, target);
        result.picture = image.convertToFormat(QImage::Format_ARGB32)
                             .scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        result.status = DecodeStatus::Completed;
        return result;
    }
};

} // namespace

std::unique_ptr<ImageDecoder> MakeBmpDecoder()
{
    return std::make_unique<BmpDecoder>();
}
