/*
 * Builds the duplicate filename dialog. It shows the new and the old image side by side, each with
 * a size and resolution panel, and below them Delete, Rename and Overwrite buttons and a name
 * area. The caller passes the main preview and the file list with SetIncoming, loads both views
 * and shows the dialog modally. Each showing runs FormActivate, which collapses the dialog to
 * CollapsedHeight and fills the four information labels. Button2 expands it to ExpandedHeight,
 * uncovering the filename edits and the retry button. The buttons' modal results are the dialog's
 * answer.
 */
#include "forms/Dral166e.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>

#include "core/FileOps.h"
#include "forms/toolkit/TFileListBox.h"
#include "forms/toolkit/WindowsFont.h"
#include "preview/TPMultiImage.h"

// Null until the dialog is created at start-up.
TOverForm *OverForm = nullptr;

namespace {

// Two 149-wide columns at 4 and 156 with a 4-pixel margin: 156 + 149 + 4 = 309.
constexpr int ClientWidth = 309;

QFrame *MakePanel(QWidget *parent, QRect geometry, QFrame::Shadow bevel, bool black)
{
    auto *panel = new QFrame(parent);
    panel->setGeometry(geometry);
    panel->setFrameStyle(QFrame::Panel | bevel);
    panel->setLineWidth(1);
    if (black) {
        QPalette palette = panel->palette();
        palette.setColor(QPalette::Window, Qt::black);
        panel->setPalette(palette);
        // Without auto-fill the panel would not paint its black Window colour.
        panel->setAutoFillBackground(true);
    }
    return panel;
}

TPMultiImage *MakeView(QWidget *parent, const QString &text)
{
    auto *view = new TPMultiImage(parent);
    // A 141-pixel square inset 4 pixels in its 149-pixel panel: 4 + 141 + 4 = 149.
    view->setGeometry(4, 4, 141, 141);
    view->SetBackgroundColor(Qt::black);
    view->SetText(text);
    view->SetTextLeft(7);
    view->SetTextTop(0);
    view->SetTextShadow(true);
    view->SetTextTransParent(true);
    view->setFont(WindowsFont(QStringLiteral("Arial"), 11, true));
    view->SetTextColor(Qt::red);
    view->SetStretchRatio(true);
    view->SetImageDither(true);
    view->SetImageReadRes(lAutoMatic);
    // The views take no focus, so tabbing passes only through the buttons and edits.
    view->setFocusPolicy(Qt::NoFocus);
    return view;
}

QLabel *MakeLabel(QWidget *parent, QRect geometry, const QString &caption)
{
    auto *label = new QLabel(caption, parent);
    label->setGeometry(geometry);
    return label;
}

TButton *MakeButton(QWidget *parent, QRect geometry, const QString &caption, int modalResult)
{
    auto *button = new TButton(caption, parent);
    button->setGeometry(geometry);
    // Delete and Overwrite get mrNo and mrYes, which the workflow reads as its answers. Rename
    // gets mrNone, and its click runs Button2Click.
    button->SetModalResult(modalResult);
    return button;
}

QString FromPath(const std::string &path)
{
    return QString::fromLocal8Bit(path.data(), qsizetype(path.size()));
}

} // namespace

QString FileSizeText(int64_t bytes)
{
    // Example: 20480 gives "File size: 20480 bytes".
    return QStringLiteral("File size: ") + QString::number(bytes) + QStringLiteral(" bytes");
}

QString ResolutionText(int32_t width, int32_t height)
{
    // Example: 640 and 480 give "Resolution: 640 x 480".
    return QStringLiteral("Resolution: ") + QString::number(width) + QStringLiteral(" x ") +
           QString::number(height);
}

TOverForm::TOverForm(QWidget *parent) : TForm(parent)
{
    setWindowTitle(QStringLiteral("Duplicate Filename Encountered"));
    setFont(WindowsFont(QStringLiteral("System"), 13));
    const QFont controlFont = WindowsFont(QStringLiteral("MS Sans Serif"), 11);

    Panel1 = MakePanel(this, {4, 4, 149, 149}, QFrame::Sunken, true);
    PMultiImage1 = MakeView(Panel1, QStringLiteral("New Image"));
    Panel2 = MakePanel(this, {156, 4, 149, 149}, QFrame::Sunken, true);
    PMultiImage2 = MakeView(Panel2, QStringLiteral("Old Image"));

    Panel3 = MakePanel(this, {4, 156, 149, 37}, QFrame::Sunken, false);
    Label1 = MakeLabel(Panel3, {8, 4, 137, 13}, QStringLiteral("File Size:"));
    Label2 = MakeLabel(Panel3, {8, 20, 137, 13}, QStringLiteral("Resolution:"));
    Panel4 = MakePanel(this, {156, 156, 149, 37}, QFrame::Sunken, false);
    Label5 = MakeLabel(Panel4, {8, 4, 137, 13}, QStringLiteral("File Size:"));
    Label6 = MakeLabel(Panel4, {8, 20, 137, 13}, QStringLiteral("Resolution:"));

    Panel5 = MakePanel(this, {4, 196, 149, 29}, QFrame::Sunken, false);
    Button1 = MakeButton(Panel5, {4, 4, 69, 21}, QStringLiteral("Delete"), mrNo);
    Button2 = MakeButton(Panel5, {76, 4, 69, 21}, QStringLiteral("Rename"), mrNone);
    Panel6 = MakePanel(this, {156, 196, 149, 29}, QFrame::Sunken, false);
    Button3 = MakeButton(Panel6, {4, 4, 141, 21}, QStringLiteral("Overwrite"), mrYes);

    Label3 = MakeLabel(this, {4, 232, 149, 13}, QStringLiteral("Current Filename"));
    Label4 = MakeLabel(this, {156, 232, 149, 13}, QStringLiteral("New Filename"));
    Edit1 = new QLineEdit(this);
    Edit1->setGeometry(4, 246, 149, 20);
    // Read-only: only Edit2 is edited, and AskDuplicate reads the new name from it.
    Edit1->setReadOnly(true);
    Edit2 = new QLineEdit(this);
    Edit2->setGeometry(156, 246, 149, 20);
    BitBtn1 = new TBitBtn(QStringLiteral("Rename"), this);
    BitBtn1->setGeometry(116, 272, 75, 25);
    // bkRetry gives mrRetry, which the workflow's static_assert equates with the Rename answer.
    BitBtn1->SetKind(TBitBtnKind::bkRetry);
    BitBtn1->setIcon(style()->standardIcon(QStyle::SP_BrowserReload));

    // The information labels are as wide as their panels allow: they size themselves to their text, and
    // the texts written at activation are longer than the designed captions.
    for (QWidget *control : std::initializer_list<QWidget *>{Label1, Label2, Label5, Label6, Button1, Button2,
                                                             Button3, Label3, Label4, Edit1, Edit2, BitBtn1})
        control->setFont(controlFont);
    for (QLabel *label : {Label3, Label4}) {
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, Qt::black);
        label->setPalette(palette);
    }

    // Only Button2 has a handler; the other buttons act through their modal results.
    connect(Button2, &QPushButton::clicked, this, &TOverForm::Button2Click);

    setTabOrder(Button1, Button2);
    setTabOrder(Button2, Button3);
    setTabOrder(Button3, Edit1);
    setTabOrder(Edit1, Edit2);
    setTabOrder(Edit2, BitBtn1);

    // The starting client height of 230 shows the rows down to the button panels, which end at
    // 225; every showing resizes the dialog again anyway.
    SetClientSize(ClientWidth, 230);
}

void TOverForm::SetIncoming(const TPMultiImage *mainPreview, const TFileListBox *fileList)
{
    // The pointers are stored, not owned. They are read at each activation and on Rename, and a
    // null one leaves its labels or edit as they were.
    mainPreview_ = mainPreview;
    fileList_ = fileList;
}

void TOverForm::SetHeight(int outerHeight)
{
    // The top-left corner is saved and restored around the resize, so the position the caller
    // chose before showing is kept.
    const QPoint topLeft = pos();
    // outerHeight is the whole window's height; CaptionAllowance is subtracted to get the client
    // height.
    SetClientSize(ClientWidth, outerHeight - CaptionAllowance);
    move(topLeft);
}

void TOverForm::showEvent(QShowEvent *event)
{
    TForm::showEvent(event);
    // Runs after the base class's show handling, once on every showing.
    FormActivate();
}

void TOverForm::FormActivate()
{
    // Collapsing first hides the rename area again, even when the previous showing had expanded
    // it.
    SetHeight(CollapsedHeight);
    if (mainPreview_)
        Label1->setText(FileSizeText(mainPreview_->ImageFileSize()));
    // The right-hand labels come from PMultiImage2, which AskDuplicate loads from the clashing
    // path.
    Label5->setText(FileSizeText(PMultiImage2->ImageFileSize()));
    if (mainPreview_)
        Label2->setText(ResolutionText(mainPreview_->ImageWidth(), mainPreview_->ImageHeight()));
    Label6->setText(ResolutionText(PMultiImage2->ImageWidth(), PMultiImage2->ImageHeight()));
}

void TOverForm::Button2Click()
{
    // Expands the dialog to uncover the filename labels, the edits and BitBtn1, which lie from 232
    // to 297.
    SetHeight(ExpandedHeight);
    if (fileList_)
        Edit1->setText(FromPath(ExtractName(fileList_->FileName())));
}
