#pragma once

#include <cstdint>
#include <string>

#include "base/Paths.h" // ExpandFileName, ExtractName

// File operations over POSIX. Paths are byte strings with '/' separators, kept in the case given and never
// cut. Relative paths are relative to the process's current directory. Only CopyFile raises; the others
// report failure as their result.

// Copies source to destination. destination is expanded (ExpandFileName); when it names an existing
// directory, '/' and the source's file name are appended. The data goes in 8192-byte blocks into a hidden
// temporary file in the destination's directory (".dralvo-copy-<pid>-<hex>", locked while it exists; the
// stale ones that killed runs left there are removed first, see RemoveStaleTempFiles), which is fsync'ed,
// renamed over the destination and followed by an fsync of the directory; so an existing destination stays
// whole until the new one is complete, and a normal return means the copy is on disk. The new file is an
// ordinary new file (mode 0666 less the umask, time of creation). Raises EFOpenError "Cannot open file
// <source as passed>" when the source cannot be opened or is not a regular file (nothing is created),
// EFCreateError "Cannot create file <destination>" when the destination is a directory, a read-only file
// (owner has no write permission), not a regular file, or cannot be created; and on a failed read
// (EFOpenError) or a failed write, fsync, close or rename (EFCreateError) in the middle, after removing the
// temporary file. std::bad_alloc when the buffer cannot be had.
void CopyFile(const std::string &source, const std::string &destination);

// CopyFile onto the file named destinationFile, which is replaced in one step: the old file stays whole
// until the new one is complete and durable. A symbolic link of that name is replaced itself, as deleting
// it and copying would. Raises as CopyFile does; an existing directory or read-only file (IsReadOnlyFile)
// of that name gives EFCreateError "Cannot create file <destinationFile expanded>" before anything is
// written.
void CopyFileReplacing(const std::string &source, const std::string &destinationFile);

// True for a regular file (not followed through a symbolic link) whose owner has no write permission: a
// file that DeleteFile refuses.
bool IsReadOnlyFile(const std::string &path);

// True for an existing regular file (symbolic links followed) whose name does not start with '.'.
bool FileExists(const std::string &path);

// True for an existing directory (symbolic links followed); one trailing '/' is ignored.
bool DirectoryExists(const std::string &path);

// Removes one file. False with errno set for a missing file, a directory (EISDIR), and a regular file whose
// owner has no write permission (EACCES, even for root). A symbolic link is removed itself, never its
// target.
bool DeleteFile(const std::string &path);

// Renames or moves within one file system. Never replaces an existing newPath (renameat2 with
// RENAME_NOREPLACE; where the file system lacks it, an existence check first). False when oldPath is
// missing, newPath exists, its directory is missing, or the two lie on different file systems.
bool RenameFile(const std::string &oldPath, const std::string &newPath);

// Bytes available to an unprivileged user on the file system holding path (statvfs f_bavail * f_frsize);
// -1 when it cannot be asked.
int64_t DiskFree(const std::string &path);

// True when both paths exist and are the same file-system object (same device and inode), whatever their
// spelling; false when either is missing.
bool SameDirectory(const std::string &a, const std::string &b);
