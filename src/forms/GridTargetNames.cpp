/*
 * Maps each slot to its grid cell through CellOfSlot, then reads that cell's text or writes the
 * name cut to SettingsSchema::MaxTextLength characters.
 */
#include "forms/GridTargetNames.h"

#include "forms/toolkit/TStringGrid.h"
#include "settings/SettingsSchema.h"

std::string TGridTargetNames::TargetName(int slot) const
{
    const auto [col, row] = CellOfSlot(slot);
    return grid_.Cells(col, row);
}

void TGridTargetNames::SetTargetName(int slot, const std::string &name)
{
    const auto [col, row] = CellOfSlot(slot);
    grid_.SetCells(col, row, name.substr(0, SettingsSchema::MaxTextLength));
}
