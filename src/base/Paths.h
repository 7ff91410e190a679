#pragma once

#include <string>
#include <string_view>

// Paths are byte strings with '/' separators, kept in the case given and never cut.

// The directory part of path: the text before the last '/', "/" when that is the first character, "."
// when there is no '/'.
std::string DirectoryOf(std::string_view path);

// Joins a directory and an entry name with exactly one '/'.
std::string JoinPath(std::string_view directory, std::string_view name);

// The absolute path: a relative path is joined to the current directory ("/" when that cannot be read),
// empty, "." and ".." parts are resolved lexically (".." at the root stays at the root), the trailing '/'
// dropped except at "/". Case is kept, symbolic links are not resolved, the path need not exist.
std::string ExpandFileName(std::string_view path);

// The text after the last '/'; the whole text when it has none; empty when it ends in '/'.
std::string ExtractName(std::string_view path);
