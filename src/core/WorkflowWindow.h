#pragma once

#include <cstdint>
#include <string>

// The one button a workflow warning offers.
enum class TWarningButton { Abort, Ok };

// The answer of the duplicate filename dialog: its modal result (7 delete the incoming file, 6 overwrite
// the old one, 4 rename the incoming file, anything else do nothing; 2 is the close box) and, for the
// rename, the new name typed into the dialog.
struct TDuplicateAnswer
{
    int ModalResult = 0;
    std::string NewName;
};

// The modal results of the duplicate filename dialog that the workflow acts on.
inline constexpr int DuplicateDelete = 7;
inline constexpr int DuplicateOverwrite = 6;
inline constexpr int DuplicateRename = 4;

// What the delete and transfer workflow reads from and does to the main window. The main window
// implements it over its controls; tests implement it over plain values.
class IWorkflowWindow
{
  public:
    virtual ~IWorkflowWindow() = default;

    // The file list's selected file as a full path (its directory, '/', the entry); empty when nothing is
    // selected.
    virtual std::string CurrentFileName() const = 0;
    // The directory list's open directory, as that control reports it.
    virtual std::string BrowsedDirectory() const = 0;
    // The index of the file list's selected entry, -1 when nothing is selected.
    virtual int SelectedIndex() const = 0;

    // ImageFileSize of the main preview: the length of the file last loaded into it.
    virtual int64_t PreviewFileSize() const = 0;
    // True when the preview's values were taken from the current file by its last load. False when the
    // preview last loaded another file, or when its load of the current file left the values of an
    // earlier file in place (the file was missing or the read failed by an exception).
    virtual bool PreviewDescribesCurrentFile() const = 0;

    // Label4, Label6 and Label7 of the main window.
    virtual void SetSpaceSavedText(const std::string &text) = 0;
    virtual void SetTransferedKText(const std::string &text) = 0;
    virtual void SetTransferedCountText(const std::string &text) = 0;

    // Re-reads the file list, focuses it, selects the entry at savedIndex (none when the list is now
    // shorter) and runs the list's change handler, which previews the file now selected.
    virtual void RefreshKeepingPosition(int savedIndex) = 0;

    // A modal warning (title "Warning", exclamation icon) with one button.
    virtual void ShowWarning(const std::string &text, TWarningButton button) = 0;

    // The target grid's current cell.
    virtual int GridCol() const = 0;
    virtual int GridRow() const = 0;

    // One round of the duplicate filename dialog for the file at clashPath in the target directory: marks
    // the preview "Duplicate Filename!", gives the dialog the preview's picture and loads the old file
    // into it, centres it over the main window, shows it modally, clears the preview's text again and
    // returns the dialog's answer.
    virtual TDuplicateAnswer AskDuplicate(const std::string &clashPath) = 0;

    // Asked once per run when a file cannot go to the Trash (its file system has none): whether such files
    // are deleted for good instead. The default answer is No.
    virtual bool AskDeletePermanently(const std::string &path)
    {
        (void)path;
        return false;
    }

    // After an undo: re-reads the file list, selects the file at path when the list shows its directory,
    // and previews it.
    virtual void RefreshSelecting(const std::string &path)
    {
        (void)path;
        RefreshKeepingPosition(SelectedIndex());
    }
};
