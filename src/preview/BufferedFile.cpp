/*
 * Opens a ByteSource as a stdio stream and records its size, taken from the source for bytes in
 * memory and from fstat for files, which also get a 256 KiB full buffer.
 */
#include "preview/BufferedFile.h"

#include <sys/stat.h>

BufferedFile::BufferedFile(const ByteSource &source)
{
    file_ = source.Open();
    if (!file_)
        return;
    if (source.InMemory()) {
        size_ = static_cast<int64_t>(source.Size());
        return;
    }
    std::setvbuf(file_, nullptr, _IOFBF, 256 * 1024);
    struct stat st
    {
    };
    if (fstat(fileno(file_), &st) == 0)
        size_ = st.st_size;
}

BufferedFile::~BufferedFile()
{
    if (file_)
        std::fclose(file_);
}

bool BufferedFile::Seek(int64_t offset)
{
    return offset >= 0 && fseeko(file_, offset, SEEK_SET) == 0;
}

bool BufferedFile::Read(void *data, size_t n)
{
    return std::fread(data, 1, n, file_) == n;
}
