/*
 * Finds the files that belong with a photo and works out their names when the photo is renamed.
 * IsCompanionName splits names at their last dot and compares lowercased base names and
 * extensions. FindCompanions reads the photo's directory, passes each entry through
 * IsCompanionName, keeps only the regular files and sorts the paths. RenamedMember replaces the
 * old base-name prefix of a member with the new base name.
 */
#include "core/Companions.h"

#include <algorithm>
#include <array>
#include <dirent.h>
#include <memory>
#include <string_view>
#include <sys/stat.h>

namespace {

constexpr std::array<std::string_view, 20> RawExtensions = {"dng", "cr2", "cr3", "crw", "nef", "nrw", "arw",
                                                            "srf", "sr2", "raf", "orf", "rw2", "pef", "srw",
                                                            "3fr", "iiq", "erf", "kdc", "mrw", "x3f"};
constexpr std::array<std::string_view, 4> SidecarExtensions = {"xmp", "pp3", "dop", "thm"};

std::string Lower(std::string_view text)
{
    std::string lower(text);
    for (char &c : lower)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return lower;
}

// The name before its last '.', and the extension after it (empty when there is none).
std::pair<std::string, std::string> SplitExtension(const std::string &name)
{
    const std::size_t dot = name.rfind('.');
    // A leading dot does not start an extension, so ".xmp" is all base and has no extension.
    if (dot == std::string::npos || dot == 0)
        return {name, {}};
    return {name.substr(0, dot), name.substr(dot + 1)};
}

template <std::size_t N> bool OneOf(const std::array<std::string_view, N> &list, const std::string &ext)
{
    // The lists hold lowercase entries only, so the extension is lowered first: "NEF" matches
    // "nef".
    return std::find(list.begin(), list.end(), Lower(ext)) != list.end();
}

std::string DirectoryOf(const std::string &path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    // "/a" gives "/", "a/b" gives "a" and a bare "b" gives ".".
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string &path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

bool IsCompanionName(const std::string &photoName, const std::string &name)
{
    // Excludes the photo itself and every dot-file before any comparison.
    if (name.empty() || name[0] == '.' || name == photoName)
        return false;
    const std::string photoBase = Lower(SplitExtension(photoName).first);
    const auto [base, ext] = SplitExtension(name);
    if (Lower(base) == photoBase)
        return OneOf(RawExtensions, ext) || OneOf(SidecarExtensions, ext);
    // "<name>.<ext>.xmp": the sidecar of the photo or of one of its RAW files.
    if (Lower(ext) != "xmp")
        return false;
    // For photo "IMG.jpg" and name "img.CR2.xmp", base "img.CR2" splits into "img" and "CR2". That
    // matches because CR2 is a RAW extension. "IMG.jpg.xmp" matches through the photo-name test
    // instead.
    const auto [innerBase, innerExt] = SplitExtension(base);
    return Lower(innerBase) == photoBase &&
           (Lower(base) == Lower(photoName) || OneOf(RawExtensions, innerExt));
}

std::vector<std::string> FindCompanions(const std::string &photoPath)
{
    std::vector<std::string> found;
    const std::string dir = DirectoryOf(photoPath);
    const std::string photoName = NameOf(photoPath);
    std::unique_ptr<DIR, int (*)(DIR *)> stream(::opendir(dir.c_str()), &::closedir);
    if (!stream)
        return found;
    while (const dirent *entry = ::readdir(stream.get())) {
        const std::string name = entry->d_name;
        if (!IsCompanionName(photoName, name))
            continue;
        // Keeps a folder at the root from giving "//name".
        const std::string path = (dir == "/" ? "" : dir) + "/" + name;
        struct stat st
        {
        };
        // lstat does not follow links, so a symbolic link is dropped even when it points to a
        // regular file.
        if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode))
            found.push_back(path);
    }
    std::sort(found.begin(), found.end());
    return found;
}

std::string RenamedMember(const std::string &photoName, const std::string &newPhotoName,
                          const std::string &memberName)
{
    if (memberName == photoName)
        return newPhotoName;
    // "IMG_1.jpg" renamed to "Trip.jpg" turns member "img_1.CR2.xmp" into "Trip.CR2.xmp": the
    // first 5 characters are replaced whatever their case. std::min keeps substr in range for a
    // member shorter than the old base.
    const std::size_t oldBase = SplitExtension(photoName).first.size();
    return SplitExtension(newPhotoName).first + memberName.substr(std::min(oldBase, memberName.size()));
}
