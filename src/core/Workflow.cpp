#include "core/Workflow.h"

#include <cerrno>
#include <cstring>
#include <exception>
#include <random>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

#include "base/DurableWrite.h"
#include "base/Paths.h"
#include "core/Companions.h"
#include "core/FileErrors.h"
#include "core/FileOps.h"
#include "core/FileTransaction.h"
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

bool PathTaken(const std::string &path)
{
    struct stat st
    {
    };
    return ::lstat(path.c_str(), &st) == 0 || errno != ENOENT;
}

// Why path cannot be removed, or empty when it can: it must be there, not a directory, and a regular
// file must give its owner write permission (the read-only attribute).
std::string RemovalRefusal(const std::string &path)
{
    struct stat st
    {
    };
    if (::lstat(path.c_str(), &st) != 0)
        return std::strerror(errno);
    if (S_ISDIR(st.st_mode))
        return "it is a directory";
    if (S_ISREG(st.st_mode) && (st.st_mode & S_IWUSR) == 0)
        return "the file is read-only";
    return {};
}

// A hidden name in path's directory for a file on its way out.
std::string HiddenSibling(const std::string &path)
{
    std::random_device random;
    char name[32];
    std::snprintf(name, sizeof name, ".dralvo-undo-%08x", static_cast<unsigned>(random()));
    return JoinPath(DirectoryOf(path), name);
}

void RemoveIfWritten(const std::string &path, const std::optional<TFileIdentity> &written)
{
    if (written && IdentityOf(path) == written)
        ::unlink(path.c_str());
}

} // namespace

std::string UndoBlockedWarning(const std::string &path)
{
    return "Cannot undo: " + path + " is taken by another file.";
}

std::string UndoFailedWarning(const std::string &reason)
{
    return "Cannot undo: " + reason;
}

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

std::vector<std::string> TWorkflow::GroupOf(const std::string &photo) const
{
    std::vector<std::string> members = {photo};
    if (session_.KeepCompanions)
        for (std::string &companion : FindCompanions(photo))
            members.push_back(std::move(companion));
    return members;
}

bool TWorkflow::MayDeleteForGood(const std::string &path)
{
    if (session_.PermanentDelete == TPermanentDeleteAnswer::NotAsked)
        session_.PermanentDelete =
            window_.AskDeletePermanently(path) ? TPermanentDeleteAnswer::Yes : TPermanentDeleteAnswer::No;
    return session_.PermanentDelete == TPermanentDeleteAnswer::Yes;
}

TWorkflow::TRemovalResult TWorkflow::DeleteGroupForGood(const std::vector<std::string> &members)
{
    for (const std::string &member : members)
        if (!DeleteFile(member)) {
            const int error = errno;
            const std::string refusal = RemovalRefusal(member);
            throw EDeleteError(member, refusal.empty() ? std::strerror(error) : refusal);
        }
    return {TRemoval::Done, {}, false};
}

TWorkflow::TRemovalResult TWorkflow::RemoveGroup(const std::vector<std::string> &members)
{
    for (const std::string &member : members)
        if (const std::string refusal = RemovalRefusal(member); !refusal.empty())
            throw EDeleteError(member, refusal);
    if (!session_.DeleteToTrash || !session_.Trash)
        return DeleteGroupForGood(members);

    TFileTransaction transaction;
    TRemovalResult result{TRemoval::Done, {}, true};
    for (const std::string &member : members) {
        const TTrashResult trashed = session_.Trash->MoveToTrash(member);
        switch (trashed.Outcome) {
        case TTrashOutcome::Trashed: {
            const TTrashedFile file = trashed.File;
            transaction.Done([file] {
                if (RestoreFromTrash(file))
                    DropTrashInfo(file);
            });
            // A trashed file the Trash did not let us find can only come back through the desktop.
            result.Undoable = result.Undoable && !file.TrashedPath.empty();
            result.Steps.push_back({TStepKind::Trashed, member, {}, file, std::nullopt});
            break;
        }
        case TTrashOutcome::NoTrash:
            transaction.Rollback();
            if (!MayDeleteForGood(member))
                return {TRemoval::Kept, {}, false};
            return DeleteGroupForGood(members);
        case TTrashOutcome::Refused:
            transaction.Rollback();
            throw EDeleteError(member, trashed.Reason);
        }
    }
    transaction.Commit();
    return result;
}

TSortStatistics TWorkflow::TakeCarried(std::vector<TFileStep> &steps)
{
    const TSortStatistics before = carriedBefore_.value_or(statistics_);
    steps = std::move(carried_);
    carried_.clear();
    carriedBefore_.reset();
    return before;
}

void TWorkflow::FlushCarried()
{
    // The old files an Overwrite put in the Trash when no transfer followed: their own action.
    if (carried_.empty()) {
        carriedBefore_.reset();
        return;
    }
    std::vector<TFileStep> steps;
    TakeCarried(steps);
    const std::string first = steps.front().From;
    RecordAction(std::move(steps), statistics_, first);
}

void TWorkflow::RecordAction(std::vector<TFileStep> steps, const TSortStatistics &before,
                             const std::string &photo)
{
    session_.Journal.Push({std::move(steps), before, statistics_, photo});
}

void TWorkflow::DeleteClick()
{
    const std::string currentFile = window_.CurrentFileName();
    const std::optional<int64_t> size = CurrentFileSize(currentFile);
    if (!size)
        return;
    const std::vector<std::string> members = GroupOf(currentFile);
    int64_t total = *size;
    for (std::size_t i = 1; i < members.size(); ++i)
        total += FileSizeOnDisk(members[i]).value_or(0);

    const TSortStatistics before = statistics_;
    const int savedIndex = window_.SelectedIndex();
    TRemovalResult removal = RemoveGroup(members);
    if (removal.Outcome != TRemoval::Done)
        return;
    statistics_.RecordDeletion(total);
    if (removal.Undoable)
        RecordAction(std::move(removal.Steps), before, currentFile);
    window_.SetSpaceSavedText(statistics_.SpaceSavedText());
    window_.RefreshKeepingPosition(savedIndex);
}

void TWorkflow::ShowTransferTexts()
{
    window_.SetTransferedKText(statistics_.TransferedKText());
    window_.SetTransferedCountText(statistics_.TransferedCountText());
}

void TWorkflow::ShowAllTexts()
{
    window_.SetSpaceSavedText(statistics_.SpaceSavedText());
    ShowTransferTexts();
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

    const std::vector<std::string> members = GroupOf(currentFile);
    int64_t total = *size;
    std::vector<std::string> clashPaths;
    for (std::size_t i = 0; i < members.size(); ++i) {
        if (i > 0)
            total += FileSizeOnDisk(members[i]).value_or(0);
        const std::string clashPath = JoinPath(targetDirectory, ExtractName(members[i]));
        if (FileExists(clashPath))
            clashPaths.push_back(clashPath);
    }
    if (!clashPaths.empty()) {
        ResolveClash(currentFile, members, total, targetDirectory, clashPaths);
        return;
    }

    // Every member is copied, or none: a copy that fails takes the copies made before it away again. The
    // transfer is recorded once the copies are whole.
    TFileTransaction transaction;
    std::vector<std::pair<std::string, std::optional<TFileIdentity>>> copies;
    for (const std::string &member : members) {
        const std::string copy = JoinPath(targetDirectory, ExtractName(member));
        const bool wasThere = PathTaken(copy);
        // Throws on any failure, short copies included, before anything below can delete a source. A copy
        // whose name was already in place when the final sync failed is whole but not known to be durable:
        // it goes with the others.
        try {
            CopyFile(member, targetDirectory);
        } catch (...) {
            if (!wasThere && IdentityOf(copy))
                ::unlink(copy.c_str());
            throw;
        }
        const std::optional<TFileIdentity> written = IdentityOf(copy);
        transaction.Done([copy, written] { RemoveIfWritten(copy, written); });
        copies.emplace_back(copy, written);
    }
    transaction.Commit();

    std::vector<TFileStep> steps;
    const TSortStatistics before = TakeCarried(steps);
    statistics_.RecordTransfer(total);
    ShowTransferTexts();
    FinishTransfer(currentFile, members, copies, before, std::move(steps));
}

void TWorkflow::FinishTransfer(
    const std::string &currentFile, const std::vector<std::string> &members,
    const std::vector<std::pair<std::string, std::optional<TFileIdentity>>> &copies,
    const TSortStatistics &before, std::vector<TFileStep> steps)
{
    const bool move = targets_.MoveFiles;
    const int savedIndex = window_.SelectedIndex();
    std::optional<EDeleteError> refused;
    for (std::size_t i = 0; i < members.size(); ++i) {
        // A source that refuses deletion stays; its step is then a copy, and the refusal is raised below.
        bool moved = false;
        if (move) {
            moved = DeleteFile(members[i]);
            if (!moved && !refused) {
                const int error = errno;
                refused.emplace(members[i],
                                IsReadOnlyFile(members[i]) ? "the file is read-only" : std::strerror(error));
            }
        }
        steps.push_back({moved ? TStepKind::Moved : TStepKind::Copied,
                         members[i],
                         copies[i].first,
                         {},
                         copies[i].second});
    }
    RecordAction(std::move(steps), before, currentFile);
    if (!move)
        return;
    if (refused)
        throw *refused;
    // The copies are durable already; this makes the removal so, or a power cut could bring the moved
    // photo back into the source. A failure here loses nothing and is not reported.
    SyncDirectory(DirectoryOf(currentFile));
    window_.RefreshKeepingPosition(savedIndex);
}

void TWorkflow::ResolveClash(const std::string &currentFile, const std::vector<std::string> &members,
                             int64_t size, const std::string &targetDirectory,
                             const std::vector<std::string> &clashPaths)
{
    // The dialog always asks about the photo; it shows the photo's namesake, else the first clashing
    // companion's.
    const std::string photoClash = JoinPath(targetDirectory, ExtractName(currentFile));
    const TDuplicateAnswer answer =
        window_.AskDuplicate(FileExists(photoClash) ? photoClash : clashPaths.front());
    switch (answer.ModalResult) {
    case DuplicateDelete:
        DeleteClick();
        break;
    case DuplicateOverwrite: {
        // An old file that may not be deleted is refused before anything is copied: the next run meets the
        // clash again and asks again.
        for (const std::string &clashPath : clashPaths)
            if (IsReadOnlyFile(clashPath)) {
                StringGrid1Click();
                return;
            }
        if (!session_.DeleteToTrash || !session_.Trash) {
            // Without the Trash the old files go for good: each stays whole until the new one is complete
            // and durable, then is replaced in one step. What was replaced cannot come back; the transfer
            // itself can be undone.
            std::vector<std::pair<std::string, std::optional<TFileIdentity>>> copies;
            for (const std::string &member : members) {
                const std::string copy = JoinPath(targetDirectory, ExtractName(member));
                if (FileExists(copy))
                    CopyFileReplacing(member, copy);
                else
                    CopyFile(member, targetDirectory);
                copies.emplace_back(copy, IdentityOf(copy));
            }
            std::vector<TFileStep> steps;
            const TSortStatistics before = TakeCarried(steps);
            statistics_.RecordTransfer(size);
            ShowTransferTexts();
            FinishTransfer(currentFile, members, copies, before, std::move(steps));
            return;
        }
        if (!carriedBefore_)
            carriedBefore_ = statistics_;
        TRemovalResult removal = RemoveGroup(clashPaths);
        if (removal.Outcome != TRemoval::Done) {
            FlushCarried();
            return;
        }
        if (removal.Undoable)
            for (TFileStep &step : removal.Steps)
                carried_.push_back(std::move(step));
        try {
            StringGrid1Click();
        } catch (...) {
            FlushCarried();
            throw;
        }
        FlushCarried();
        break;
    }
    case DuplicateRename: {
        const std::string photoName = ExtractName(currentFile);
        TFileTransaction transaction;
        std::vector<TFileStep> renames;
        for (const std::string &member : members) {
            const std::string to =
                JoinPath(targetDirectory, RenamedMember(photoName, answer.NewName, ExtractName(member)));
            if (!RenameFile(member, to)) {
                transaction.Rollback();
                window_.ShowWarning(RenameFailedWarning, TWarningButton::Ok);
                return;
            }
            transaction.Done([member, to] { RenameFile(to, member); });
            renames.push_back({TStepKind::Moved, member, to, {}, std::nullopt});
        }
        transaction.Commit();
        // Both names are made durable; failures lose nothing and are not reported.
        SyncDirectory(targetDirectory);
        SyncDirectory(DirectoryOf(currentFile));
        std::vector<TFileStep> steps;
        const TSortStatistics before = TakeCarried(steps);
        for (TFileStep &step : renames)
            steps.push_back(std::move(step));
        statistics_.RecordTransfer(size);
        ShowTransferTexts();
        RecordAction(std::move(steps), before, currentFile);
        window_.RefreshKeepingPosition(window_.SelectedIndex());
        break;
    }
    default:
        break;
    }
}

bool TWorkflow::UndoClick()
{
    if (session_.Journal.Empty())
        return false;
    const TUndoAction &action = session_.Journal.Newest();

    // Nothing moves unless every file can go back without replacing one.
    std::set<std::string> freed;
    const auto isFree = [&](const std::string &path) { return freed.count(path) > 0 || !PathTaken(path); };
    for (auto step = action.Steps.rbegin(); step != action.Steps.rend(); ++step) {
        std::string needed;
        switch (step->Kind) {
        case TStepKind::Copied:
            if (IdentityOf(step->To) == step->Written)
                freed.insert(step->To);
            break;
        case TStepKind::Moved:
            needed = step->From;
            freed.insert(step->To);
            break;
        case TStepKind::Trashed:
            needed = step->Trash.OriginalPath;
            break;
        }
        if (!needed.empty() && !isFree(needed)) {
            window_.ShowWarning(UndoBlockedWarning(needed), TWarningButton::Ok);
            return true;
        }
    }

    TFileTransaction transaction;
    const auto fail = [&](const std::string &path) {
        const std::string reason = path + ": " + std::strerror(errno);
        transaction.Rollback();
        window_.ShowWarning(UndoFailedWarning(reason), TWarningButton::Ok);
        return true;
    };
    for (auto step = action.Steps.rbegin(); step != action.Steps.rend(); ++step) {
        switch (step->Kind) {
        case TStepKind::Copied: {
            // A copy that has changed since the program wrote it is the user's now, and stays.
            if (IdentityOf(step->To) != step->Written)
                break;
            const std::string to = step->To;
            const std::string hidden = HiddenSibling(to);
            if (!RenameFile(to, hidden))
                return fail(to);
            transaction.Done([to, hidden] { RenameFile(hidden, to); },
                             [hidden] { ::unlink(hidden.c_str()); });
            break;
        }
        case TStepKind::Moved: {
            const std::string from = step->From;
            const std::string to = step->To;
            if (RenameFile(to, from)) {
                transaction.Done([from, to] { RenameFile(from, to); });
                break;
            }
            if (errno != EXDEV)
                return fail(to);
            // Across file systems: a whole copy under a hidden name first, then its name without replacing
            // anything; the moved file goes once every step has succeeded.
            const std::string hidden = HiddenSibling(from);
            try {
                CopyFile(to, hidden);
            } catch (const std::exception &error) {
                ::unlink(hidden.c_str());
                transaction.Rollback();
                window_.ShowWarning(UndoFailedWarning(error.what()), TWarningButton::Ok);
                return true;
            }
            if (!RenameFile(hidden, from)) {
                const int saved = errno;
                ::unlink(hidden.c_str());
                errno = saved;
                return fail(from);
            }
            const std::optional<TFileIdentity> back = IdentityOf(from);
            transaction.Done([from, back] { RemoveIfWritten(from, back); }, [to] { ::unlink(to.c_str()); });
            break;
        }
        case TStepKind::Trashed: {
            const TTrashedFile file = step->Trash;
            if (!RestoreFromTrash(file))
                return fail(file.OriginalPath);
            transaction.Done([file] { ReturnToTrash(file); }, [file] { DropTrashInfo(file); });
            break;
        }
        }
    }
    transaction.Commit();

    RevertStatistics(statistics_, action.Before, action.After);
    const std::string select = action.SelectPath;
    session_.Journal.PopNewest();
    ShowAllTexts();
    window_.RefreshSelecting(select);
    return true;
}
