#pragma once

#include <functional>
#include <string>
#include <vector>

#include <QComboBox>

class TDirectoryListBox;

// The mounted file systems (MountedDrives) to pick from. Drive() is the chosen mount point; OnChange runs
// only when it changes, whether the user picks another entry or SetDrive sets one. With a DirList set a new
// drive also sets the directory list's drive; without one nothing else changes.
class TDriveComboBox : public QComboBox
{
    Q_OBJECT
  public:
    explicit TDriveComboBox(QWidget *parent = nullptr);

    const std::string &Drive() const { return drive_; }
    // A drive that is not in the list is added to it.
    void SetDrive(const std::string &drive);

    void SetDirList(TDirectoryListBox *dirList) { dirList_ = dirList; }

    // Lists the mounted file systems again.
    void Reload();

    std::function<void()> OnChange;

  private:
    void userPicked(int index);

    std::vector<std::string> drives_;
    std::string drive_;
    TDirectoryListBox *dirList_ = nullptr;
    bool quiet_ = false;
};
