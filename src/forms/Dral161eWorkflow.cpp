/*
 * Adapts the main window and the duplicate filename dialog to the workflow's window interface. The
 * workflow reads the file list, the directory list and the preview through it, and writes the
 * statistics labels through it. Each Run function builds a short-lived adapter over the two forms
 * and a TWorkflow over the main window's statistics and targets, then runs one action.
 * RunTransferToTarget first sets a target cell, so GridCol and GridRow report that cell instead of
 * the grid's current one. AskDuplicate is the only method that needs the dialog.
 */
#include "forms/Dral161eWorkflow.h"

#include <stdexcept>

#include <QLabel>
#include <QLineEdit>

#include "core/Workflow.h"
#include "forms/Dral161e.h"
#include "forms/Dral166e.h"
#include "forms/toolkit/MessageDlg.h"
#include "forms/toolkit/TBitBtn.h"
#include "forms/toolkit/TDirectoryListBox.h"
#include "forms/toolkit/TFileListBox.h"
#include "forms/toolkit/TStringGrid.h"
#include "preview/TPMultiImage.h"

// The workflow reads the duplicate filename dialog's answer as the modal result its buttons leave.
static_assert(DuplicateDelete == mrNo && DuplicateOverwrite == mrYes && DuplicateRename == mrRetry,
              "the workflow's answers must be the dialog buttons' modal results");

namespace {

QString FromBytes(const std::string &text)
{
    // Decodes with the local 8-bit codec, the same codec AskDuplicate uses to encode the dialog's
    // edited name back.
    return QString::fromLocal8Bit(text.data(), qsizetype(text.size()));
}

int FloorHalf(int value)
{
    // Rounds down, not toward zero as plain division does: 7 gives 3, -6 gives -((1+6)/2) = -3,
    // and -7 gives -((1+7)/2) = -4.
    return value >= 0 ? value / 2 : -((1 - value) / 2);
}

} // namespace

int CentredOrigin(int mainOrigin, int mainExtent, int dialogExtent)
{
    // Example: a main window at left 100 and 641 wide, with a dialog 309 wide, gives 100 + 320 -
    // 154 = 266.
    return mainOrigin + FloorHalf(mainExtent) - FloorHalf(dialogExtent);
}

std::string TMainFormWorkflow::CurrentFileName() const
{
    return main_.FileListBox1->FileName();
}

std::string TMainFormWorkflow::BrowsedDirectory() const
{
    return main_.DirectoryListBox1->Directory();
}

int TMainFormWorkflow::SelectedIndex() const
{
    return main_.FileListBox1->ItemIndex();
}

int64_t TMainFormWorkflow::PreviewFileSize() const
{
    return main_.PMultiImage1->ImageFileSize();
}

bool TMainFormWorkflow::PreviewDescribesCurrentFile() const
{
    const TPMultiImage &preview = *main_.PMultiImage1;
    // A failed load or a preview still showing another file both give false.
    return preview.LastLoadSucceeded() && preview.ImageName() == CurrentFileName();
}

void TMainFormWorkflow::SetSpaceSavedText(const std::string &text)
{
    main_.Label4->setText(FromBytes(text));
}

void TMainFormWorkflow::SetTransferedKText(const std::string &text)
{
    main_.Label6->setText(FromBytes(text));
}

void TMainFormWorkflow::SetTransferedCountText(const std::string &text)
{
    main_.Label7->setText(FromBytes(text));
}

void TMainFormWorkflow::RefreshKeepingPosition(int savedIndex)
{
    main_.RefreshKeepingPosition(savedIndex);
}

void TMainFormWorkflow::ShowWarning(const std::string &text, TWarningButton button)
{
    MessageDlg(FromBytes(text), TMsgDlgType::mtWarning,
               button == TWarningButton::Abort ? TMsgDlgBtn::mbAbort : TMsgDlgBtn::mbOK, 0);
}

int TMainFormWorkflow::GridCol() const
{
    // The default of -1 means no target cell was set, so the grid's current column is used.
    return targetCol_ >= 0 ? targetCol_ : main_.StringGrid1->Col();
}

int TMainFormWorkflow::GridRow() const
{
    return targetRow_ >= 0 ? targetRow_ : main_.StringGrid1->Row();
}

TDuplicateAnswer TMainFormWorkflow::AskDuplicate(const std::string &clashPath)
{
    if (!over_)
        throw std::logic_error("the duplicate filename dialog has not been created");
    TOverForm &over = *over_;
    TPMultiImage &preview = *main_.PMultiImage1;
    // The main preview carries this text only while the modal dialog is open; it is cleared once
    // ShowModal returns.
    preview.SetText(QStringLiteral("Duplicate Filename!"));
    // Must come before ShowModal, because the dialog's activation reads the size and resolution
    // labels from this preview.
    over.SetIncoming(&preview, main_.FileListBox1);
    // The new image shows the main preview's picture, and the old image is loaded from the
    // clashing path.
    over.PMultiImage1->SetPicture(preview.Picture());
    over.PMultiImage2->SetImageName(clashPath);
    // The main window's frame; the dialog's size is the one left from its previous showing.
    const QRect frame = main_.frameGeometry();
    over.move(CentredOrigin(frame.left(), frame.width(), over.Width()),
              CentredOrigin(frame.top(), frame.height(), over.Height()));
    over.ShowModal();
    preview.SetText(QString());
    // The modal result is already a TDuplicateAnswer value by the static_assert above. The new
    // name comes from Edit2, encoded back to local 8-bit.
    return {over.ModalResult(), over.Edit2->text().toLocal8Bit().toStdString()};
}

void RunDeleteClick(TMainForm &mainForm, TOverForm *overForm)
{
    TMainFormWorkflow window(mainForm, overForm);
    // The adapter lives only for this call, and the workflow is built and run in one expression.
    TWorkflow(window, mainForm.Statistics(), mainForm.Targets()).DeleteClick();
}

void RunStringGrid1Click(TMainForm &mainForm, TOverForm *overForm)
{
    TMainFormWorkflow window(mainForm, overForm);
    TWorkflow(window, mainForm.Statistics(), mainForm.Targets()).StringGrid1Click();
}

void RunTransferToTarget(TMainForm &mainForm, TOverForm *overForm, int col, int row)
{
    TMainFormWorkflow window(mainForm, overForm);
    // Set before the workflow runs, so every GridCol and GridRow call during the transfer reports
    // this cell.
    window.SetTargetCell(col, row);
    TWorkflow(window, mainForm.Statistics(), mainForm.Targets()).StringGrid1Click();
}
