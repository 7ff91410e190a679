/*
 * Runs one image read on a worker and hands its progress and result to the window's thread,
 * through state guarded by one mutex and signalled by one condition variable. The worker's relay
 * stores each report; once the job is attached, relay blocks until Answer, AnswerWithException or
 * Stop clears awaitingAnswer_. Wait lets the window's thread take reports and see the end.
 * TakeLoad, Facts and DecodeMilliseconds read what Run stored before it set done_.
 */
#include "preview/DecodeJob.h"

#include <stdexcept>

DecodeJob::DecodeJob(std::string path, QSize target) : path_(std::move(path)), target_(target) {}

void DecodeJob::Run()
{
    const auto start = std::chrono::steady_clock::now();
    std::optional<FileFacts> before;
    ImageLoad load;
    load.kind = LoadKind::Stopped;
    // A job stopped before it starts never opens the file and ends with a Stopped load and no
    // facts.
    if (!StopRequested()) {
        before = StatFileFacts(path_);
        load = LoadImageFile(path_, target_, [this](int16_t percent) { return relay(percent); });
    }
    // Facts are taken before and after the read and kept only when both match, so a file changed
    // during the read gets none.
    const std::optional<FileFacts> after = before ? StatFileFacts(path_) : std::nullopt;
    {
        std::lock_guard lock(mutex_);
        load_ = std::move(load);
        if (before && after && *before == *after)
            facts_ = before;
        decodeMs_ =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        done_ = true;
    }
    // Notified after the lock is released, so a waiting Wait can take the mutex at once and see
    // done_.
    changed_.notify_all();
    if (OnDone)
        OnDone();
}

bool DecodeJob::relay(int16_t percent)
{
    std::unique_lock lock(mutex_);
    if (stop_)
        return false;
    percent_ = percent;
    reportPending_ = true;
    // Before Attach a report only overwrites percent_, so Wait sees just the latest report not yet
    // taken.
    if (!attached_)
        return true;
    awaitingAnswer_ = true;
    changed_.notify_all();
    // Stop also wakes this wait; a stop seen here returns false even when an answer came first.
    changed_.wait(lock, [this] { return !awaitingAnswer_ || stop_; });
    if (answerThrow_) {
        // Cleared before throwing, so the exception reaches the read only once; it is thrown on
        // the worker, inside the read.
        answerThrow_ = false;
        throw std::runtime_error("progress report failed");
    }
    return !stop_ && answerGoOn_;
}

void DecodeJob::Stop()
{
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
        awaitingAnswer_ = false;
    }
    changed_.notify_all();
}

bool DecodeJob::StopRequested() const
{
    std::lock_guard lock(mutex_);
    return stop_;
}

void DecodeJob::Attach()
{
    std::lock_guard lock(mutex_);
    attached_ = true;
}

bool DecodeJob::Attached() const
{
    std::lock_guard lock(mutex_);
    return attached_;
}

DecodeJob::Step DecodeJob::Wait(std::chrono::milliseconds timeout)
{
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, timeout, [this] { return reportPending_ || done_; });
    if (reportPending_) {
        reportPending_ = false;
        return {Event::Report, percent_, awaitingAnswer_};
    }
    // On a timeout with neither flag set, the step is Event::None.
    return {done_ ? Event::Done : Event::None, 0, false};
}

void DecodeJob::Answer(bool goOn)
{
    {
        std::lock_guard lock(mutex_);
        answerGoOn_ = goOn;
        awaitingAnswer_ = false;
    }
    changed_.notify_all();
}

void DecodeJob::AnswerWithException()
{
    {
        std::lock_guard lock(mutex_);
        answerThrow_ = true;
        awaitingAnswer_ = false;
    }
    changed_.notify_all();
}

bool DecodeJob::Done() const
{
    std::lock_guard lock(mutex_);
    return done_;
}

ImageLoad DecodeJob::TakeLoad()
{
    std::lock_guard lock(mutex_);
    // Moves the load out, so a second call gets the moved-from load.
    return std::move(load_);
}

std::optional<FileFacts> DecodeJob::Facts() const
{
    std::lock_guard lock(mutex_);
    return facts_;
}

double DecodeJob::DecodeMilliseconds() const
{
    std::lock_guard lock(mutex_);
    return decodeMs_;
}
