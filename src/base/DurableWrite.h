#pragma once

#include <string>
#include <string_view>
#include <sys/types.h>

// fsync of a directory, so that the names created, renamed or removed in it survive a power cut. True
// also when the file system offers no directory sync (EINVAL); false with errno set otherwise.
bool SyncDirectory(const std::string &directory);

// Replaces the file at target with content in one step: a temporary file <tempPrefix><pid>-<hex> (see
// TTempFile) in target's directory is written, given mode, fsync'ed and renamed over target, then the
// directory is fsync'ed. A crash or a full disk leaves either the old or the new file, never a torn one,
// and no temporary file unless the process is killed. Stale temporary files of that prefix are removed
// first (RemoveStaleTempFiles). False with errno set on failure.
bool WriteFileAtomically(const std::string &target, std::string_view content, mode_t mode,
                         const std::string &tempPrefix);
