#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QObject>
#include <QSize>
#include <QThreadPool>

#include "preview/DecodeJob.h"
#include "preview/FileFacts.h"
#include "preview/ImageLoader.h"

// Pictures read ahead of the user, kept by the file they were read from (device, inode, size and
// modification time) and the size they were read at, so that every view of a file (the preview, a larger
// view) is served at its own size. Lives on the window's thread; the reads run on its own worker threads.
//
// Bounded: at most picturesPerSize completed reads per size and, when picturesInAll is not 0, that many in
// all (the least recently used go first), and at most workers reads at once. A file that changed or
// vanished after its read is simply not found.
class PreviewCache : public QObject
{
    Q_OBJECT
  public:
    explicit PreviewCache(int picturesPerSize = 5, int workers = 2, QObject *parent = nullptr,
                          int picturesInAll = 0);
    // Stops the reads still running and waits for them (each ends at its next progress report).
    ~PreviewCache() override;

    // Reads these files at target in the background, the first first. Reads at target of other files,
    // queued or running, are cancelled: the user has moved elsewhere. Reads at other sizes go on.
    void ReadAhead(const std::vector<std::string> &paths, QSize target);
    // Cancels every queued and running read ahead; the pictures already read stay.
    void CancelAll();

    // The completed read of the file at path as it is now, at target; nothing when there is none.
    std::optional<ImageLoad> Ready(const std::string &path, QSize target);
    // A read ahead of the file at path and target that is still running, handed over to a caller that will
    // wait for it (and store its picture); null when there is none.
    std::shared_ptr<DecodeJob> TakeRunning(const std::string &path, QSize target);
    // Keeps a completed read of the file with these facts.
    void Store(const FileFacts &facts, QSize target, const ImageLoad &load);

    int ReadyCount(QSize target) const;
    // A read of the file at path and target is queued or running.
    bool Pending(const std::string &path, QSize target) const;
    // Drops every picture kept and cancels the reads ahead.
    void Clear();
    // Reads queued or running, handed-over ones included.
    int PendingCount() const { return static_cast<int>(queued_.size() + running_.size()); }
    // The mean time of recent reads, in milliseconds (0 before the first).
    double AverageDecodeMilliseconds() const { return averageDecodeMs_; }
    // Records the time of a read the caller waited for.
    void NoteDecodeMilliseconds(double ms);

  signals:
    // A read ahead ended (completed, failed or cancelled).
    void ReadAheadEnded();

  private:
    struct Entry
    {
        FileFacts facts;
        QSize target;
        ImageLoad load;
        uint64_t lastUse = 0;
    };

    void startQueued();
    void finished(const std::shared_ptr<DecodeJob> &job);
    Entry *find(const FileFacts &facts, QSize target);

    const int picturesPerSize_;
    const int picturesInAll_;
    const int workers_;
    std::vector<Entry> ready_;
    std::deque<std::shared_ptr<DecodeJob>> queued_;
    std::vector<std::shared_ptr<DecodeJob>> running_;
    uint64_t useClock_ = 0;
    double averageDecodeMs_ = 0;
    QThreadPool pool_;
};
