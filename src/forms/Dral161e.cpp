/*
 * Builds the main window, sizes it from the checked options, and routes each user action into the
 * workflow. The constructor makes the menu before the controls and copies the menu's checks into
 * session_ through applyWorkflowOptions. The layout rules set clientHeight_ and outerWidth_, which
 * applySize turns into the fixed window size. Delete, undo and transfers run RunDeleteClick,
 * RunUndoClick and RunTransferToTarget under TApplication::Guarded, and they call back into
 * RefreshKeepingPosition and RefreshSelecting. Gauge1's visibility serves as a busy flag that the
 * file list's keys, the target keys and Undo check before acting.
 */
#include "forms/Dral161e.h"

#include <QAction>
#include <QCloseEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QStyle>

#include "core/FileOps.h"
#include "forms/Dral161eWorkflow.h"
#include "forms/Dral166e.h"
#include "forms/LargeView.h"
#include "forms/TargetKeys.h"
#include "forms/toolkit/CancelKey.h"
#include "forms/toolkit/TApplication.h"
#include "forms/toolkit/TBitBtn.h"
#include "forms/toolkit/TDirectoryListBox.h"
#include "forms/toolkit/TDriveComboBox.h"
#include "forms/toolkit/TFileListBox.h"
#include "forms/toolkit/TGauge.h"
#include "forms/toolkit/TStringGrid.h"
#include "forms/toolkit/VirtualKey.h"
#include "forms/toolkit/WindowsFont.h"
#include "preview/ImageLibProgress.h"
#include "preview/ImageLoader.h"
#include "preview/PreviewCache.h"
#include "preview/TPMultiImage.h"

// The running main window; the destructor clears it only while it still points at that form.
TMainForm *MainForm = nullptr;

namespace {

// Labels and panels are created with a parent, so Qt deletes them with it; their geometry is in
// the parent's pixels.
QLabel *MakeLabel(QWidget *parent, const char *caption, QRect geometry, const QFont &font)
{
    auto *label = new QLabel(QString::fromLatin1(caption), parent);
    label->setGeometry(geometry);
    label->setFont(font);
    return label;
}

QFrame *MakePanel(QWidget *parent, QRect geometry)
{
    auto *panel = new QFrame(parent);
    panel->setGeometry(geometry);
    panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    panel->setLineWidth(1);
    return panel;
}

} // namespace

// Order matters here: applySize uses the menu bar's height, applyWorkflowOptions reads the checks
// that buildMenu set, and largeView_ is made last, after the controls.
TMainForm::TMainForm(QWidget *parent)
    : QMainWindow(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                              Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint |
                              Qt::MSWindowsFixedSizeDialogHint)
{
    setWindowTitle(QStringLiteral("Dralvo 1.24e-16"));
    setFont(WindowsFont(QStringLiteral("System"), 13));
    buildMenu();
    buildControls();
    applySize();
    applyWorkflowOptions();
    largeView_ = std::make_unique<TLargeView>(*this);
    // A double-click on the preview does what the Large view menu item does.
    OpenOnDoubleClick(PMultiImage1, [this] { Largeview1Click(); });
}

TMainForm::~TMainForm()
{
    // Only the form registered as MainForm clears that global and the ImageLibProgress and
    // ImageLibLoadEnded hooks, so destroying any other form leaves them alone.
    if (MainForm == this) {
        MainForm = nullptr;
        ImageLibProgress = nullptr;
        ImageLibLoadEnded = nullptr;
    }
    // The screen cursor goes back to the default, whatever it was left as.
    TApplication::SetScreenCursor(TApplication::crDefault);
}

void TMainForm::buildControls()
{
    auto *client = new QWidget(this);
    setCentralWidget(client);

    DriveComboBox1 = new TDriveComboBox(client);
    DriveComboBox1->setGeometry(8, 8, 145, 22);
    DriveComboBox1->OnChange = [this] { DriveComboBox1Change(); };

    DirectoryListBox1 = new TDirectoryListBox(client);
    DirectoryListBox1->setGeometry(8, 32, 145, 97);
    DirectoryListBox1->SetItemHeight(16);
    DirectoryListBox1->OnDblClick = [this] { DirectoryListBox1DblClick(); };

    FileListBox1 = new TFileListBox(client);
    FileListBox1->setGeometry(8, 136, 145, 125);
    FileListBox1->SetItemHeight(16);
    // The file list starts on the directory the directory list shows, and the two are tied
    // together once both exist.
    FileListBox1->SetDirectory(DirectoryListBox1->Directory());
    FileListBox1->OnChange = [this] { FileListBox1Change(); };
    FileListBox1->OnKeyDown = [this](uint16_t key, Qt::KeyboardModifiers shift) {
        FileListBox1KeyDown(key, shift);
    };
    DirectoryListBox1->SetFileList(FileListBox1);

    Panel1 = new QFrame(client);
    Panel1->setGeometry(160, 32, 201, 201);
    Panel1->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    Panel1->setAutoFillBackground(true);
    QPalette black = Panel1->palette();
    black.setColor(QPalette::Window, Qt::black);
    Panel1->setPalette(black);

    PMultiImage1 = new TPMultiImage(Panel1);
    PMultiImage1->setGeometry(8, 8, 185, 185);
    PMultiImage1->SetBackgroundColor(Qt::black);
    PMultiImage1->setFont(WindowsFont(QStringLiteral("Arial"), 16, true));
    PMultiImage1->SetTextColor(Qt::red);
    PMultiImage1->SetTextShadow(true);
    PMultiImage1->SetTextShadowColor(Qt::black);
    PMultiImage1->SetTextTransParent(true);
    PMultiImage1->SetTextLeft(17);
    PMultiImage1->SetTextTop(0);
    PMultiImage1->SetImageDither(true);
    PMultiImage1->SetStretchRatio(true);
    PMultiImage1->SetImageReadRes(lAutoMatic);
    PMultiImage1->setFocusPolicy(Qt::NoFocus);
    // The cache is a child of the form, so Qt deletes it with the form; closeEvent cancels its
    // pending work.
    previewCache_ = new PreviewCache(5, 2, this);
    PMultiImage1->SetPreviewCache(previewCache_);

    Gauge1 = new TGauge(client);
    Gauge1->setGeometry(160, 8, 199, 17);
    Gauge1->SetForeColor(Qt::blue);
    // Gauge1 starts hidden. While it is visible, the file list's keys, the target keys and Undo do
    // nothing.
    Gauge1->hide();

    Delete = new TBitBtn(QStringLiteral("Delete"), client);
    Delete->setGeometry(160, 236, 201, 25);
    Delete->setIcon(style()->standardIcon(QStyle::SP_TrashIcon));
    // Marked as the cancel button; keyPressEvent clicks it for an Esc that no control took.
    Delete->SetCancel(true);
    connect(Delete, &QPushButton::clicked, this, &TMainForm::DeleteClick);
    WatchCancelKey();

    const QFont arialBold = WindowsFont(QStringLiteral("Arial"), 11, true);
    const QFont sansBold = WindowsFont(QStringLiteral("MS Sans Serif"), 11, true);

    // Labels reach to the panel's edge so that the run-time texts, longer than the design captions,
    // are not cut.
    Panel2 = MakePanel(client, QRect(8, 267, 355, 41));
    Label1 = MakeLabel(Panel2, "Total images:", QRect(8, 6, 156, 14), arialBold);
    Label4 = MakeLabel(Panel2, "Space saved:", QRect(8, 22, 156, 14), arialBold);
    Label2 = MakeLabel(Panel2, "Image size           :", QRect(168, 6, 184, 14), arialBold);
    Label3 = MakeLabel(Panel2, "Image resolution:", QRect(168, 22, 184, 14), arialBold);

    Label5 = MakeLabel(client, "Targets", QRect(428, 84, 60, 14), arialBold);

    StringGrid1 = new TStringGrid(2, 2, client);
    // targetNames_ reads and writes the target names in this grid's cells, so it is made right
    // after the grid.
    targetNames_ = std::make_unique<TGridTargetNames>(*StringGrid1);
    StringGrid1->setGeometry(372, 100, 165, 41);
    StringGrid1->SetDefaultColWidth(80);
    StringGrid1->SetDefaultRowHeight(18);
    StringGrid1->OnClick = [this] { StringGrid1Click(); };
    // Each of targets 1 to 4 gets a tooltip on the cell that TargetRow and TargetCol name, row
    // first as item takes it.
    for (int target = 1; target <= 4; ++target)
        StringGrid1->item(TargetRow(target), TargetCol(target))
            ->setToolTip(QStringLiteral("Key %1 sends the current file here").arg(target));

    // Keys 1 to 4 in the file list send the file to a target, whether or not the grid is shown; like the
    // list's other keys they are ignored while an image decodes.
    auto *targetKeys = new TTargetKeys(this);
    targetKeys->OnTarget = [this](int col, int row) {
        if (!Gauge1->isVisible())
            TransferToTarget(col, row);
    };
    // The filter sits only on the file list, so keys 1 to 4 reach it only while that list has the
    // keyboard.
    FileListBox1->installEventFilter(targetKeys);

    Panel3 = MakePanel(client, QRect(372, 267, 165, 41));
    Label7 = MakeLabel(Panel3, "# Transfered:", QRect(8, 7, 154, 13), sansBold);
    Label6 = MakeLabel(Panel3, "K Transfered:", QRect(8, 23, 154, 13), sansBold);

    // Tab order: drive, directories, files, preview panel, information panel, Delete, grid, transfer panel.
    setTabOrder(DriveComboBox1, DirectoryListBox1);
    setTabOrder(DirectoryListBox1, FileListBox1);
    setTabOrder(FileListBox1, Delete);
    setTabOrder(Delete, StringGrid1);
}

void TMainForm::buildMenu()
{
    QMenuBar *bar = menuBar();
    bar->setFont(QFont());

    File1 = bar->addMenu(QStringLiteral("&File"));
    File1->menuAction()->setShortcut(QKeySequence(QStringLiteral("Ctrl+F")));
    Refresh1 = File1->addAction(QStringLiteral("Refresh"), QKeySequence(Qt::Key_F5), this,
                                &TMainForm::Refresh1Click);
    ConfigureTargets1 =
        File1->addAction(QStringLiteral("Configure Targets"), this, &TMainForm::ConfigureTargets1Click);
    File1->addSeparator();
    Exit1 = File1->addAction(QStringLiteral("E&xit"), QKeySequence(QStringLiteral("Ctrl+X")), this,
                             &TMainForm::Exit1Click);

    Options1 = bar->addMenu(QStringLiteral("&Options"));
    Options1->menuAction()->setShortcut(QKeySequence(QStringLiteral("Ctrl+O")));
    // Qt turns a check item over before it reports the trigger; the handlers turn it over themselves, as
    // they are also called directly, so the menu's own toggle is undone first.
    const auto addOption = [this](const char *caption, void (TMainForm::*handler)()) {
        QAction *action = Options1->addAction(QString::fromLatin1(caption));
        action->setCheckable(true);
        // The slot captures the action and the member pointer, so each item calls its own handler
        // on this form.
        connect(action, &QAction::triggered, this, [this, action, handler] {
            action->setChecked(!action->isChecked());
            (this->*handler)();
        });
        return action;
    };
    Deleteonconvert1 = addOption("Delete on convert", &TMainForm::Deleteonconvert1Click);
    Showstatistics1 = addOption("Show statistics", &TMainForm::Showstatistics1Click);
    Extendedfileformats1 = addOption("Extended file formats", &TMainForm::Extendedfileformats1Click);
    UseTargets1 = addOption("Use Targets", &TMainForm::UseTargets1Click);
    Options1->addSeparator();
    Allimageformats1 = addOption("All image formats", &TMainForm::Allimageformats1Click);
    DeletetoTrash1 = addOption("Delete to Trash", &TMainForm::DeletetoTrash1Click);
    KeepRAWJPEGtogether1 = addOption("Keep RAW+JPEG together", &TMainForm::KeepRAWJPEGtogether1Click);
    // Both start checked, so the constructor's applyWorkflowOptions starts the session with the
    // Trash and companions turned on.
    DeletetoTrash1->setChecked(true);
    KeepRAWJPEGtogether1->setChecked(true);

    Photo1 = bar->addMenu(QStringLiteral("&Photo"));
    Undo1 = Photo1->addAction(QStringLiteral("&Undo"), QKeySequence(QStringLiteral("Ctrl+Z")), this,
                              &TMainForm::Undo1Click);
    Photo1->addSeparator();
    Largeview1 = Photo1->addAction(QStringLiteral("&Large view"), this, &TMainForm::Largeview1Click);

    Help1 = bar->addMenu(QStringLiteral("&Help"));
    Help1->menuAction()->setShortcut(QKeySequence(QStringLiteral("Ctrl+H")));
    Contents1 = Help1->addAction(QStringLiteral("Contents"), this, &TMainForm::Contents1Click);
    Help1->addSeparator();
    About1 = Help1->addAction(QStringLiteral("About"), this, &TMainForm::About1Click);

    // WindowShortcut makes these three keys work only while the main window is the active window.
    for (QAction *action : {Refresh1, Exit1, Undo1})
        action->setShortcutContext(Qt::WindowShortcut);
}

// --- Layout rules ---------------------------------------------------------------------------------------

void TMainForm::ApplyMaskRule()
{
    // All image formats outranks Extended file formats. Reader extensions jpg and png, for
    // example, give the mask *.jpg;*.png.
    if (Allimageformats1->isChecked()) {
        std::string mask;
        for (const std::string &extension : ReaderExtensions())
            mask += (mask.empty() ? "*." : ";*.") + extension;
        FileListBox1->SetMask(mask);
        return;
    }
    // Otherwise the Extended check picks between six fixed extensions and two.
    FileListBox1->SetMask(Extendedfileformats1->isChecked() ? "*.jpg;*.gif;*.bmp;*.pcx;*.png;*.tif"
                                                            : "*.jpg;*.gif");
}

void TMainForm::ApplyHeightRule()
{
    // With statistics shown, the client reaches 3 pixels below Panel2 (267 + 41 + 3 = 311).
    // Without them it ends 2 pixels above Panel2's top (265), which hides the panel.
    clientHeight_ = Showstatistics1->isChecked() ? Panel2->y() + Panel2->height() + 3 : Panel2->y() - 2;
    applySize();
}

void TMainForm::ApplyWidthRule()
{
    // With targets, the width takes in the grid plus 8 pixels (372 + 165 + 8 = 545). Without them
    // it stops at the grid's left edge (372), leaving the grid, Label5 and Panel3 outside the
    // window.
    outerWidth_ = UseTargets1->isChecked() ? StringGrid1->x() + StringGrid1->width() + 8 : StringGrid1->x();
    applySize();
}

void TMainForm::ApplyGridRule()
{
    // The two columns and the two rows share the grid's size less 5 pixels: a 165 x 41 grid gives
    // 80-pixel columns and 18-pixel rows.
    StringGrid1->SetDefaultColWidth((StringGrid1->width() - 5) / 2);
    StringGrid1->SetDefaultRowHeight((StringGrid1->height() - 5) / 2);
}

void TMainForm::applySize()
{
    // The frame's width is known once the window manager has framed the window; without one it is 0.
    const int frameWidth = frameGeometry().width() - geometry().width();
    const int menuHeight = menuBar()->isNativeMenuBar() ? 0 : menuBar()->sizeHint().height();
    // outerWidth_ includes the frame but setFixedSize does not, so the frame is taken off. The
    // menu bar's height is added unless the bar is native.
    setFixedSize(outerWidth_ - frameWidth, menuHeight + clientHeight_);
}

// --- Handlers -------------------------------------------------------------------------------------------

void TMainForm::DriveComboBox1Change()
{
    // Any exception from the drive change goes to the application's default error handler instead
    // of out of the signal. The directory list takes focus afterwards.
    TApplication::Guarded([this] {
        DirectoryListBox1->SetDrive(DriveComboBox1->Drive());
        DirectoryListBox1->setFocus();
    });
}

void TMainForm::DirectoryListBox1DblClick()
{
    FileListBox1->setFocus();
}

void TMainForm::FileListBox1Change()
{
    // The labels are reset before the preview loads the selected file, then refilled from what the
    // preview holds after SetImageName.
    Label1->setText(QStringLiteral("Total images: ") + QString::number(FileListBox1->Count()));
    Label2->setText(QStringLiteral("Image size           : "));
    Label3->setText(QStringLiteral("Image resolution: "));
    PMultiImage1->SetImageName(FileListBox1->FileName());
    // The size is in kilobytes and truncated: 1536 bytes shows as 1 k.
    const auto sizeK = static_cast<int64_t>(static_cast<double>(PMultiImage1->ImageFileSize()) / 1024.0);
    Label2->setText(QStringLiteral("Image size           : ") + QString::number(sizeK) +
                    QStringLiteral(" k"));
    Label3->setText(QStringLiteral("Image resolution: ") + QString::number(PMultiImage1->ImageWidth()) +
                    QLatin1Char('x') + QString::number(PMultiImage1->ImageHeight()));
    ReadAheadAround();
    // The large view is told last, once the preview and the labels show the new file.
    largeView_->CurrentFileChanged();
}

void TMainForm::FileListBox1KeyDown(uint16_t &Key, Qt::KeyboardModifiers /*Shift*/)
{
    // While Gauge1 is visible an image is decoding, and every key here is ignored.
    if (Gauge1->isVisible())
        return;
    // Each key is tested on its own; as the three codes differ, at most one handler runs.
    if (Key == VK_DELETE)
        DeleteClick();
    if (Key == VK_F5)
        Refresh1Click();
    if (Key == VK_RETURN)
        Largeview1Click();
}

void TMainForm::Refresh1Click()
{
    FileListBox1->Update();
}

void TMainForm::Exit1Click()
{
    close();
}

void TMainForm::Deleteonconvert1Click()
{
    Deleteonconvert1->setChecked(!Deleteonconvert1->isChecked());
}

void TMainForm::Showstatistics1Click()
{
    Showstatistics1->setChecked(!Showstatistics1->isChecked());
    // The rule runs after the toggle, because it reads the new check.
    ApplyHeightRule();
}

void TMainForm::Extendedfileformats1Click()
{
    Extendedfileformats1->setChecked(!Extendedfileformats1->isChecked());
    ApplyMaskRule();
}

void TMainForm::Allimageformats1Click()
{
    Allimageformats1->setChecked(!Allimageformats1->isChecked());
    ApplyMaskRule();
}

void TMainForm::UseTargets1Click()
{
    UseTargets1->setChecked(!UseTargets1->isChecked());
    ApplyWidthRule();
}

void TMainForm::DeletetoTrash1Click()
{
    DeletetoTrash1->setChecked(!DeletetoTrash1->isChecked());
    applyWorkflowOptions();
}

void TMainForm::KeepRAWJPEGtogether1Click()
{
    KeepRAWJPEGtogether1->setChecked(!KeepRAWJPEGtogether1->isChecked());
    applyWorkflowOptions();
}

void TMainForm::applyWorkflowOptions()
{
    // Trash always points at this form's trash_. The two flags copy the current checks, so each
    // toggle of those items has to call this again.
    session_.Trash = &trash_;
    session_.DeleteToTrash = DeletetoTrash1->isChecked();
    session_.KeepCompanions = KeepRAWJPEGtogether1->isChecked();
}

void TMainForm::Undo1Click()
{
    if (Gauge1->isVisible())
        return;
    // Undo is ignored while an image decodes; a failure goes to the default error handler.
    TApplication::Guarded([this] { RunUndoClick(*this, OverForm); });
}

void TMainForm::Contents1Click()
{
    TApplication::Guarded([] { TApplication::HelpContext(5); });
}

void TMainForm::RefreshKeepingPosition(int savedIndex)
{
    FileListBox1->Update();
    FileListBox1->setFocus();
    // An index past the end of the shortened list selects nothing: savedIndex 5 with 5 entries
    // left gives -1.
    FileListBox1->SetItemIndex(savedIndex < FileListBox1->Count() ? savedIndex : -1);
    // The change handler is called directly, so the labels and the preview follow the new
    // selection.
    FileListBox1Change();
}

void TMainForm::RefreshSelecting(const std::string &path)
{
    const std::size_t slash = path.rfind('/');
    // The path is split at its last '/': /a.jpg gives the directory / and the name a.jpg.
    const std::string directory = slash == 0 ? "/" : path.substr(0, slash);
    const std::string name = path.substr(slash + 1);
    // The browser moves only when the directory differs from the list's and still exists. SetDrive
    // follows SetDirectory so that the drive box matches the directory list.
    if (!SameDirectory(directory, FileListBox1->Directory()) && DirectoryExists(directory)) {
        // The restored file lies elsewhere: go there, as the user would.
        TApplication::Guarded([&] {
            DirectoryListBox1->SetDirectory(directory);
            DriveComboBox1->SetDrive(DirectoryListBox1->Drive());
        });
    }
    FileListBox1->Update();
    FileListBox1->setFocus();
    int index = -1;
    // The name must match exactly. The last match wins, and no match leaves -1, which selects
    // nothing.
    for (int i = 0; i < FileListBox1->Count(); ++i)
        if (FileListBox1->Item(i) == name)
            index = i;
    FileListBox1->SetItemIndex(index);
    FileListBox1Change();
}

void TMainForm::DeleteClick()
{
    // A refused deletion goes to the default error handler and stops here.
    TApplication::Guarded([this] { RunDeleteClick(*this, OverForm); });
}

void TMainForm::StringGrid1Click()
{
    // The grid's current cell picks the target.
    TransferToTarget(StringGrid1->Col(), StringGrid1->Row());
}

void TMainForm::Largeview1Click()
{
    largeView_->Open();
}


void TMainForm::TransferToTarget(int col, int row)
{
    // The cell becomes the grid's current one, as a click makes it.
    StringGrid1->SetCurrentCell(col, row);
    // A failed copy is shown by the default error handler and goes no further than this handler.
    TApplication::Guarded([this, col, row] { RunTransferToTarget(*this, OverForm, col, row); });
    // A move's refresh gives the keyboard back to the file list; a copy leaves the list as it is, so the
    // keyboard is given back here. Left in the grid, the arrow key meant for the next photo would move the
    // current cell, and so transfer the photo again to another target.
    if (!targets_.MoveFiles)
        FileListBox1->setFocus();
}

// ConfigureTargets1Click and About1Click are in Dral161eDialogs.cpp.

// --- Window events --------------------------------------------------------------------------------------

void TMainForm::closeEvent(QCloseEvent *event)
{
    // A refused write keeps the window open; closing again writes everything again.
    if (!TApplication::Guarded([this] { FormClose(); })) {
        // Ignoring the event keeps the window open and skips the shutdown steps below.
        event->ignore();
        return;
    }
    event->accept();
    // Once the close is accepted, the large view is hidden, the application is told to end and the
    // preview cache's pending work is cancelled.
    largeView_->hide();
    TApplication::Terminate();
    previewCache_->CancelAll();
}

void TMainForm::keyPressEvent(QKeyEvent *event)
{
    // The Delete button is the window's cancel button: an Esc that no control took clicks it, unless it
    // closed a popup. Not a shortcut: a drop-down list closes itself while the shortcuts are matched, after
    // which a window shortcut would take the same key press. A disabled button ignores the click.
    if (IsCancelKey(*event)) {
        Delete->click();
        event->accept();
        return;
    }
    // Any other key goes to QMainWindow's own handling.
    QMainWindow::keyPressEvent(event);
}

void TMainForm::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    // FormActivate runs each time the window becomes active, not only the first time.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        FormActivate();
}

void TMainForm::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // Recompute the size once the frame is known; and restore the directory even where the platform
    // never makes the window active (no window manager).
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Because it is queued, this runs after the show has been handled, when the frame
            // width that applySize needs can be known.
            applySize();
            FormActivate();
            largeView_->ShowIfOpenAtStart();
        },
        Qt::QueuedConnection);
}
