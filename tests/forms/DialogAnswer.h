#pragma once

#include <unistd.h>

#include <functional>
#include <string>

#include <QPointer>
#include <QTimer>
#include <QWidget>

// Runs action once dialog is shown (from inside its modal loop). Post it before the call that shows the
// dialog; it waits for the showing through the event loop, so it also answers a dialog that another
// dialog's handler opens.
inline void AnswerWhenShown(QWidget *dialog, std::function<void()> action)
{
    QPointer<QWidget> guard(dialog);
    QTimer::singleShot(0, [guard, action = std::move(action)]() mutable {
        if (guard.isNull())
            return;
        if (!guard->isVisible()) {
            AnswerWhenShown(guard.data(), std::move(action));
            return;
        }
        action();
    });
}

// The process's working directory, restored when the test ends (the directory lists change it).
class WorkingDirectoryGuard
{
  public:
    WorkingDirectoryGuard()
    {
        char buffer[4096];
        if (::getcwd(buffer, sizeof buffer) != nullptr)
            saved_ = buffer;
    }
    ~WorkingDirectoryGuard()
    {
        if (!saved_.empty() && ::chdir(saved_.c_str()) != 0)
            saved_.clear();
    }
    WorkingDirectoryGuard(const WorkingDirectoryGuard &) = delete;
    WorkingDirectoryGuard &operator=(const WorkingDirectoryGuard &) = delete;

  private:
    std::string saved_;
};
