#include "desktop/DesktopTrash.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <memory>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include <gio/gio.h>

namespace {

std::string ParentOf(const std::string &path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The user's data directory as GLib reads it: $XDG_DATA_HOME, else $HOME/.local/share.
std::string DataHome()
{
    const char *xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && *xdg == '/')
        return xdg;
    const char *home = std::getenv("HOME");
    return std::string(home ? home : "") + "/.local/share";
}

// The top directory of the mount that holds dir: the highest ancestor on the same device.
std::string MountTop(std::string dir, dev_t device)
{
    struct stat st
    {
    };
    while (dir != "/") {
        const std::string parent = ParentOf(dir);
        if (::stat(parent.c_str(), &st) != 0 || st.st_dev != device)
            break;
        dir = parent;
    }
    return dir;
}

// The entry of trashDir/files that is the file (device, inode), found by the inode the directory lists.
std::optional<TTrashedFile> FindInTrash(const std::string &trashDir, const std::string &name,
                                        const struct stat &file)
{
    const std::string filesDir = trashDir + "/files";
    const auto isTheFile = [&](const std::string &path) {
        struct stat st
        {
        };
        return ::lstat(path.c_str(), &st) == 0 && st.st_dev == file.st_dev && st.st_ino == file.st_ino;
    };
    // The Trash keeps the name when it is free, so that is looked at first; then every entry.
    if (isTheFile(filesDir + "/" + name))
        return TTrashedFile{{}, filesDir + "/" + name, trashDir + "/info/" + name + ".trashinfo"};
    std::unique_ptr<DIR, int (*)(DIR *)> dir(::opendir(filesDir.c_str()), &::closedir);
    if (!dir)
        return std::nullopt;
    while (const dirent *entry = ::readdir(dir.get())) {
        if (entry->d_ino != file.st_ino)
            continue;
        const std::string entryName = entry->d_name;
        const std::string path = filesDir + "/" + entryName;
        if (isTheFile(path))
            return TTrashedFile{{}, path, trashDir + "/info/" + entryName + ".trashinfo"};
    }
    return std::nullopt;
}

std::optional<TTrashedFile> LocateTrashed(const std::string &path, const struct stat &before)
{
    std::vector<std::string> candidates = {DataHome() + "/Trash"};
    const std::string top = MountTop(ParentOf(path), before.st_dev);
    const std::string uid = std::to_string(::getuid());
    candidates.push_back((top == "/" ? "" : top) + "/.Trash/" + uid);
    candidates.push_back((top == "/" ? "" : top) + "/.Trash-" + uid);
    for (const std::string &trash : candidates)
        if (std::optional<TTrashedFile> found =
                FindInTrash(trash, path.substr(path.rfind('/') + 1), before)) {
            found->OriginalPath = path;
            return found;
        }
    return std::nullopt;
}

} // namespace

TTrashResult TDesktopTrash::MoveToTrash(const std::string &path)
{
    TTrashResult result;
    struct stat before
    {
    };
    if (::lstat(path.c_str(), &before) != 0) {
        result.Reason = std::strerror(errno);
        return result;
    }
    if (S_ISDIR(before.st_mode)) {
        result.Reason = "it is a directory";
        return result;
    }
    if (S_ISREG(before.st_mode) && (before.st_mode & S_IWUSR) == 0) {
        result.Reason = "the file is read-only";
        return result;
    }

    // The local file system directly: no desktop daemon is asked, and the name is passed as bytes.
    std::unique_ptr<GFile, decltype(&g_object_unref)> file(
        g_vfs_get_file_for_path(g_vfs_get_local(), path.c_str()), &g_object_unref);
    GError *error = nullptr;
    if (!g_file_trash(file.get(), nullptr, &error)) {
        const bool noTrash = error && g_error_matches(error, G_IO_ERROR, G_IO_ERROR_NOT_SUPPORTED);
        result.Outcome = noTrash ? TTrashOutcome::NoTrash : TTrashOutcome::Refused;
        result.Reason = error ? error->message : "the Trash refused it";
        if (error)
            g_error_free(error);
        return result;
    }
    result.Outcome = TTrashOutcome::Trashed;
    // GIO does not say where the file went; it was renamed, so its inode names it in the Trash.
    if (std::optional<TTrashedFile> found = LocateTrashed(path, before))
        result.File = *found;
    else
        result.File.OriginalPath = path;
    return result;
}
