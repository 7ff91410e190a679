/*
 * Keeps decoded previews keyed by file facts and target size, and decodes the wanted files ahead
 * of time on a thread pool. Jobs wait in queued_ and at most workers_ sit in running_. Each job's
 * end comes back to the owning thread through a queued call to finished, which stores Completed
 * loads unless a caller has attached the job with TakeRunning. Stored entries carry a use clock;
 * Store drops the least recently used, first within the same size and then across all sizes.
 */
#include "preview/PreviewCache.h"

#include <algorithm>

#include <sys/resource.h>
#include <unistd.h>

namespace {

// Reads ahead give way to the window's thread and to the display server, so that a window whose user is
// still looking at the current photo repaints at once; on an idle machine they run at full speed. Linux
// keeps a nice value per thread, and the cache's threads do nothing but read ahead.
void GiveWayToTheWindow()
{
    // One flag per pool thread, so each thread lowers its own priority once.
    thread_local bool lowered = false;
    if (!lowered) {
        lowered = true;
        setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), 10);
    }
}

} // namespace

// Each value is clamped: at least one picture per size and one worker. A picturesInAll of 0 means
// there is no overall limit.
PreviewCache::PreviewCache(int picturesPerSize, int workers, QObject *parent, int picturesInAll)
    : QObject(parent), picturesPerSize_(std::max(picturesPerSize, 1)),
      picturesInAll_(std::max(picturesInAll, 0)), workers_(std::max(workers, 1))
{
    pool_.setMaxThreadCount(workers_);
}

PreviewCache::~PreviewCache()
{
    // Stops unattached jobs and waits for the pool, so no job is still running after destruction.
    CancelAll();
    pool_.waitForDone();
}

// For this target, paths not in the list are dropped from the queue and their unattached running
// jobs are stopped. The listed paths are then queued in list order, reusing jobs already queued.
// Example: with paths [a, b] and queued [b, c, d at another size], c is dropped and the queue
// becomes [a, b, d] if a is neither stored nor pending.
void PreviewCache::ReadAhead(const std::vector<std::string> &paths, QSize target)
{
    const auto wanted = [&paths](const std::string &path) {
        return std::find(paths.begin(), paths.end(), path) != paths.end();
    };
    std::erase_if(queued_, [&](const std::shared_ptr<DecodeJob> &job) {
        return job->Target() == target && !wanted(job->Path());
    });
    for (const std::shared_ptr<DecodeJob> &job : running_) {
        if (job->Target() == target && !job->Attached() && !wanted(job->Path()))
            job->Stop();
    }
    std::deque<std::shared_ptr<DecodeJob>> ordered;
    for (const std::string &path : paths) {
        const auto queued = std::find_if(queued_.begin(), queued_.end(), [&](const auto &job) {
            return job->Path() == path && job->Target() == target;
        });
        if (queued != queued_.end()) {
            ordered.push_back(*queued);
            queued_.erase(queued);
            continue;
        }
        const std::optional<FileFacts> facts = StatFileFacts(path);
        // A path that cannot be statted is skipped.
        if (!facts)
            continue;
        if (Entry *entry = find(*facts, target)) {
            entry->lastUse = ++useClock_; // wanted again: the last to be dropped
            continue;
        }
        // Pending also checks running jobs, so a path already being decoded is not queued a second
        // time.
        if (!Pending(path, target))
            ordered.push_back(std::make_shared<DecodeJob>(path, target));
    }
    // The wanted reads go before those of other sizes.
    queued_.insert(queued_.begin(), ordered.begin(), ordered.end());
    startQueued();
}

void PreviewCache::CancelAll()
{
    queued_.clear();
    for (const std::shared_ptr<DecodeJob> &job : running_) {
        // Attached jobs keep running because a caller is waiting on them.
        if (!job->Attached())
            job->Stop();
    }
}

std::optional<ImageLoad> PreviewCache::Ready(const std::string &path, QSize target)
{
    // The file is statted again on each call, so a file changed since it was decoded finds no
    // entry.
    const std::optional<FileFacts> facts = StatFileFacts(path);
    if (!facts)
        return std::nullopt;
    Entry *entry = find(*facts, target);
    if (!entry)
        return std::nullopt;
    entry->lastUse = ++useClock_;
    return entry->load;
}

std::shared_ptr<DecodeJob> PreviewCache::TakeRunning(const std::string &path, QSize target)
{
    for (const std::shared_ptr<DecodeJob> &job : running_) {
        // Attaching means finished will not store this job's load, so only one caller takes its
        // result.
        if (job->Path() == path && job->Target() == target && !job->Attached() && !job->StopRequested()) {
            job->Attach();
            return job;
        }
    }
    return nullptr;
}

void PreviewCache::Store(const FileFacts &facts, QSize target, const ImageLoad &load)
{
    if (Entry *entry = find(facts, target)) {
        entry->load = load;
        entry->lastUse = ++useClock_;
        return;
    }
    ready_.push_back({facts, target, load, ++useClock_});
    const auto sameSize = [target](const Entry &e) { return e.target == target; };
    // Removes the entry of this size with the smallest lastUse. The new entry holds the highest
    // clock and picturesPerSize_ is at least 1, so it is never the one removed.
    while (std::count_if(ready_.begin(), ready_.end(), sameSize) > picturesPerSize_) {
        auto oldest = ready_.end();
        for (auto it = ready_.begin(); it != ready_.end(); ++it) {
            if (sameSize(*it) && (oldest == ready_.end() || it->lastUse < oldest->lastUse))
                oldest = it;
        }
        ready_.erase(oldest);
    }
    // After that, the least recently used entry of any size is removed until the overall count
    // fits.
    while (picturesInAll_ > 0 && static_cast<int>(ready_.size()) > picturesInAll_)
        ready_.erase(std::min_element(ready_.begin(), ready_.end(),
                                      [](const Entry &a, const Entry &b) { return a.lastUse < b.lastUse; }));
}

void PreviewCache::Clear()
{
    CancelAll();
    ready_.clear();
}

int PreviewCache::ReadyCount(QSize target) const
{
    return static_cast<int>(
        std::count_if(ready_.begin(), ready_.end(), [target](const Entry &e) { return e.target == target; }));
}

void PreviewCache::NoteDecodeMilliseconds(double ms)
{
    // Exponential average giving the newest value a weight of 0.3: 100 ms followed by 200 ms gives
    // 130 ms.
    averageDecodeMs_ = averageDecodeMs_ == 0 ? ms : 0.7 * averageDecodeMs_ + 0.3 * ms;
}

void PreviewCache::startQueued()
{
    // Starts queued jobs from the front while a worker slot is free.
    while (!queued_.empty() && static_cast<int>(running_.size()) < workers_) {
        std::shared_ptr<DecodeJob> job = queued_.front();
        queued_.pop_front();
        running_.push_back(job);
        // The end is handed to the window's thread; a cache destroyed meanwhile drops it.
        job->OnDone = [this, weak = std::weak_ptr<DecodeJob>(job)] {
            QMetaObject::invokeMethod(
                this,
                [this, weak] {
                    if (std::shared_ptr<DecodeJob> ended = weak.lock())
                        finished(ended);
                },
                Qt::QueuedConnection);
        };
        pool_.start([job] {
            GiveWayToTheWindow();
            job->Run();
        });
    }
}

void PreviewCache::finished(const std::shared_ptr<DecodeJob> &job)
{
    // A job not in running_ is ignored.
    const auto it = std::find(running_.begin(), running_.end(), job);
    if (it == running_.end())
        return;
    running_.erase(it);
    // A handed-over read belongs to the caller that waits for it.
    if (!job->Attached() && !job->StopRequested()) {
        const std::optional<FileFacts> facts = job->Facts();
        ImageLoad load = job->TakeLoad();
        // Only completed loads are counted and stored; stopped, failed and other loads are
        // dropped.
        if (load.kind == LoadKind::Completed) {
            NoteDecodeMilliseconds(job->DecodeMilliseconds());
            if (facts)
                Store(*facts, job->Target(), load);
        }
    }
    // The freed slot goes to the next queued job before listeners hear that this read ended.
    startQueued();
    emit ReadAheadEnded();
}

// Linear search by both file facts and target size.
PreviewCache::Entry *PreviewCache::find(const FileFacts &facts, QSize target)
{
    for (Entry &entry : ready_) {
        if (entry.facts == facts && entry.target == target)
            return &entry;
    }
    return nullptr;
}

bool PreviewCache::Pending(const std::string &path, QSize target) const
{
    const auto same = [&](const std::shared_ptr<DecodeJob> &job) {
        return job->Path() == path && job->Target() == target && !job->StopRequested();
    };
    return std::any_of(queued_.begin(), queued_.end(), same) ||
           std::any_of(running_.begin(), running_.end(), same);
}
