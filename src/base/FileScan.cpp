#include "base/FileScan.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>

#include "base/CaseFold.h"

namespace {

// Glob match of name against a lower-case pattern, iterative with one backtrack point per '*'.
bool GlobMatch(std::string_view pattern, std::string_view name)
{
    std::size_t p = 0, n = 0, starP = std::string_view::npos, starN = 0;
    while (n < name.size()) {
        // A '*' in the pattern is always the wildcard, even where the name holds a '*' too.
        if (p < pattern.size() && pattern[p] == '*') {
            starP = p++;
            starN = n;
        } else if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == FoldAscii(name[n]))) {
            ++p;
            ++n;
        } else if (starP != std::string_view::npos) {
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

} // namespace

TFileMask::TFileMask(std::string_view mask)
{
    while (true) {
        const std::size_t semi = mask.find(';');
        std::string_view part = mask.substr(0, semi);
        while (!part.empty() && part.front() == ' ')
            part.remove_prefix(1);
        while (!part.empty() && part.back() == ' ')
            part.remove_suffix(1);
        if (!part.empty()) {
            std::string lower(part);
            std::transform(lower.begin(), lower.end(), lower.begin(), FoldAscii);
            // "*.*" names every file, with or without an extension, as it did on the old platform.
            if (lower == "*.*")
                lower.assign(1, '*');
            patterns_.push_back(std::move(lower));
        }
        if (semi == std::string_view::npos)
            break;
        mask.remove_prefix(semi + 1);
    }
}

bool TFileMask::Matches(std::string_view name) const
{
    return std::any_of(patterns_.begin(), patterns_.end(),
                       [name](const std::string &pattern) { return GlobMatch(pattern, name); });
}

namespace {

enum class TEntryKind { RegularFile, Directory };

// The names in directory of entries of kind that accept takes, dot-files left out, in FoldedNameLess order.
// The entry type comes from readdir; only entries of unknown type and symbolic links are looked up with
// fstatat (followed). False when the directory cannot be read.
template <typename Accept>
bool ScanSorted(const std::string &directory, TEntryKind kind, Accept accept, std::vector<std::string> &names)
{
    names.clear();
    DIR *dir = ::opendir(directory.c_str());
    if (dir == nullptr)
        return false;
    const int fd = ::dirfd(dir);
    const unsigned char wanted = kind == TEntryKind::RegularFile ? DT_REG : DT_DIR;

    // The names go into one buffer and their case-folded copies into another; the sort moves only
    // (offset, length) pairs and compares folded bytes with memcmp, which is FoldedNameLess's order.
    struct Span
    {
        std::size_t offset;
        std::size_t length;
    };
    std::string raw;
    std::string folded;
    std::vector<Span> spans;
    while (const dirent *entry = ::readdir(dir)) {
        const char *name = entry->d_name;
        if (name[0] == '.')
            continue;
        const std::string_view view(name, std::strlen(name));
        if (!accept(view))
            continue;
        bool matches = entry->d_type == wanted;
        if (entry->d_type == DT_UNKNOWN || entry->d_type == DT_LNK) {
            struct stat st
            {
            };
            matches = ::fstatat(fd, name, &st, 0) == 0 &&
                      (kind == TEntryKind::RegularFile ? S_ISREG(st.st_mode) : S_ISDIR(st.st_mode));
        }
        if (!matches)
            continue;
        spans.push_back({raw.size(), view.size()});
        raw.append(view);
        for (char c : view)
            folded.push_back(FoldAscii(c));
    }
    ::closedir(dir);

    std::sort(spans.begin(), spans.end(), [&](const Span &a, const Span &b) {
        const int c =
            std::memcmp(folded.data() + a.offset, folded.data() + b.offset, std::min(a.length, b.length));
        if (c != 0)
            return c < 0;
        if (a.length != b.length)
            return a.length < b.length;
        return std::memcmp(raw.data() + a.offset, raw.data() + b.offset, a.length) < 0;
    });
    names.reserve(spans.size());
    for (const Span &span : spans)
        names.emplace_back(raw, span.offset, span.length);
    return true;
}

} // namespace

bool ScanDirectory(const std::string &directory, const TFileMask &mask, std::vector<std::string> &names)
{
    return ScanSorted(
        directory, TEntryKind::RegularFile, [&mask](std::string_view name) { return mask.Matches(name); },
        names);
}

std::vector<std::string> ScanSubdirectories(const std::string &directory)
{
    std::vector<std::string> names;
    ScanSorted(
        directory, TEntryKind::Directory, [](std::string_view) { return true; }, names);
    return names;
}
