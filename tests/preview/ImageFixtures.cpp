/*
 * Builds the image files the preview tests read. Ordinary images come from ImageMagick's convert
 * run through the shell. Unusual PNGs are assembled byte by byte: each chunk carries its CRC-32,
 * and the image data is a zlib stream of stored deflate blocks closed by an Adler-32. Exif blocks
 * made with libexif are spliced into JPEG or PNG bytes. DNGs are written with libtiff and then
 * patched on disk, so ReadBytes and WriteBytes serve these helpers as well as the tests.
 */
#include "preview/ImageFixtures.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include <libexif/exif-data.h>
#include <tiffio.h>

std::string MakeImage(const std::string &dir, const std::string &name, const std::string &spec)
{
    const std::string path = dir + "/" + name;
    // The spec stays unquoted so its options reach convert as separate words; only the output path
    // is quoted.
    const std::string command = "convert " + spec + " '" + path + "'";
    // A nonzero exit status throws, so a test stops at its fixture rather than failing later on a
    // missing file.
    if (std::system(command.c_str()) != 0)
        throw std::runtime_error("convert failed: " + command);
    return path;
}

std::vector<uint8_t> ReadBytes(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened yields an empty vector rather than an error.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const std::string &path, const std::vector<uint8_t> &bytes)
{
    // Truncating lets a shorter variant fully replace a longer file written earlier at the same
    // path, as the cut-file tests need.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

namespace {

uint32_t Crc32(const uint8_t *data, size_t n)
{
    // The register starts at all ones and is inverted at the end; this is the CRC-32 that PNG
    // chunks use.
    uint32_t crc = 0xffffffffu;
    for (size_t i = 0; i < n; ++i) {
        crc ^= data[i];
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1)));
    }
    return ~crc;
}

void PutBe32(std::vector<uint8_t> &out, uint32_t v)
{
    // Most significant byte first: 300 gives 00 00 01 2C.
    for (int s = 24; s >= 0; s -= 8)
        out.push_back(static_cast<uint8_t>(v >> s));
}

void Chunk(std::vector<uint8_t> &out, const char *type, const std::vector<uint8_t> &data)
{
    // The length field counts only the data. The CRC covers type and data but not the length,
    // which is why both are gathered in body first. IEND with no data becomes 00 00 00 00, the
    // type, then four CRC bytes.
    PutBe32(out, static_cast<uint32_t>(data.size()));
    std::vector<uint8_t> body(type, type + 4);
    body.insert(body.end(), data.begin(), data.end());
    out.insert(out.end(), body.begin(), body.end());
    PutBe32(out, Crc32(body.data(), body.size()));
}

uint32_t ReadBe32At(const std::vector<uint8_t> &bytes, size_t at)
{
    return uint32_t(bytes[at]) << 24 | uint32_t(bytes[at + 1]) << 16 | uint32_t(bytes[at + 2]) << 8 |
           bytes[at + 3];
}

} // namespace

std::vector<uint8_t> PngGrey(uint32_t width, uint32_t height, uint32_t rows, uint8_t value)
{
    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    std::vector<uint8_t> ihdr;
    PutBe32(ihdr, width);
    PutBe32(ihdr, height);
    // Bit depth 8 and colour type 0 (grey), then compression, filter and interlace method 0.
    ihdr.insert(ihdr.end(), {8, 0, 0, 0, 0}); // 8-bit grey, not interlaced
    Chunk(png, "IHDR", ihdr);
    // Filter byte 0 and the grey value for each row, in stored (uncompressed) deflate blocks.
    std::vector<uint8_t> raw;
    // rows may be smaller than height. The stream then ends before all the rows the header
    // promises, giving a file whose header claims more than its data holds.
    for (uint32_t y = 0; y < rows; ++y) {
        raw.push_back(0);
        raw.insert(raw.end(), width, value);
    }
    // zlib header: deflate with a 32K window, and 0x7801 = 30721 = 31 x 991, the multiple of 31
    // that the check bits require.
    std::vector<uint8_t> z = {0x78, 0x01};
    size_t pos = 0;
    // A do/while loop, so that even with no rows one final, empty stored block is written.
    do {
        // A stored block holds at most 65535 bytes. For PngGrey(40000, 3, 3, 255) the raw data is
        // 3 x 40001 = 120003 bytes: one block of 65535, then one of 54468 marked last.
        const size_t n = std::min<size_t>(raw.size() - pos, 65535);
        const bool last = pos + n == raw.size();
        // Each stored block starts on a byte boundary, so its three header bits (BFINAL, and BTYPE
        // 00) fill one byte. LEN follows low byte first, then NLEN, its ones' complement.
        z.insert(z.end(),
                 {uint8_t(last ? 1 : 0), uint8_t(n), uint8_t(n >> 8), uint8_t(~n), uint8_t(~n >> 8)});
        z.insert(z.end(), raw.begin() + static_cast<ptrdiff_t>(pos),
                 raw.begin() + static_cast<ptrdiff_t>(pos + n));
        pos += n;
    } while (pos < raw.size());
    // Adler-32 of the uncompressed rows: a starts at 1, both sums are taken modulo 65521, and the
    // result is written big-endian with b in the high half.
    uint32_t a = 1, b = 0;
    for (uint8_t c : raw) {
        a = (a + c) % 65521;
        b = (b + a) % 65521;
    }
    PutBe32(z, b << 16 | a);
    Chunk(png, "IDAT", z);
    Chunk(png, "IEND", {});
    return png;
}

std::vector<uint8_t> ExifBlock(int orientation, bool bigEndian)
{
    ExifData *exif = exif_data_new();
    const ExifByteOrder order = bigEndian ? EXIF_BYTE_ORDER_MOTOROLA : EXIF_BYTE_ORDER_INTEL;
    exif_data_set_byte_order(exif, order);
    ExifEntry *entry = exif_entry_new();
    exif_content_add_entry(exif->ifd[EXIF_IFD_0], entry);
    exif_entry_initialize(entry, EXIF_TAG_ORIENTATION);
    // The short is encoded in the same byte order the block is saved in, so it reads back
    // correctly for either order.
    exif_set_short(entry->data, order, static_cast<ExifShort>(orientation));
    // The content took its own reference when the entry was added, so the local one is released
    // here.
    exif_entry_unref(entry);
    unsigned char *data = nullptr;
    unsigned int size = 0;
    // libexif allocates this buffer; its bytes are taken into the vector and the buffer is freed
    // before the ExifData is released.
    exif_data_save_data(exif, &data, &size);
    std::vector<uint8_t> block(data, data + size);
    std::free(data);
    exif_data_unref(exif);
    return block;
}

void InsertJpegExif(std::vector<uint8_t> &jpeg, const std::vector<uint8_t> &block)
{
    // The APP1 length counts its own two bytes and the data, but not the FF E1 marker: a 40-byte
    // block gives 42, written 00 2A.
    const size_t length = block.size() + 2;
    std::vector<uint8_t> segment = {0xff, 0xe1, uint8_t(length >> 8), uint8_t(length)};
    segment.insert(segment.end(), block.begin(), block.end());
    // Offset 2 is just after the SOI marker FF D8, so the Exif segment comes before every other
    // segment. The input must hold at least those two bytes.
    jpeg.insert(jpeg.begin() + 2, segment.begin(), segment.end());
}

void InsertPngExif(std::vector<uint8_t> &png, const std::vector<uint8_t> &block)
{
    std::vector<uint8_t> chunk;
    // The first 6 bytes, the Exif header, are dropped.
    Chunk(chunk, "eXIf", std::vector<uint8_t>(block.begin() + 6, block.end()));
    // PNG requires IHDR to be the first chunk: 8 signature bytes, then its 4-byte length and
    // 4-byte type, its data (length read at offset 8; 13 for IHDR), and 4 CRC bytes. That gives 8
    // + 8 + 13 + 4 = 33.
    const size_t afterIhdr = 8 + 8 + ReadBe32At(png, 8) + 4;
    png.insert(png.begin() + static_cast<ptrdiff_t>(afterIhdr), chunk.begin(), chunk.end());
}

void WriteDng(const std::string &path, uint32_t width, uint32_t height, const std::vector<uint8_t> &preview,
              uint32_t previewWidth, uint32_t previewHeight, int orientation)
{
    TIFF *tiff = TIFFOpen(path.c_str(), "w");
    if (!tiff)
        throw std::runtime_error("cannot write " + path);
    static const uint8_t kDngVersion[4] = {1, 4, 0, 0};
    const bool hasPreview = !preview.empty();
    // With a preview, the first directory is the JPEG marked as a reduced image, and the raw
    // mosaic becomes its sub-IFD. Without one, the raw data is the first directory.
    if (hasPreview) {
        uint64_t subIfd = 0;
        TIFFSetField(tiff, TIFFTAG_SUBFILETYPE, FILETYPE_REDUCEDIMAGE);
        TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, previewWidth);
        TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, previewHeight);
        TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
        TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 3);
        TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_YCBCR);
        TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, previewHeight);
        TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        TIFFSetField(tiff, TIFFTAG_MAKE, "Dralvo");
        TIFFSetField(tiff, TIFFTAG_MODEL, "Test Camera");
        TIFFSetField(tiff, TIFFTAG_ORIENTATION, static_cast<uint16_t>(orientation));
        TIFFSetField(tiff, TIFFTAG_DNGVERSION, kDngVersion);
        TIFFSetField(tiff, TIFFTAG_UNIQUECAMERAMODEL, "Dralvo Test Camera");
        // Announcing one sub-IFD with a zero offset makes libtiff write the next directory as that
        // sub-IFD and fill in its offset.
        TIFFSetField(tiff, TIFFTAG_SUBIFD, 1, &subIfd);
        // The JPEG goes in as it is, stored uncompressed as far as libtiff knows, and is then marked
        // as JPEG-compressed (old-style 7) by patching the tag on the way out.
        TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
        // The JPEG bytes are written unchanged as the single strip, which ROWSPERSTRIP =
        // previewHeight allows.
        TIFFWriteRawStrip(tiff, 0, const_cast<uint8_t *>(preview.data()),
                          static_cast<tmsize_t>(preview.size()));
        TIFFWriteDirectory(tiff);
    }
    TIFFSetField(tiff, TIFFTAG_SUBFILETYPE, 0);
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 16);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, 32803); // colour filter array
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, height);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    static const uint16_t kRepeat[2] = {2, 2};
    // A 2x2 pattern of colour indices (0 red, 1 green, 2 blue), read row by row: RGGB.
    static const uint8_t kRggb[4] = {0, 1, 1, 2};
    TIFFSetField(tiff, TIFFTAG_CFAREPEATPATTERNDIM, kRepeat);
    TIFFSetField(tiff, TIFFTAG_CFAPATTERN, 4, kRggb);
    // Make, model, orientation and the DNG tags belong in the first directory, which holds the raw
    // data only when there is no preview.
    if (!hasPreview) {
        TIFFSetField(tiff, TIFFTAG_MAKE, "Dralvo");
        TIFFSetField(tiff, TIFFTAG_MODEL, "Test Camera");
        TIFFSetField(tiff, TIFFTAG_ORIENTATION, static_cast<uint16_t>(orientation));
        TIFFSetField(tiff, TIFFTAG_DNGVERSION, kDngVersion);
        TIFFSetField(tiff, TIFFTAG_UNIQUECAMERAMODEL, "Dralvo Test Camera");
    }
    std::vector<uint16_t> row(width);
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x)
            row[x] = static_cast<uint16_t>(x < width / 2 ? 12000 : 40000);
        TIFFWriteScanline(tiff, row.data(), y, 0);
    }
    TIFFWriteDirectory(tiff);
    TIFFClose(tiff);
    if (!hasPreview)
        return;
    // Compression of the first directory: 1 becomes 7, found as the first entry of tag 259.
    std::vector<uint8_t> bytes = ReadBytes(path);
    // The first directory's offset sits in header bytes 4 to 7, assembled here low byte first, as
    // in a file in Intel byte order.
    const uint32_t ifd =
        uint32_t(bytes[4]) | uint32_t(bytes[5]) << 8 | uint32_t(bytes[6]) << 16 | uint32_t(bytes[7]) << 24;
    const uint16_t count = static_cast<uint16_t>(bytes[ifd] | bytes[ifd + 1] << 8);
    for (uint32_t i = 0; i < count; ++i) {
        // Each entry is 12 bytes: tag, type, count, then a 4-byte value field.
        const uint32_t entry = ifd + 2 + i * 12;
        // Tag 259 (Compression) is stored low byte first, as 03 01.
        if (bytes[entry] == 0x03 && bytes[entry + 1] == 0x01) {
            // A SHORT value sits at the start of the value field, so its low byte is byte 8 of the
            // entry. Only the first directory, the preview's, is scanned.
            bytes[entry + 8] = 7;
            break;
        }
    }
    WriteBytes(path, bytes);
}
