#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <QAbstractListModel>
#include <QListView>

#include "base/FileScan.h"

// The names of one directory listing, shown without a widget item per file.
class TFileListModel : public QAbstractListModel
{
    Q_OBJECT
  public:
    using QAbstractListModel::QAbstractListModel;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    void SetNames(std::vector<std::string> names);
    const std::vector<std::string> &Names() const { return names_; }
    void SetItemHeight(int height) { itemHeight_ = height; }

  private:
    int itemHeight_ = 0;
    std::vector<std::string> names_;
};

// The files of one directory that match a mask, sorted by name without regard to case.
//
// Re-reading (a new directory, a new mask, Update) lists the files afresh, leaves nothing selected and
// then runs OnChange; OnChange also runs when the user changes the selection. SetItemIndex does not run it.
class TFileListBox : public QListView
{
    Q_OBJECT
  public:
    explicit TFileListBox(QWidget *parent = nullptr);

    // Full path, case kept; a different one re-reads the list.
    const std::string &Directory() const { return directory_; }
    void SetDirectory(const std::string &directory);

    const std::string &Mask() const { return mask_; }
    void SetMask(const std::string &mask);

    // Reads the directory again.
    void Update();

    int ItemIndex() const;
    void SetItemIndex(int index);
    int Count() const { return static_cast<int>(model_.Names().size()); }
    const std::string &Item(int index) const { return model_.Names().at(static_cast<std::size_t>(index)); }

    // The selected file: the directory, "/" unless it already ends in one, and the name; empty when
    // nothing is selected.
    std::string FileName() const;
    // The path of the entry at index (0 .. Count() - 1).
    std::string PathOf(int index) const;

    void SetItemHeight(int height);

    std::function<void()> OnChange;
    // Given the key's virtual-key code before the list handles the key; the key goes on unchanged.
    std::function<void(uint16_t key, Qt::KeyboardModifiers shift)> OnKeyDown;

  protected:
    void keyPressEvent(QKeyEvent *event) override;

  private:
    void readDirectory();
    void fireChange();

    TFileListModel model_;
    std::string directory_;
    std::string mask_ = "*.*";
    bool quiet_ = false;
};
