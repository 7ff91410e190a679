#pragma once

#include <string>

#include "core/WorkflowWindow.h"

class TMainForm;
class TOverForm;

// The delete and transfer workflow's view of the main window: its file list, directory list, preview,
// statistics labels, target grid and list refresh, with the duplicate filename dialog for a name clash.
class TMainFormWorkflow : public IWorkflowWindow
{
  public:
    // overForm may be null where no clash can be met (a delete); a clash then throws std::logic_error.
    TMainFormWorkflow(TMainForm &mainForm, TOverForm *overForm) : main_(mainForm), over_(overForm) {}
    // The transfer goes to this cell instead of the grid's current cell (a target key).
    void SetTargetCell(int col, int row)
    {
        targetCol_ = col;
        targetRow_ = row;
    }

    std::string CurrentFileName() const override;
    std::string BrowsedDirectory() const override;
    int SelectedIndex() const override;
    int64_t PreviewFileSize() const override;
    // The preview's last load was of the current file and read it completely.
    bool PreviewDescribesCurrentFile() const override;
    void SetSpaceSavedText(const std::string &text) override;
    void SetTransferedKText(const std::string &text) override;
    void SetTransferedCountText(const std::string &text) override;
    void RefreshKeepingPosition(int savedIndex) override;
    void ShowWarning(const std::string &text, TWarningButton button) override;
    int GridCol() const override;
    int GridRow() const override;
    TDuplicateAnswer AskDuplicate(const std::string &clashPath) override;

  private:
    TMainForm &main_;
    TOverForm *over_ = nullptr;
    int targetCol_ = -1;
    int targetRow_ = -1;
};

// Where the dialog goes so that it lies over the centre of the main window: the main window's Left plus
// half its Width minus half the dialog's Width, the same for Top and Height, each half rounded down.
int CentredOrigin(int mainOrigin, int mainExtent, int dialogExtent);

// The two actions as the main window's handlers run them. An error of the copy goes on to the caller.
void RunDeleteClick(TMainForm &mainForm, TOverForm *overForm);
void RunStringGrid1Click(TMainForm &mainForm, TOverForm *overForm);
// The transfer of the current file to the target in cell (col, row), as a click on that cell runs it.
void RunTransferToTarget(TMainForm &mainForm, TOverForm *overForm, int col, int row);
