#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

// Small helpers of the fault tests: files, directories and child processes.

// Set when the tests are built with AddressSanitizer.
#if defined(__SANITIZE_ADDRESS__)
#define DRALVO_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define DRALVO_UNDER_ASAN 1
#endif
#endif

std::optional<std::string> ReadFileBytes(const std::string &path);
void WriteFileBytes(const std::string &path, const std::string &bytes);
// Deterministic bytes that differ with seed.
std::string PatternBytes(std::size_t size, unsigned seed);
// The names in a directory, "." and ".." left out; empty when it cannot be read.
std::vector<std::string> ListDirectory(const std::string &dir);
// A new directory under base, removed (with its immutable flags cleared) when the object goes.
class TScratchDir
{
  public:
    explicit TScratchDir(const std::string &base = "/tmp");
    ~TScratchDir();
    TScratchDir(const TScratchDir &) = delete;
    TScratchDir &operator=(const TScratchDir &) = delete;
    const std::string &Path() const { return path_; }

  private:
    std::string path_;
};
void RemoveTree(const std::string &path);
// A directory on a memory file system (/dev/shm) when there is one, else /tmp: where the cost of fsync
// does not matter to a test.
std::string FastScratchBase();

struct TProcessResult
{
    int ExitCode = -1; // -1 when killed by a signal
    int Signal = 0;
    std::string Stderr;
};

// Runs argv[0] (looked up in PATH) with extra environment entries; stdout is discarded, stderr kept.
TProcessResult RunProcess(const std::vector<std::string> &argv,
                          const std::vector<std::pair<std::string, std::string>> &env = {});

// The full path of a program in PATH, or empty.
std::string FindProgram(const std::string &name);
