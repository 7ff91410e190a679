#pragma once

#include <string>
#include <string_view>
#include <vector>

// A file mask: one or more patterns separated by ';' ("*.jpg;*.gif"), with '*' for any run of characters
// and '?' for one, matched without regard to ASCII case. Spaces around a pattern are ignored.
class TFileMask
{
  public:
    explicit TFileMask(std::string_view mask = "*.*");
    bool Matches(std::string_view name) const;

  private:
    std::vector<std::string> patterns_; // lower case
};

// The names of the regular files in directory that match mask, dot-files and directories left out,
// sorted by name without regard to ASCII case (FoldedNameLess). One directory scan: the
// entry type comes from readdir; only entries of unknown type and symbolic links are looked up with
// fstatat (a link to a regular file is listed). Names are kept as bytes. Returns false when the directory
// cannot be read (names is then empty).
bool ScanDirectory(const std::string &directory, const TFileMask &mask, std::vector<std::string> &names);

// The names of the directories in directory (symbolic links to directories included), dot-directories
// left out, in the same order as ScanDirectory's; empty when it cannot be read.
std::vector<std::string> ScanSubdirectories(const std::string &directory);
