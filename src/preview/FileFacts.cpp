/*
 * Reads device, inode, size and nanosecond modification time with stat, which follows symbolic
 * links, and refuses an empty path or anything but a regular file.
 */
#include "preview/FileFacts.h"

#include <sys/stat.h>

std::optional<FileFacts> StatFileFacts(const std::string &path)
{
    struct stat st
    {
    };
    if (path.empty() || ::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    return FileFacts{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino),
                     static_cast<int64_t>(st.st_size), static_cast<int64_t>(st.st_mtim.tv_sec),
                     static_cast<int64_t>(st.st_mtim.tv_nsec)};
}
