/*
 * Gives libtiff read access to a TIFF held in a file or in memory through client callbacks,
 * keeping the file's share of memory small. The constructor opens the file once to measure its
 * largest strip. If that strip exceeds kMaxBufferedStrip, it opens the file again with mapping
 * allowed. While rows are decoded, RowDecoded estimates how far the decoder has moved through the
 * current mapped strip and gives back the pages behind it through Release. Library errors are
 * stored in lastError_ and warnings are dropped. Closing the TIFF in the destructor unmaps through
 * Unmap.
 */
#include "preview/TiffFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The decoder's place in a mapped strip is estimated from the rows decoded, as if the strip's bytes were
// spread evenly over its rows; pages are given back this far behind the estimate, in steps of kReleaseStep.
constexpr uint64_t kReleaseLag = uint64_t{1} << 20;
// Small releases are grouped, so madvise is called at most once per 256 KiB of progress.
constexpr uint64_t kReleaseStep = uint64_t{256} << 10;

int Silent(TIFF *, void *, const char *, const char *, va_list)
{
    return 1;
}

} // namespace

TiffFile::TiffFile(const ByteSource &source, tmsize_t maxLibraryAlloc)
{
    const std::string &path = source.Path();
    if (source.InMemory()) {
        // memory_ is never null for a memory source, even an empty one, so every callback takes
        // its memory branch.
        static const uint8_t kEmpty = 0;
        memory_ = source.Data() ? source.Data() : &kEmpty;
        fileSize_ = source.Size();
        tiff_ = Open("memory", maxLibraryAlloc);
        if (tiff_)
            FinishOpen();
        return;
    }
    fd_ = TFileDescriptor(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd_.Valid())
        return;
    struct stat st
    {
    };
    // Devices, pipes and directories are refused, so tiff_ stays null for them.
    if (fstat(fd_.Get(), &st) != 0 || !S_ISREG(st.st_mode))
        return;
    fileSize_ = static_cast<uint64_t>(st.st_size);
    tiff_ = Open(path, maxLibraryAlloc);
    // libtiff asks for the mapping while it opens the file, so turning mapping on needs a second
    // open.
    if (tiff_ && LargestStrip() > kMaxBufferedStrip) {
        TIFFClose(tiff_);
        mapWanted_ = true;
        tiff_ = Open(path, maxLibraryAlloc);
    }
    if (tiff_)
        FinishOpen();
}

void TiffFile::FinishOpen()
{
    TIFFGetField(tiff_, TIFFTAG_IMAGELENGTH, &height_);
    // These values drive RowDecoded. With libtiff's very large default rows-per-strip, every row
    // falls in strip 0.
    TIFFGetFieldDefaulted(tiff_, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip_);
}

TiffFile::~TiffFile()
{
    if (tiff_)
        TIFFClose(tiff_); // unmaps through Unmap
}

TIFF *TiffFile::Open(const std::string &name, tmsize_t maxLibraryAlloc)
{
    // Each open starts reading from the first byte, including the second open of a mapped file.
    position_ = 0;
    if (!memory_ && ::lseek(fd_.Get(), 0, SEEK_SET) != 0) // libtiff reads the header from where the file stands
        return nullptr;
    TIFFOpenOptions *options = TIFFOpenOptionsAlloc();
    if (!options)
        return nullptr;
    TIFFOpenOptionsSetMaxSingleMemAlloc(options, maxLibraryAlloc);
    // Errors go to OnError for this object, so LastError reports the library's message.
    TIFFOpenOptionsSetErrorHandlerExtR(options, &OnError, this);
    TIFFOpenOptionsSetWarningHandlerExtR(options, &Silent, nullptr);
    TIFF *tiff = TIFFClientOpenExt(name.c_str(), "r", this, &Read, &Write, &Seek, &Close, &Size, &Map, &Unmap,
                                   options);
    TIFFOpenOptionsFree(options);
    return tiff;
}

uint64_t TiffFile::LargestStrip() const
{
    uint64_t largest = 0;
    const uint32_t count = TIFFNumberOfStrips(tiff_);
    for (uint32_t strip = 0; strip < count; ++strip)
        largest = std::max(largest, TIFFGetStrileByteCount(tiff_, strip));
    return largest;
}

void TiffFile::RowDecoded(uint32_t row)
{
    // Only a mapped file has pages to give back, and a row past the image height is ignored, which
    // keeps height_ - first from underflowing below.
    if (!map_ || rowsPerStrip_ == 0 || row >= height_)
        return;
    const uint32_t strip = row / rowsPerStrip_;
    if (strip != strip_) {
        // Entering a new strip gives back all of the previous one's pages.
        if (strip_ != UINT32_MAX) { // the decoder is done with the previous strip
            const uint64_t offset = TIFFGetStrileOffset(tiff_, strip_);
            Release(offset, offset + TIFFGetStrileByteCount(tiff_, strip_));
        }
        strip_ = strip;
        releasedTo_ = TIFFGetStrileOffset(tiff_, strip);
    }
    const uint64_t offset = TIFFGetStrileOffset(tiff_, strip);
    const uint64_t bytes = std::min(TIFFGetStrileByteCount(tiff_, strip), fileSize_);
    const uint64_t first = uint64_t{strip} * rowsPerStrip_;
    const uint64_t rows = std::min<uint64_t>(rowsPerStrip_, height_ - first);
    // The strip's bytes are assumed to be spread evenly over its rows. For example, an 8 MiB strip
    // of 100 rows with row 50 done gives passed = 8 MiB * 51 / 100, about 4.08 MiB. Pages up to
    // about 3.08 MiB past the offset, rounded down to a page, are then released once that is 256
    // KiB beyond releasedTo_.
    const uint64_t passed =
        static_cast<uint64_t>(static_cast<double>(bytes) * double(row + 1 - first) / double(rows));
    if (passed < kReleaseLag)
        return;
    const auto page = static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
    const uint64_t to = (offset + passed - kReleaseLag) / page * page;
    if (to >= releasedTo_ + kReleaseStep) {
        Release(releasedTo_, to);
        releasedTo_ = to;
    }
}

// Gives back the whole pages of the mapping inside the file range [from, to).
void TiffFile::Release(uint64_t from, uint64_t to)
{
    const auto page = static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
    to = std::min(to, fileSize_);
    // Only pages lying wholly inside the range are released: from is rounded up and to is rounded
    // down. The mapping starts at file offset 0, so file offsets are also offsets into it.
    from = (from + page - 1) / page * page;
    to = to / page * page;
    if (to > from)
        madvise(static_cast<char *>(map_) + from, to - from, MADV_DONTNEED);
}

int TiffFile::OnError(TIFF *, void *self, const char *module, const char *format, va_list args)
{
    char text[512];
    // Messages longer than 511 characters are cut, and each error replaces the last one.
    std::vsnprintf(text, sizeof text, format, args);
    std::string &error = static_cast<TiffFile *>(self)->lastError_;
    error = "libtiff: ";
    if (module)
        error += std::string(module) + ": ";
    error += text;
    return 1;
}

tmsize_t TiffFile::Read(thandle_t handle, void *buffer, tmsize_t size)
{
    auto *self = static_cast<TiffFile *>(handle);
    auto *out = static_cast<char *>(buffer);
    if (self->memory_) {
        // A seek past the end, or one that wrapped around, leaves at least equal to fileSize_, so
        // the read returns 0 bytes.
        const uint64_t at = std::min(self->position_, self->fileSize_);
        const uint64_t n =
            std::min<uint64_t>(static_cast<uint64_t>(std::max<tmsize_t>(size, 0)), self->fileSize_ - at);
        std::memcpy(out, self->memory_ + at, n);
        self->position_ = at + n;
        return static_cast<tmsize_t>(n);
    }
    tmsize_t done = 0;
    // Interrupted reads are retried. End of file or an error ends the loop, and a short count is
    // returned.
    while (done < size) {
        const ssize_t n = ::read(self->fd_.Get(), out + done, static_cast<size_t>(size - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += n;
    }
    return done;
}

tmsize_t TiffFile::Write(thandle_t, void *, tmsize_t)
{
    // The file is only ever opened for reading, so nothing is written.
    return 0;
}

toff_t TiffFile::Seek(thandle_t handle, toff_t offset, int whence)
{
    auto *self = static_cast<TiffFile *>(handle);
    if (self->memory_) {
        const uint64_t base = whence == SEEK_CUR ? self->position_ : whence == SEEK_END ? self->fileSize_ : 0;
        self->position_ = base + offset; // toff_t is unsigned: a step back wraps around as it should
        return self->position_;
    }
    const off_t at = ::lseek(static_cast<TiffFile *>(handle)->fd_.Get(), static_cast<off_t>(offset), whence);
    // A failed lseek reports the all-ones offset.
    return at < 0 ? static_cast<toff_t>(-1) : static_cast<toff_t>(at);
}

int TiffFile::Close(thandle_t)
{
    // The descriptor stays with fd_ and is not closed here.
    return 0;
}

toff_t TiffFile::Size(thandle_t handle)
{
    return static_cast<TiffFile *>(handle)->fileSize_;
}

int TiffFile::Map(thandle_t handle, void **base, toff_t *size)
{
    auto *self = static_cast<TiffFile *>(handle);
    if (self->memory_) { // already in memory: libtiff reads the strips in place
        // An empty buffer is not offered as a mapping, so libtiff falls back to Read.
        if (self->fileSize_ == 0)
            return 0;
        *base = const_cast<uint8_t *>(self->memory_);
        *size = self->fileSize_;
        return 1;
    }
    // A file is mapped only after the constructor has found a strip larger than kMaxBufferedStrip.
    if (!self->mapWanted_ || self->fileSize_ == 0)
        return 0;
    void *map = mmap(nullptr, self->fileSize_, PROT_READ, MAP_PRIVATE, self->fd_.Get(), 0);
    if (map == MAP_FAILED)
        return 0;
    self->map_ = map;
    *base = map;
    *size = self->fileSize_;
    return 1;
}

void TiffFile::Unmap(thandle_t handle, void *base, toff_t size)
{
    // Memory that belongs to the source is never unmapped.
    if (static_cast<TiffFile *>(handle)->memory_)
        return;
    munmap(base, size);
    // Clearing map_ makes RowDecoded stop releasing pages.
    static_cast<TiffFile *>(handle)->map_ = nullptr;
}
