// BMP: uncompressed and bit-field files read here row by row; run-length files through Qt's reader.
#include "preview/ImageDecoder.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include <QBuffer>
#include <QFile>
#include <QImageReader>

#include "preview/BmpHeader.h"
#include "preview/BufferedFile.h"
#include "preview/PreviewSize.h"
#include "preview/RowReducer.h"

namespace {

// One colour channel given by a bit mask, scaled to 8 bits.
struct Channel
{
    // The channel's bits within the pixel value.
    uint32_t mask = 0;
    int shift = 0;
    // The mask moved down to bit 0, which is also the channel's largest raw value.
    uint32_t max = 0;

    // A zero mask leaves shift and max at 0; Get then returns the missing value and never divides
    // by zero.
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
        // Rounds to the nearest 8-bit value in 64 bits so a 32-bit raw value times 255 cannot
        // overflow: mask 0x7c00 gives shift 10 and max 31, and raw 16 becomes (16 * 255 + 15) / 31
        // = 132.
        return static_cast<uint32_t>((uint64_t((p & mask) >> shift) * 255 + max / 2) / max);
    }
};

std::string Reason(const std::string &what)
{
    return "BMP " + what;
}

class BmpDecoder : public ImageDecoder
{
  public:
    // The steps depend on file position: ReadHeader leaves the file just after the information
    // header, where ReadMasks may read masks without seeking; ReadPalette and ReadRows then seek
    // to their own offsets.
    DecodeResult Decode(const ByteSource &source, QSize target, ProgressReporter &progress) override
    {
        BufferedFile file(source);
        if (!file.IsOpen())
            return DecodeFailure("cannot open the file");
        std::string reason;
        const std::optional<BmpHeader> header = ReadHeader(file, reason);
        if (!header)
            return DecodeFailure(reason);
        const BmpHeader &h = *header;
        if (h.compression != BmpHeader::kRgb && h.compression != BmpHeader::kBitFields &&
            h.compression != BmpHeader::kAlphaBitFields)
            return DecodeWithQt(source, target, progress, h.width, std::abs(h.height));
        Masks masks;
        // 256 opaque black entries, so a pixel index beyond the colours the file lists still reads
        // a valid entry.
        std::vector<uint32_t> palette(256, 0xff000000u);
        if (!ReadMasks(file, h, masks, reason) || !ReadPalette(file, h, palette, reason))
            return DecodeFailure(reason);
        return ReadRows(file, h, masks, palette, target, progress);
    }

  private:
    struct Masks
    {
        Channel red, green, blue, alpha;
    };

    // Reads and checks the file and information headers.
    static std::optional<BmpHeader> ReadHeader(BufferedFile &file, std::string &reason)
    {
        uint8_t bytes[BmpHeader::kBytes] = {};
        // The 14-byte file header plus the first 4 bytes of the information header, which hold its
        // size.
        if (!file.Read(bytes, 18) || bytes[0] != 'B' || bytes[1] != 'M') {
            reason = Reason("signature missing");
            return std::nullopt;
        }
        const uint32_t infoSize = ReadLe32(bytes + 14);
        if (infoSize < 12 ||
            !file.Read(bytes + 18, std::min<size_t>(infoSize, BmpHeader::kMaxInfoBytes) - 4)) {
            reason = Reason("information header of " + std::to_string(infoSize) + " bytes is cut");
            return std::nullopt;
        }
        std::optional<BmpHeader> h = ParseBmpHeader(bytes);
        if (!h) {
            reason = Reason("information header of " + std::to_string(infoSize) + " bytes is unknown");
            return std::nullopt;
        }
        const int64_t height = std::abs(h->height);
        // Zero or negative width, zero height and oversized pixel counts are refused here, before
        // anything is allocated from these numbers.
        if (h->width <= 0 || height <= 0 || h->width * height > kMaxImagePixels) {
            reason = Reason("header claims " + PixelCount(h->width, h->height));
            return std::nullopt;
        }
        return h;
    }

    // The channel masks of a 16- or 32-bit file: from the header, after it, or the defaults.
    static bool ReadMasks(BufferedFile &file, const BmpHeader &h, Masks &m, std::string &reason)
    {
        const bool bitFields =
            h.compression == BmpHeader::kBitFields || h.compression == BmpHeader::kAlphaBitFields;
        if (bitFields) {
            uint32_t masks[4] = {h.masks[0], h.masks[1], h.masks[2], h.masks[3]};
            if (!h.masksInHeader) {
                uint8_t bytes[16] = {};
                // Only alpha bit-fields carry a fourth mask; with 12 bytes read, masks[3] stays 0.
                if (!file.Read(bytes, h.compression == BmpHeader::kAlphaBitFields ? 16 : 12)) {
                    reason = Reason("colour masks cut");
                    return false;
                }
                for (int i = 0; i < 4; ++i)
                    masks[i] = ReadLe32(bytes + 4 * i);
            }
            m.red = Channel(masks[0]);
            m.green = Channel(masks[1]);
            m.blue = Channel(masks[2]);
            // An alpha mask is taken for alpha bit-fields or from a header of 56 bytes or more.
            if (h.compression == BmpHeader::kAlphaBitFields || h.infoSize >= 56)
                m.alpha = Channel(masks[3]);
        } else if (h.bitsPerPixel == 16) {
            // Without bit-fields, 16-bit pixels are 5-5-5 and 32-bit pixels 8-8-8; alpha stays
            // maskless, so pixels come out opaque.
            m.red = Channel(0x7c00), m.green = Channel(0x03e0), m.blue = Channel(0x001f);
        } else if (h.bitsPerPixel == 32) {
            m.red = Channel(0xff0000), m.green = Channel(0xff00), m.blue = Channel(0xff);
        }
        const int bpp = h.bitsPerPixel;
        // Checked here, before ReadPalette runs, so the palette code only ever sees these depths
        // and its indexes stay below 256.
        if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) {
            reason = Reason("depth of " + std::to_string(bpp) + " bits");
            return false;
        }
        if ((bpp == 16 || bpp == 32) && h.compression == BmpHeader::kRgb && h.infoSize >= 56)
            m.alpha = Channel(); // the alpha mask of an uncompressed file is not used
        return true;
    }

    static bool ReadPalette(BufferedFile &file, const BmpHeader &h, std::vector<uint32_t> &palette,
                            std::string &reason)
    {
        if (h.bitsPerPixel > 8)
            return true;
        // Listed colours of 0, or more than the depth allows, mean the full 2^bpp entries: 16 for
        // a 4-bit file.
        const uint32_t all = 1u << h.bitsPerPixel;
        const uint32_t count = h.colours == 0 || h.colours > all ? all : h.colours;
        // The palette follows the whole information header, which may be longer than the bytes
        // read.
        if (!file.Seek(h.PaletteOffset())) {
            reason = Reason("palette out of the file");
            return false;
        }
        for (uint32_t i = 0; i < count; ++i) {
            uint8_t c[4] = {};
            if (!file.Read(c, h.paletteEntryBytes)) {
                reason = Reason("palette cut at entry " + std::to_string(i) + " of " + std::to_string(count));
                return false;
            }
            // Entries are stored blue, green, red; any fourth byte is ignored and alpha is forced
            // opaque.
            palette[i] = 0xff000000u | uint32_t(c[2]) << 16 | uint32_t(c[1]) << 8 | c[0];
        }
        return true;
    }

    static DecodeResult ReadRows(BufferedFile &file, const BmpHeader &h, const Masks &m,
                                 const std::vector<uint32_t> &palette, QSize target,
                                 ProgressReporter &progress)
    {
        const int bpp = h.bitsPerPixel;
        // Each row is padded to a multiple of 4 bytes: width 3 at 24 bits gives (72 + 31) / 32 * 4
        // = 12 bytes, 9 used and 3 of padding.
        const int64_t stride = (h.width * bpp + 31) / 32 * 4;
        // A file too short for even one row fails here, before the row buffers are sized by its header: a
        // few hundred bytes claiming a width of 200 million pixels would otherwise take gigabytes.
        if (int64_t{h.dataOffset} + stride > file.Size() || !file.Seek(h.dataOffset))
            return DecodeFailure(Reason("file of " + std::to_string(file.Size()) +
                                        " bytes ends before its first row of " + std::to_string(stride) +
                                        " bytes"));
        // A negative height marks rows stored top first; otherwise the first stored row is the
        // bottom one.
        const bool topDown = h.height < 0;
        const int w = static_cast<int>(h.width);
        const int ht = static_cast<int>(std::abs(h.height));
        // Rows are handed to the reducer one at a time; here only one stored line and one
        // converted row are buffered.
        RowReducer reducer(w, ht, PreviewSize(w, ht, target));
        std::vector<uint8_t> line(static_cast<size_t>(stride));
        std::vector<uint32_t> row(w);
        // Progress is counted in rows; a false from Advance stops the reading and the rows already
        // added go to ReducedPicture.
        progress.BeginPass(0, 1, ht);
        for (int i = 0; i < ht; ++i) {
            if (!file.Read(line.data(), line.size()))
                return DecodeFailure(
                    Reason("rows end at row " + std::to_string(i) + " of " + std::to_string(ht)));
            const uint8_t *s = line.data();
            switch (bpp) {
            case 1:
            case 4:
            case 8: {
                // Several pixels share a byte, the first in the high bits: at 4 bits, x = 0 takes
                // shift 4 and x = 1 shift 0.
                const int perByte = 8 / bpp;
                const uint32_t mask = (1u << bpp) - 1;
                for (int x = 0; x < w; ++x) {
                    const int shift = 8 - bpp * (x % perByte + 1);
                    row[x] = palette[(s[x / perByte] >> shift) & mask];
                }
                break;
            }
            case 24:
                // Stored as blue, green, red, so s[2] is red.
                for (int x = 0; x < w; ++x, s += 3)
                    row[x] = 0xff000000u | uint32_t(s[2]) << 16 | uint32_t(s[1]) << 8 | s[0];
                break;
            default: {
                // 16- or 32-bit little-endian pixels split by the masks; a maskless alpha gives
                // 255, a maskless colour 0.
                const int bytes = bpp / 8;
                for (int x = 0; x < w; ++x, s += bytes) {
                    const uint32_t p = bytes == 2 ? ReadLe16(s) : ReadLe32(s);
                    row[x] = m.alpha.Get(p, 0xff) << 24 | m.red.Get(p, 0) << 16 | m.green.Get(p, 0) << 8 |
                             m.blue.Get(p, 0);
                }
            }
            }
            // In a bottom-up file, stored row 0 is picture row ht - 1.
            reducer.AddRow(topDown ? i : ht - 1 - i, row.data());
            if (!progress.Advance(i + 1))
                break;
        }
        return ReducedPicture(reducer, progress);
    }

    // Run-length and embedded files are rare in practice; Qt's reader decodes them whole, within the
    // allocation limit.
    static DecodeResult DecodeWithQt(const ByteSource &source, QSize target, ProgressReporter &progress,
                                     int64_t width, int64_t height)
    {
        DecodeResult result;
        // A file is opened by its bytes: a name that is not valid UTF-8 would not survive the trip through
        // QString.
        QFile file;
        QBuffer memory;
        QIODevice *device = &file;
        // An in-memory source is read through a buffer over its bytes.
        if (source.InMemory()) {
            memory.setData(reinterpret_cast<const char *>(source.Data()),
                           static_cast<qsizetype>(source.Size()));
            memory.open(QIODevice::ReadOnly);
            device = &memory;
        } else {
            const int fd = ::open(source.Path().c_str(), O_RDONLY | O_CLOEXEC);
            // With AutoCloseHandle the QFile closes the descriptor; if open fails, it is closed
            // here instead.
            if (fd < 0 || !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
                if (fd >= 0)
                    ::close(fd);
                return DecodeFailure("cannot open the file");
            }
        }
        QImageReader reader(device, "bmp");
        // Qt counts this limit in megabytes; an image needing more makes read() fail.
        reader.setAllocationLimit(512);
        progress.BeginPass(0, 1, 1);
        // The only cancel check on this path: once read() starts, it cannot be stopped.
        if (!progress.Advance(0)) {
            DecodeResult stopped;
            stopped.status = DecodeStatus::Stopped;
            return stopped;
        }
        QImage image = reader.read();
        if (image.isNull())
            return DecodeFailure("Qt's BMP reader: " + reader.errorString().toStdString());
        // Scaled to exactly the size PreviewSize gives for the header's dimensions.
        const QSize size = PreviewSize(width, height, target);
        result.picture = image.convertToFormat(QImage::Format_ARGB32)
                             .scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        result.status = DecodeStatus::Completed;
        return result;
    }
};

} // namespace

// Each call makes a new decoder.
std::unique_ptr<ImageDecoder> MakeBmpDecoder()
{
    return std::make_unique<BmpDecoder>();
}
