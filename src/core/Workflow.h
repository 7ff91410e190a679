#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/UndoJournal.h"
#include "core/WorkflowSession.h"
#include "core/WorkflowWindow.h"

struct TSortStatistics;
class TTargetTable;

// The warnings of the workflow, as the user reads them.
inline constexpr const char *SameDirectoryWarning = "Source and destination are the same!";
inline constexpr const char *InvalidDirectoryWarning = "Directory is not valid!";
inline constexpr const char *RenameFailedWarning = "Rename Failed!";

// "Cannot undo: <path> is taken by another file." and "Cannot undo: <reason>".
std::string UndoBlockedWarning(const std::string &path);
std::string UndoFailedWarning(const std::string &reason);

// What happens to the current image file when the user decides about it: delete it, or transfer it into
// the directory of the target grid's current cell, copying or (in move mode) moving it, with the duplicate
// filename dialog when the target already holds a file of that name.
//
// Each action records itself in the statistics before its file operation and updates the statistics
// labels; every action that takes the file out of the browsed directory refreshes the file list, so that
// the file that followed becomes the current one.
//
// Guarantees that keep the user's file:
// - Source and target are the same directory when their texts are equal or when they name the same
//   directory on disk (device and inode: a trailing '/', a symbolic link, a relative path), read as the
//   kernel reads it or as CopyFile expands it (they differ for a link followed by ".."). Both give
//   "Source and destination are the same!" and change nothing, so an Overwrite can never delete the file
//   that is about to be copied onto it.
// - In move mode the source is deleted only after CopyFile returned normally; a failed or short copy
//   raises EFOpenError or EFCreateError, which goes on to the caller, with nothing deleted, nothing
//   recorded and the list not refreshed. After the source's removal its directory is fsync'ed.
// - A file that refuses deletion (read-only, or refused by the system or the Trash) raises EDeleteError
//   naming it and the reason; a refused Delete records nothing and the file stays current. In move mode
//   the copy is then made and recorded, and the source stays.
// - Overwrite without the Trash copies into a hidden temporary file beside the old file and renames it
//   over the old one once it is durable, so the old file survives every failure before that. An old file
//   that may not be deleted (IsReadOnlyFile) is refused before anything is copied: the clash is met and
//   asked again.
// - The rename of the duplicate dialog never replaces an existing file ("Rename Failed!"); after it both
//   directories are fsync'ed.
//
// With a session (the main window's, for the whole run):
// - Removed files (Delete, the dialog's Delete, the old file an Overwrite replaces) go to the Trash when
//   "Delete to Trash" is set. A file whose file system has no Trash is deleted for good only when the
//   user says so, asked once per run; otherwise it stays and nothing is recorded.
// - With "Keep RAW+JPEG together" set, the photo's companions (Companions.h) share every action: a clash
//   on any of them asks about the photo, a rename gives them all the new base name, a failure on any of
//   them takes back what was done to the others, and the action counts once with the sum of their sizes.
// - Every action that can be taken back goes into the session's journal; UndoClick takes back the newest.
//   A delete made without the Trash cannot be taken back.
//
// The current file and its size:
// - With no file selected, or when the selected file is no longer on disk, Delete and a transfer do
//   nothing at all: nothing is recorded, no file operation runs, no label changes.
// - The size recorded is the preview's ImageFileSize when the preview describes the current file;
//   otherwise (the preview failed to load it and kept an earlier file's values) it is the file's length
//   on disk, so a stale size is never recorded.
class TWorkflow
{
  public:
    // Without a session, removals are for good, companions stay where they are, and nothing is kept for
    // an undo beyond this object.
    TWorkflow(IWorkflowWindow &window, TSortStatistics &statistics, const TTargetTable &targets,
              TWorkflowSession *session = nullptr)
        : window_(window), statistics_(statistics), targets_(targets),
          session_(session ? *session : ownSession_)
    {
        if (!session) {
            ownSession_.DeleteToTrash = false;
            ownSession_.KeepCompanions = false;
        }
    }

    // Deletes the current file (and its companions): removes it, records the deletion, updates the
    // space-saved label and refreshes the list. A refusal raises EDeleteError and changes nothing else.
    void DeleteClick();

    // Transfers the current file into the target of the grid's current cell. Throws what CopyFile throws.
    void StringGrid1Click();

    // Takes back the newest action of the run: files come back from the Trash, a copy the program made is
    // removed while it is still that copy (device, inode, size, modification time), a moved or renamed
    // file goes back under its old name, and the statistics and labels return to what they were before the
    // action. Nothing is ever replaced: when a path is taken meanwhile, a warning names it, nothing moves
    // and the action stays in the journal. Returns false when there was nothing to take back.
    bool UndoClick();
    bool CanUndo() const { return !session_.Journal.Empty(); }

  private:
    enum class TRemoval { Done, Kept, Failed };
    struct TRemovalResult
    {
        TRemoval Outcome = TRemoval::Failed;
        std::vector<TFileStep> Steps;
        bool Undoable = false;
    };

    // The photo and, when they travel with it, its companions.
    std::vector<std::string> GroupOf(const std::string &photo) const;
    // Removes every member or none (as far as the file system allows), to the Trash when the session says
    // so; raises EDeleteError for a member that refuses.
    TRemovalResult RemoveGroup(const std::vector<std::string> &members);
    TRemovalResult DeleteGroupForGood(const std::vector<std::string> &members);
    bool MayDeleteForGood(const std::string &path);
    // The steps an Overwrite did before the transfer it leads to, with the statistics before them.
    TSortStatistics TakeCarried(std::vector<TFileStep> &steps);
    void FlushCarried();
    void RecordAction(std::vector<TFileStep> steps, const TSortStatistics &before, const std::string &photo);
    void ShowAllTexts();

    // The size to record for the current file, or nothing when there is no current file on disk.
    std::optional<int64_t> CurrentFileSize(const std::string &currentFile) const;
    void ShowTransferTexts();
    // After the copies: records the action, and in move mode deletes the sources (a refusal raises
    // EDeleteError once the action is recorded), syncs their directory and refreshes.
    void FinishTransfer(const std::string &currentFile, const std::vector<std::string> &members,
                        const std::vector<std::pair<std::string, std::optional<TFileIdentity>>> &copies,
                        const TSortStatistics &before, std::vector<TFileStep> steps);
    // The clash steps; returns after acting on the dialog's answer.
    void ResolveClash(const std::string &currentFile, const std::vector<std::string> &members, int64_t size,
                      const std::string &targetDirectory, const std::vector<std::string> &clashPaths);

    IWorkflowWindow &window_;
    TSortStatistics &statistics_;
    const TTargetTable &targets_;
    TWorkflowSession ownSession_;
    TWorkflowSession &session_;
    std::vector<TFileStep> carried_;
    std::optional<TSortStatistics> carriedBefore_;
};

// The length of the file at path in bytes, or nothing when it is not a regular file that can be stat'ed.
std::optional<int64_t> FileSizeOnDisk(const std::string &path);
