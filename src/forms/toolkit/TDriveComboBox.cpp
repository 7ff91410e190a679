/*
 * Keeps drives_ in the same order as the combo's items, so an item index is also an index into
 * drives_. quiet_ is raised around every change the code makes itself. That way
 * currentIndexChanged reaches userPicked only for a user's pick, which then goes through SetDrive.
 */
#include "forms/toolkit/TDriveComboBox.h"

#include <algorithm>

#include <QScopedValueRollback>
#include <QStyle>

#include "base/Drives.h"
#include "base/Paths.h"
#include "forms/toolkit/TApplication.h"
#include "forms/toolkit/TDirectoryListBox.h"

TDriveComboBox::TDriveComboBox(QWidget *parent) : QComboBox(parent)
{
    Reload();
    // drives_ must be filled first, because the working directory's drive is looked up among them.
    drive_ = DriveOfPath(ExpandFileName("."), drives_);
    const QScopedValueRollback quiet(quiet_, true);
    setCurrentIndex(static_cast<int>(std::find(drives_.begin(), drives_.end(), drive_) - drives_.begin()));
    // Connected after the first selection, so construction never calls SetDrive or OnChange.
    connect(this, &QComboBox::currentIndexChanged, this, &TDriveComboBox::userPicked);
}

void TDriveComboBox::Reload()
{
    const QScopedValueRollback quiet(quiet_, true);
    clear();
    drives_ = MountedDrives();
    // A chosen drive that is no longer mounted stays listed and selectable.
    if (!drive_.empty() && std::find(drives_.begin(), drives_.end(), drive_) == drives_.end())
        drives_.push_back(drive_);
    const QIcon icon = style()->standardIcon(QStyle::SP_DriveHDIcon);
    for (const std::string &drive : drives_)
        addItem(icon, QString::fromUtf8(drive));
    const auto found = std::find(drives_.begin(), drives_.end(), drive_);
    if (found != drives_.end())
        setCurrentIndex(static_cast<int>(found - drives_.begin()));
}

void TDriveComboBox::SetDrive(const std::string &drive)
{
    if (drive == drive_)
        return;
    auto found = std::find(drives_.begin(), drives_.end(), drive);
    {
        const QScopedValueRollback quiet(quiet_, true);
        // An unknown drive is appended to both drives_ and the items, keeping their indexes
        // aligned.
        if (found == drives_.end()) {
            drives_.push_back(drive);
            addItem(style()->standardIcon(QStyle::SP_DriveHDIcon), QString::fromUtf8(drive));
            found = drives_.end() - 1;
        }
        setCurrentIndex(static_cast<int>(found - drives_.begin()));
    }
    // drive_ changes only after the combo shows the drive; the directory list and OnChange follow.
    drive_ = drive;
    if (dirList_ != nullptr)
        dirList_->SetDrive(drive_);
    if (OnChange)
        OnChange();
}

void TDriveComboBox::userPicked(int index)
{
    // Index changes made while quiet_ is set, and indexes outside drives_, are ignored.
    if (quiet_ || index < 0 || index >= static_cast<int>(drives_.size()))
        return;
    TApplication::Guarded([&] { SetDrive(drives_[static_cast<std::size_t>(index)]); });
}
