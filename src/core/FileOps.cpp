#include "core/FileOps.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <vector>

#include "base/DurableWrite.h"
#include "base/FileDescriptor.h"
#include "base/FileIo.h"
#include "base/Paths.h"
#include "base/TempFile.h"
#include "core/FileErrors.h"

namespace {

constexpr int32_t CopyBufferSize = 8192;

// The hidden temporary files of copies: ".dralvo-copy-<pid>-<hex>".
const std::string CopyTempPrefix = ".dralvo-copy-";

EFCreateError writeError(const std::string &path)
{
    return EFCreateError("Cannot write file " + path + ": " + std::strerror(errno));
}

// Copies the open source into a new hidden file in dir and renames it over finalPath; target names the
// destination in messages.
void copyThroughTemp(int in, const std::string &source, const std::string &dir, const std::string &finalPath,
                     const std::string &target)
{
    std::vector<char> buffer(CopyBufferSize);

    RemoveStaleTempFiles(dir, CopyTempPrefix);
    TTempFile temp;
    TFileDescriptor out(temp.Create(dir, CopyTempPrefix));
    if (!out.Valid())
        throw EFCreateError::CannotCreate(target);

    for (;;) {
        const ssize_t count = ReadFull(in, buffer.data(), buffer.size());
        if (count < 0)
            throw EFOpenError("Cannot read file " + source + ": " + std::strerror(errno));
        if (count > 0 && !WriteAll(out.Get(), buffer.data(), static_cast<std::size_t>(count)))
            throw writeError(target);
        if (count < CopyBufferSize)
            break;
    }
    if (::fsync(out.Get()) != 0)
        throw writeError(target);
    if (!out.Close())
        throw writeError(target);
    if (!temp.Commit(finalPath))
        throw writeError(target);
    // The copy is whole; it is durable only once its name is, which a move relies on before deleting.
    if (!SyncDirectory(dir))
        throw writeError(target);
}

// Opens the source of a copy: a regular file, or EFOpenError.
TFileDescriptor openSource(const std::string &source)
{
    struct stat st
    {
    };
    // O_NONBLOCK keeps a FIFO from blocking the open; it is refused below like any non-regular file.
    TFileDescriptor in(::open(source.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (!in.Valid() || ::fstat(in.Get(), &st) != 0 || !S_ISREG(st.st_mode))
        throw EFOpenError::CannotOpen(source);
    return in;
}

} // namespace

void CopyFile(const std::string &source, const std::string &destination)
{
    // The file is written where the kernel resolves the destination, the same place a caller's own test
    // of "<destination>/<name>" looks at; the expanded spelling only names it in messages. The two differ
    // when a symbolic link is followed by "..", and then writing to the expanded path could replace a file
    // that nobody had checked.
    std::string target = ExpandFileName(destination);
    std::string written = destination;
    struct stat st
    {
    };
    if (::stat(destination.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        const std::string name = ExtractName(source);
        if (target != "/")
            target += '/';
        target += name;
        if (written.empty() || written.back() != '/')
            written += '/';
        written += name;
    }

    const TFileDescriptor in = openSource(source);

    // An existing destination must be a writable regular file; a symbolic link to one is written where it
    // points, so the link stays.
    std::string finalPath = written;
    if (::lstat(written.c_str(), &st) == 0) {
        if (S_ISLNK(st.st_mode) && ::stat(written.c_str(), &st) == 0) {
            std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(written.c_str(), nullptr),
                                                                 &std::free);
            if (!resolved)
                throw EFCreateError::CannotCreate(target);
            finalPath = resolved.get();
        }
        if (!S_ISREG(st.st_mode) || (st.st_mode & S_IWUSR) == 0)
            throw EFCreateError::CannotCreate(target);
    }
    copyThroughTemp(in.Get(), source, DirectoryOf(finalPath), finalPath, target);
}

void CopyFileReplacing(const std::string &source, const std::string &destinationFile)
{
    const std::string target = ExpandFileName(destinationFile);
    const TFileDescriptor in = openSource(source);
    struct stat st
    {
    };
    if (::lstat(destinationFile.c_str(), &st) == 0 &&
        (S_ISDIR(st.st_mode) || IsReadOnlyFile(destinationFile)))
        throw EFCreateError::CannotCreate(target);
    copyThroughTemp(in.Get(), source, DirectoryOf(destinationFile), destinationFile, target);
}

bool IsReadOnlyFile(const std::string &path)
{
    struct stat st
    {
    };
    return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & S_IWUSR) == 0;
}

bool FileExists(const std::string &path)
{
    struct stat st
    {
    };
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    const std::string name = ExtractName(path);
    return !name.empty() && name[0] != '.';
}

bool DirectoryExists(const std::string &path)
{
    std::string p = path;
    if (p.size() > 1 && p.back() == '/')
        p.pop_back();
    struct stat st
    {
    };
    return !p.empty() && ::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool DeleteFile(const std::string &path)
{
    struct stat st
    {
    };
    if (::lstat(path.c_str(), &st) != 0)
        return false;
    if (S_ISDIR(st.st_mode)) {
        errno = EISDIR;
        return false;
    }
    if (S_ISREG(st.st_mode) && (st.st_mode & S_IWUSR) == 0) {
        errno = EACCES;
        return false;
    }
    return ::unlink(path.c_str()) == 0;
}

bool RenameFile(const std::string &oldPath, const std::string &newPath)
{
    if (::renameat2(AT_FDCWD, oldPath.c_str(), AT_FDCWD, newPath.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // A file system without RENAME_NOREPLACE: check first, accepting the small race.
    struct stat st
    {
    };
    if (::lstat(newPath.c_str(), &st) == 0 || errno != ENOENT)
        return false;
    return ::rename(oldPath.c_str(), newPath.c_str()) == 0;
}

int64_t DiskFree(const std::string &path)
{
    struct statvfs vfs
    {
    };
    if (::statvfs(path.c_str(), &vfs) != 0)
        return -1;
    return static_cast<int64_t>(vfs.f_bavail) * static_cast<int64_t>(vfs.f_frsize);
}

bool SameDirectory(const std::string &a, const std::string &b)
{
    struct stat sa
    {
    };
    struct stat sb
    {
    };
    if (::stat(a.c_str(), &sa) != 0 || ::stat(b.c_str(), &sb) != 0)
        return false;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}
