/*
 * Handles paths purely as text: splitting off the directory or the name, joining, and making a
 * path absolute by lexical resolution, without touching the file system.
 */
#include "base/Paths.h"

#include <cerrno>
#include <unistd.h>
#include <vector>

std::string DirectoryOf(std::string_view path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string_view::npos)
        return ".";
    // "a/b" gives "a", "/a" gives "/" and "a" gives ".".
    return slash == 0 ? std::string("/") : std::string(path.substr(0, slash));
}

std::string JoinPath(std::string_view directory, std::string_view name)
{
    std::string out(directory);
    // An empty directory yields "/name", and "/" is not doubled.
    if (out.empty() || out.back() != '/')
        out += '/';
    out += name;
    return out;
}

std::string ExpandFileName(std::string_view path)
{
    std::string full;
    if (path.empty() || path[0] != '/') {
        std::vector<char> cwd(4096);
        // The buffer doubles on ERANGE until the path fits; any other error falls back to "/".
        while (::getcwd(cwd.data(), cwd.size()) == nullptr) {
            if (errno != ERANGE) {
                cwd.assign(2, '\0');
                cwd[0] = '/';
                break;
            }
            cwd.resize(cwd.size() * 2);
        }
        // A working directory of "/" yields "//"; the empty part this makes is skipped below.
        full = std::string(cwd.data()) + "/";
    }
    full += path;

    std::vector<std::string_view> parts;
    std::string_view rest = full;
    while (!rest.empty()) {
        const std::size_t slash = rest.find('/');
        const std::string_view part = rest.substr(0, slash);
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
        if (part.empty() || part == ".")
            continue;
        // ".." drops the last kept part; at the root there is none, so "/a/../.." gives "/".
        if (part == "..") {
            if (!parts.empty())
                parts.pop_back();
            continue;
        }
        parts.push_back(part);
    }
    if (parts.empty())
        return "/";
    // With the working directory "/home/u", "x/./../y/" gives "/home/u/y".
    std::string result;
    for (const std::string_view part : parts) {
        result += '/';
        result += part;
    }
    return result;
}

std::string ExtractName(std::string_view path)
{
    // "/a/" gives the empty name.
    const std::size_t slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}
