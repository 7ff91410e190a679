/*
 * Recognises an image file by its first bytes and reads its size from the format's header without
 * decoding pixels. ReadStoredHeader checks the magic bytes in a fixed order and hands off to a
 * per-format parser or to the format library's own header reader. ReadImageHeader then adds the
 * stored orientation and swaps the sides for quarter turns. Any unrecognised or unreadable file
 * comes back as the default header.
 */
#include "preview/ImageHeader.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <optional>
#include <utility>

#include "preview/BmpHeader.h"
#include "preview/BufferedFile.h"
#include "preview/ExifOrientation.h"
#include "preview/PcxHeader.h"

namespace {

// Clamps to 0 through INT32_MAX, so a 64-bit TIFF value of 5e9 becomes 2147483647 and a negative
// one becomes 0.
int32_t ToInt32(int64_t v)
{
    return static_cast<int32_t>(std::clamp<int64_t>(v, 0, std::numeric_limits<int32_t>::max()));
}

// Orientation is left at 1 here; ReadImageHeader fills it in afterwards.
ImageHeader Found(ImageFormat format, int64_t width, int64_t height)
{
    return {format, ToInt32(width), ToInt32(height), 1};
}

// Covers SOF0 to SOF15 but leaves out C4 (Huffman tables), C8 (reserved) and CC (arithmetic
// conditioning), which share that range without being frames.
bool IsStartOfFrame(int marker)
{
    return marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc;
}

// Walks the marker segments after SOI up to the first start of frame.
ImageHeader ReadJpeg(BufferedFile &file)
{
    // Offset 2 is the first marker after the two-byte SOI, which the caller has already matched.
    // The segment cap bounds the walk over a file made of endless fill bytes or tiny segments.
    int64_t pos = 2;
    for (int segments = 0; segments < 100000; ++segments) {
        uint8_t m[4];
        if (!file.ReadAt(pos, m, 4) || m[0] != 0xff)
            break;
        const int marker = m[1];
        // A run of 0xff padding before a marker is skipped one byte at a time.
        if (marker == 0xff) { // fill byte
            ++pos;
            continue;
        }
        // TEM, RST0 to RST7 and SOI stand alone with no length field, so only their two marker
        // bytes are passed.
        if (marker == 0x01 || (marker >= 0xd0 && marker <= 0xd8)) {
            pos += 2;
            continue;
        }
        // EOI or the start of scan without a frame before it means no size can be found.
        if (marker == 0xd9 || marker == 0xda)
            break;
        const uint16_t length = ReadBe16(m + 2);
        if (IsStartOfFrame(marker)) {
            uint8_t frame[5];
            // The frame needs its two length bytes plus precision, height and width (7 bytes).
            // Height comes before width in the frame, hence the swapped offsets below.
            if (length < 7 || !file.ReadAt(pos + 4, frame, 5))
                break;
            return Found(ImageFormat::Jpeg, ReadBe16(frame + 3), ReadBe16(frame + 1));
        }
        if (length < 2)
            break;
        // The length counts its own two bytes. A segment at 2 with length 16 puts the next marker
        // at 20.
        pos += 2 + length;
    }
    return {};
}

// Reads width and height from the first IFD, classic or BigTIFF.
ImageHeader ReadTiff(BufferedFile &file, const uint8_t *head)
{
    // A byte order of "II" means little-endian; the caller has already accepted only "II" or "MM".
    const bool little = head[0] == 'I';
    auto u16 = [little](const uint8_t *p) { return little ? ReadLe16(p) : ReadBe16(p); };
    auto u32 = [little](const uint8_t *p) { return little ? ReadLe32(p) : ReadBe32(p); };
    auto u64 = [&](const uint8_t *p) {
        return little ? uint64_t(u32(p)) | uint64_t(u32(p + 4)) << 32 : uint64_t(u32(p)) << 32 | u32(p + 4);
    };
    // Version 43 marks BigTIFF, whose first-IFD offset is a 64-bit value at 8 rather than a 32-bit
    // value at 4.
    const bool big = u16(head + 2) == 43;
    uint64_t ifd = big ? u64(head + 8) : u32(head + 4);
    uint8_t countBytes[8];
    if (!file.ReadAt(static_cast<int64_t>(std::min<uint64_t>(ifd, INT64_MAX)), countBytes, big ? 8 : 2))
        return {};
    // The entry count is capped at 4096, which bounds the reads on a corrupt count.
    const uint64_t count = std::min<uint64_t>(big ? u64(countBytes) : u16(countBytes), 4096);
    const int entrySize = big ? 20 : 12;
    int64_t width = -1;
    int64_t height = -1;
    for (uint64_t i = 0; i < count && (width < 0 || height < 0); ++i) {
        uint8_t e[20];
        if (!file.ReadAt(static_cast<int64_t>(ifd + (big ? 8 : 2) + i * entrySize), e, entrySize))
            return {};
        const uint16_t tag = u16(e);
        const uint16_t type = u16(e + 2);
        // The value sits in the entry's own value field, after tag, type and count.
        const uint8_t *value = e + (big ? 12 : 8);
        // Only SHORT, LONG and (in BigTIFF) LONG8 values are read; any other type leaves v at -1.
        int64_t v = -1;
        if (type == 3)
            v = u16(value);
        else if (type == 4)
            v = u32(value);
        else if (type == 16 && big)
            v = static_cast<int64_t>(std::min<uint64_t>(u64(value), INT32_MAX));
        // Tag 256 is ImageWidth and 257 is ImageLength; the loop ends once both are set.
        if (tag == 256)
            width = v;
        else if (tag == 257)
            height = v;
    }
    if (width < 0 || height < 0)
        return {};
    return Found(ImageFormat::Tiff, width, height);
}

ImageHeader ReadStoredHeader(const ByteSource &source)
{
    BufferedFile file(source);
    // Zeros stand for what a short file lacks; the largest header parsed here is BMP's.
    uint8_t h[std::max(BmpHeader::kBytes, PcxHeader::kBytes)] = {};
    if (!file.IsOpen() || !file.Read(h, 2))
        return {};
    // A failed read here is ignored, so checks on a file shorter than the buffer see zeros rather
    // than stale bytes.
    file.Read(h + 2, sizeof h - 2); // short files keep zeros
    if (h[0] == 0xff && h[1] == 0xd8)
        return ReadJpeg(file);
    // An ISO base media "ftyp" box at offset 4 sends the file to libheif for its size.
    if (std::memcmp(h + 4, "ftyp", 4) == 0)
        return ReadHeifHeader(source);
    if (std::memcmp(h, "RIFF", 4) == 0 && std::memcmp(h + 8, "WEBP", 4) == 0) {
        uint8_t head[64] = {};
        const size_t n = static_cast<size_t>(std::min<int64_t>(file.Size(), sizeof head));
        return file.ReadAt(0, head, n) ? ReadWebpHeader(head, n) : ImageHeader{};
    }
    // The PNG signature is followed by the IHDR chunk, whose big-endian width and height sit at 16
    // and 20.
    if (std::memcmp(h, "\x89PNG\r\n\x1a\n", 8) == 0 && std::memcmp(h + 12, "IHDR", 4) == 0)
        return Found(ImageFormat::Png, ReadBe32(h + 16), ReadBe32(h + 20));
    if (std::memcmp(h, "GIF87a", 6) == 0 || std::memcmp(h, "GIF89a", 6) == 0)
        return Found(ImageFormat::Gif, ReadLe16(h + 6), ReadLe16(h + 8));
    if (h[0] == 'B' && h[1] == 'M') {
        const std::optional<BmpHeader> bmp = ParseBmpHeader(h);
        if (!bmp)
            return {};
        // A negative BMP height marks a top-down bitmap, so only its magnitude is the height.
        return Found(ImageFormat::Bmp, bmp->width, bmp->height < 0 ? -bmp->height : bmp->height);
    }
    if ((std::memcmp(h, "II", 2) == 0 && (ReadLe16(h + 2) == 42 || ReadLe16(h + 2) == 43)) ||
        (std::memcmp(h, "MM", 2) == 0 && (ReadBe16(h + 2) == 42 || ReadBe16(h + 2) == 43)))
        return ReadTiff(file, h);
    // PCX is tried last and is accepted only with these version, encoding and depth limits and
    // positive sides.
    if (const std::optional<PcxHeader> pcx = ParsePcxHeader(h)) {
        const int bits = pcx->bitsPerPlane;
        if (pcx->version <= 5 && pcx->encoding <= 1 && (bits == 1 || bits == 2 || bits == 4 || bits == 8) &&
            pcx->Width() > 0 && pcx->Height() > 0)
            return Found(ImageFormat::Pcx, pcx->Width(), pcx->Height());
    }
    return {};
}

} // namespace

// These strings are keys of the loader's reader table: HEIF content maps to its .heic entry and
// raw content to its .dng entry.
const char *ReaderExtension(ImageFormat format)
{
    switch (format) {
    case ImageFormat::Jpeg:
        return "jpg";
    case ImageFormat::Png:
        return "png";
    case ImageFormat::Gif:
        return "gif";
    case ImageFormat::Bmp:
        return "bmp";
    case ImageFormat::Pcx:
        return "pcx";
    case ImageFormat::Tiff:
        return "tif";
    case ImageFormat::Heif:
        return "heic";
    case ImageFormat::Webp:
        return "webp";
    case ImageFormat::Raw:
        return "dng";
    case ImageFormat::Unknown:
        break;
    }
    return "";
}

ImageHeader ReadImageHeader(const ByteSource &source)
{
    ImageHeader header = ReadStoredHeader(source);
    if (header.format == ImageFormat::Unknown)
        return header;
    // Sides are swapped for orientations that turn a quarter, so the header holds the size as
    // displayed.
    header.orientation = FileOrientation(source);
    if (SwapsSides(header.orientation))
        std::swap(header.width, header.height);
    return header;
}
