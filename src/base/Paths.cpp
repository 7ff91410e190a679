#include "base/Paths.h"

std::string DirectoryOf(std::string_view path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string_view::npos)
        return ".";
    return slash == 0 ? std::string("/") : std::string(path.substr(0, slash));
}

std::string JoinPath(std::string_view directory, std::string_view name)
{
    std::string out(directory);
    if (out.empty() || out.back() != '/')
        out += '/';
    out += name;
    return out;
}
