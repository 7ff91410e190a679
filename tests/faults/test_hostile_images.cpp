// Broken and hostile image files of every format go through the view with the progress hook installed:
// truncated, bit-flipped and with headers that claim huge sizes. No crash, no hang (the test's timeout),
// memory stays bounded, and the busy state always ends.
#include <cstdlib>
#include <map>
#include <sys/resource.h>

#include <QString>

#include <gtest/gtest.h>

#include "faults/FaultSupport.h"
#include "preview/BusyState.h"
#include "preview/ImageLibProgress.h"
#include "preview/TPMultiImage.h"
#include "support/ScopedRestore.h"

namespace {

// The main window's gauge, browsing controls and cursor, as the hook drives them.
class TBusyWindow : public IBusyWindow
{
  public:
    int32_t Gauge = 0;
    bool GaugeVisible = false;
    bool BrowsingEnabled = true;
    bool HourGlass = false;
    int Reports = 0;

    bool TerminateRequested() const override { return false; }
    void ProcessMessages() override { ++Reports; }
    int32_t GaugeProgress() const override { return Gauge; }
    void SetGaugeProgress(int32_t value) override
    {
        if (value != Gauge && value >= 0 && value <= 100)
            Gauge = value;
    }
    void SetGaugeVisible(bool visible) override { GaugeVisible = visible; }
    void DisableBrowsing() override
    {
        BrowsingEnabled = false;
        HourGlass = true;
    }
    void EnableBrowsing() override
    {
        BrowsingEnabled = true;
        HourGlass = false;
    }
};

void PutLe16(std::string &b, std::size_t at, uint16_t v)
{
    if (at + 2 <= b.size()) {
        b[at] = static_cast<char>(v & 0xff);
        b[at + 1] = static_cast<char>(v >> 8);
    }
}

void PutBe16(std::string &b, std::size_t at, uint16_t v)
{
    if (at + 2 <= b.size()) {
        b[at] = static_cast<char>(v >> 8);
        b[at + 1] = static_cast<char>(v & 0xff);
    }
}

void PutLe32(std::string &b, std::size_t at, uint32_t v)
{
    PutLe16(b, at, static_cast<uint16_t>(v & 0xffff));
    PutLe16(b, at + 2, static_cast<uint16_t>(v >> 16));
}

void PutBe32(std::string &b, std::size_t at, uint32_t v)
{
    PutBe16(b, at, static_cast<uint16_t>(v >> 16));
    PutBe16(b, at + 2, static_cast<uint16_t>(v & 0xffff));
}

uint32_t Crc32(const char *data, std::size_t n)
{
    uint32_t crc = 0xffffffffu;
    for (std::size_t i = 0; i < n; ++i) {
        crc ^= static_cast<uint8_t>(data[i]);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1)));
    }
    return ~crc;
}

// The header with its width and height fields set to huge values; the checksums that guard them are made
// right again, so that the readers believe the sizes.
std::string OversizeHeader(const std::string &format, std::string b, uint32_t huge)
{
    const uint16_t huge16 = static_cast<uint16_t>(std::min<uint32_t>(huge, 0xffff));
    if (format == "png" && b.size() > 33) {
        PutBe32(b, 16, huge);
        PutBe32(b, 20, huge);
        PutBe32(b, 29, Crc32(b.data() + 12, 17));
    } else if (format == "bmp") {
        PutLe32(b, 18, huge);
        PutLe32(b, 22, huge);
    } else if (format == "gif" && b.size() > 13) {
        PutLe16(b, 6, huge16);
        PutLe16(b, 8, huge16);
        const uint8_t flags = static_cast<uint8_t>(b[10]);
        const std::size_t descriptor = 13 + ((flags & 0x80) ? 3u * (2u << (flags & 7)) : 0u);
        const std::size_t at = b.find('\x2c', descriptor);
        if (at != std::string::npos) {
            PutLe16(b, at + 5, huge16);
            PutLe16(b, at + 7, huge16);
        }
    } else if (format == "pcx") {
        PutLe16(b, 8, huge16);  // xmax
        PutLe16(b, 10, huge16); // ymax
        PutLe16(b, 66, huge16); // bytes per line
    } else if (format == "jpg") {
        for (std::size_t i = 2; i + 9 < b.size(); ++i) {
            const uint8_t m = static_cast<uint8_t>(b[i + 1]);
            if (static_cast<uint8_t>(b[i]) == 0xff && (m == 0xc0 || m == 0xc1 || m == 0xc2)) {
                PutBe16(b, i + 5, huge16);
                PutBe16(b, i + 7, huge16);
                break;
            }
        }
    } else if (format == "tif" && b.size() > 8 && b[0] == 'I') {
        const uint32_t ifd = static_cast<uint8_t>(b[4]) | static_cast<uint8_t>(b[5]) << 8 |
                             static_cast<uint8_t>(b[6]) << 16 |
                             static_cast<uint32_t>(static_cast<uint8_t>(b[7])) << 24;
        if (ifd + 2 <= b.size()) {
            const unsigned entries = static_cast<uint8_t>(b[ifd]) | static_cast<uint8_t>(b[ifd + 1]) << 8;
            for (unsigned e = 0; e < entries && ifd + 2 + 12 * (e + 1) <= b.size(); ++e) {
                const std::size_t at = ifd + 2 + 12 * e;
                const unsigned tag = static_cast<uint8_t>(b[at]) | static_cast<uint8_t>(b[at + 1]) << 8;
                const unsigned type = static_cast<uint8_t>(b[at + 2]) | static_cast<uint8_t>(b[at + 3]) << 8;
                if (tag == 256 || tag == 257 || tag == 278) { // width, length, rows per strip
                    if (type == 3)
                        PutLe16(b, at + 8, huge16);
                    else
                        PutLe32(b, at + 8, huge);
                }
            }
        }
    }
    return b;
}

std::string FlipBits(std::string b, unsigned seed, int flips)
{
    uint32_t x = 0x9e3779b9u * (seed + 1);
    for (int i = 0; i < flips && !b.empty(); ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        // Mostly in the first kilobyte, where the headers and tables are.
        const std::size_t span = (i % 2 == 0) ? std::min<std::size_t>(b.size(), 1024) : b.size();
        b[x % span] = static_cast<char>(b[x % span] ^ (1 << ((x >> 16) % 8)));
    }
    return b;
}

long MaxRssKiB()
{
    struct rusage usage
    {
    };
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

TEST(HostileImages, NoCrashNoRunawayMemoryAndTheBusyStateEnds)
{
    TScratchDir scratch(FastScratchBase());
#ifndef DRALVO_UNDER_ASAN
    // Address space of 3 GiB: a reader that tries to allocate what a hostile header claims fails inside the
    // load (which absorbs it) instead of taking the machine's memory.
    const rlimit limit{3ul << 30, 3ul << 30};
    ASSERT_EQ(::setrlimit(RLIMIT_AS, &limit), 0);
#endif
    // Each format as ImageMagick writes it (a photo-like gradient with noise, so that every reader has real
    // work to do), kept under tests/data so that the variants below are the same bytes in every run:
    //   convert -seed 7 -size 96x64 gradient:navy-orange -attenuate 0.4 +noise Gaussian -strip original.<ext>
    const char *data = std::getenv("DRALVO_TEST_DATA");
    const std::string dataDir = data ? data : "tests/data";
    const char *const formats[] = {"jpg", "gif", "bmp", "pcx", "png", "tif"};
    std::map<std::string, std::string> originals;
    for (const char *format : formats) {
        originals[format] = ReadFileBytes(dataDir + "/hostile/original." + format).value_or(std::string());
        ASSERT_FALSE(originals[format].empty()) << format;
    }

    TBusyWindow busy;
    const testsupport::TScopedHook progress(
        ImageLibProgress, [&](int16_t percent) { return DecodeProgressStep(busy, percent); });
    const testsupport::TScopedHook loadEnded(ImageLibLoadEnded, [&] { EndUnfinishedLoad(busy); });
    int messages = 0;
    const testsupport::TScopedHook information(ImageLibInformation, [&](const QString &) { ++messages; });

    TPMultiImage view;
    view.resize(185, 185);
    const long baseline = MaxRssKiB();
    int loads = 0;
    int completed = 0;
    for (const char *format : formats) {
        const std::string &original = originals[format];
        std::vector<std::pair<std::string, std::string>> variants = {{"original", original}};
        for (const std::size_t cut : {std::size_t{0}, std::size_t{1}, std::size_t{10}, original.size() / 3,
                                      original.size() / 2, original.size() - 1})
            variants.push_back({"cut at " + std::to_string(cut), original.substr(0, cut)});
        for (unsigned seed = 0; seed < 24; ++seed)
            variants.push_back({"flipped #" + std::to_string(seed), FlipBits(original, seed, 1 + seed % 8)});
        // One row of 200 million pixels in a file of a few hundred bytes.
        if (std::string(format) == "bmp") {
            std::string wide = original.substr(0, 200);
            PutLe32(wide, 18, 0x0c004010u);
            PutLe32(wide, 22, 1);
            variants.push_back({"one huge row", wide});
        }
        for (const uint32_t huge : {0u, 65535u, 0x7fffffffu, 0xffffffffu}) {
            const std::string oversized = OversizeHeader(format, original, huge);
            variants.push_back({"size " + std::to_string(huge), oversized});
            variants.push_back(
                {"size " + std::to_string(huge) + ", cut", oversized.substr(0, oversized.size() / 2)});
        }

        for (const auto &[what, bytes] : variants) {
            SCOPED_TRACE(std::string(format) + " " + what);
            const std::string path = scratch.Path() + "/hostile." + format;
            WriteFileBytes(path, bytes);
            view.SetImageName(path);
            ++loads;
            completed += view.LastLoadSucceeded() ? 1 : 0;
            EXPECT_FALSE(busy.GaugeVisible) << "the gauge stayed up";
            EXPECT_TRUE(busy.BrowsingEnabled) << "the browsing controls stayed disabled";
            EXPECT_FALSE(busy.HourGlass) << "the hourglass stayed on";
            EXPECT_EQ(view.ImageFileSize(), static_cast<int64_t>(bytes.size()));
            EXPECT_LT(MaxRssKiB() - baseline, 512 * 1024) << "memory ran away";
            if (what == "original") {
                EXPECT_TRUE(view.LastLoadSucceeded());
                EXPECT_EQ(view.ImageWidth(), 96);
                EXPECT_EQ(view.ImageHeight(), 64);
            }
        }
    }
    // Inputs the fuzzers found, kept as they were found. Those named "-fails" must end as a failed read.
    const std::string corpus = dataDir + "/corpus";
    for (const std::string &name : ListDirectory(corpus)) {
        SCOPED_TRACE(name);
        view.SetImageName(corpus + "/" + name);
        ++loads;
        EXPECT_FALSE(busy.GaugeVisible || !busy.BrowsingEnabled || busy.HourGlass)
            << "the busy state stayed on";
        EXPECT_LT(MaxRssKiB() - baseline, 512 * 1024) << "memory ran away";
        if (name.find("-fails.") != std::string::npos) {
            EXPECT_FALSE(view.LastLoadSucceeded());
        }
    }
    std::printf(
        "[ images ] %d loads of broken and hostile files, %d decoded whole, %d failure messages, peak "
        "memory %ld KiB above the start\n",
        loads, completed, messages, MaxRssKiB() - baseline);
    EXPECT_GT(busy.Reports, loads) << "the progress hook was hardly driven";
}

} // namespace
