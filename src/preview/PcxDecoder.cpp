// PCX: 1-bit (1 to 4 planes), 4-bit, 8-bit paletted and 24-bit files, run-length encoded or plain.
#include "preview/ImageDecoder.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "preview/BufferedFile.h"
#include "preview/PcxHeader.h"
#include "preview/PreviewSize.h"
#include "preview/RowReducer.h"

namespace {

// Pixel data starts right after the header; ReadPalette seeks back here once it has read a palette
// from the end of the file.
constexpr int kHeaderSize = 128;
// A 0x0c marker byte followed by 256 R, G, B triples: 1 + 3 * 256 = 769 bytes.
constexpr int kVgaPaletteSize = 769;

// Decodes the run-length stream; a run may carry over from one scanline to the next.
class PcxLineReader
{
  public:
    // Reads from the file's current position, so it must be made after the header is consumed and
    // after any palette seek back to kHeaderSize.
    PcxLineReader(BufferedFile &file, bool encoded) : file_(file), encoded_(encoded) {}

    // Fills line completely. In an encoded file, a byte with both top bits set is a count in its
    // low six bits followed by the value: 0xc3 0x7f gives three bytes of 0x7f, and 0xc0 uses two
    // bytes and writes nothing. Plain files copy every byte, including those of 0xc0 and above.
    // Returns false if the file ends before the line is full, leaving the line partly written.
    bool ReadLine(std::vector<uint8_t> &line)
    {
        for (size_t i = 0; i < line.size();) {
            // The part of a run that did not fit in the previous line is written first.
            if (runLeft_ > 0) {
                const size_t n = std::min<size_t>(runLeft_, line.size() - i);
                std::fill_n(line.begin() + static_cast<ptrdiff_t>(i), n, runValue_);
                runLeft_ -= static_cast<int>(n);
                i += n;
                continue;
            }
            const int c = file_.Get();
            if (c < 0)
                return false;
            if (encoded_ && (c & 0xc0) == 0xc0) {
                const int v = file_.Get();
                if (v < 0)
                    return false;
                runLeft_ = c & 0x3f;
                runValue_ = static_cast<uint8_t>(v);
            } else {
                line[i++] = static_cast<uint8_t>(c);
            }
        }
        return true;
    }

  private:
    BufferedFile &file_;
    bool encoded_ = true;
    // Kept between calls, so a run can cross the end of a scanline.
    int runLeft_ = 0;
    uint8_t runValue_ = 0;
};

std::string Reason(const std::string &what)
{
    return "PCX " + what;
}

class PcxDecoder : public ImageDecoder
{
  public:
    DecodeResult Decode(const ByteSource &source, QSize target, ProgressReporter &progress) override
    {
        BufferedFile file(source);
        if (!file.IsOpen())
            return DecodeFailure("cannot open the file");
        std::string reason;
        const std::optional<PcxHeader> header = ReadHeader(file, reason);
        // Entries the palette does not fill stay opaque black; a two-plane 1-bit file, for
        // example, uses only 4 of the header's 16 colours.
        std::vector<uint32_t> palette(256, 0xff000000u);
        if (!header || !ReadPalette(file, *header, palette, reason))
            return DecodeFailure(reason);
        return ReadRows(file, *header, palette, target, progress);
    }

  private:
    enum class Layout { PlanarBits, Packed4, Paletted8, Rgb };

    // Depends on ReadHeader having accepted only the listed combinations. Eight bits in 3 or 4
    // planes gives Rgb, and Rgb reads only the first three planes.
    static Layout LayoutOf(const PcxHeader &h)
    {
        if (h.bitsPerPlane == 1)
            return Layout::PlanarBits;
        if (h.bitsPerPlane == 4)
            return Layout::Packed4;
        return h.planes == 1 ? Layout::Paletted8 : Layout::Rgb;
    }

    // Reads the header and checks it describes a layout read here.
    static std::optional<PcxHeader> ReadHeader(BufferedFile &file, std::string &reason)
    {
        uint8_t bytes[PcxHeader::kBytes] = {};
        if (!file.Read(bytes, PcxHeader::kBytes)) {
            reason = Reason("header cut");
            return std::nullopt;
        }
        std::optional<PcxHeader> h = ParsePcxHeader(bytes);
        // An encoding byte above 1 is refused with the same reason as a wrong first byte.
        if (!h || h->encoding > 1) {
            reason = Reason("signature missing");
            return std::nullopt;
        }
        // Width is xMax - xMin + 1, so xMin 0 and xMax 639 give 640; an inverted or empty range is
        // refused.
        if (h->Width() <= 0 || h->Height() <= 0 || h->Width() * h->Height() > kMaxImagePixels) {
            reason = Reason("header claims " + PixelCount(h->Width(), h->Height()));
            return std::nullopt;
        }
        const int bits = h->bitsPerPlane;
        const int planes = h->planes;
        const bool known = (bits == 1 && planes >= 1 && planes <= 4) || (bits == 4 && planes == 1) ||
                           (bits == 8 && (planes == 1 || planes == 3 || planes == 4));
        if (!known) {
            reason = Reason(std::to_string(planes) + " planes of " + std::to_string(bits) + " bits");
            return std::nullopt;
        }
        // Each plane's line must hold the width's bits; 640 pixels of 1 bit need at least 80
        // bytes.
        if (int64_t{h->bytesPerLine} * 8 < h->Width() * bits) {
            reason = Reason(std::to_string(h->bytesPerLine) + " bytes per line for " +
                            std::to_string(h->Width()) + " pixels");
            return std::nullopt;
        }
        return h;
    }

    // The 256-colour palette at the end of the file, the header's 16 colours, or black and white.
    static bool ReadPalette(BufferedFile &file, const PcxHeader &h, std::vector<uint32_t> &palette,
                            std::string &reason)
    {
        const uint8_t *entries = h.egaPalette;
        uint8_t vga[kVgaPaletteSize];
        int count = 16;
        if (LayoutOf(h) == Layout::Paletted8) {
            // The file must be long enough to hold both the header and the palette. The last 769
            // bytes must begin with 0x0c. Reading then returns to kHeaderSize, where the rows
            // start.
            if (file.Size() < kHeaderSize + kVgaPaletteSize || !file.Seek(file.Size() - kVgaPaletteSize) ||
                !file.Read(vga, kVgaPaletteSize) || vga[0] != 0x0c || !file.Seek(kHeaderSize)) {
                reason = Reason("256-colour palette missing at the end of the file");
                return false;
            }
            entries = vga + 1;
            count = 256;
        } else if (h.bitsPerPlane == 1 && h.planes == 1) {
            // One-plane 1-bit files ignore the header palette and use black for 0 and white for 1.
            palette[0] = 0xff000000u;
            palette[1] = 0xffffffffu;
            return true;
        }
        // Converts each R, G, B triple into opaque 0xAARRGGBB.
        for (int i = 0; i < count; ++i)
            palette[i] = 0xff000000u | uint32_t(entries[3 * i]) << 16 | uint32_t(entries[3 * i + 1]) << 8 |
                         entries[3 * i + 2];
        return true;
    }

    static DecodeResult ReadRows(BufferedFile &file, const PcxHeader &h, const std::vector<uint32_t> &palette,
                                 QSize target, ProgressReporter &progress)
    {
        const Layout layout = LayoutOf(h);
        const int planes = h.planes;
        const int bytesPerLine = h.bytesPerLine;
        const int w = static_cast<int>(h.Width());
        const int ht = static_cast<int>(h.Height());
        RowReducer reducer(w, ht, PreviewSize(w, ht, target));
        PcxLineReader reader(file, h.encoding == 1);
        // The planes of one scanline are stored one after another; plane p begins at p *
        // bytesPerLine.
        std::vector<uint8_t> line(size_t(bytesPerLine) * planes);
        std::vector<uint32_t> row(w);
        // A single pass, counted in rows.
        progress.BeginPass(0, 1, ht);
        for (int y = 0; y < ht; ++y) {
            // A short file fails with no picture, even if some rows were already read.
            if (!reader.ReadLine(line))
                return DecodeFailure(
                    Reason("rows end at row " + std::to_string(y) + " of " + std::to_string(ht)));
            const uint8_t *s = line.data();
            switch (layout) {
            case Layout::PlanarBits:
                for (int x = 0; x < w; ++x) {
                    int index = 0;
                    for (int p = 0; p < planes; ++p)
                        index |= ((s[p * bytesPerLine + x / 8] >> (7 - x % 8)) & 1) << p;
                    row[x] = palette[index];
                }
                break;
            case Layout::Packed4:
                for (int x = 0; x < w; ++x)
                    row[x] = palette[(s[x / 2] >> (x % 2 ? 0 : 4)) & 0x0f];
                break;
            case Layout::Paletted8:
                for (int x = 0; x < w; ++x)
                    row[x] = palette[s[x]];
                break;
            case Layout::Rgb: {
                const uint8_t *r = s;
                const uint8_t *g = s + bytesPerLine;
                const uint8_t *b = s + 2 * bytesPerLine;
                for (int x = 0; x < w; ++x)
                    row[x] = 0xff000000u | uint32_t(r[x]) << 16 | uint32_t(g[x]) << 8 | b[x];
                break;
            }
            }
            reducer.AddRow(y, row.data());
            // When the reporter asks to stop, the loop ends and the rows added so far go to
            // ReducedPicture.
            if (!progress.Advance(y + 1))
                break;
        }
        return ReducedPicture(reducer, progress);
    }
};

} // namespace

std::unique_ptr<ImageDecoder> MakePcxDecoder()
{
    return std::make_unique<PcxDecoder>();
}
