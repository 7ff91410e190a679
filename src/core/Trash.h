#pragma once

#include <string>

// A file that has been moved into a freedesktop.org Trash: where it was, where it lies now, and the
// .trashinfo that lets the desktop's Trash put it back.
struct TTrashedFile
{
    std::string OriginalPath;
    std::string TrashedPath;
    std::string InfoPath;
};

enum class TTrashOutcome {
    Trashed, // the file lies in the Trash of its own file system
    NoTrash, // its file system has no usable Trash; the file is where it was
    Refused, // the file could not be moved (read-only, missing, a failed call); it is where it was
};

struct TTrashResult
{
    TTrashOutcome Outcome = TTrashOutcome::Refused;
    TTrashedFile File;  // set when Trashed
    std::string Reason; // why not, for a message, when not Trashed
};

// The desktop's Trash, as the workflow needs it. Implemented above the core with a maintained library, so
// that the core stays plain C++ and tests can run it on real files without a desktop.
class ITrash
{
  public:
    virtual ~ITrash() = default;

    // Moves the file at path into the Trash of the file system it lies on, never copying it onto another
    // file system. A regular file whose owner has no write permission is Refused, as a delete is.
    virtual TTrashResult MoveToTrash(const std::string &path) = 0;
};

// Puts a trashed file back under its original path without ever replacing a file there. Its .trashinfo
// stays until DropTrashInfo, so that ReturnToTrash can still undo the restore. False with errno set when
// the original path is taken or the move fails; the file then stays in the Trash.
bool RestoreFromTrash(const TTrashedFile &file);
// Moves a restored file back into the Trash slot it came from. False when that fails.
bool ReturnToTrash(const TTrashedFile &file);
// Removes the .trashinfo of a file that has been restored for good.
void DropTrashInfo(const TTrashedFile &file);
