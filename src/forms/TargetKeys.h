#pragma once

#include <functional>

#include <QObject>

class QKeyEvent;

// The target a key sends the current file to: 1 to 4 on the top row or the keypad, without Ctrl, Alt or
// Meta. Returns 0 for any other key.
int TargetOfKey(const QKeyEvent &event);

// Grid cell of target 1 to 4: (0,0), (1,0), (0,1), (1,1).
inline int TargetCol(int target)
{
    return (target - 1) % 2;
}
inline int TargetRow(int target)
{
    return (target - 1) / 2;
}

// Installed on the file list: takes the keys 1 to 4 before the list sees them (so they never reach its
// type-ahead) and hands the target's cell to OnTarget.
class TTargetKeys : public QObject
{
    Q_OBJECT
  public:
    using QObject::QObject;
    std::function<void(int col, int row)> OnTarget;

  protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};
