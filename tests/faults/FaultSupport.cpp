/*
 * Supplies the low-level helpers the fault tests share: whole-file byte reads and writes,
 * deterministic byte patterns, directory listing, scratch directories that delete themselves, a
 * PATH lookup, and a child-process runner. RunProcess drives the program under test and returns
 * its exit code or signal with everything written to stderr; the other helpers lay files out
 * before it runs and read them back after.
 */
#include "faults/FaultSupport.h"

#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <linux/magic.h>
#include <stdexcept>
#include <sys/vfs.h>
#include <sys/wait.h>
#include <unistd.h>

// Returns nullopt when the file cannot be opened, which StateOf reads as absent; an empty file
// gives an empty string instead.
std::optional<std::string> ReadFileBytes(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Truncates any existing file; a failure to open or write throws with the path.
void WriteFileBytes(const std::string &path, const std::string &bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + path);
}

// Each byte is the low 8 bits of a shift-and-xor sequence started from seed, so the same size and
// seed always give the same bytes.
std::string PatternBytes(std::size_t size, unsigned seed)
{
    std::string bytes(size, '\0');
    uint32_t x = 2463534242u ^ (seed * 2654435761u);
    for (char &c : bytes) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        c = static_cast<char>(x & 0xff);
    }
    return bytes;
}

std::vector<std::string> ListDirectory(const std::string &dir)
{
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto &entry : std::filesystem::directory_iterator(dir, ec))
        names.push_back(entry.path().filename().string());
    return names;
}

// Errors are swallowed: a tree that still cannot be removed after the second attempt is left in
// place.
void RemoveTree(const std::string &path)
{
    if (path.empty())
        return;
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
    if (!ec)
        return;
    // An immutable flag left behind by a failed test keeps the tree; clear it and try again.
    const std::string command = "chattr -R -i '" + path + "' >/dev/null 2>&1";
    if (std::system(command.c_str()) == 0)
        std::filesystem::remove_all(path, ec);
}

TScratchDir::TScratchDir(const std::string &base)
{
    std::string name = base + "/dralvo-faults-XXXXXX";
    // mkdtemp replaces the XXXXXX in place, so path_ holds the directory actually created.
    if (!::mkdtemp(name.data()))
        throw std::runtime_error("mkdtemp failed in " + base);
    path_ = name;
}

std::string FastScratchBase()
{
    struct statfs fs
    {
    };
    // Uses /dev/shm only when it is a writable tmpfs, otherwise /tmp.
    if (::statfs("/dev/shm", &fs) == 0 && fs.f_type == TMPFS_MAGIC && ::access("/dev/shm", W_OK) == 0)
        return "/dev/shm";
    return "/tmp";
}

TScratchDir::~TScratchDir()
{
    RemoveTree(path_);
}

std::string FindProgram(const std::string &name)
{
    const char *path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    std::size_t start = 0;
    // The <= lets the last entry, which has no trailing colon, be tried: with "/a:/b" the
    // candidates are /a/name then /b/name, and start becomes 6, past the size 5. Returns empty
    // when none is executable.
    while (start <= dirs.size()) {
        const std::size_t end = std::min(dirs.find(':', start), dirs.size());
        const std::string candidate = dirs.substr(start, end - start) + "/" + name;
        if (::access(candidate.c_str(), X_OK) == 0)
            return candidate;
        start = end + 1;
    }
    return {};
}

TProcessResult RunProcess(const std::vector<std::string> &argv,
                          const std::vector<std::pair<std::string, std::string>> &env)
{
    // The file is unlinked at once; the open descriptor survives and is inherited by the child, so
    // stderr of any size is kept without a pipe.
    char errName[] = "/tmp/dralvo-faults-stderr-XXXXXX";
    const int errFd = ::mkstemp(errName);
    if (errFd < 0)
        throw std::runtime_error("mkstemp failed");
    ::unlink(errName);

    std::vector<char *> args;
    for (const std::string &a : argv)
        args.push_back(const_cast<char *>(a.c_str()));
    args.push_back(nullptr);

    const pid_t pid = ::fork();
    if (pid < 0)
        throw std::runtime_error("fork failed");
    if (pid == 0) {
        const int nullFd = ::open("/dev/null", O_RDWR);
        ::dup2(nullFd, 0);
        ::dup2(nullFd, 1);
        ::dup2(errFd, 2);
        // Variables are set only in the child, so the test process's environment stays as it was.
        for (const auto &[key, value] : env)
            ::setenv(key.c_str(), value.c_str(), 1);
        ::execvp(args[0], args.data());
        // An exec failure shows up as exit code 127.
        _exit(127);
    }
    int status = 0;
    // Retries a wait interrupted by a signal; ExitCode and Signal stay 0 unless the matching WIF
    // test holds.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    TProcessResult result;
    if (WIFEXITED(status)) {
        result.ExitCode = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        result.Signal = WTERMSIG(status);
    }
    ::lseek(errFd, 0, SEEK_SET);
    // The child's writes moved the shared offset to the end, hence the seek back to the start
    // before reading.
    char buffer[4096];
    ssize_t n = 0;
    while ((n = ::read(errFd, buffer, sizeof buffer)) > 0)
        result.Stderr.append(buffer, static_cast<std::size_t>(n));
    ::close(errFd);
    return result;
}
