#include "core/FileOps.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <random>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <vector>

#include "core/FileErrors.h"

namespace {

constexpr int32_t CopyBufferSize = 8192;

std::string directoryOf(const std::string &path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

class FileDescriptor
{
  public:
    explicit FileDescriptor(int fd = -1) : fd_(fd) {}
    FileDescriptor(const FileDescriptor &) = delete;
    FileDescriptor &operator=(const FileDescriptor &) = delete;
    ~FileDescriptor()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    int get() const { return fd_; }
    // Closes now and reports whether close succeeded.
    bool close()
    {
        const int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0;
    }

  private:
    int fd_ = -1;
};

// The hidden temporary file of one copy; removed unless the copy commits it.
class TemporaryFile
{
  public:
    ~TemporaryFile()
    {
        if (!path_.empty())
            ::unlink(path_.c_str());
    }
    // Creates a new file named ".dralvo-copy-XXXXXXXX" in dir with mode 0666 less the umask.
    int create(const std::string &dir)
    {
        std::random_device random;
        for (int attempt = 0; attempt < 100; ++attempt) {
            char name[32];
            std::snprintf(name, sizeof name, ".dralvo-copy-%08x", static_cast<unsigned>(random()));
            std::string candidate = (dir == "/" ? std::string() : dir) + "/" + name;
            const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (fd >= 0) {
                path_ = std::move(candidate);
                return fd;
            }
            if (errno != EEXIST)
                return -1;
        }
        return -1;
    }
    const std::string &path() const { return path_; }
    void release() { path_.clear(); }

  private:
    std::string path_;
};

// Reads until the buffer is full or the end of the file; -1 on a read error.
ssize_t readBlock(int fd, char *buffer, std::size_t size)
{
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::read(fd, buffer + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return -1;
        if (n == 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    return static_cast<ssize_t>(done);
}

bool writeBlock(int fd, const char *buffer, std::size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, buffer, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = ENOSPC;
            return false;
        }
        buffer += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

bool syncDirectory(const std::string &dir)
{
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0 || errno == EINVAL; // EINVAL: the file system has no directory sync
    const int saved = errno;
    ::close(fd);
    errno = saved;
    return ok;
}

EFCreateError writeError(const std::string &path)
{
    return EFCreateError("Cannot write file " + path + ": " + std::strerror(errno));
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

    std::vector<char> buffer(CopyBufferSize);

    // O_NONBLOCK keeps a FIFO from blocking the open; it is refused below like any non-regular file.
    FileDescriptor in(::open(source.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (in.get() < 0 || ::fstat(in.get(), &st) != 0 || !S_ISREG(st.st_mode))
        throw EFOpenError::CannotOpen(source);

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
    const std::string dir = directoryOf(finalPath);

    TemporaryFile temp;
    FileDescriptor out(temp.create(dir));
    if (out.get() < 0)
        throw EFCreateError::CannotCreate(target);

    for (;;) {
        const ssize_t count = readBlock(in.get(), buffer.data(), buffer.size());
        if (count < 0)
            throw EFOpenError("Cannot read file " + source + ": " + std::strerror(errno));
        if (count > 0 && !writeBlock(out.get(), buffer.data(), static_cast<std::size_t>(count)))
            throw writeError(target);
        if (count < CopyBufferSize)
            break;
    }
    if (::fsync(out.get()) != 0)
        throw writeError(target);
    if (!out.close())
        throw writeError(target);
    if (::rename(temp.path().c_str(), finalPath.c_str()) != 0)
        throw writeError(target);
    temp.release();
    // The copy is whole; it is durable only once its name is, which a move relies on before deleting.
    if (!syncDirectory(dir))
        throw writeError(target);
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
    if (::lstat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode))
        return false;
    if (S_ISREG(st.st_mode) && (st.st_mode & S_IWUSR) == 0)
        return false;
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

std::string ExpandFileName(const std::string &path)
{
    std::string full;
    if (path.empty() || path[0] != '/') {
        std::vector<char> cwd(4096);
        while (::getcwd(cwd.data(), cwd.size()) == nullptr) {
            if (errno != ERANGE) {
                cwd.assign(2, '\0');
                cwd[0] = '/';
                break;
            }
            cwd.resize(cwd.size() * 2);
        }
        full = std::string(cwd.data()) + "/" + path;
    } else {
        full = path;
    }
    std::vector<std::string_view> parts;
    std::string_view rest = full;
    while (!rest.empty()) {
        const std::size_t slash = rest.find('/');
        const std::string_view part = rest.substr(0, slash);
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
        if (part.empty() || part == ".")
            continue;
        if (part == "..") {
            if (!parts.empty())
                parts.pop_back();
            continue;
        }
        parts.push_back(part);
    }
    if (parts.empty())
        return "/";
    std::string result;
    for (const std::string_view part : parts) {
        result += '/';
        result += part;
    }
    return result;
}

std::string ExtractName(const std::string &path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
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
