#pragma once

#include <string>
#include <sys/types.h>

#include "base/FileDescriptor.h"

// A hidden temporary file that a write builds before it takes its final name.
//
// Its name is <prefix><pid>-<8 hex digits> in the directory of the final file, and the process that made
// it holds an exclusive flock on it for as long as it exists; so a later run can tell a file that a killed
// run left behind (no lock held, no such process) from one that a running instance is still writing.
// The file is removed when the object goes, unless Commit renamed it into place.
class TTempFile
{
  public:
    TTempFile() = default;
    TTempFile(const TTempFile &) = delete;
    TTempFile &operator=(const TTempFile &) = delete;
    ~TTempFile();

    // Creates the file (createMode less the umask) in directory and returns a descriptor open for writing,
    // or -1 with errno set. The descriptor is the caller's to close; the lock lives on in the object.
    int Create(const std::string &directory, const std::string &prefix, mode_t createMode = 0666);
    const std::string &Path() const { return path_; }
    // Renames the file to finalPath (replacing what is there); false with errno set when that fails, and
    // the file is then still removed when the object goes.
    bool Commit(const std::string &finalPath);

  private:
    std::string path_;
    TFileDescriptor lock_;
};

// Removes the temporary files named <prefix><pid>-<hex> in directory that no running process owns: the
// pid is not a running process (or is this one) and nobody holds the file's lock. Other files, and any
// file whose owner cannot be told, are left alone; errors are ignored. Each directory and prefix is swept
// once per run, the first time it is asked for.
void RemoveStaleTempFiles(const std::string &directory, const std::string &prefix);
