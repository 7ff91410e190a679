#include "preview/ViewLoad.h"

#include <chrono>
#include <memory>
#include <thread>

#include <QCoreApplication>
#include <QEventLoop>

#include "preview/DecodeJob.h"
#include "preview/FileFacts.h"
#include "preview/PreviewCache.h"

namespace {

// Follows a read from the window's thread until it ends.
ImageLoad FollowRead(DecodeJob &job, const TImageLibProgress &hook)
{
    job.Attach();
    bool reportedBelow100 = false;
    bool hookThrew = false;
    for (;;) {
        const DecodeJob::Step step = job.Wait(std::chrono::milliseconds(4));
        if (step.event == DecodeJob::Event::Done)
            break;
        if (step.event == DecodeJob::Event::None) {
            // Between reports the window answers the window system (exposes, resizes, its close box) so
            // that it never stops painting during a long read; keys, clicks and timers wait for the next
            // report, where the busy state handles them as it always has.
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::X11ExcludeTimers);
            continue;
        }
        bool goOn = true;
        if (hook) {
            reportedBelow100 = reportedBelow100 || step.percent < 100;
            try {
                goOn = hook(step.percent);
            } catch (...) {
                if (step.awaitsAnswer) {
                    job.AnswerWithException();
                    continue;
                }
                hookThrew = true;
                goOn = false;
            }
        }
        if (step.awaitsAnswer)
            job.Answer(goOn);
        else if (!goOn)
            job.Stop();
    }
    ImageLoad load = job.TakeLoad();
    if (hookThrew) {
        load = ImageLoad{};
        load.kind = LoadKind::Exception;
    }
    load.unfinishedProgress = reportedBelow100 && load.kind != LoadKind::Completed;
    return load;
}

} // namespace

ViewLoad LoadForView(const std::string &path, QSize target, const TImageLibProgress &hook,
                     PreviewCache *cache)
{
    ViewLoad result;
    const std::optional<FileFacts> facts = StatFileFacts(path);
    if (!facts)
        return result; // no such file: nothing is read and nothing reported
    if (cache) {
        if (std::optional<ImageLoad> ready = cache->Ready(path, target)) {
            result.load = std::move(*ready);
            result.readAhead = true;
            return result;
        }
    }
    std::shared_ptr<DecodeJob> job = cache ? cache->TakeRunning(path, target) : nullptr;
    if (job) {
        result.load = FollowRead(*job, hook);
        // A read ahead that began before the file last changed describes another file: read it again.
        const std::optional<FileFacts> read = job->Facts();
        if (result.load.kind != LoadKind::Stopped && (!read || read != StatFileFacts(path)))
            job.reset();
    }
    if (!job) {
        job = std::make_shared<DecodeJob>(path, target);
        // Attached before the read starts, so that its first report already waits for its answer.
        job->Attach();
        // A thread of its own: a read that waits for the window's thread must never wait for a pool slot
        // held by another such read (loads nest inside progress reports).
        std::thread worker([job] { job->Run(); });
        result.load = FollowRead(*job, hook);
        worker.join();
    }
    if (cache && result.load.kind == LoadKind::Completed) {
        cache->NoteDecodeMilliseconds(job->DecodeMilliseconds());
        if (const std::optional<FileFacts> read = job->Facts(); read && read == StatFileFacts(path))
            cache->Store(*read, target, result.load);
    }
    return result;
}
