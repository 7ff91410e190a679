#pragma once

#include <cstddef>
#include <sys/types.h>

// Whole reads and writes on a file descriptor, resumed after EINTR and after short transfers.

// Reads until size bytes are in buffer or the file ends; the count read, or -1 with errno on a read error.
ssize_t ReadFull(int fd, char *buffer, std::size_t size);

// Writes all size bytes; false with errno set when a write fails (ENOSPC when one writes nothing).
bool WriteAll(int fd, const char *buffer, std::size_t size);
