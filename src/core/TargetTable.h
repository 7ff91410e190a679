#pragma once

#include <array>
#include <string>
#include <string_view>
#include <utility>

#include "settings/IniFile.h"

// Slot n (1..4) lies in grid cell (column, row) = ((n - 1) mod 2, (n - 1) div 2).
// SlotOfCell gives 0 for a cell outside the 2 x 2 grid.
int SlotOfCell(int column, int row);
std::pair<int, int> CellOfSlot(int slot);

// The target names live in the grid's cells; the grid implements this. slot is 1..4.
class ITargetNames
{
  public:
    virtual ~ITargetNames() = default;
    virtual std::string TargetName(int slot) const = 0;
    virtual void SetTargetName(int slot, const std::string &name) = 0;
};

// The relocation setup dialog's fields; the dialog implements this. n is 1..4 (Category1..4,
// CatDir1..4); CopyOrMoveIndex is the radio group's ItemIndex (0 Copy, 1 Move).
class ITargetSetupFields
{
  public:
    virtual ~ITargetSetupFields() = default;
    virtual std::string Category(int n) const = 0;
    virtual void SetCategory(int n, const std::string &text) = 0;
    virtual std::string CatDir(int n) const = 0;
    virtual void SetCatDir(int n, const std::string &text) = 0;
    virtual int CopyOrMoveIndex() const = 0;
    virtual void SetCopyOrMoveIndex(int index) = 0;
};

// One target's directory; its Name is held by the grid cell (ITargetNames), not here.
struct TTargetSlot
{
    std::string Directory = "Undefined";
};

// The four target directories and the copy-or-move mode. Nothing is checked, trimmed or normalised;
// texts are only cut to their first 255 bytes.
class TTargetTable
{
  public:
    bool MoveFiles = false;

    // slot is 1..4; another slot throws std::out_of_range.
    const std::string &Directory(int slot) const;
    void SetDirectory(int slot, std::string_view dir);

    // "Move Files", then for n = 1..4 the name (into names) and the directory of slot n. Defaults apply
    // only to absent keys. Never throws for a missing or unreadable file.
    void LoadTargets(const TIniFile &ini, ITargetNames &names);
    // Writes the same keys in the same order. Throws SettingsWriteError from the accessor.
    void SaveTargets(TIniFile &ini, const ITargetNames &names) const;
    // The two halves of SaveTargets: the close writes "Move Files" before the totals and the four slots
    // after them.
    void SaveMode(TIniFile &ini) const;
    void SaveSlots(TIniFile &ini, const ITargetNames &names) const;

    // A copy of the directory of the slot of (column, row); empty for a cell outside the grid.
    std::string TargetDirectoryOfCell(int column, int row) const;

    // Category1..4 from the names, CopyOrMove from MoveFiles (1 move, 0 copy), CatDir1..4 from the
    // directories, in that order.
    void TargetsToSetupDialog(const ITargetNames &names, ITargetSetupFields &dialog) const;
    // Names from Category1..4 (cut to 255), MoveFiles = index != 0, directories from CatDir1..4 (cut to
    // 255), in that order.
    void TargetsFromSetupDialog(ITargetNames &names, const ITargetSetupFields &dialog);

  private:
    std::array<TTargetSlot, 4> slots_{};
};
