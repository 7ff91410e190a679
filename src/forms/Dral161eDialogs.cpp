// The main window's commands that open the target set-up and the About box.
#include "forms/Dral161e.h"

#include <QLabel>

#include "forms/Dral163e.h"
#include "forms/Dral164e.h"
#include "forms/toolkit/TDriveComboBox.h"
#include "settings/DecimalSeparator.h"

void TMainForm::ConfigureTargets1Click()
{
    if (RelocSetup == nullptr)
        return;
    targets_.TargetsToSetupDialog(*targetNames_, *RelocSetup);
    RelocSetup->ShowModal();
    // However the dialog was closed: it has no way to abandon changes.
    targets_.TargetsFromSetupDialog(*targetNames_, *RelocSetup);
}

void TMainForm::About1Click()
{
    if (AboutBox == nullptr)
        return;
    const char sep = SystemDecimalSeparator();
    AboutBox->Label5->setText(QString::fromStdString(statistics_.FilesDeletedText()));
    AboutBox->Label6->setText(QString::fromStdString(statistics_.MBDeletedText(sep)));
    AboutBox->Label7->setText(QString::fromStdString(statistics_.FilesTransferedText()));
    AboutBox->Label8->setText(QString::fromStdString(statistics_.MBTransferedText(sep)));
    // The free space of the file system the process's working directory lies on, which the directory
    // list keeps on the directory it shows. One reading gives both the figure and its colour.
    AboutBox->ShowFreeSpace(DriveComboBox1->Drive(), AboutBoxDiskFree("."));
    AboutBox->ShowModal();
}
