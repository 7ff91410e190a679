/*
 * Tests the table that maps the four target slots to cells of a 2×2 grid. It checks that the table
 * loads and saves the [Targets] section of an INI file and moves names and directories to and from
 * the setup dialog. GridNames and SetupFields are in-memory implementations of the grid and dialog
 * interfaces. GridNames stores each name in the cell CellOfSlot gives for its slot, and
 * SetupFields holds four category and directory strings addressed from 1 plus the copy-or-move
 * index.
 */
#include "core/TargetTable.h"

#include <array>
#include <gtest/gtest.h>

#include "support/TestFiles.h"

using testfiles::readFile;
using testfiles::TempDir;
using testfiles::writeFile;

namespace {

// The grid's cells, kept in (column, row) order as the grid keeps them.
class GridNames : public ITargetNames
{
  public:
    // The slot is turned into a cell first, so slot 2 reads cells[1][0] and slot 3 reads
    // cells[0][1].
    std::string TargetName(int slot) const override
    {
        const auto [column, row] = CellOfSlot(slot);
        return cells[static_cast<std::size_t>(column)][static_cast<std::size_t>(row)];
    }
    void SetTargetName(int slot, const std::string &name) override
    {
        const auto [column, row] = CellOfSlot(slot);
        cells[static_cast<std::size_t>(column)][static_cast<std::size_t>(row)] = name;
    }
    std::array<std::array<std::string, 2>, 2> cells;
};

class SetupFields : public ITargetSetupFields
{
  public:
    // The field number n counts from 1, so Category(1) reads category[0].
    std::string Category(int n) const override { return category[static_cast<std::size_t>(n - 1)]; }
    void SetCategory(int n, const std::string &text) override
    {
        category[static_cast<std::size_t>(n - 1)] = text;
    }
    std::string CatDir(int n) const override { return catDir[static_cast<std::size_t>(n - 1)]; }
    void SetCatDir(int n, const std::string &text) override
    {
        catDir[static_cast<std::size_t>(n - 1)] = text;
    }
    int CopyOrMoveIndex() const override { return index; }
    void SetCopyOrMoveIndex(int i) override { index = i; }
    std::array<std::string, 4> category, catDir;
    // The field starts at -1 so the tests can see that TargetsToSetupDialog actually wrote it;
    // they expect 0 for copy mode.
    int index = -1;
};

TEST(TargetTable, SlotsAndCells)
{
    // Slots fill the grid column first within a row: slot 1 is (0,0), slot 2 is (1,0), slot 3 is
    // (0,1) and slot 4 is (1,1).
    const std::pair<int, int> cells[] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    for (int slot = 1; slot <= 4; ++slot) {
        EXPECT_EQ(CellOfSlot(slot), cells[slot - 1]);
        EXPECT_EQ(SlotOfCell(cells[slot - 1].first, cells[slot - 1].second), slot);
    }
    // A column or row outside the 2×2 grid maps to slot 0.
    EXPECT_EQ(SlotOfCell(2, 0), 0);
    EXPECT_EQ(SlotOfCell(0, -1), 0);
}

TEST(TargetTable, DefaultsWithoutATargetsSection)
{
    TempDir dir;
    writeFile(dir / "DRAL16.INI", "[Options]\nUse Targets=1\n");
    GridNames names;
    TTargetTable table;
    table.MoveFiles = true;
    table.LoadTargets(TIniFile(dir / "DRAL16.INI"), names);
    // MoveFiles was set before loading, yet it comes back false when the INI has no [Targets]
    // section. In that case every slot gets the name "None" and the directory "Undefined".
    EXPECT_FALSE(table.MoveFiles);
    for (int slot = 1; slot <= 4; ++slot) {
        EXPECT_EQ(names.TargetName(slot), "None");
        EXPECT_EQ(table.Directory(slot), "Undefined");
    }
}

TEST(TargetTable, LoadsIntoTheGridAndSavesBackUnchanged)
{
    TempDir dir;
    const std::string path = dir / "DRAL16.INI";
    // The content mixes an empty name, a relative directory, a trailing slash and two slots
    // sharing one directory. Saving must write it back byte for byte.
    const std::string content = "[Targets]\nMove Files=1\nTarget 1 Name=A\nTarget 1 Directory=/photos/a/\n"
                                "Target 2 Name=\nTarget 2 Directory=relative/b\nTarget 3 Name=C\n"
                                "Target 3 Directory=/same\nTarget 4 Name=D\nTarget 4 Directory=/same\n";
    writeFile(path, content);
    TIniFile ini(path);
    GridNames names;
    TTargetTable table;
    table.LoadTargets(ini, names);
    EXPECT_TRUE(table.MoveFiles);
    EXPECT_EQ(names.cells[0][0], "A");
    EXPECT_EQ(names.cells[1][0], ""); // present but empty: not "None"
    EXPECT_EQ(names.cells[0][1], "C");
    EXPECT_EQ(names.cells[1][1], "D");
    EXPECT_EQ(table.TargetDirectoryOfCell(0, 0), "/photos/a/");
    EXPECT_EQ(table.TargetDirectoryOfCell(1, 0), "relative/b");
    EXPECT_EQ(table.TargetDirectoryOfCell(0, 1), "/same");
    // A cell outside the grid yields an empty directory rather than throwing.
    EXPECT_EQ(table.TargetDirectoryOfCell(5, 5), "");
    table.SaveTargets(ini, names);
    EXPECT_EQ(readFile(path), content);
}

TEST(TargetTable, SetupDialogRoundTripAndCuts)
{
    GridNames names;
    TTargetTable table;
    for (int n = 1; n <= 4; ++n) {
        names.SetTargetName(n, "name" + std::to_string(n));
        table.SetDirectory(n, "/dir" + std::to_string(n));
    }
    SetupFields dialog;
    table.TargetsToSetupDialog(names, dialog);
    EXPECT_EQ(dialog.category[2], "name3");
    EXPECT_EQ(dialog.catDir[3], "/dir4");
    // Index 0 stands for copy mode while MoveFiles is false. Setting the index to 1 below turns
    // MoveFiles on.
    EXPECT_EQ(dialog.index, 0);

    // Closing without changes leaves everything as it was.
    table.TargetsFromSetupDialog(names, dialog);
    EXPECT_EQ(names.TargetName(3), "name3");
    EXPECT_EQ(table.Directory(4), "/dir4");
    EXPECT_FALSE(table.MoveFiles);

    dialog.index = 1;
    // Texts of 300 characters are cut to 255 on the way back into the table. Leading and trailing
    // spaces in a directory are kept as typed.
    dialog.category[0] = std::string(300, 'n');
    dialog.catDir[1] = std::string(300, 'd');
    dialog.catDir[2] = " spaced/ ";
    table.TargetsFromSetupDialog(names, dialog);
    EXPECT_TRUE(table.MoveFiles);
    EXPECT_EQ(names.TargetName(1), std::string(255, 'n'));
    EXPECT_EQ(table.Directory(2), std::string(255, 'd'));
    EXPECT_EQ(table.Directory(3), " spaced/ ");
    table.TargetsToSetupDialog(names, dialog);
    EXPECT_EQ(dialog.index, 1);
    // Only slots 1 to 4 exist, so slot 5 throws std::out_of_range.
    EXPECT_THROW(table.SetDirectory(5, "x"), std::out_of_range);
}

} // namespace
