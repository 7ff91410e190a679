#pragma once

#include <string>
#include <string_view>
#include <vector>

// The "drives" of the file controls: the roots of the mounted file systems that hold user files, as
// /proc/self/mounts lists them, pseudo file systems (proc, sysfs, cgroups, devpts, ...) and mounts under
// /proc, /sys, /dev and /run left out. "/" is always among them. Sorted by path.
std::vector<std::string> MountedDrives();

// The drive that holds path: the longest mount point among drives that is path or one of its ancestors.
std::string DriveOfPath(std::string_view path, const std::vector<std::string> &drives);

// The current directory of each drive, remembered for the run: a drive not yet visited has its root.
std::string DriveCurrentDirectory(const std::string &drive);
void SetDriveCurrentDirectory(const std::string &drive, const std::string &directory);

// The path with octal escapes of /proc/self/mounts ("\040" for a space) decoded.
std::string DecodeMountField(std::string_view field);
