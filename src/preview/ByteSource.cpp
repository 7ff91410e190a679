#include "preview/ByteSource.h"

std::FILE *ByteSource::Open() const
{
    if (!InMemory())
        return std::fopen(path_.c_str(), "rb");
    // fmemopen refuses an empty buffer; an empty stream is what a reader should see.
    if (size_ == 0)
        return std::fopen("/dev/null", "rb");
    return fmemopen(const_cast<uint8_t *>(data_), size_, "rb");
}
