#include "base/TempFile.h"

#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <random>
#include <set>
#include <signal.h>
#include <string_view>
#include <sys/file.h>
#include <sys/stat.h>
#include <utility>
#include <vector>

#include "base/Paths.h"

namespace {

// The pid in a name <prefix><pid>-<8 hex digits>, or -1 when the name is not of that form.
pid_t OwnerOf(std::string_view name, std::string_view prefix)
{
    if (name.substr(0, prefix.size()) != prefix)
        return -1;
    name.remove_prefix(prefix.size());
    const std::size_t dash = name.find('-');
    if (dash == 0 || dash == std::string_view::npos || dash > 9 || name.size() - dash - 1 != 8)
        return -1;
    long pid = 0;
    for (const char c : name.substr(0, dash)) {
        if (c < '0' || c > '9')
            return -1;
        pid = pid * 10 + (c - '0');
    }
    for (const char c : name.substr(dash + 1))
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return -1;
    return pid > 0 ? static_cast<pid_t>(pid) : -1;
}

bool ProcessRuns(pid_t pid)
{
    return pid != ::getpid() && (::kill(pid, 0) == 0 || errno != ESRCH);
}

// Removes directory/name when it is a regular file whose lock can be had; the lock is held across the
// unlink and the name is checked to still be that file, so a file renamed into place meanwhile stays.
void RemoveIfUnowned(int dirFd, const std::string &name)
{
    TFileDescriptor fd(::openat(dirFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat opened
    {
    };
    if (!fd.Valid() || ::fstat(fd.Get(), &opened) != 0 || !S_ISREG(opened.st_mode))
        return;
    if (::flock(fd.Get(), LOCK_EX | LOCK_NB) != 0)
        return;
    struct stat named
    {
    };
    if (::fstatat(dirFd, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_dev == opened.st_dev &&
        named.st_ino == opened.st_ino)
        ::unlinkat(dirFd, name.c_str(), 0);
}

} // namespace

TTempFile::~TTempFile()
{
    if (!path_.empty())
        ::unlink(path_.c_str());
}

int TTempFile::Create(const std::string &directory, const std::string &prefix, mode_t createMode)
{
    std::random_device random;
    const std::string base = JoinPath(directory, prefix) + std::to_string(::getpid()) + "-";
    for (int attempt = 0; attempt < 100; ++attempt) {
        char suffix[16];
        std::snprintf(suffix, sizeof suffix, "%08x", static_cast<unsigned>(random()));
        std::string candidate = base + suffix;
        const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, createMode);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return -1;
        }
        path_ = std::move(candidate);
        // The lock sits on a second descriptor of the same open file, so that the caller may close its
        // descriptor (to see the close's error) while the lock stays until the rename.
        lock_ = TFileDescriptor(::fcntl(fd, F_DUPFD_CLOEXEC, 0));
        if (!lock_.Valid() || ::flock(lock_.Get(), LOCK_EX | LOCK_NB) != 0) {
            const int error = errno;
            ::close(fd);
            errno = error;
            return -1;
        }
        return fd;
    }
    errno = EEXIST;
    return -1;
}

bool TTempFile::Commit(const std::string &finalPath)
{
    if (::rename(path_.c_str(), finalPath.c_str()) != 0)
        return false;
    path_.clear();
    return true;
}

void RemoveStaleTempFiles(const std::string &directory, const std::string &prefix)
{
    static std::mutex mutex;
    static std::set<std::pair<std::string, std::string>> swept;
    {
        const std::lock_guard<std::mutex> lock(mutex);
        if (!swept.emplace(directory, prefix).second)
            return;
    }
    DIR *dir = ::opendir(directory.c_str());
    if (dir == nullptr)
        return;
    std::vector<std::string> candidates;
    while (const dirent *entry = ::readdir(dir)) {
        const pid_t owner = OwnerOf(entry->d_name, prefix);
        if (owner > 0 && !ProcessRuns(owner))
            candidates.emplace_back(entry->d_name);
    }
    for (const std::string &name : candidates)
        RemoveIfUnowned(::dirfd(dir), name);
    ::closedir(dir);
}
