#pragma once

#include <functional>
#include <vector>

// The file steps of one action, each with what takes it back: when the action cannot finish, the steps
// already done are taken back in reverse order, so that a group of files ends either all done or as it
// was. What may only happen once every step succeeded (removing a moved file's source, a restored file's
// .trashinfo) waits for Commit.
class TFileTransaction
{
  public:
    TFileTransaction() = default;
    TFileTransaction(const TFileTransaction &) = delete;
    TFileTransaction &operator=(const TFileTransaction &) = delete;
    ~TFileTransaction() { Rollback(); }

    void Done(std::function<void()> takeBack, std::function<void()> onCommit = {})
    {
        takeBacks_.push_back(std::move(takeBack));
        if (onCommit)
            commits_.push_back(std::move(onCommit));
    }
    void Commit()
    {
        takeBacks_.clear();
        for (auto &commit : commits_)
            commit();
        commits_.clear();
    }
    void Rollback()
    {
        for (auto it = takeBacks_.rbegin(); it != takeBacks_.rend(); ++it)
            if (*it)
                (*it)();
        takeBacks_.clear();
        commits_.clear();
    }

  private:
    std::vector<std::function<void()>> takeBacks_;
    std::vector<std::function<void()>> commits_;
};
