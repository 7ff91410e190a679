#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "forms/toolkit/TBitBtn.h"
#include "forms/toolkit/TForm.h"

class QFrame;
class QGroupBox;
class QLabel;
class TLabelEffect;

// The About box: the program's name and version, the persisted totals and the free space of the current
// drive. It has no handlers of its own: the main window's About1Click writes the five labels of GroupBox1
// before each showing.
class TAboutBox : public TForm
{
    Q_OBJECT
  public:
    // Below this many free megabytes the free-space label is red.
    static constexpr int64_t LowFreeSpaceMB = 11;

    explicit TAboutBox(QWidget *parent = nullptr);

    // Label1: "Drive <drive>: free space: <n> MB", n the whole free megabytes of freeBytes (a negative
    // count, the system's "cannot tell", gives 0). Red below LowFreeSpaceMB, the window-text colour
    // otherwise; the colour is set anew at each call.
    void ShowFreeSpace(const std::string &drive, int64_t freeBytes);

    TBitBtn *BitBtn1 = nullptr;
    QFrame *Panel1 = nullptr;
    TLabelEffect *LabelEffect1 = nullptr;
    QLabel *Label2 = nullptr;
    QGroupBox *GroupBox1 = nullptr;
    QLabel *Label1 = nullptr;
    QLabel *Label5 = nullptr;
    QLabel *Label6 = nullptr;
    QLabel *Label7 = nullptr;
    QLabel *Label8 = nullptr;
};

// Whole megabytes (1048576 bytes, remainder dropped) of a free-space count; 0 for a negative count.
int64_t FreeMegabytes(int64_t freeBytes);

// Where About1Click reads the free space of the file system that holds a path: DiskFree (-1 when the system
// cannot tell). Replaceable for tests that need a given amount.
extern std::function<int64_t(const std::string &path)> AboutBoxDiskFree;

// Created once at start-up, after the main window.
extern TAboutBox *AboutBox;
