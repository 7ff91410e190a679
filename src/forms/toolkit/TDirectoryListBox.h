#pragma once

#include <functional>
#include <stdexcept>
#include <string>

#include <QListWidget>

class TFileListBox;

// Raised when a directory cannot be opened ("Cannot open directory /x: Permission denied").
class EDirectoryError : public std::runtime_error
{
  public:
    using std::runtime_error::runtime_error;
};

// The open directory's ancestors as open folders, from the root of the file system down to the open
// directory itself, then its subdirectories as closed folders. A double-click opens the highlighted entry
// after OnDblClick has run; Enter does the same on a window without a default button (on a dialog with one
// the dialog gets the key).
//
// Opening a directory makes it the process's working directory, remembers it as its drive's current
// directory and, with a FileList set, gives the file list the same directory.
class TDirectoryListBox : public QListWidget
{
    Q_OBJECT
  public:
    explicit TDirectoryListBox(QWidget *parent = nullptr);

    // Full path, case kept, a trailing "/" only at "/".
    const std::string &Directory() const { return directory_; }
    // Opens text (relative to the working directory when not absolute). Throws EDirectoryError when it
    // cannot be entered; the list then stays as it was.
    void SetDirectory(const std::string &text);

    // The drive (mount point) of the open directory. SetDrive opens that drive's current directory and
    // does nothing when it is already the drive.
    const std::string &Drive() const { return drive_; }
    void SetDrive(const std::string &drive);

    void SetFileList(TFileListBox *fileList) { fileList_ = fileList; }
    TFileListBox *FileList() const { return fileList_; }

    void SetItemHeight(int height);

    // Opens the directory of the highlighted entry.
    void OpenCurrent();

    std::function<void()> OnDblClick;
    // Runs after a directory has been opened.
    std::function<void()> OnChange;

  protected:
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

  private:
    void fill();
    bool windowHasDefaultButton() const;

    std::string directory_;
    std::string drive_;
    TFileListBox *fileList_ = nullptr;
    int itemHeight_ = 16;
};
