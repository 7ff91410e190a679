/*
 * Lists mount points as drives from /proc/self/mounts, maps a path to the drive holding it, and
 * remembers one current directory per drive in a process-wide map for the run. MountedDrives
 * decodes each mount point, drops pseudo file system types and mounts under system trees, and
 * keeps only the ones the process can search. DriveOfPath picks the longest mount point that
 * contains the path.
 */
#include "base/Drives.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

namespace {

// A mount's type field must equal one of these names exactly; the array size must match the number
// of entries.
constexpr std::array<std::string_view, 22> PseudoFileSystems = {
    "proc",        "sysfs",      "cgroup",    "cgroup2",    "devpts",   "devtmpfs", "mqueue",    "debugfs",
    "tracefs",     "securityfs", "pstore",    "bpf",        "configfs", "fusectl",  "hugetlbfs", "autofs",
    "binfmt_misc", "efivarfs",   "selinuxfs", "rpc_pipefs", "nsfs",     "ramfs"};

bool StartsWithDirectory(std::string_view path, std::string_view dir)
{
    // "/" contains every absolute path.
    if (dir == "/")
        return !path.empty() && path[0] == '/';
    // The match must end at a component boundary: "/run" matches "/run" and "/run/user" but not
    // "/runner".
    return path.substr(0, dir.size()) == dir && (path.size() == dir.size() || path[dir.size()] == '/');
}

std::map<std::string, std::string> &CurrentDirectories()
{
    // A function-local static shared by DriveCurrentDirectory and SetDriveCurrentDirectory; it
    // starts empty.
    static std::map<std::string, std::string> dirs;
    return dirs;
}

} // namespace

std::string DecodeMountField(std::string_view field)
{
    std::string out;
    out.reserve(field.size());
    for (std::size_t i = 0; i < field.size(); ++i) {
        // An escape needs a backslash and three octal digits, the first 0 to 3 so the value fits a
        // byte: "\040" gives 4*8+0 = 32, a space. Any other backslash is copied as is.
        if (field[i] == '\\' && i + 3 < field.size() && field[i + 1] >= '0' && field[i + 1] <= '3' &&
            field[i + 2] >= '0' && field[i + 2] <= '7' && field[i + 3] >= '0' && field[i + 3] <= '7') {
            out.push_back(static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 +
                                            (field[i + 3] - '0')));
            i += 3;
        } else {
            out.push_back(field[i]);
        }
    }
    return out;
}

std::vector<std::string> MountedDrives()
{
    // "/" is seeded so it is present even when the mounts file cannot be read.
    std::vector<std::string> drives{"/"};
    std::ifstream mounts("/proc/self/mounts");
    std::string line;
    while (std::getline(mounts, line)) {
        std::istringstream fields(line);
        std::string device, mountPoint, type;
        // Lines with fewer than three fields are skipped.
        if (!(fields >> device >> mountPoint >> type))
            continue;
        if (std::find(PseudoFileSystems.begin(), PseudoFileSystems.end(), type) != PseudoFileSystems.end())
            continue;
        mountPoint = DecodeMountField(mountPoint);
        if (StartsWithDirectory(mountPoint, "/proc") || StartsWithDirectory(mountPoint, "/sys") ||
            StartsWithDirectory(mountPoint, "/dev") || StartsWithDirectory(mountPoint, "/run"))
            continue;
        // X_OK tests search permission, without which the directory cannot be entered.
        if (::access(mountPoint.c_str(), X_OK) != 0)
            continue;
        drives.push_back(mountPoint);
    }
    std::sort(drives.begin(), drives.end());
    // unique works only on sorted input; it drops mount points listed twice, such as a second "/".
    drives.erase(std::unique(drives.begin(), drives.end()), drives.end());
    return drives;
}

std::string DriveOfPath(std::string_view path, const std::vector<std::string> &drives)
{
    // With drives {"/", "/home"}, "/home/a" gives "/home" and "/homework" gives "/".
    std::string best = "/";
    for (const std::string &drive : drives)
        if (StartsWithDirectory(path, drive) && drive.size() > best.size())
            best = drive;
    return best;
}

std::string DriveCurrentDirectory(const std::string &drive)
{
    const auto found = CurrentDirectories().find(drive);
    // A drive with no remembered directory answers with its own root.
    return found == CurrentDirectories().end() ? drive : found->second;
}

void SetDriveCurrentDirectory(const std::string &drive, const std::string &directory)
{
    CurrentDirectories()[drive] = directory;
}
