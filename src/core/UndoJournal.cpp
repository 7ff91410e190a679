/*
 * Reads a regular file's identity and takes one action's counters back out of the statistics,
 * counter by counter.
 */
#include "core/UndoJournal.h"

#include <sys/stat.h>

namespace {

template <typename T> T Reverted(T now, T before, T after)
{
    // A counter still at after returns to before; one that has moved on loses after minus before:
    // before 10, after 15, now 20 gives 15.
    return now == after ? before : static_cast<T>(now - (after - before));
}

Real48 RevertedReal(Real48 now, Real48 before, Real48 after)
{
    // The values are compared as extended values. On a match, before itself is returned; otherwise
    // the difference is worked out in extended precision and converted back.
    if (now.Value() == after.Value())
        return before;
    return Real48::FromExtended(now.Value() - (after.Value() - before.Value()));
}

} // namespace

std::optional<TFileIdentity> IdentityOf(const std::string &path)
{
    struct stat st
    {
    };
    // lstat does not follow a symbolic link, so a link, any other non-regular file or a failed
    // call has no identity.
    if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    // Seconds and nanoseconds are joined: 2 s and 5 ns give 2000000005.
    return TFileIdentity{st.st_dev, st.st_ino, static_cast<int64_t>(st.st_size),
                         static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

void RevertStatistics(TSortStatistics &statistics, const TSortStatistics &before,
                      const TSortStatistics &after)
{
    TSortStatistics &s = statistics;
    s.SpaceSavedK = Reverted(s.SpaceSavedK, before.SpaceSavedK, after.SpaceSavedK);
    s.TransferedK = Reverted(s.TransferedK, before.TransferedK, after.TransferedK);
    s.TransferedCount = Reverted(s.TransferedCount, before.TransferedCount, after.TransferedCount);
    s.TotalFilesDeleted = Reverted(s.TotalFilesDeleted, before.TotalFilesDeleted, after.TotalFilesDeleted);
    s.TotalFilesTransfered =
        Reverted(s.TotalFilesTransfered, before.TotalFilesTransfered, after.TotalFilesTransfered);
    s.TotalSpaceDeleted =
        RevertedReal(s.TotalSpaceDeleted, before.TotalSpaceDeleted, after.TotalSpaceDeleted);
    s.TotalSpaceTransfered =
        RevertedReal(s.TotalSpaceTransfered, before.TotalSpaceTransfered, after.TotalSpaceTransfered);
}
