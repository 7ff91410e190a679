#pragma once

#include <cstdint>

#include <QString>

#include "forms/toolkit/TBitBtn.h"
#include "forms/toolkit/TForm.h"

class QFrame;
class QLabel;
class QLineEdit;
class TFileListBox;
class TPMultiImage;

// The duplicate filename dialog: the incoming and the old image side by side, each with its file size and
// dimensions. It asks and does nothing to any file: it closes with 7 (Delete: delete the incoming file),
// 6 (Overwrite: replace the old file), 4 (Rename: move the incoming file in under the name in Edit2) or 2
// (close box). None of its buttons is the default or the cancel button, so Enter and Esc close nothing.
//
// The caller fills the two views before each showing (PMultiImage1 gets a copy of the main preview's
// picture, PMultiImage2 loads the old file), places the dialog and shows it modally. Everything stays as it
// was between showings: the height, both edits, both views and the four information labels.
//
// Heights are the outer heights of the layout, the caption and frame included: 253 (collapsed, down to the
// button panels) and 325 (expanded, with the rename strip). The client area is the outer height less
// CaptionAllowance, which is what the designed frame took; so the collapsed dialog ends at the bottom of
// the button panels and the expanded one at the bottom of BitBtn1 whatever frame the desktop draws.
class TOverForm : public TForm
{
    Q_OBJECT
  public:
    static constexpr int CollapsedHeight = 253;
    static constexpr int ExpandedHeight = 325;
    static constexpr int CaptionAllowance = 28;

    explicit TOverForm(QWidget *parent = nullptr);

    // Where the dialog reads the incoming file's figures (the main window's preview) and its path (the
    // main window's file list). Both stay owned by the caller and must outlive the dialog's showings.
    void SetIncoming(const TPMultiImage *mainPreview, const TFileListBox *fileList);

    // Runs each time the dialog is shown: collapses it and writes the four information labels.
    void FormActivate();
    // Expands the dialog and puts the incoming file's name (without its directory) into Edit1.
    void Button2Click();

    // Outer geometry as the caller places the dialog: Left and Top of the frame, Width of the client area
    // (the sides of a Linux frame are thin or absent) and the outer Height.
    int Left() const { return x(); }
    int Top() const { return y(); }
    int Width() const { return width(); }
    int Height() const { return height() + CaptionAllowance; }
    // Sets the outer height; the top edge stays where it is.
    void SetHeight(int outerHeight);

    QFrame *Panel1 = nullptr;
    TPMultiImage *PMultiImage1 = nullptr;
    QFrame *Panel2 = nullptr;
    TPMultiImage *PMultiImage2 = nullptr;
    QFrame *Panel3 = nullptr;
    QLabel *Label1 = nullptr;
    QLabel *Label2 = nullptr;
    QFrame *Panel4 = nullptr;
    QLabel *Label5 = nullptr;
    QLabel *Label6 = nullptr;
    QFrame *Panel5 = nullptr;
    TButton *Button1 = nullptr;
    TButton *Button2 = nullptr;
    QFrame *Panel6 = nullptr;
    TButton *Button3 = nullptr;
    QLabel *Label3 = nullptr;
    QLabel *Label4 = nullptr;
    QLineEdit *Edit1 = nullptr;
    QLineEdit *Edit2 = nullptr;
    TBitBtn *BitBtn1 = nullptr;

  protected:
    void showEvent(QShowEvent *event) override;

  private:
    const TPMultiImage *mainPreview_ = nullptr;
    const TFileListBox *fileList_ = nullptr;
};

// The "File size: ... bytes" and "Resolution: ... x ..." texts of the information labels.
QString FileSizeText(int64_t bytes);
QString ResolutionText(int32_t width, int32_t height);

// Created once at start-up, after the main window.
extern TOverForm *OverForm;
