#pragma once

#include <unistd.h>

// Owns one open file descriptor and closes it when it goes, unless it was closed or released before.
class TFileDescriptor
{
  public:
    explicit TFileDescriptor(int fd = -1) : fd_(fd) {}
    TFileDescriptor(const TFileDescriptor &) = delete;
    TFileDescriptor &operator=(const TFileDescriptor &) = delete;
    TFileDescriptor(TFileDescriptor &&other) noexcept : fd_(other.Release()) {}
    TFileDescriptor &operator=(TFileDescriptor &&other) noexcept
    {
        if (this != &other) {
            Reset();
            fd_ = other.Release();
        }
        return *this;
    }
    ~TFileDescriptor() { Reset(); }

    int Get() const { return fd_; }
    bool Valid() const { return fd_ >= 0; }
    // Closes now and reports whether close succeeded (false when nothing was open).
    bool Close()
    {
        const int fd = Release();
        return fd >= 0 && ::close(fd) == 0;
    }
    int Release()
    {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }
    void Reset()
    {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
    }

  private:
    int fd_ = -1;
};
