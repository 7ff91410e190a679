#pragma once

#include <cstdint>
#include <optional>
#include <string>

// What tells one state of a file from another: the same device and inode, size and modification time
// mean the bytes a decode read are still the file's bytes.
struct FileFacts
{
    uint64_t device = 0;
    uint64_t inode = 0;
    int64_t size = 0;
    int64_t mtimeSeconds = 0;
    int64_t mtimeNanoseconds = 0;

    bool operator==(const FileFacts &) const = default;
};

// The facts of the regular file at path; nothing for a missing file, a directory, a pipe or a device.
std::optional<FileFacts> StatFileFacts(const std::string &path);
