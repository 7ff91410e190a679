/*
 * Holds one directory listing in TFileListModel, a plain vector of names, and shows it in a
 * single-selection list view. Every re-read scans the directory with the mask and swaps in the
 * names. It then clears the selection with quiet_ raised, so the selection signal stays silent,
 * and fires OnChange once. Entry paths are built by joining the directory with the stored names
 * byte for byte.
 */
#include "forms/toolkit/TFileListBox.h"

#include <QKeyEvent>
#include <QScopedValueRollback>

#include "base/Drives.h"
#include "base/Paths.h"
#include "forms/toolkit/VirtualKey.h"

int TFileListModel::rowCount(const QModelIndex &parent) const
{
    // A list model has rows only under the invalid root index.
    return parent.isValid() ? 0 : static_cast<int>(names_.size());
}

QVariant TFileListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    // A height of 0 or less leaves the row height to the view.
    if (role == Qt::SizeHintRole && itemHeight_ > 0)
        return QSize(1, itemHeight_);
    if (role != Qt::DisplayRole)
        return {};
    // Display only: a name that is not valid UTF-8 shows replacement characters, the bytes stay as they are.
    return QString::fromUtf8(names_[static_cast<std::size_t>(index.row())]);
}

void TFileListModel::SetNames(std::vector<std::string> names)
{
    // A full reset: the view drops its rows and asks for them again.
    beginResetModel();
    names_ = std::move(names);
    endResetModel();
}

TFileListBox::TFileListBox(QWidget *parent) : QListView(parent)
{
    setModel(&model_);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setUniformItemSizes(true);
    // Selection changes made while quiet_ is set raise no OnChange; the user's changes do.
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        if (!quiet_)
            fireChange();
    });
    // The directory is set without reading it, so the list starts empty. A later SetDirectory to
    // the same path returns early, so only SetMask or Update would fill it then.
    directory_ = ExpandFileName(".");
}

void TFileListBox::SetItemHeight(int height)
{
    model_.SetItemHeight(height);
}

void TFileListBox::SetDirectory(const std::string &directory)
{
    const std::string full = ExpandFileName(directory);
    // Compared after expansion, so a relative and an absolute spelling of the same directory do
    // not re-read.
    if (full == directory_)
        return;
    directory_ = full;
    readDirectory();
}

void TFileListBox::SetMask(const std::string &mask)
{
    if (mask == mask_)
        return;
    mask_ = mask;
    readDirectory();
}

void TFileListBox::Update()
{
    readDirectory();
}

void TFileListBox::readDirectory()
{
    std::vector<std::string> names;
    ScanDirectory(directory_, TFileMask(mask_), names);
    {
        const QScopedValueRollback quiet(quiet_, true);
        model_.SetNames(std::move(names));
        selectionModel()->clear();
    }
    // Runs once after the re-read, not for the cleared selection.
    fireChange();
}

void TFileListBox::fireChange()
{
    if (OnChange)
        OnChange();
}

int TFileListBox::ItemIndex() const
{
    const QModelIndexList rows = selectionModel()->selectedRows();
    // With single selection at most one row is selected; -1 means none.
    return rows.isEmpty() ? -1 : rows.first().row();
}

void TFileListBox::SetItemIndex(int index)
{
    const QScopedValueRollback quiet(quiet_, true);
    // An index out of range, such as -1, clears the selection.
    if (index >= 0 && index < Count()) {
        const QModelIndex row = model_.index(index);
        selectionModel()->setCurrentIndex(row, QItemSelectionModel::ClearAndSelect);
        scrollTo(row);
    } else {
        selectionModel()->clear();
    }
}

std::string TFileListBox::FileName() const
{
    const int index = ItemIndex();
    return index < 0 ? std::string() : JoinPath(directory_, Item(index));
}

std::string TFileListBox::PathOf(int index) const
{
    return JoinPath(directory_, Item(index));
}

void TFileListBox::keyPressEvent(QKeyEvent *event)
{
    if (OnKeyDown)
        OnKeyDown(VirtualKeyOf(event->key()), event->modifiers());
    // With nothing selected the arrow keys select the first entry. (The view keeps a current row without
    // a selection after focus comes in, from which Down would skip the first file.)
    if ((event->key() == Qt::Key_Down || event->key() == Qt::Key_Up) && ItemIndex() < 0 && Count() > 0) {
        // Accepted and returned, so the base handler does not move the current row a second time.
        selectionModel()->setCurrentIndex(model_.index(0), QItemSelectionModel::ClearAndSelect);
        event->accept();
        return;
    }
    QListView::keyPressEvent(event);
}
