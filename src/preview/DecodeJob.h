#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

#include <QSize>

#include "preview/FileFacts.h"
#include "preview/ImageLoader.h"

// One read of an image file for a view of target device pixels, run on a worker thread and followed from
// the window's thread. The worker never touches a widget: it hands back the load (picture and image values)
// and the file's facts, and the window's thread decides what to do with them.
//
// Until Attach the read runs freely and only its latest progress report is kept (a read ahead). After
// Attach every report waits for the window's thread to Answer it, so a view that waits for the read sees
// the same reports, in the same order, with the same effect of a false answer as a read on its own thread.
class DecodeJob
{
  public:
    DecodeJob(std::string path, QSize target);

    const std::string &Path() const { return path_; }
    QSize Target() const { return target_; }

    // Worker side: reads the file and marks the job done, then calls OnDone (on the worker).
    void Run();
    std::function<void()> OnDone;

    // Any thread: the read ends at its next progress report; a report waiting for its answer gets false.
    void Stop();
    bool StopRequested() const;

    // Window's thread.
    void Attach();
    bool Attached() const;
    enum class Event { None, Report, Done };
    struct Step
    {
        Event event = Event::None;
        int16_t percent = 0;
        bool awaitsAnswer = false; // the read waits for Answer or AnswerWithException
    };
    // Waits up to timeout for a report not yet taken or for the end of the read; reports come first.
    Step Wait(std::chrono::milliseconds timeout);
    void Answer(bool goOn);
    // The answer to the report was an exception: the read ends as if the hook had thrown inside it.
    void AnswerWithException();

    bool Done() const;
    // Once Done: the load, and the file's facts when they were the same before and after the read.
    ImageLoad TakeLoad();
    std::optional<FileFacts> Facts() const;
    // How long the read took, once Done.
    double DecodeMilliseconds() const;

  private:
    bool relay(int16_t percent);

    const std::string path_;
    const QSize target_;

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    bool stop_ = false;
    bool attached_ = false;
    bool reportPending_ = false;
    bool awaitingAnswer_ = false;
    bool answerGoOn_ = true;
    bool answerThrow_ = false;
    int16_t percent_ = 0;
    bool done_ = false;
    ImageLoad load_;
    std::optional<FileFacts> facts_;
    double decodeMs_ = 0;
};
