#pragma once

#include <cstdarg>
#include <cstdint>
#include <string>

#include <tiffio.h>

#include "base/FileDescriptor.h"
#include "preview/ByteSource.h"

// A TIFF file (or one in memory) open for reading through libtiff, holding little of the file in memory at a
// time. Strips up to kMaxBufferedStrip bytes are read one at a time into libtiff's buffer. A file with a
// larger strip (some writers put the whole image in a single strip) is mapped instead, and the pages of the
// strip that the decoder has passed are given back as rows are decoded; a page given back too early is simply
// read again.
class TiffFile
{
  public:
    static constexpr uint64_t kMaxBufferedStrip = uint64_t{4} << 20;

    // Tiff() is null when the file cannot be opened or is no TIFF. Library messages are dropped; no single
    // library allocation exceeds maxLibraryAlloc.
    TiffFile(const ByteSource &source, tmsize_t maxLibraryAlloc);
    TiffFile(const std::string &path, tmsize_t maxLibraryAlloc)
        : TiffFile(ByteSource::File(path), maxLibraryAlloc)
    {
    }
    ~TiffFile();
    TiffFile(const TiffFile &) = delete;
    TiffFile &operator=(const TiffFile &) = delete;

    TIFF *Tiff() const { return tiff_; }
    // The library's last error ("libtiff: TIFFReadDirectory: ..."), or empty.
    const std::string &LastError() const { return lastError_; }
    bool Mapped() const { return map_ != nullptr; }

    // Scanline reading of a stripped, contiguous image reports here that row has been decoded, the rows
    // arriving top to bottom.
    void RowDecoded(uint32_t row);

  private:
    static tmsize_t Read(thandle_t handle, void *buffer, tmsize_t size);
    static tmsize_t Write(thandle_t handle, void *buffer, tmsize_t size);
    static toff_t Seek(thandle_t handle, toff_t offset, int whence);
    static int Close(thandle_t handle);
    static toff_t Size(thandle_t handle);
    static int OnError(TIFF *, void *self, const char *module, const char *format, va_list args);
    static int Map(thandle_t handle, void **base, toff_t *size);
    static void Unmap(thandle_t handle, void *base, toff_t size);

    TIFF *Open(const std::string &name, tmsize_t maxLibraryAlloc);
    void FinishOpen();
    uint64_t LargestStrip() const;
    void Release(uint64_t from, uint64_t to);

    TFileDescriptor fd_;
    const uint8_t *memory_ = nullptr; // the bytes of a source in memory, read instead of fd_
    uint64_t position_ = 0;           // the read position in memory_
    uint64_t fileSize_ = 0;
    bool mapWanted_ = false;
    void *map_ = nullptr;
    TIFF *tiff_ = nullptr;
    uint32_t rowsPerStrip_ = 0;
    uint32_t height_ = 0;
    uint32_t strip_ = UINT32_MAX; // strip of the last decoded row
    uint64_t releasedTo_ = 0;
    std::string lastError_; // file offset up to which the current strip's pages were given back
};
