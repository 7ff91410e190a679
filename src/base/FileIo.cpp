/*
 * Repeats read and write calls until the whole transfer is done, retrying after EINTR.
 */
#include "base/FileIo.h"

#include <cerrno>
#include <unistd.h>

ssize_t ReadFull(int fd, char *buffer, std::size_t size)
{
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::read(fd, buffer + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return -1;
        // End of file ends the loop early with a short count: when 10 bytes are asked and only 4
        // remain, 4 is returned.
        if (n == 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    return static_cast<ssize_t>(done);
}

bool WriteAll(int fd, const char *buffer, std::size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, buffer, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // A write of zero bytes sets no errno, so ENOSPC is set for the caller to read.
            if (n == 0)
                errno = ENOSPC;
            return false;
        }
        buffer += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}
