/*
 * Builds the directory browser dialog: a drive combo box above a directory list, with Ok and
 * Cancel buttons below. The drive box reaches the list only through DriveComboBox1Change, which
 * hands the chosen drive to the list.
 */
#include "forms/Dral165e.h"

#include <QStyle>

#include "forms/toolkit/TApplication.h"
#include "forms/toolkit/TDirectoryListBox.h"
#include "forms/toolkit/TDriveComboBox.h"
#include "forms/toolkit/WindowsFont.h"

// Null until the browser is created at start-up.
TBrowser *Browser = nullptr;

TBrowser::TBrowser(QWidget *parent) : TForm(parent)
{
    setWindowTitle(QStringLiteral("Browser"));
    setFont(WindowsFont(QStringLiteral("System"), 13));

    // Both controls start at the process's working directory of this moment.
    DriveComboBox1 = new TDriveComboBox(this);
    DriveComboBox1->setGeometry(0, 4, 145, 22);
    // A callback member rather than a Qt connection; the lambda captures this, and the combo box
    // is a child of this form.
    DriveComboBox1->OnChange = [this] { DriveComboBox1Change(); };

    DirectoryListBox1 = new TDirectoryListBox(this);
    DirectoryListBox1->setGeometry(0, 28, 145, 153);
    DirectoryListBox1->SetItemHeight(16);

    const QFont sans = WindowsFont(QStringLiteral("MS Sans Serif"), 11);
    QPalette black = palette();
    black.setColor(QPalette::ButtonText, Qt::black);

    BitBtn1 = new TBitBtn(QStringLiteral("Ok"), this);
    BitBtn1->setGeometry(74, 184, 71, 25);
    BitBtn1->SetKind(TBitBtnKind::bkOK);
    BitBtn1->setIcon(style()->standardIcon(QStyle::SP_DialogOkButton));

    BitBtn2 = new TBitBtn(QStringLiteral("Cancel"), this);
    BitBtn2->setGeometry(0, 184, 69, 25);
    BitBtn2->SetKind(TBitBtnKind::bkCancel);
    BitBtn2->setIcon(style()->standardIcon(QStyle::SP_DialogCancelButton));

    for (TBitBtn *button : {BitBtn1, BitBtn2}) {
        button->setFont(sans);
        button->setPalette(black);
    }

    setTabOrder(DriveComboBox1, DirectoryListBox1);
    setTabOrder(DirectoryListBox1, BitBtn1);
    setTabOrder(BitBtn1, BitBtn2);

    SetClientSize(147, 211);
    move(200, 99);
}

void TBrowser::DriveComboBox1Change()
{
    // If SetDrive throws, setFocus after it in the same body is skipped, so the focus stays where
    // it was.
    TApplication::Guarded([this] {
        DirectoryListBox1->SetDrive(DriveComboBox1->Drive());
        DirectoryListBox1->setFocus();
    });
}
