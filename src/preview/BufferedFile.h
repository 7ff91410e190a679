#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "preview/ByteSource.h"

// A read-only file, or bytes in memory, read through a large buffer, for the readers that parse formats
// themselves.
class BufferedFile
{
  public:
    explicit BufferedFile(const ByteSource &source);
    explicit BufferedFile(const std::string &path) : BufferedFile(ByteSource::File(path)) {}
    ~BufferedFile();
    BufferedFile(const BufferedFile &) = delete;
    BufferedFile &operator=(const BufferedFile &) = delete;

    bool IsOpen() const { return file_ != nullptr; }
    int64_t Size() const { return size_; }
    bool Seek(int64_t offset);
    // Reads exactly n bytes; false at the end of the file or on an error.
    bool Read(void *data, size_t n);
    // Reads exactly n bytes at offset.
    bool ReadAt(int64_t offset, void *data, size_t n) { return Seek(offset) && Read(data, n); }
    // The next byte, or -1 at the end of the file.
    int Get() { return std::getc(file_); }

  private:
    std::FILE *file_ = nullptr;
    int64_t size_ = 0;
};

inline uint16_t ReadLe16(const uint8_t *p)
{
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}
inline uint32_t ReadLe32(const uint8_t *p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
inline uint16_t ReadBe16(const uint8_t *p)
{
    return static_cast<uint16_t>(p[0] << 8 | p[1]);
}
inline uint32_t ReadBe32(const uint8_t *p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}
