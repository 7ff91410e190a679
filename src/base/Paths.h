#pragma once

#include <string>
#include <string_view>

// Paths are byte strings with '/' separators, kept in the case given and never cut.

// The directory part of path: the text before the last '/', "/" when that is the first character, "."
// when there is no '/'.
std::string DirectoryOf(std::string_view path);

// Joins a directory and an entry name with exactly one '/'.
std::string JoinPath(std::string_view directory, std::string_view name);
