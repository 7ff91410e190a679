#pragma once

#include "forms/toolkit/TBitBtn.h"
#include "forms/toolkit/TForm.h"

class TDirectoryListBox;
class TDriveComboBox;

// The directory browser: picks a directory by drive and directory list. Ok (the default button, so also
// Enter in the list) closes it with 1, Cancel, Esc and the close box with 2. After 1 the caller reads the
// list's open directory (not an entry that is merely highlighted).
//
// The drive box and the list are not linked: a new drive is handed to the list by DriveComboBox1Change.
// Both keep their state between showings; at the first one they show the working directory the program
// had when the form was created.
class TBrowser : public TForm
{
    Q_OBJECT
  public:
    explicit TBrowser(QWidget *parent = nullptr);

    TDriveComboBox *DriveComboBox1 = nullptr;
    TDirectoryListBox *DirectoryListBox1 = nullptr;
    TBitBtn *BitBtn1 = nullptr;
    TBitBtn *BitBtn2 = nullptr;

  public slots:
    // Opens the chosen drive's current directory in the list and focuses the list. A drive that cannot be
    // opened is reported; the list then keeps its directory.
    void DriveComboBox1Change();
};

// Created once at start-up, after the main window.
extern TBrowser *Browser;
