#include "preview/QuarterTurn.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <new>
#include <utility>

namespace {

// Rows turned between two hand-backs of memory: enough to amortise the call, few enough that the source
// shrinks about as fast as the turned picture grows.
constexpr int kBandRows = 64;

// Hands back to the system the whole pages of [begin, end), which nobody reads again.
void Release(const uchar *begin, const uchar *end)
{
    static const auto page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    const uintptr_t first = (reinterpret_cast<uintptr_t>(begin) + page - 1) / page * page;
    const uintptr_t last = reinterpret_cast<uintptr_t>(end) / page * page;
    if (last > first)
        madvise(reinterpret_cast<void *>(first), last - first, MADV_DONTNEED);
}

} // namespace

QImage QuarterTurned(QImage picture, int orientation)
{
    if (orientation < 5 || orientation > 8 || picture.isNull())
        return picture;
    if (picture.depth() != 32)
        picture = std::move(picture).convertToFormat(QImage::Format_ARGB32);
    const int w = picture.width();
    const int h = picture.height();
    QImage turned(h, w, picture.format());
    if (turned.isNull())
        throw std::bad_alloc();
    turned.setDotsPerMeterX(picture.dotsPerMeterY());
    turned.setDotsPerMeterY(picture.dotsPerMeterX());
    // Source pixel (x, y) lands in column y or h - 1 - y of row x or w - 1 - x.
    const bool fromRight = orientation == 6 || orientation == 7;
    const bool fromBottom = orientation == 7 || orientation == 8;
    // A picture shared with another owner is only read; its memory is that owner's too.
    const bool release = picture.isDetached();
    const uchar *source = picture.constBits();
    const qsizetype sourceLine = picture.bytesPerLine();
    uchar *target = turned.bits();
    const qsizetype targetLine = turned.bytesPerLine();
    for (int bandEnd = h; bandEnd > 0; bandEnd -= kBandRows) {
        const int bandStart = std::max(0, bandEnd - kBandRows);
        // Column by column of the band, so that each target row receives a run of neighbouring pixels.
        for (int x = 0; x < w; ++x) {
            auto *out = reinterpret_cast<uint32_t *>(target + (fromBottom ? w - 1 - x : x) * targetLine);
            for (int y = bandStart; y < bandEnd; ++y)
                out[fromRight ? h - 1 - y : y] =
                    reinterpret_cast<const uint32_t *>(source + y * sourceLine)[x];
        }
        if (release)
            Release(source + bandStart * sourceLine, source + h * sourceLine);
    }
    return turned;
}
