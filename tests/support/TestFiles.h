#pragma once

// Small helpers for tests that work on real files: a temporary directory, whole-file reads and writes,
// and a child process with a size-limited tmpfs in a private mount namespace (for a full or read-only disk).

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testfiles {

class TempDir
{
  public:
    TempDir()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "dralvo-test-XXXXXX").string();
        path_ = ::mkdtemp(pattern.data());
    }
    ~TempDir()
    {
        std::error_code ignored;
        // Read-only files and directories made by a test must not stop the cleanup.
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ignored);
        std::filesystem::remove_all(path_, ignored);
    }
    const std::string &path() const { return path_; }
    std::string operator/(const std::string &name) const { return path_ + "/" + name; }

  private:
    std::string path_;
};

inline std::string readFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

inline void writeFile(const std::string &path, const std::string &content)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
}

// Names in dir, sorted.
inline std::string listDir(const std::string &dir)
{
    std::vector<std::string> names;
    for (const auto &entry : std::filesystem::directory_iterator(dir))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    std::string joined;
    for (const auto &name : names)
        joined += (joined.empty() ? "" : ",") + name;
    return joined;
}

// Fills the file system holding dir until a write fails.
inline void fillUp(const std::string &dir)
{
    std::FILE *filler = std::fopen((dir + "/filler").c_str(), "wb");
    const std::string block(1024, 'f');
    while (std::fwrite(block.data(), 1, block.size(), filler) == block.size() && std::fflush(filler) == 0) {
    }
    std::fclose(filler);
}

// Runs body in a forked child in which a tmpfs of sizeKiB is mounted on a fresh directory, in a private
// mount namespace so that nothing outside the child sees it. body returns an empty text on success or a
// description of what went wrong. Returns "unsupported" when the namespace or mount cannot be had.
inline std::string inPrivateTmpfs(int sizeKiB, const std::function<std::string(const std::string &)> &body)
{
    TempDir mountPoint;
    int pipeFds[2];
    if (::pipe(pipeFds) != 0)
        return "pipe failed";
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipeFds[0]);
        std::string result = "unsupported";
        const std::string options = "size=" + std::to_string(sizeKiB) + "k";
        if (::unshare(CLONE_NEWNS) == 0 && ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
            ::mount("tmpfs", mountPoint.path().c_str(), "tmpfs", 0, options.c_str()) == 0) {
            try {
                result = body(mountPoint.path());
            } catch (const std::exception &error) {
                result = std::string("unexpected exception: ") + error.what();
            }
        }
        (void)!::write(pipeFds[1], result.data(), result.size());
        ::_exit(0);
    }
    ::close(pipeFds[1]);
    std::string result;
    char buffer[512];
    ssize_t n = 0;
    while ((n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0)
        result.append(buffer, static_cast<std::size_t>(n));
    ::close(pipeFds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    return result;
}

// The pid of a process that has ended.
inline pid_t deadPid()
{
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    int status = 0;
    ::waitpid(child, &status, 0);
    return child;
}

} // namespace testfiles
