/*
 * Lists the open directory as a column. Each ancestor from "/" down is indented two spaces per
 * level, then the subdirectories one level deeper, and every item stores its full path under
 * PathRole. SetDirectory changes the process's working directory first. Only then does it update
 * the drive, the drive's remembered directory, the list, the attached file list and OnChange, in
 * that order. Double-click and Enter both reach it through OpenCurrent, which shows an error
 * instead of throwing.
 */
#include "forms/toolkit/TDirectoryListBox.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <QStyle>

#include "base/Drives.h"
#include "base/FileScan.h"
#include "base/Paths.h"
#include "forms/toolkit/FolderIcons.h"
#include "forms/toolkit/TApplication.h"
#include "forms/toolkit/TFileListBox.h"

namespace {

// The full path is stored in its own role as bytes, because the shown text is indented and decoded
// for display.
constexpr int PathRole = Qt::UserRole + 1;

} // namespace

TDirectoryListBox::TDirectoryListBox(QWidget *parent) : QListWidget(parent)
{
    setSelectionMode(QAbstractItemView::SingleSelection);
    setUniformItemSizes(true);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Starts at the working directory without calling chdir, the file list or OnChange.
    directory_ = ExpandFileName(".");
    drive_ = DriveOfPath(directory_, MountedDrives());
    fill();
}

void TDirectoryListBox::SetItemHeight(int height)
{
    itemHeight_ = height;
    fill();
}

void TDirectoryListBox::SetDirectory(const std::string &text)
{
    const std::string full = ExpandFileName(text);
    // chdir comes first, so a directory that cannot be entered throws before any member or the
    // list changes.
    if (::chdir(full.c_str()) != 0)
        throw EDirectoryError("Cannot open directory " + full + ": " + std::strerror(errno));
    directory_ = full;
    drive_ = DriveOfPath(directory_, MountedDrives());
    SetDriveCurrentDirectory(drive_, directory_);
    fill();
    if (fileList_ != nullptr)
        fileList_->SetDirectory(directory_);
    if (OnChange)
        OnChange();
}

void TDirectoryListBox::SetDrive(const std::string &drive)
{
    if (drive == drive_)
        return;
    SetDirectory(DriveCurrentDirectory(drive));
}

void TDirectoryListBox::fill()
{
    clear();
    const QIcon openIcon = OpenFolderIcon();
    const QIcon closedIcon = ClosedFolderIcon();
    const QSize itemSize(1, itemHeight_);

    // The ancestors, from "/" down to the open directory.
    std::vector<std::pair<std::string, std::string>> ancestors{{"/", "/"}};
    // Walks the path one component at a time. For "/usr/lib", find gives 4, adding ("usr",
    // "/usr"); then npos becomes size 8, adding ("lib", "/usr/lib"). For "/" the loop does not
    // run.
    std::size_t start = 1;
    while (start < directory_.size()) {
        std::size_t slash = directory_.find('/', start);
        if (slash == std::string::npos)
            slash = directory_.size();
        ancestors.emplace_back(directory_.substr(start, slash - start), directory_.substr(0, slash));
        start = slash + 1;
    }
    int depth = 0;
    for (const auto &[name, path] : ancestors) {
        auto *item =
            new QListWidgetItem(openIcon, QString(depth * 2, QLatin1Char(' ')) + QString::fromUtf8(name));
        item->setData(PathRole, QByteArray::fromStdString(path));
        item->setSizeHint(itemSize);
        addItem(item);
        ++depth;
    }
    // The last ancestor is the open directory itself, so it becomes the current row once the
    // subdirectories follow.
    const int current = count() - 1;
    for (const std::string &name : ScanSubdirectories(directory_)) {
        auto *item =
            new QListWidgetItem(closedIcon, QString(depth * 2, QLatin1Char(' ')) + QString::fromUtf8(name));
        item->setData(PathRole, QByteArray::fromStdString(JoinPath(directory_, name)));
        item->setSizeHint(itemSize);
        addItem(item);
    }
    setCurrentRow(current);
}

void TDirectoryListBox::OpenCurrent()
{
    const QListWidgetItem *item = currentItem();
    if (item == nullptr)
        return;
    // The stored path is used, so the indentation never reaches SetDirectory.
    const std::string path = item->data(PathRole).toByteArray().toStdString();
    // Guarded turns an EDirectoryError into a message box, and the list stays as it was.
    TApplication::Guarded([&] { SetDirectory(path); });
}

void TDirectoryListBox::mouseDoubleClickEvent(QMouseEvent *event)
{
    QListWidget::mouseDoubleClickEvent(event);
    // The base handler runs first, so the clicked item is current when OpenCurrent reads it. Other
    // buttons, or a click on empty space, get only the base behaviour.
    if (event->button() != Qt::LeftButton || itemAt(event->position().toPoint()) == nullptr)
        return;
    if (OnDblClick)
        OnDblClick();
    OpenCurrent();
}

bool TDirectoryListBox::windowHasDefaultButton() const
{
    // Only the buttons of this window: the dialogs the window owns are its children too.
    const QWidget *own = window();
    const auto buttons = own->findChildren<QPushButton *>();
    return std::any_of(buttons.begin(), buttons.end(),
                       [own](const QPushButton *b) { return b->isDefault() && b->window() == own; });
}

void TDirectoryListBox::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (windowHasDefaultButton()) {
            // Ignoring the key passes it on to the parent, so the window can answer it with its
            // default button.
            event->ignore();
            return;
        }
        OpenCurrent();
        event->accept();
        return;
    }
    QListWidget::keyPressEvent(event);
}
