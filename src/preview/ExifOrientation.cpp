// Orientation through libexif; the containers are only walked here to find where their Exif block lies.
#include "preview/ExifOrientation.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include <QImage>

#include <libexif/exif-data.h>
#include <tiffio.h>

#include "preview/BufferedFile.h"
#include "preview/QuarterTurn.h"
#include "preview/TiffFile.h"

namespace {

// Exif blocks are small; a claim beyond this is no Exif block we show.
constexpr uint32_t kMaxExifBytes = 4u << 20;
// Bounds how many segments or chunks a container walk visits, so a file of endless tiny segments
// still ends the search.
constexpr int kMaxSegments = 100000;

// Lets unique_ptr drop the ExifData reference with exif_data_unref rather than delete.
struct ExifDataDeleter
{
    void operator()(ExifData *data) const { exif_data_unref(data); }
};

int FromBytes(const std::vector<uint8_t> &block)
{
    return ExifBlockOrientation(block.data(), block.size());
}

bool ReadBlock(BufferedFile &file, int64_t offset, uint32_t length, std::vector<uint8_t> &block)
{
    // Refused before resizing, so a large claimed length never allocates; a short read also
    // returns false.
    if (length > kMaxExifBytes)
        return false;
    block.resize(length);
    return file.ReadAt(offset, block.data(), length);
}

int JpegOrientation(BufferedFile &file)
{
    // Starts just past the two-byte SOI. Each segment is 0xff, a marker byte, then a big-endian
    // length that counts its own two bytes but not the marker.
    int64_t pos = 2;
    for (int segments = 0; segments < kMaxSegments; ++segments) {
        uint8_t m[4];
        if (!file.ReadAt(pos, m, 4) || m[0] != 0xff)
            return kUpright;
        const int marker = m[1];
        // A 0xff after 0xff is fill: move on one byte and read again.
        if (marker == 0xff) {
            ++pos;
            continue;
        }
        // Markers 0x01 and 0xd0 to 0xd8 carry no length, so only their two marker bytes are
        // skipped.
        if (marker == 0x01 || (marker >= 0xd0 && marker <= 0xd8)) {
            pos += 2;
            continue;
        }
        // The Exif segment comes before the image data.
        if (marker == 0xd9 || marker == 0xda ||
            (marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc))
            return kUpright;
        const uint16_t length = ReadBe16(m + 2);
        if (length < 2)
            return kUpright;
        // An APP1 payload starts at pos + 4 and needs at least 6 bytes to hold the Exif header.
        if (marker == 0xe1 && length >= 2 + 6) {
            std::vector<uint8_t> block;
            if (ReadBlock(file, pos + 4, length - 2u, block) && std::memcmp(block.data(), "Exif\0\0", 6) == 0)
                return FromBytes(block);
        }
        // Example: a segment at 100 with length 16 moves pos to 118, the two marker bytes plus the
        // 16 the length counts.
        pos += 2 + length;
    }
    return kUpright;
}

int PngOrientation(BufferedFile &file)
{
    // Chunks follow the 8-byte signature; each is a 4-byte length, a 4-byte type, the data and a
    // 4-byte CRC, hence the 12 added to the length.
    int64_t pos = 8;
    for (int chunks = 0; chunks < kMaxSegments; ++chunks) {
        uint8_t h[8];
        if (!file.ReadAt(pos, h, 8))
            return kUpright;
        const uint32_t length = ReadBe32(h);
        if (length > 0x7fffffffu || std::memcmp(h + 4, "IEND", 4) == 0)
            return kUpright;
        if (std::memcmp(h + 4, "eXIf", 4) == 0) {
            std::vector<uint8_t> block;
            return ReadBlock(file, pos + 8, length, block) ? FromBytes(block) : kUpright;
        }
        pos += int64_t{12} + length;
    }
    return kUpright;
}

int WebpOrientation(BufferedFile &file, uint32_t riffSize)
{
    // The walk stops at the end RIFF claims (its size counts from byte 8) or at the file's end,
    // whichever comes first; chunks start at 12, after the RIFF header and the WEBP form type.
    const int64_t end = std::min<int64_t>(file.Size(), int64_t{riffSize} + 8);
    int64_t pos = 12;
    for (int chunks = 0; chunks < kMaxSegments && pos + 8 <= end; ++chunks) {
        uint8_t h[8];
        if (!file.ReadAt(pos, h, 8))
            return kUpright;
        const uint32_t length = ReadLe32(h + 4);
        if (std::memcmp(h, "EXIF", 4) == 0) {
            std::vector<uint8_t> block;
            return ReadBlock(file, pos + 8, length, block) ? FromBytes(block) : kUpright;
        }
        // Chunk data are padded to an even length: a 5-byte chunk at 12 moves pos to 12 + 8 + 5 +
        // 1 = 26.
        pos += int64_t{8} + length + (length & 1);
    }
    return kUpright;
}

int TiffOrientation(const ByteSource &source)
{
    TiffFile file(source, tmsize_t{16} << 20);
    uint16_t orientation = ORIENTATION_TOPLEFT;
    // TIFFGetFieldDefaulted yields 1 for a directory without the tag; values outside 1 to 8 also
    // count as 1.
    if (!file.Tiff() || !TIFFGetFieldDefaulted(file.Tiff(), TIFFTAG_ORIENTATION, &orientation))
        return kUpright;
    return orientation >= 1 && orientation <= 8 ? orientation : kUpright;
}

} // namespace

int ExifBlockOrientation(const uint8_t *data, size_t size)
{
    // Fewer than 8 bytes cannot hold a TIFF header.
    if (!data || size < 8)
        return kUpright;
    // libexif looks for the "Exif\0\0" header or a JPEG marker in front of the TIFF structure.
    std::vector<uint8_t> withHeader;
    // A block without the header is copied behind one; data then points into that copy, which
    // lives until the function returns.
    if (size < 6 || std::memcmp(data, "Exif\0\0", 6) != 0) {
        withHeader.assign({'E', 'x', 'i', 'f', 0, 0});
        withHeader.insert(withHeader.end(), data, data + size);
        data = withHeader.data();
        size = withHeader.size();
    }
    std::unique_ptr<ExifData, ExifDataDeleter> exif(exif_data_new());
    if (!exif)
        return kUpright;
    // Loading must not add the tags the standard calls mandatory, nor drop ones it does not know.
    exif_data_unset_option(exif.get(), EXIF_DATA_OPTION_FOLLOW_SPECIFICATION);
    exif_data_unset_option(exif.get(), EXIF_DATA_OPTION_IGNORE_UNKNOWN_TAGS);
    // The length is capped at kMaxExifBytes before it is narrowed to the unsigned int libexif
    // takes.
    exif_data_load_data(exif.get(), data, static_cast<unsigned int>(std::min<size_t>(size, kMaxExifBytes)));
    ExifEntry *entry = exif_content_get_entry(exif->ifd[EXIF_IFD_0], EXIF_TAG_ORIENTATION);
    // Orientation must be a SHORT with at least two data bytes; anything else counts as upright.
    if (!entry || entry->format != EXIF_FORMAT_SHORT || entry->components < 1 || !entry->data ||
        entry->size < 2)
        return kUpright;
    // Read in the block's own byte order, as libexif found it in the TIFF header.
    const ExifShort value = exif_get_short(entry->data, exif_data_get_byte_order(exif.get()));
    return value >= 1 && value <= 8 ? value : kUpright;
}

int FileOrientation(const ByteSource &source)
{
    BufferedFile file(source);
    uint8_t h[16] = {};
    // Sixteen bytes cover every signature checked below; a file shorter than that counts as
    // upright.
    if (!file.IsOpen() || !file.Read(h, sizeof h))
        return kUpright;
    if (h[0] == 0xff && h[1] == 0xd8)
        return JpegOrientation(file);
    if (std::memcmp(h, "\x89PNG\r\n\x1a\n", 8) == 0)
        return PngOrientation(file);
    if (std::memcmp(h, "RIFF", 4) == 0 && std::memcmp(h + 8, "WEBP", 4) == 0)
        return WebpOrientation(file, ReadLe32(h + 4));
    // 42 marks classic TIFF and 43 BigTIFF, in either byte order.
    if ((std::memcmp(h, "II", 2) == 0 && (ReadLe16(h + 2) == 42 || ReadLe16(h + 2) == 43)) ||
        (std::memcmp(h, "MM", 2) == 0 && (ReadBe16(h + 2) == 42 || ReadBe16(h + 2) == 43)))
        return TiffOrientation(source);
    return kUpright;
}

bool SwapsSides(int orientation)
{
    return orientation >= 5 && orientation <= 8;
}

QImage Oriented(QImage picture, int orientation)
{
    if (picture.isNull())
        return picture;
    // Mirrors and the half turn reuse the picture's own memory (a picture not shared elsewhere is mirrored in
    // place), and quarter turns give the source's memory back as they go: a full-size picture is never held
    // twice.
    switch (orientation) {
    case 2:
        return std::move(picture).mirrored(true, false);
    case 3:
        return std::move(picture).mirrored(true, true);
    case 4:
        return std::move(picture).mirrored(false, true);
    case 5:
    case 6:
    case 7:
    case 8:
        return QuarterTurned(std::move(picture), orientation);
    // 1, and any value outside 2 to 8, keeps the picture as it is.
    default:
        return picture;
    }
}
