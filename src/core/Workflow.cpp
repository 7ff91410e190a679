#include "core/Workflow.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

#include "base/DurableWrite.h"
#include "base/Paths.h"
#include "core/FileErrors.h"
#include "core/FileOps.h"
#include "core/SortStatistics.h"
#include "core/TargetTable.h"

namespace {

// True when target is the browsed directory: the same text, or the same directory on disk. CopyFile
// expands the target lexically, which differs from the kernel's reading when a symbolic link is followed
// by "..", so the copy's reading of an existing target directory counts too.
bool IsBrowsedDirectory(const std::string &browsed, const std::string &target)
{
    return browsed == target || SameDirectory(browsed, target) ||
           (DirectoryExists(target) && SameDirectory(browsed, ExpandFileName(target)));
}

// Deletes path or raises EDeleteError naming it and the reason.
void DeleteOrRaise(const std::string &path)
{
    if (DeleteFile(path))
        return;
    const int error = errno;
    throw EDeleteError(path, IsReadOnlyFile(path) ? "the file is read-only" : std::strerror(error));
}

} // namespace

std::optional<int64_t> FileSizeOnDisk(const std::string &path)
{
    struct stat st
    {
    };
    if (path.empty() || ::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    return static_cast<int64_t>(st.st_size);
}

std::optional<int64_t> TWorkflow::CurrentFileSize(const std::string &currentFile) const
{
    const std::optional<int64_t> onDisk = FileSizeOnDisk(currentFile);
    if (!onDisk)
        return std::nullopt;
    if (window_.PreviewDescribesCurrentFile())
        return window_.PreviewFileSize();
    return onDisk;
}

void TWorkflow::DeleteClick()
{
    const std::string currentFile = window_.CurrentFileName();
    const std::optional<int64_t> size = CurrentFileSize(currentFile);
    if (!size)
        return;
    const int savedIndex = window_.SelectedIndex();
    DeleteOrRaise(currentFile);
    statistics_.RecordDeletion(*size);
    window_.SetSpaceSavedText(statistics_.SpaceSavedText());
    window_.RefreshKeepingPosition(savedIndex);
}

void TWorkflow::ShowTransferTexts()
{
    window_.SetTransferedKText(statistics_.TransferedKText());
    window_.SetTransferedCountText(statistics_.TransferedCountText());
}

void TWorkflow::StringGrid1Click()
{
    const std::string currentFile = window_.CurrentFileName();
    const std::optional<int64_t> size = CurrentFileSize(currentFile);
    if (!size)
        return;

    const std::string targetDirectory = targets_.TargetDirectoryOfCell(window_.GridCol(), window_.GridRow());
    const std::string browsedDirectory = window_.BrowsedDirectory();
    if (IsBrowsedDirectory(browsedDirectory, targetDirectory)) {
        window_.ShowWarning(SameDirectoryWarning, TWarningButton::Abort);
        return;
    }
    if (!DirectoryExists(targetDirectory)) {
        window_.ShowWarning(InvalidDirectoryWarning, TWarningButton::Ok);
        return;
    }

    const std::string clashPath = JoinPath(targetDirectory, ExtractName(currentFile));
    if (FileExists(clashPath)) {
        ResolveClash(currentFile, *size, targetDirectory, clashPath);
        return;
    }

    // Throws on any failure, short copies included, before anything below can delete the source.
    CopyFile(currentFile, targetDirectory);
    FinishTransfer(currentFile, *size);
}

void TWorkflow::FinishTransfer(const std::string &currentFile, int64_t size)
{
    statistics_.RecordTransfer(size);
    ShowTransferTexts();
    if (targets_.MoveFiles) {
        const int savedIndex = window_.SelectedIndex();
        DeleteOrRaise(currentFile);
        // The copy is durable already; this makes the removal so, or a power cut could bring the moved
        // photo back into the source. A failure here loses nothing and is not reported.
        SyncDirectory(DirectoryOf(currentFile));
        window_.RefreshKeepingPosition(savedIndex);
    }
}

void TWorkflow::ResolveClash(const std::string &currentFile, int64_t size, const std::string &targetDirectory,
                             const std::string &clashPath)
{
    const TDuplicateAnswer answer = window_.AskDuplicate(clashPath);
    switch (answer.ModalResult) {
    case DuplicateDelete:
        DeleteClick();
        break;
    case DuplicateOverwrite:
        // An old file that may not be deleted is refused before anything is copied: the next run meets
        // the clash again and asks again.
        if (IsReadOnlyFile(clashPath)) {
            StringGrid1Click();
            break;
        }
        // The old file stays whole until the new one is complete and durable, then is replaced in one step.
        CopyFileReplacing(currentFile, clashPath);
        FinishTransfer(currentFile, size);
        break;
    case DuplicateRename: {
        const std::string renamed = JoinPath(targetDirectory, answer.NewName);
        if (!RenameFile(currentFile, renamed)) {
            window_.ShowWarning(RenameFailedWarning, TWarningButton::Ok);
            return;
        }
        // Both names are made durable; failures lose nothing and are not reported.
        SyncDirectory(DirectoryOf(renamed));
        SyncDirectory(DirectoryOf(currentFile));
        statistics_.RecordTransfer(size);
        ShowTransferTexts();
        window_.RefreshKeepingPosition(window_.SelectedIndex());
        break;
    }
    default:
        break;
    }
}
