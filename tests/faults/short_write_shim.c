// An LD_PRELOAD shim that makes writes to regular files come up short, for the fault tests.
//
// DRALVO_WRITE_HALF=1      every write to a regular file takes at most half of what it is given (at least
//                          one byte), as a slow or interrupted device may; a correct writer loops on.
// DRALVO_WRITE_LIMIT=K     regular files take K more bytes in all: the write that crosses the limit is cut
//                          short and every later one fails with ENOSPC, as on a disk that fills up.
// Writes to anything else (the terminal, pipes) pass through untouched.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

typedef ssize_t (*write_fn)(int, const void *, size_t);

static long long remaining = -1; // -1: no limit
static int half = 0;
static int configured = 0;

static void configure(void)
{
    configured = 1;
    const char *limit = getenv("DRALVO_WRITE_LIMIT");
    if (limit && *limit)
        remaining = atoll(limit);
    const char *halfText = getenv("DRALVO_WRITE_HALF");
    half = halfText && *halfText == '1';
}

ssize_t write(int fd, const void *buffer, size_t count)
{
    static write_fn real = NULL;
    if (!real)
        real = (write_fn)dlsym(RTLD_NEXT, "write");
    if (!configured)
        configure();
    struct stat st;
    if (count == 0 || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        return real(fd, buffer, count);
    if (half && count > 1)
        count /= 2;
    if (remaining >= 0) {
        if (remaining == 0) {
            errno = ENOSPC;
            return -1;
        }
        if ((long long)count > remaining)
            count = (size_t)remaining;
    }
    const ssize_t written = real(fd, buffer, count);
    if (written > 0 && remaining >= 0)
        remaining -= written;
    return written;
}
