#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

// The bytes a reader decodes: a file named by its path, or bytes in memory that the caller keeps alive
// while the reader runs (the fuzzers feed readers this way, without a file per input).
class ByteSource
{
  public:
    static ByteSource File(std::string path) { return ByteSource(std::move(path), false, nullptr, 0); }
    static ByteSource Memory(const uint8_t *data, size_t size) { return ByteSource({}, true, data, size); }

    bool InMemory() const { return inMemory_; }
    // The file's path; empty for bytes in memory.
    const std::string &Path() const { return path_; }
    const uint8_t *Data() const { return data_; }
    size_t Size() const { return size_; }

    // A stream over the bytes from their start, for reading; null when the file cannot be opened. The caller
    // closes it.
    std::FILE *Open() const;

  private:
    ByteSource(std::string path, bool inMemory, const uint8_t *data, size_t size)
        : path_(std::move(path)), inMemory_(inMemory), data_(data), size_(data ? size : 0)
    {
    }

    std::string path_;
    bool inMemory_ = false;
    const uint8_t *data_ = nullptr;
    size_t size_ = 0;
};
