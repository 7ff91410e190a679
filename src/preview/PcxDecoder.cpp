// PCX: 1-bit (1 to 4 planes), 4-bit, 8-bit paletted and 24-bit files, run-length encoded or plain.
#include "preview/ImageDecoder.h"

#include <algorithm>
#include <vector>

#include "preview/BufferedFile.h"
#include "preview/PreviewSize.h"
#include "preview/RowReducer.h"

namespace {

constexpr int kHeaderSize = 128;
constexpr int kVgaPaletteSize = 769;

// Decodes the run-length stream; a run may carry over from one scanline to the next.
class PcxLineReader
{
  public:
    PcxLineReader(BufferedFile &file, bool encoded) : file_(file), encoded_(encoded) {}

    bool ReadLine(std::vector<uint8_t> &line)
    {
        for (size_t i = 0; i < line.size();) {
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
    int runLeft_ = 0;
    uint8_t runValue_ = 0;
};

class PcxDecoder : public ImageDecoder
{
  public:
    DecodeResult Decode(const std::string &path, QSize target, ProgressReporter &progress) override
    {
        DecodeResult result;
        BufferedFile file(path);
        uint8_t h[kHeaderSize] = {};
        if (!file.IsOpen() || !file.Read(h, kHeaderSize) || h[0] != 0x0a || h[2] > 1)
            return result;
        const int bits = h[3];
        const int planes = h[65];
        const int bytesPerLine = ReadLe16(h + 66);
        const int64_t width = int64_t{ReadLe16(h + 8)} - ReadLe16(h + 4) + 1;
        const int64_t height = int64_t{ReadLe16(h + 10)} - ReadLe16(h + 6) + 1;
        if (width <= 0 || height <= 0 || width * height > kMaxImagePixels)
            return result;
        const bool planarBits = bits == 1 && planes >= 1 && planes <= 4;
        const bool packed4 = bits == 4 && planes == 1;
        const bool paletted8 = bits == 8 && planes == 1;
        const bool rgb = bits == 8 && (planes == 3 || planes == 4);
        if (!planarBits && !packed4 && !paletted8 && !rgb)
            return result;
        if (int64_t{bytesPerLine} * 8 < width * bits)
            return result;

        std::vector<uint32_t> palette(256, 0xff000000u);
        if (paletted8) {
            uint8_t vga[kVgaPaletteSize];
            if (file.Size() < kHeaderSize + kVgaPaletteSize || !file.Seek(file.Size() - kVgaPaletteSize) ||
                !file.Read(vga, kVgaPaletteSize) || vga[0] != 0x0c || !file.Seek(kHeaderSize))
                return result;
            for (int i = 0; i < 256; ++i)
                palette[i] = 0xff000000u | uint32_t(vga[1 + 3 * i]) << 16 | uint32_t(vga[2 + 3 * i]) << 8 |
                             vga[3 + 3 * i];
        } else if (bits == 1 && planes == 1) {
            palette[0] = 0xff000000u;
            palette[1] = 0xffffffffu;
        } else {
            for (int i = 0; i < 16; ++i)
                palette[i] = 0xff000000u | uint32_t(h[16 + 3 * i]) << 16 | uint32_t(h[17 + 3 * i]) << 8 |
                             h[18 + 3 * i];
        }

        const int w = static_cast<int>(width);
        const int ht = static_cast<int>(height);
        RowReducer reducer(w, ht, PreviewSize(w, ht, target));
        PcxLineReader reader(file, h[2] == 1);
        std::vector<uint8_t> line(size_t(bytesPerLine) * planes);
        std::vector<uint32_t> row(w);
        progress.BeginPass(0, 1, ht);
        for (int y = 0; y < ht; ++y) {
            if (!reader.ReadLine(line))
                return result;
            const uint8_t *s = line.data();
            if (planarBits) {
                for (int x = 0; x < w; ++x) {
                    int index = 0;
                    for (int p = 0; p < planes; ++p)
                        index |= ((s[p * bytesPerLine + x / 8] >> (7 - x % 8)) & 1) << p;
                    row[x] = palette[index];
                }
            } else if (packed4) {
                for (int x = 0; x < w; ++x)
                    row[x] = palette[(s[x / 2] >> (x % 2 ? 0 : 4)) & 0x0f];
            } else if (paletted8) {
                for (int x = 0; x < w; ++x)
                    row[x] = palette[s[x]];
            } else {
                const uint8_t *r = s;
                const uint8_t *g = s + bytesPerLine;
                const uint8_t *b = s + 2 * bytesPerLine;
                for (int x = 0; x < w; ++x)
                    row[x] = 0xff000000u | uint32_t(r[x]) << 16 | uint32_t(g[x]) << 8 | b[x];
            }
            reducer.AddRow(y, row.data());
            if (!progress.Advance(y + 1))
                break;
        }
        result.status = progress.Stopped() ? DecodeStatus::Stopped : DecodeStatus::Completed;
        result.picture = reducer.Take();
        return result;
    }
};

} // namespace

std::unique_ptr<ImageDecoder> MakePcxDecoder()
{
    return std::make_unique<PcxDecoder>();
}
