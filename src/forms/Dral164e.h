#pragma once

#include <array>
#include <string>

#include "core/TargetTable.h"
#include "forms/toolkit/TBitBtn.h"
#include "forms/toolkit/TForm.h"

class QLabel;
class QLineEdit;
class TRadioGroup;

// The relocation setup dialog: the four targets' names and directories and the copy-or-move mode. The
// caller fills it from the target table before each showing and copies it back afterwards, however it was
// closed; the dialog itself only edits its controls. OK (the default button, so Enter in an edit too)
// closes it with 1, the close box with 2; it has no cancel button, so Esc does nothing.
//
// Each Browse button shows the directory browser (Browser) and puts its open directory into the row's
// directory edit, or "Undefined" when the browser was cancelled.
class TRelocSetup : public TForm, public ITargetSetupFields
{
    Q_OBJECT
  public:
    explicit TRelocSetup(QWidget *parent = nullptr);

    // The dialog's fields; n is 1..4 (another n throws std::out_of_range).
    std::string Category(int n) const override;
    void SetCategory(int n, const std::string &text) override;
    std::string CatDir(int n) const override;
    void SetCatDir(int n, const std::string &text) override;
    int CopyOrMoveIndex() const override;
    void SetCopyOrMoveIndex(int index) override;

    QLabel *Label3 = nullptr;
    QLabel *Label4 = nullptr;
    QLineEdit *Category1 = nullptr;
    QLineEdit *CatDir1 = nullptr;
    QLineEdit *Category2 = nullptr;
    QLineEdit *CatDir2 = nullptr;
    QLineEdit *Category3 = nullptr;
    QLineEdit *CatDir3 = nullptr;
    QLineEdit *Category4 = nullptr;
    QLineEdit *CatDir4 = nullptr;
    TRadioGroup *CopyOrMove = nullptr;
    TBitBtn *BitBtn1 = nullptr;
    TButton *Browse1 = nullptr;
    TButton *Browse2 = nullptr;
    TButton *Browse3 = nullptr;
    TButton *Browse4 = nullptr;

  public slots:
    void Browse1Click();
    void Browse2Click();
    void Browse3Click();
    void Browse4Click();

  private:
    // Shows Browser modally; its open directory goes into edit after Ok, "Undefined" after anything else.
    void BrowseForDirectory(QLineEdit *edit);
    QLineEdit *categoryEdit(int n) const;
    QLineEdit *dirEdit(int n) const;
};

// Created once at start-up, after the main window.
extern TRelocSetup *RelocSetup;
