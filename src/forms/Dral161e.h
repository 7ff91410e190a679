#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include <QMainWindow>

#include "core/SortStatistics.h"
#include "core/TargetTable.h"
#include "core/WorkflowSession.h"
#include "desktop/DesktopTrash.h"
#include "forms/GridTargetNames.h"
#include "settings/IniFile.h"

class QAction;
class QFrame;
class QLabel;
class QMenu;
class PreviewCache;
class TBitBtn;
class TDirectoryListBox;
class TDriveComboBox;
class TFileListBox;
class TGauge;
class TLargeView;
class TPMultiImage;
class TStringGrid;

// The window the user works in: drive, directory and file on the left, the preview with the Delete
// button in the middle, the four targets on the right, the image information and the run's statistics
// along the bottom.
//
// Sizes are those of the area below the menu bar ("client"): 265 or 311 high, and the frame 372 or 545
// wide, by the options Show statistics and Use Targets.
class TMainForm : public QMainWindow
{
    Q_OBJECT
  public:
    explicit TMainForm(QWidget *parent = nullptr);
    ~TMainForm() override;

    // The controls, by their names in the layout.
    TDriveComboBox *DriveComboBox1 = nullptr;
    TDirectoryListBox *DirectoryListBox1 = nullptr;
    TFileListBox *FileListBox1 = nullptr;
    QFrame *Panel1 = nullptr;
    TPMultiImage *PMultiImage1 = nullptr;
    TGauge *Gauge1 = nullptr;
    TBitBtn *Delete = nullptr;
    QFrame *Panel2 = nullptr;
    QLabel *Label1 = nullptr;
    QLabel *Label4 = nullptr;
    QLabel *Label2 = nullptr;
    QLabel *Label3 = nullptr;
    QLabel *Label5 = nullptr;
    TStringGrid *StringGrid1 = nullptr;
    QFrame *Panel3 = nullptr;
    QLabel *Label7 = nullptr;
    QLabel *Label6 = nullptr;

    QMenu *File1 = nullptr;
    QAction *Refresh1 = nullptr;
    QAction *ConfigureTargets1 = nullptr;
    QAction *Exit1 = nullptr;
    QMenu *Options1 = nullptr;
    QAction *Deleteonconvert1 = nullptr;
    QAction *Showstatistics1 = nullptr;
    QAction *Extendedfileformats1 = nullptr;
    QAction *UseTargets1 = nullptr;
    QAction *Allimageformats1 = nullptr;
    QAction *DeletetoTrash1 = nullptr;
    QAction *KeepRAWJPEGtogether1 = nullptr;
    QMenu *Photo1 = nullptr;
    QAction *Undo1 = nullptr;
    QAction *Largeview1 = nullptr;
    QMenu *Help1 = nullptr;
    QAction *Contents1 = nullptr;
    QAction *About1 = nullptr;

    // The state the program's windows share for the whole run.
    TSortStatistics &Statistics() { return statistics_; }
    TTargetTable &Targets() { return targets_; }
    // The workflow's state for the run: the options of removal and companions, the undo journal.
    TWorkflowSession &Session() { return session_; }
    // The four target names, held by the cells of StringGrid1.
    ITargetNames &TargetNames() { return *targetNames_; }
    // The settings accessor created by FormCreate; null before.
    TIniFile *IniFile() const { return iniFile_.get(); }
    // The large view of the current file, a window of its own.
    TLargeView *LargeView() const { return largeView_.get(); }

    // A place named on the command line, set before the first activation: FormActivate opens StartDirectory
    // instead of the stored "Current Directory" (for this run only; the close writes the directory the
    // user ended in) and selects and previews StartFileName in it when that is set.
    std::string StartDirectory;
    std::string StartFileName;

    // Start-up and shut-down. FormCreate reads the settings and lays the window out; FormActivate restores
    // the last directory (once per run; later calls do nothing); FormClose writes every key and raises
    // SettingsWriteError when a write is refused.
    void FormCreate();
    void FormActivate();
    void FormClose();

    // Re-reads the file list, focuses it, selects the entry at savedIndex (none when the list is now
    // shorter) and runs FileListBox1Change.
    void RefreshKeepingPosition(int savedIndex);
    // Re-reads the file list and selects the file at path (opening its directory when the list shows
    // another one), then runs FileListBox1Change.
    void RefreshSelecting(const std::string &path);

    // Reads the files beside the current one ahead at the preview's size (the next, the one after it when
    // the user moves on faster than a picture reads, then the previous), so that moving on shows them at
    // once. Runs after each change of the current file; nothing while no file is selected.
    void ReadAheadAround();
    // The pictures read ahead, for every view of the current files.
    PreviewCache *ReadAheadCache() const { return previewCache_; }

    // The busy state while an image decodes.
    void DisableBrowsing();
    void EnableBrowsing();

    // The layout rules of the options.
    void ApplyMaskRule();
    void ApplyHeightRule();
    void ApplyWidthRule();
    void ApplyGridRule();

    // Sends the current file to the target in grid cell (col, row) exactly as a click on that cell does:
    // the same checks, messages, clash dialog, statistics and next file. StringGrid1Click, the keys 1 to 4
    // of the file list and other views of the current file use it.
    void TransferToTarget(int col, int row);

    // Key handler of the file list, given the virtual-key code.
    void FileListBox1KeyDown(uint16_t &Key, Qt::KeyboardModifiers Shift);

  public slots:
    void DriveComboBox1Change();
    void DirectoryListBox1DblClick();
    void FileListBox1Change();
    void Refresh1Click();
    void Exit1Click();
    void Deleteonconvert1Click();
    void Showstatistics1Click();
    void Extendedfileformats1Click();
    void UseTargets1Click();
    void Allimageformats1Click();
    void DeletetoTrash1Click();
    void KeepRAWJPEGtogether1Click();
    void Contents1Click();
    // Takes back the newest delete or transfer of the run.
    virtual void Undo1Click();
    // Opens the large view on the current file.
    void Largeview1Click();

    // Delete and transfer of the current file, the target set-up and the About box.
    virtual void DeleteClick();
    virtual void StringGrid1Click();
    virtual void ConfigureTargets1Click();
    virtual void About1Click();

  protected:
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;

  private:
    void buildControls();
    void buildMenu();
    void applySize();
    void applyWorkflowOptions();

    TSortStatistics statistics_;
    TTargetTable targets_;
    TDesktopTrash trash_;
    TWorkflowSession session_;
    std::unique_ptr<TGridTargetNames> targetNames_;
    std::unique_ptr<TIniFile> iniFile_;
    PreviewCache *previewCache_ = nullptr;
    std::chrono::steady_clock::time_point lastFileChange_;
    double dwellMilliseconds_ = 0;
    std::unique_ptr<TLargeView> largeView_;
    bool activated_ = false;
    int clientHeight_ = 311;
    int outerWidth_ = 545;
};

// The progress hook of every image load: moves Gauge1 and keeps the browsing controls blocked while an
// image decodes; returns false once the program has been asked to terminate.
bool DecodeProgress(int16_t Percent);

// Installs DecodeProgress as the progress hook of the image loads, and an end of the busy state for a load
// that stopped part-way without reporting 100 (so the controls are never left disabled).
void InstallDecodeProgress();

// The main window, created first at start-up.
extern TMainForm *MainForm;
