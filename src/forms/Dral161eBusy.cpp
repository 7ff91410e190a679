// The busy state of the main window while an image decodes.
#include "forms/Dral161e.h"

#include <QApplication>

#include "forms/toolkit/TApplication.h"
#include "forms/toolkit/TBitBtn.h"
#include "forms/toolkit/TDirectoryListBox.h"
#include "forms/toolkit/TDriveComboBox.h"
#include "forms/toolkit/TFileListBox.h"
#include "forms/toolkit/TGauge.h"
#include "forms/toolkit/TStringGrid.h"
#include "preview/BusyState.h"
#include "preview/ImageLibProgress.h"

namespace {

// The busy state's view of the main window.
class TMainFormBusy : public IBusyWindow
{
  public:
    explicit TMainFormBusy(TMainForm &form) : form_(form) {}
    bool TerminateRequested() const override { return TApplication::Terminated(); }
    void ProcessMessages() override { QApplication::processEvents(QEventLoop::AllEvents); }
    int32_t GaugeProgress() const override { return form_.Gauge1->Progress(); }
    void SetGaugeProgress(int32_t value) override { form_.Gauge1->SetProgress(value); }
    void SetGaugeVisible(bool visible) override { form_.Gauge1->setVisible(visible); }
    void DisableBrowsing() override { form_.DisableBrowsing(); }
    void EnableBrowsing() override { form_.EnableBrowsing(); }

  private:
    TMainForm &form_;
};

} // namespace

bool DecodeProgress(int16_t Percent)
{
    // Image loads can report progress when no main window exists; true then lets the load go on
    // without touching any control.
    if (MainForm == nullptr)
        return true;
    // The adapter only borrows MainForm by reference, so it is built afresh on each call and
    // dropped on return.
    TMainFormBusy busy(*MainForm);
    return DecodeProgressStep(busy, Percent);
}

void InstallDecodeProgress()
{
    // Both hooks look MainForm up on every call rather than capturing it, so they can be installed
    // before the window is assigned.
    ImageLibProgress = [](int16_t percent) { return DecodeProgress(percent); };
    ImageLibLoadEnded = [] {
        if (MainForm == nullptr)
            return;
        TMainFormBusy busy(*MainForm);
        // Clears the busy state for a load that ended without reporting 100, so the controls are
        // not left disabled.
        EndUnfinishedLoad(busy);
    };
}

void TMainForm::DisableBrowsing()
{
    DirectoryListBox1->setEnabled(false);
    DriveComboBox1->setEnabled(false);
    StringGrid1->setEnabled(false);
    Delete->setEnabled(false);
    FileListBox1->setEnabled(false);
    TApplication::SetScreenCursor(TApplication::crHourGlass);
}

void TMainForm::EnableBrowsing()
{
    // The list is enabled again before setFocus, because a disabled widget cannot take focus; the
    // keys 1 to 4 go through the list.
    FileListBox1->setEnabled(true);
    DirectoryListBox1->setEnabled(true);
    DriveComboBox1->setEnabled(true);
    StringGrid1->setEnabled(true);
    Delete->setEnabled(true);
    FileListBox1->setFocus();
    TApplication::SetScreenCursor(TApplication::crDefault);
}
