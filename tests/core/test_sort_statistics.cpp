/*
 * Covers TSortStatistics, which counts deleted and transferred files and keeps running totals.
 * Sizes in KB are truncated to whole K per file, and megabyte totals are held as Real48 values. It
 * formats a display line for each figure and loads and saves the totals in the [Statistics]
 * section of a TIniFile. Counters saturate instead of wrapping. A stored total that cannot be read
 * throws EConvertError after the other totals are loaded, and is written back unchanged on save.
 */
#include "core/SortStatistics.h"

#include <gtest/gtest.h>

#include "settings/SettingsErrors.h"
#include "support/TestFiles.h"

using testfiles::readFile;
using testfiles::TempDir;
using testfiles::writeFile;

namespace {

TEST(SortStatistics, DeletionCountsWholeKAndExactMegabytes)
{
    TSortStatistics stats;
    // Each size is cut to whole K before it is added: 1023 → 0, 1024 → 1 and 1536 → 1, so the
    // running text reads 0, 1, 2 k, not the 3 k that the 3583 bytes together would give.
    const char *expected[] = {"Space saved: 0 k", "Space saved: 1 k", "Space saved: 2 k"};
    long double megabytes = 0;
    int i = 0;
    for (const int64_t size : {1023, 1024, 1536}) {
        stats.RecordDeletion(size);
        megabytes += size / 1048576.0L;
        EXPECT_EQ(stats.SpaceSavedText(), expected[i++]);
        // The megabyte total must equal the exact long double sum of size / 1048576, with no
        // rounding per step.
        EXPECT_EQ(stats.TotalSpaceDeleted.Value(), megabytes);
    }
    EXPECT_EQ(stats.FilesDeletedText(), "Files deleted: 3");
    EXPECT_EQ(stats.TransferedCount, 0);
}

TEST(SortStatistics, TransferCounts)
{
    TSortStatistics stats;
    stats.RecordTransfer(5000);
    // 5000 bytes is 4.88 K, cut to 4.
    EXPECT_EQ(stats.TransferedKText(), "K Transfered: 4 k");
    EXPECT_EQ(stats.TransferedCountText(), "# Transfered: 1");
    EXPECT_EQ(stats.FilesTransferedText(), "Files transfered: 1");
    stats.RecordTransfer(1048576);
    EXPECT_EQ(stats.TotalSpaceTransfered.Value(), 1 + 5000 / 1048576.0L);
    TSortStatistics fresh;
    fresh.RecordDeletion(1048576);
    EXPECT_EQ(fresh.TotalSpaceDeleted.Value(), 1);
}

TEST(SortStatistics, CountersSaturateInsteadOfWrapping)
{
    TSortStatistics stats;
    stats.TotalFilesDeleted = 32767;
    stats.TotalFilesTransfered = 32767;
    stats.TransferedCount = 32767;
    stats.SpaceSavedK = INT32_MAX - 1;
    // One more deletion adds 1024 K to INT32_MAX - 1, which stops at INT32_MAX. The counters at
    // 32767 stay there.
    stats.RecordDeletion(1 << 20);
    stats.RecordTransfer(0);
    EXPECT_EQ(stats.TotalFilesDeleted, 32767);
    EXPECT_EQ(stats.TotalFilesTransfered, 32767);
    EXPECT_EQ(stats.TransferedCount, 32767);
    EXPECT_EQ(stats.SpaceSavedK, INT32_MAX);
}

TEST(SortStatistics, MegabyteTextsShowSixCharacters)
{
    const struct
    {
        long double value;
        const char *text;
    } cases[] = {{12.3456789L, "MB deleted  : 12.345 MB"},
                 {0.5L, "MB deleted  : 0.5 MB"},
                 {0, "MB deleted  : 0 MB"},
                 {1234.56789L, "MB deleted  : 1234.5 MB"},
                 {0.1L, "MB deleted  : 0.1000 MB"}};
    for (const auto &c : cases) {
        TSortStatistics stats;
        stats.TotalSpaceDeleted = Real48::FromExtended(c.value);
        stats.TotalSpaceTransfered = Real48::FromExtended(c.value);
        EXPECT_EQ(stats.MBDeletedText('.'), c.text);
        // c.text + 14 skips the 14 characters of "MB deleted  : ", leaving the number and unit for
        // the transfer line.
        EXPECT_EQ(stats.MBTransferedText('.'), "MB transfered  : " + std::string(c.text + 14));
    }
    TSortStatistics stats;
    stats.TotalSpaceDeleted = Real48::FromExtended(2.25L);
    // The caller's decimal separator is used in the output.
    EXPECT_EQ(stats.MBDeletedText(','), "MB deleted  : 2,25 MB");
}

TEST(SortStatistics, TotalsLoadAndSaveThroughTheSettingsFile)
{
    TempDir dir;
    const std::string path = dir / "DRAL16.INI";
    writeFile(path, "[Statistics]\nTotal Files Deleted=70000\nTotal Space Deleted=0.1\n"
                    "Total Files Transfered=2\nTotal Space Transfered= 2.25 \n");
    TIniFile ini(path);
    TSortStatistics stats;
    stats.LoadTotals(ini, '.');
    // 70000 is stored as 4464, that is 70000 - 65536, so the stored count is taken modulo 65536.
    EXPECT_EQ(stats.TotalFilesDeleted, 4464);
    EXPECT_EQ(stats.TotalSpaceDeleted, Real48::FromExtended(0.1L));
    EXPECT_EQ(stats.TotalFilesTransfered, 2);
    // Spaces around the stored " 2.25 " are accepted.
    EXPECT_EQ(stats.TotalSpaceTransfered.Value(), 2.25L);
    stats.SaveTotals(ini, '.');
    EXPECT_EQ(readFile(path),
              "[Statistics]\nTotal Files Deleted=4464\nTotal Space Deleted=0.100000000000023\n"
              "Total Files Transfered=2\nTotal Space Transfered=2.25\n");

    TSortStatistics defaults;
    defaults.LoadTotals(TIniFile(dir / "absent.ini"), '.');
    // An absent file loads as all zeros without an error.
    EXPECT_EQ(defaults.TotalSpaceDeleted.Value(), 0);
    EXPECT_EQ(defaults.TotalFilesDeleted, 0);
}

TEST(SortStatistics, AnUnreadableTotalIsReportedAndNeverOverwritten)
{
    for (const char *stored : {"2.25MB", "", "1.5", "1E39"}) {
        TempDir dir;
        const std::string path = dir / "DRAL16.INI";
        writeFile(path, std::string("[Statistics]\nTotal Files Deleted=5\nTotal Space Deleted=") + stored +
                            "\nTotal Files Transfered=7\nTotal Space Transfered=3\n");
        TIniFile ini(path);
        TSortStatistics stats;
        // "1.5" fails only because it is read with ',' as the separator. The other three fail
        // under '.'.
        const char sep = std::string(stored) == "1.5" ? ',' : '.'; // a total written under another separator
        try {
            stats.LoadTotals(ini, sep);
            ADD_FAILURE() << "no error for '" << stored << "'";
        } catch (const EConvertError &error) {
            EXPECT_EQ(error.what(), "'" + std::string(stored) + "' is not a valid floating point value");
        }
        // Everything else was loaded.
        EXPECT_EQ(stats.TotalFilesDeleted, 5);
        EXPECT_EQ(stats.TotalFilesTransfered, 7);
        EXPECT_EQ(stats.TotalSpaceTransfered.Value(), 3);
        EXPECT_TRUE(stats.TotalSpaceDeletedUnreadable);
        EXPECT_FALSE(stats.TotalSpaceTransferedUnreadable);
        stats.RecordDeletion(1048576);
        stats.SaveTotals(ini, sep);
        // The deletion still counts (5 → 6), but the unreadable megabyte total is saved as its
        // original text, even when that text is empty.
        EXPECT_EQ(readFile(path), std::string("[Statistics]\nTotal Files Deleted=6\nTotal Space Deleted=") +
                                      stored + "\nTotal Files Transfered=7\nTotal Space Transfered=3\n");
    }
}

} // namespace
