/*
 * Replaces a file by writing a temporary in the same directory, renaming it over the target and
 * syncing the directory, so both the data and the new name reach the disk.
 */
#include "base/DurableWrite.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/FileDescriptor.h"
#include "base/FileIo.h"
#include "base/Paths.h"
#include "base/TempFile.h"

bool SyncDirectory(const std::string &directory)
{
    // A read-only descriptor of the directory is enough for fsync.
    TFileDescriptor fd(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd.Valid())
        return false;
    if (::fsync(fd.Get()) != 0 && errno != EINVAL)
        return false;
    return true;
}

bool WriteFileAtomically(const std::string &target, std::string_view content, mode_t mode,
                         const std::string &tempPrefix)
{
    const std::string directory = DirectoryOf(target);
    // The sweep runs before creating the new file, so leftovers of killed runs do not pile up.
    RemoveStaleTempFiles(directory, tempPrefix);
    TTempFile temp;
    TFileDescriptor fd(temp.Create(directory, tempPrefix, 0600));
    if (!fd.Valid())
        return false;
    // fchmod is not subject to the umask, so the file ends with exactly the mode asked for.
    if (::fchmod(fd.Get(), mode) != 0 || !WriteAll(fd.Get(), content.data(), content.size()) ||
        ::fsync(fd.Get()) != 0)
        return false;
    // A close error can report a failed write. On any early return the TTempFile destructor
    // unlinks the temporary, because Commit was not reached.
    if (!fd.Close() || !temp.Commit(target))
        return false;
    return SyncDirectory(directory);
}
