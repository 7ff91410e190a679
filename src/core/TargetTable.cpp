/*
 * Keeps the directories of four target slots and the copy-or-move mode. It maps slots to the cells
 * of a two-by-two grid and moves these values between TIniFile, an ITargetNames holder and the
 * setup dialog. Slots are numbered 1 to 4, and every directory is cut to
 * SettingsSchema::MaxTextLength bytes when it is set.
 */
#include "core/TargetTable.h"

#include <stdexcept>

#include "settings/SettingsSchema.h"

namespace {

std::string cut255(std::string_view text)
{
    return std::string(text.substr(0, std::min(text.size(), SettingsSchema::MaxTextLength)));
}

std::size_t indexOf(int slot)
{
    // Any slot outside 1 to 4 throws std::out_of_range, which makes Directory and SetDirectory
    // throw as well.
    if (slot < 1 || slot > 4)
        throw std::out_of_range("target slot " + std::to_string(slot));
    return static_cast<std::size_t>(slot - 1);
}

} // namespace

int SlotOfCell(int column, int row)
{
    // Returns 0 when no slot has that cell, for example column 2.
    for (int slot = 1; slot <= 4; ++slot)
        if (CellOfSlot(slot) == std::pair{column, row})
            return slot;
    return 0;
}

std::pair<int, int> CellOfSlot(int slot)
{
    // Slot 1 is (0,0), 2 is (1,0), 3 is (0,1) and 4 is (1,1). The slot is not checked here.
    return {(slot - 1) % 2, (slot - 1) / 2};
}

const std::string &TTargetTable::Directory(int slot) const
{
    return slots_[indexOf(slot)].Directory;
}

void TTargetTable::SetDirectory(int slot, std::string_view dir)
{
    slots_[indexOf(slot)].Directory = cut255(dir);
}

void TTargetTable::LoadTargets(const TIniFile &ini, ITargetNames &names)
{
    using namespace SettingsSchema;
    MoveFiles = ini.ReadBool(SettingsSchema::MoveFiles.Section, SettingsSchema::MoveFiles.Key,
                             SettingsSchema::MoveFiles.Default);
    for (int slot = 1; slot <= 4; ++slot) {
        const TextKey &name = TargetName[indexOf(slot)];
        // The name goes to ITargetNames uncut, while the directory is cut through SetDirectory.
        names.SetTargetName(slot, ini.ReadString(name.Section, name.Key, name.Default));
        const TextKey &dir = TargetDirectory[indexOf(slot)];
        SetDirectory(slot, ini.ReadString(dir.Section, dir.Key, dir.Default));
    }
}

void TTargetTable::SaveTargets(TIniFile &ini, const ITargetNames &names) const
{
    SaveMode(ini);
    SaveSlots(ini, names);
}

void TTargetTable::SaveMode(TIniFile &ini) const
{
    ini.WriteBool(SettingsSchema::MoveFiles.Section, SettingsSchema::MoveFiles.Key, MoveFiles);
}

void TTargetTable::SaveSlots(TIniFile &ini, const ITargetNames &names) const
{
    using namespace SettingsSchema;
    for (int slot = 1; slot <= 4; ++slot) {
        const TextKey &name = TargetName[indexOf(slot)];
        ini.WriteString(name.Section, name.Key, names.TargetName(slot));
        const TextKey &dir = TargetDirectory[indexOf(slot)];
        ini.WriteString(dir.Section, dir.Key, Directory(slot));
    }
}

std::string TTargetTable::TargetDirectoryOfCell(int column, int row) const
{
    const int slot = SlotOfCell(column, row);
    // A cell outside the grid gives an empty directory.
    return slot == 0 ? std::string() : Directory(slot);
}

void TTargetTable::TargetsToSetupDialog(const ITargetNames &names, ITargetSetupFields &dialog) const
{
    for (int n = 1; n <= 4; ++n)
        dialog.SetCategory(n, names.TargetName(n));
    // Index 1 means move and index 0 means copy.
    dialog.SetCopyOrMoveIndex(MoveFiles ? 1 : 0);
    for (int n = 1; n <= 4; ++n)
        dialog.SetCatDir(n, Directory(n));
}

void TTargetTable::TargetsFromSetupDialog(ITargetNames &names, const ITargetSetupFields &dialog)
{
    for (int n = 1; n <= 4; ++n)
        names.SetTargetName(n, cut255(dialog.Category(n)));
    // Any index other than 0 is read back as move.
    MoveFiles = dialog.CopyOrMoveIndex() != 0;
    for (int n = 1; n <= 4; ++n)
        SetDirectory(n, dialog.CatDir(n));
}
