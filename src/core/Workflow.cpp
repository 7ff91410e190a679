#include "core/Workflow.h"

#include <sys/stat.h>

#include "core/FileOps.h"
#include "core/SortStatistics.h"
#include "core/TargetTable.h"

namespace {

// The path of a file named name inside directory, joined as written: the directory is not expanded.
std::string JoinPath(const std::string &directory, const std::string &name)
{
    return directory + "/" + name;
}

// True when target is the browsed directory: the same text, or the same directory on disk. CopyFile
// expands the target lexically, which differs from the kernel's reading when a symbolic link is followed
// by "..", so the copy's reading of an existing target directory counts too.
bool IsBrowsedDirectory(const std::string &browsed, const std::string &target)
{
    return browsed == target || SameDirectory(browsed, target) ||
           (DirectoryExists(target) && SameDirectory(browsed, ExpandFileName(target)));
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
    statistics_.RecordDeletion(*size);
    const int savedIndex = window_.SelectedIndex();
    DeleteFile(currentFile);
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

    statistics_.RecordTransfer(*size);
    // Throws on any failure, short copies included, before anything below can delete the source.
    CopyFile(currentFile, targetDirectory);
    ShowTransferTexts();
    if (targets_.MoveFiles) {
        const int savedIndex = window_.SelectedIndex();
        DeleteFile(currentFile);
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
        // If the old file refuses deletion, the next run meets the clash again and asks again.
        DeleteFile(clashPath);
        StringGrid1Click();
        break;
    case DuplicateRename: {
        if (!RenameFile(currentFile, JoinPath(targetDirectory, answer.NewName))) {
            window_.ShowWarning(RenameFailedWarning, TWarningButton::Ok);
            return;
        }
        statistics_.RecordTransfer(size);
        ShowTransferTexts();
        window_.RefreshKeepingPosition(window_.SelectedIndex());
        break;
    }
    default:
        break;
    }
}
