#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/WorkflowWindow.h"

struct TSortStatistics;
class TTargetTable;

// The warnings of the workflow, as the user reads them.
inline constexpr const char *SameDirectoryWarning = "Source and destination are the same!";
inline constexpr const char *InvalidDirectoryWarning = "Directory is not valid!";
inline constexpr const char *RenameFailedWarning = "Rename Failed!";

// What happens to the current image file when the user decides about it: delete it, or transfer it into
// the directory of the target grid's current cell, copying or (in move mode) moving it, with the duplicate
// filename dialog when the target already holds a file of that name.
//
// Each action records itself in the statistics once its file operation succeeded and updates the
// statistics labels; every action that takes the file out of the browsed directory refreshes the file list,
// so that the file that followed becomes the current one.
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
// - A file that refuses deletion (read-only, or refused by the system) raises EDeleteError naming it and
//   the reason; a refused Delete records nothing and the file stays current. In move mode the copy is
//   then made and recorded, and the source stays.
// - Overwrite copies into a hidden temporary file beside the old file and renames it over the old one
//   once it is durable, so the old file survives every failure before that. An old file that may not be
//   deleted (IsReadOnlyFile) is refused before anything is copied: the clash is met and asked again.
// - The rename of the duplicate dialog never replaces an existing file ("Rename Failed!"); after it both
//   directories are fsync'ed.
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
    TWorkflow(IWorkflowWindow &window, TSortStatistics &statistics, const TTargetTable &targets)
        : window_(window), statistics_(statistics), targets_(targets)
    {
    }

    // Deletes the current file, records the deletion, updates the space-saved label and refreshes the
    // list. A refusal raises EDeleteError and changes nothing else.
    void DeleteClick();

    // Transfers the current file into the target of the grid's current cell. Throws what CopyFile throws.
    void StringGrid1Click();

  private:
    // The size to record for the current file, or nothing when there is no current file on disk.
    std::optional<int64_t> CurrentFileSize(const std::string &currentFile) const;
    void ShowTransferTexts();
    // After a copy: records the transfer, shows it, and in move mode deletes the source and refreshes.
    void FinishTransfer(const std::string &currentFile, int64_t size);
    // The clash steps; returns after acting on the dialog's answer.
    void ResolveClash(const std::string &currentFile, int64_t size, const std::string &targetDirectory,
                      const std::string &clashPath);

    IWorkflowWindow &window_;
    TSortStatistics &statistics_;
    const TTargetTable &targets_;
};

// The length of the file at path in bytes, or nothing when it is not a regular file that can be stat'ed.
std::optional<int64_t> FileSizeOnDisk(const std::string &path);
