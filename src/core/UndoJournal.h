#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

#include "core/SortStatistics.h"
#include "core/Trash.h"

// The facts that tell whether a file is still the one the program wrote.
struct TFileIdentity
{
    dev_t Device = 0;
    ino_t Inode = 0;
    int64_t Size = 0;
    int64_t ModifiedNs = 0;
    bool operator==(const TFileIdentity &) const = default;
};
std::optional<TFileIdentity> IdentityOf(const std::string &path);

// One file's part in an action.
enum class TStepKind {
    Trashed, // From went to the Trash (Trash says where)
    Copied,  // From was copied to To (Written is the copy)
    Moved,   // the file at From now lies at To (a move or a rename)
};

struct TFileStep
{
    TStepKind Kind = TStepKind::Copied;
    std::string From;
    std::string To;
    TTrashedFile Trash;
    std::optional<TFileIdentity> Written;
};

// One action of the run that can be taken back: its file steps in the order they were done, the
// statistics just before and just after it, and the file to show once it is undone.
struct TUndoAction
{
    std::vector<TFileStep> Steps;
    TSortStatistics Before;
    TSortStatistics After;
    std::string SelectPath;
};

// The actions of this run, newest last.
class TUndoJournal
{
  public:
    void Push(TUndoAction action) { actions_.push_back(std::move(action)); }
    bool Empty() const { return actions_.empty(); }
    std::size_t Size() const { return actions_.size(); }
    const TUndoAction &Newest() const { return actions_.back(); }
    void PopNewest() { actions_.pop_back(); }

  private:
    std::vector<TUndoAction> actions_;
};

// Takes the counters of one action back out of statistics: each counter that still holds the value the
// action left goes back to the value it had before (so the 6-byte real totals come back bit for bit);
// one that has moved on since loses the action's difference.
void RevertStatistics(TSortStatistics &statistics, const TSortStatistics &before,
                      const TSortStatistics &after);
