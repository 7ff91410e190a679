#pragma once

#include "core/TargetTable.h"

class TStringGrid;

// The target names as the cells of the main window's grid: slot n is cell CellOfSlot(n).
class TGridTargetNames : public ITargetNames
{
  public:
    explicit TGridTargetNames(TStringGrid &grid) : grid_(grid) {}
    std::string TargetName(int slot) const override;
    void SetTargetName(int slot, const std::string &name) override;

  private:
    TStringGrid &grid_;
};
