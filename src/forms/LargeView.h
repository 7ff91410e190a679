#pragma once

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <QFutureWatcher>
#include <QList>
#include <QRect>
#include <QTimer>
#include <QWidget>

#include "preview/BackgroundDecode.h"
#include "preview/PreviewCache.h"

class QKeyEvent;
class QLabel;
class TIniFile;
class TMainForm;
class ZoomView;

// A second, resizable window that shows the current file of the main window's file list large: fitted
// to the window and decoded at its size on a worker thread, or at 100 %. Its keys move the main file
// list's selection and run the main window's delete and transfer, so both windows always show the same file.
//
// Keys: Right, Down, Space next; Left, Up, Backspace previous; Home, End first, last; Del delete; 1 to 4
// the targets of cells (0,0), (1,0), (0,1), (1,1); Z fitted / 100 %; F11 full screen; Esc and Return close.
// While the main window is busy with a decode, or an action of this window is still running, keys wait in
// order and run when it is idle again.
class TLargeView : public QWidget
{
    Q_OBJECT
  public:
    explicit TLargeView(TMainForm &mainForm);
    ~TLargeView() override;

    ZoomView *View1 = nullptr;
    QLabel *StatusLine1 = nullptr;

    enum class Action {
        Next,
        Previous,
        First,
        Last,
        Delete,
        Target1,
        Target2,
        Target3,
        Target4,
        Close,
        Zoom,
        FullScreen,
        Undo
    };
    // The action of a key; none for the keys this window leaves alone.
    static std::optional<Action> ActionOfKey(int key, Qt::KeyboardModifiers modifiers);

    // Shows the window on the current file, or raises it when it is open.
    void Open();
    // The main window's current file has changed or was loaded again; followed while the window is open.
    void CurrentFileChanged();
    // The file shown, as the main file list names it; empty for none.
    const std::string &FileName() const { return path_; }
    QString StatusText() const;
    // Keys that wait for the main window to become idle.
    std::size_t PendingKeys() const { return pending_.size(); }
    // A decode is running for the file shown, or the read ahead of it is awaited.
    bool Decoding() const { return decoding_ || awaitingReadAhead_; }
    // The pictures read ahead for the files beside the current one, at this window's size.
    const PreviewCache &Neighbours() const { return neighbours_; }

    // Placement and open state, in a section of their own in DRAL16.INI. A stored position that lies off
    // every screen is ignored.
    void ReadSettings(const TIniFile &ini);
    void WriteSettings(TIniFile &ini) const;
    // Opens the window at start when it was open at the last close (once per run).
    void ShowIfOpenAtStart();

  protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;

  private:
    bool mainBusy() const;
    void runPending();
    void run(Action action);
    void selectIndex(int index);
    void toggleFullScreen();
    void placeByDefault();
    void showPhoto();
    // Starts a decode when the view needs a sharper picture than it has and none of that size was asked
    // for this file yet.
    void requestSharperPicture();
    // Shows the picture read ahead for request, or waits for the read ahead still running; false when
    // there is neither.
    bool takeReadAhead(const PictureRequest &request);
    void showPicture(QSize photoSize, const QImage &picture, int64_t fileSize);
    // Reads the next and the previous file ahead, fitted to the window.
    void readAheadNeighbours();
    PictureRequest fittedRequest(const std::string &path) const;
    void pictureDecoded();
    void cancelDecode();
    void updateStatus();

    TMainForm &main_;
    std::string path_;
    std::deque<Action> pending_;
    bool acting_ = false;
    QTimer waitTimer_;
    QTimer decodeTimer_;
    QFutureWatcher<DecodedPhoto> watcher_;
    std::shared_ptr<std::atomic<bool>> cancel_;
    bool decoding_ = false;
    bool awaitingReadAhead_ = false;
    // The current picture and one neighbour each way, read by one thread.
    PreviewCache neighbours_{3, 1, nullptr, 3};
    QSize askedSize_;
    int64_t fileSize_ = -1;

    bool placed_ = false;
    bool fullScreen_ = false;
    bool openAtStart_ = false;
    bool startHandled_ = false;
};

// True when at least a corner of the window (kVisiblePart pixels each way, or the whole window when it is
// smaller) lies on one of the screens.
bool PlacementOnSomeScreen(const QRect &window, const QList<QRect> &screens);
inline constexpr int kVisiblePart = 64;

// Runs open when widget is double-clicked with the left button.
void OpenOnDoubleClick(QWidget *widget, std::function<void()> open);
