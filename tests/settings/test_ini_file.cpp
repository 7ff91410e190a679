/*
 * Tests the settings INI file. Reads cover integers in several encodings, flags and strings, with
 * case-insensitive section and key lookup. Writes must replace a key in place or append it at the
 * end of its section, keeping comments, blank lines and CRLF ends, and must create the file and a
 * 0700 directory on the first write. Batched writes must become visible to reads at once but reach
 * the disk only on commit, with the same content as separate writes. Other cases cover removal of
 * temporary files left by dead processes, SettingsWriteError on a refused write with the old file
 * intact, and the settings path derived from XDG_CONFIG_HOME.
 */
#include "settings/IniFile.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>

#include "settings/SettingsErrors.h"
#include "settings/SettingsLocation.h"
#include "settings/SettingsSchema.h"
#include "support/TestFiles.h"

using testfiles::readFile;
using testfiles::TempDir;
using testfiles::writeFile;

namespace {

// The text written after "Top=" and the value ReadInteger must return with 100 as its default.
struct IntegerCase
{
    const char *stored; // nullptr: key absent
    int32_t expected;
};

class ReadIntegerTest : public testing::TestWithParam<IntegerCase>
{
};

TEST_P(ReadIntegerTest, DecodesStoredText)
{
    TempDir dir;
    const std::string path = dir / "DRAL16.INI";
    writeFile(path, GetParam().stored ? std::string("[Screen Position]\nTop=") + GetParam().stored + "\n"
                                      : "[Screen Position]\n");
    EXPECT_EQ(TIniFile(path).ReadInteger("Screen Position", "Top", 100), GetParam().expected);
}

// Decimal may carry a sign and surrounding spaces, but hex (0x, 0X or $) may not be signed. Hex up
// to 32 bits wraps into int32, so 0xFFFFFFFF gives -1, while 0x100000000 and decimal 2147483648
// are out of range and give the default.
INSTANTIATE_TEST_SUITE_P(
    Encodings, ReadIntegerTest,
    testing::Values(IntegerCase{"0x64", 100}, IntegerCase{"0X64", 100}, IntegerCase{"$64", 100},
                    IntegerCase{"-$10", 100}, IntegerCase{"+0x10", 100}, IntegerCase{"$ffff", 65535},
                    IntegerCase{"abc", 100}, IntegerCase{"", 100}, IntegerCase{nullptr, 100},
                    IntegerCase{"  -42  ", -42}, IntegerCase{"+7", 7}, IntegerCase{"70000", 70000},
                    IntegerCase{"2147483647", 2147483647}, IntegerCase{"-2147483648", INT32_MIN},
                    IntegerCase{"2147483648", 100}, IntegerCase{"0xFFFFFFFF", -1},
                    IntegerCase{"0x100000000", 100}, IntegerCase{"0x", 100}, IntegerCase{"12abc", 100},
                    IntegerCase{"1 2", 100}));

// ToInt16 keeps the low 16 bits as a signed value: 70000 = 65536 + 4464 gives 4464, and 32768
// gives -32768.
TEST(IniFile, SixteenBitKeysKeepTheLowBits)
{
    EXPECT_EQ(SettingsSchema::ToInt16(70000), 4464);
    EXPECT_EQ(SettingsSchema::ToInt16(-1), -1);
    EXPECT_EQ(SettingsSchema::ToInt16(32768), -32768);
}

TEST(IniFile, FlagsAndTexts)
{
    TempDir dir;
    const std::string path = dir / "DRAL16.INI";
    // The section and key are lower-case here and the lines end in CRLF, so the reads below show
    // that lookup ignores case and line ends.
    writeFile(path, "[options]\r\nuse targets = 2\r\nShow Statistics=0\r\nBad=x\r\n[Targets]\r\n"
                    "Target 2 Name=\r\nTarget 1 Name=" +
                        std::string(300, 'n') + "\r\n");
    const TIniFile ini(path);
    // "2" counts as true, so any nonzero number is true.
    EXPECT_TRUE(ini.ReadBool("Options", "Use Targets", false));
    EXPECT_FALSE(ini.ReadBool("Options", "Show Statistics", true));
    // "x" is not a number, so the default is returned.
    EXPECT_TRUE(ini.ReadBool("Options", "Bad", true));
    EXPECT_FALSE(ini.ReadBool("Options", "Absent", false));
    // An empty value is returned as it stands, not replaced by the default.
    EXPECT_EQ(ini.ReadString("TARGETS", "target 2 name", "None"), "");
    EXPECT_EQ(ini.ReadString("Targets", "Target 3 Name", "None"), "None");
    // A string value is cut to 255 characters.
    EXPECT_EQ(ini.ReadString("Targets", "Target 1 Name", "None"), std::string(255, 'n'));
    EXPECT_EQ(TIniFile(dir / "missing.ini").ReadString("Targets", "Target 1 Name", "None"), "None");
}

TEST(IniFile, WritesPlaceNewKeysAtTheirSectionsEndAndKeepOtherLines)
{
    TempDir dir;
    const std::string path = dir / "DRAL16.INI";
    writeFile(path, "; my notes\n[Screen Position]\nTop=1\n\n[Other]\nCurrent Directory=/x\n");
    TIniFile ini(path);
    ini.WriteInteger("screen position", "LEFT", -5);
    ini.WriteInteger("Screen Position", "top", 7);
    // An absent section is appended at the end of the file.
    ini.WriteBool("Options", "Use Targets", true);
    EXPECT_EQ(readFile(path),
              "; my notes\n[Screen Position]\ntop=7\nLEFT=-5\n\n[Other]\nCurrent Directory=/x\n"
              "[Options]\nUse Targets=1\n");
    EXPECT_EQ(ini.ReadInteger("Screen Position", "Left", 0), -5);
}

TEST(IniFile, KeepsCrLfLineEnds)
{
    TempDir dir;
    const std::string path = dir / "DRAL16.INI";
    writeFile(path, "[A]\r\nx=1\r\n");
    TIniFile ini(path);
    ini.WriteString("A", "x", "2");
    ini.WriteString("A", "y", "3");
    // New lines take the file's CRLF ends, and a value is cut at its first line break.
    ini.WriteString("B", "z", "line\nbreak");
    EXPECT_EQ(readFile(path), "[A]\r\nx=2\r\ny=3\r\n[B]\r\nz=line\r\n");
}

TEST(IniFile, FirstCloseCreatesTheSectionsInWritingOrder)
{
    using namespace SettingsSchema;
    TempDir dir;
    const std::string path = dir / "sub/dralvo/DRAL16.INI";
    TIniFile ini(path);
    // Constructing a TIniFile creates neither the file nor its directories. The first write
    // creates both.
    EXPECT_FALSE(std::filesystem::exists(dir / "sub")); // binding touches no file
    ini.WriteInteger(Top.Section, Top.Key, 100);
    ini.WriteInteger(Left.Section, Left.Key, 100);
    ini.WriteBool(DeleteOnConvert.Section, DeleteOnConvert.Key, false);
    ini.WriteBool(ShowStatistics.Section, ShowStatistics.Key, false);
    ini.WriteString(CurrentDirectory.Section, CurrentDirectory.Key, "/home/u");
    ini.WriteBool(ExtendedFileFormats.Section, ExtendedFileFormats.Key, false);
    ini.WriteBool(UseTargets.Section, UseTargets.Key, true);
    ini.WriteBool(MoveFiles.Section, MoveFiles.Key, false);
    ini.WriteInteger(TotalFilesDeleted.Section, TotalFilesDeleted.Key, 3);
    ini.WriteString(TotalSpaceDeleted.Section, TotalSpaceDeleted.Key, "0.5");
    ini.WriteInteger(TotalFilesTransfered.Section, TotalFilesTransfered.Key, 0);
    ini.WriteString(TotalSpaceTransfered.Section, TotalSpaceTransfered.Key, "0");
    for (std::size_t i = 0; i < 4; ++i) {
        ini.WriteString(TargetName[i].Section, TargetName[i].Key, TargetName[i].Default);
        ini.WriteString(TargetDirectory[i].Section, TargetDirectory[i].Key, TargetDirectory[i].Default);
    }
    // Sections appear in the order of their first write. Later keys join an existing section, as
    // Extended File Formats does under [Options] after [Other] was started.
    EXPECT_EQ(readFile(path),
              "[Screen Position]\nTop=100\nLeft=100\n"
              "[Options]\nDelete On Convert=0\nShow Statistics=0\nExtended File Formats=0\n"
              "Use Targets=1\n"
              "[Other]\nCurrent Directory=/home/u\n"
              "[Targets]\nMove Files=0\nTarget 1 Name=None\nTarget 1 Directory=Undefined\n"
              "Target 2 Name=None\nTarget 2 Directory=Undefined\nTarget 3 Name=None\n"
              "Target 3 Directory=Undefined\nTarget 4 Name=None\nTarget 4 Directory=Undefined\n"
              "[Statistics]\nTotal Files Deleted=3\nTotal Space Deleted=0.5\n"
              "Total Files Transfered=0\nTotal Space Transfered=0\n");
    EXPECT_EQ(testfiles::listDir(dir / "sub/dralvo"), "DRAL16.INI"); // no temporary file left
    struct stat st
    {
    };
    ASSERT_EQ(::stat((dir / "sub/dralvo").c_str(), &st), 0);
    // The created settings directory gets mode 0700.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

// The writes of a close, in their order, with values that differ from every file below.
void WriteTheClose(TIniFile &ini)
{
    using namespace SettingsSchema;
    ini.WriteInteger(Top.Section, Top.Key, 321);
    ini.WriteInteger(Left.Section, Left.Key, -5);
    ini.WriteBool(DeleteOnConvert.Section, DeleteOnConvert.Key, true);
    ini.WriteBool(ShowStatistics.Section, ShowStatistics.Key, true);
    ini.WriteString(CurrentDirectory.Section, CurrentDirectory.Key, "/home/u/photos");
    ini.WriteBool(ExtendedFileFormats.Section, ExtendedFileFormats.Key, true);
    ini.WriteBool(UseTargets.Section, UseTargets.Key, true);
    ini.WriteBool(MoveFiles.Section, MoveFiles.Key, true);
    ini.WriteInteger(TotalFilesDeleted.Section, TotalFilesDeleted.Key, 12);
    ini.WriteString(TotalSpaceDeleted.Section, TotalSpaceDeleted.Key, "56.25");
    ini.WriteInteger(TotalFilesTransfered.Section, TotalFilesTransfered.Key, 34);
    ini.WriteString(TotalSpaceTransfered.Section, TotalSpaceTransfered.Key, "78.5");
    // The four target names and directories are written interleaved, so their order inside
    // [Targets] is checked too.
    for (std::size_t i = 0; i < 4; ++i) {
        ini.WriteString(TargetName[i].Section, TargetName[i].Key, "Name " + std::to_string(i));
        ini.WriteString(TargetDirectory[i].Section, TargetDirectory[i].Key, "/t/" + std::to_string(i));
    }
}

// A batch leaves exactly the file the writes one by one leave, whatever the file held before, and reads
// inside the batch see its writes; the file itself changes only at the commit.
TEST(IniFile, BatchGivesTheContentOfTheWritesOneByOne)
{
    // The prior contents are no file, an empty file, CRLF lines, lower- and upper-case names with
    // a comment and no final newline, and a duplicated [Targets] section.
    const char *const before[] = {
        nullptr, // no file yet
        "",
        "[Screen Position]\r\nTop=1\r\nLeft=2\r\n[Targets]\r\nTarget 2 Name=x\r\n",
        "; comment\n[statistics]\nTOTAL FILES DELETED=7\n\n[Options]\nUse Targets=0\nother=1\n[Kept]\nk=v",
        "[Targets]\nMove Files=0\n[Targets]\nTarget 1 Name=second section\n[Other]\nCurrent Directory=/x",
    };
    for (const char *content : before) {
        SCOPED_TRACE(content ? content : "(no file)");
        TempDir dir;
        const std::string oneByOnePath = dir / "one/DRAL16.INI";
        const std::string batchPath = dir / "batch/DRAL16.INI";
        // When there is no content, the directories are left for the first write or the commit to
        // create.
        if (content) {
            std::filesystem::create_directory(dir / "one");
            std::filesystem::create_directory(dir / "batch");
            writeFile(oneByOnePath, content);
            writeFile(batchPath, content);
        }
        TIniFile oneByOne(oneByOnePath);
        WriteTheClose(oneByOne);
        TIniFile batch(batchPath);
        batch.BeginBatch();
        WriteTheClose(batch);
        // A read inside the batch already sees the batch's pending write.
        EXPECT_EQ(batch.ReadInteger("Statistics", "Total Files Transfered", 0), 34);
        // Before the commit the file still holds exactly what was there, or nothing if it was
        // absent.
        EXPECT_EQ(readFile(batchPath), content ? content : "");
        batch.CommitBatch();
        EXPECT_EQ(readFile(batchPath), readFile(oneByOnePath));
        EXPECT_EQ(testfiles::listDir(dir / "batch"), "DRAL16.INI");
    }
}

// Temporary settings files that killed runs left beside the settings are removed at the next write; one
// that a running instance owns stays, and so do other names.
TEST(IniFile, WriteRemovesOnlyStaleTemporaryFiles)
{
    TempDir dir;
    const std::string self = std::to_string(::getpid());
    // Temporary names follow ".DRAL16.INI.<pid>-<hex>". This one names a process that no longer
    // runs, so it counts as stale.
    const std::string dead = ".DRAL16.INI." + std::to_string(testfiles::deadPid()) + "-89abcdef";
    const std::string owned = ".DRAL16.INI." + self + "-00000002";
    for (const std::string &name :
         {dead, owned, std::string(".DRAL16.INI.aB3xYz"), std::string(".OTHER.INI.1-00000000")})
        writeFile(dir / name, "stale");
    // This process holds an exclusive flock on this file, which marks it as owned by a running
    // instance.
    const int lock = ::open((dir / owned).c_str(), O_RDONLY);
    ASSERT_EQ(::flock(lock, LOCK_EX), 0);
    TIniFile ini(dir / "DRAL16.INI");
    ini.WriteString("A", "b", "c");
    // Only the dead process's file is gone. The name without the pid-hex form and the name of
    // another INI file stay.
    EXPECT_EQ(testfiles::listDir(dir.path()), owned + ",.DRAL16.INI.aB3xYz,.OTHER.INI.1-00000000,DRAL16.INI");
    ::close(lock);
}

TEST(IniFile, RefusedWriteRaisesAndKeepsTheOldFile)
{
    TempDir dir;
    writeFile(dir / "notadir", "x");
    // The parent of this path is a regular file, so no directory can be made and the write must
    // fail.
    TIniFile blocked(dir / "notadir/DRAL16.INI");
    try {
        blocked.WriteString("A", "b", "c");
        FAIL() << "no error";
    } catch (const SettingsWriteError &error) {
        // The message names only the file, not its full path.
        EXPECT_STREQ(error.what(), "Unable to write to DRAL16.INI");
    }

    // A full disk: the old file stays whole and no temporary file is left.
    const std::string result = testfiles::inPrivateTmpfs(64, [](const std::string &mount) -> std::string {
        const std::string path = mount + "/DRAL16.INI";
        TIniFile ini(path);
        ini.WriteString("Screen Position", "Top", "100");
        const std::string before = readFile(path);
        testfiles::fillUp(mount);
        try {
            // On the full mount, the 255-character value cannot be written.
            ini.WriteString("Targets", "Target 1 Name", std::string(255, 'x'));
            return "the write on a full disk succeeded";
        } catch (const SettingsWriteError &error) {
            if (std::string(error.what()) != "Unable to write to DRAL16.INI")
                return std::string("message: ") + error.what();
        }
        if (readFile(path) != before)
            return "the old file changed";
        // Only the settings file and the filler remain, so the failed write left no temporary file
        // behind.
        if (testfiles::listDir(mount) != "DRAL16.INI,filler")
            return "left behind: " + testfiles::listDir(mount);
        return "";
    });
    if (result == "unsupported")
        GTEST_SKIP() << "no private mount namespace here";
    EXPECT_EQ(result, "");
}

TEST(SettingsLocation, FollowsXdgConfigHome)
{
    const char *savedXdg = std::getenv("XDG_CONFIG_HOME");
    const std::string saved = savedXdg ? savedXdg : "";
    ::setenv("XDG_CONFIG_HOME", "/cfg", 1);
    EXPECT_EQ(SettingsFilePath(), "/cfg/dralvo/DRAL16.INI");
    ::setenv("XDG_CONFIG_HOME", "", 1);
    const std::string home = SettingsSchema::DefaultCurrentDirectory();
    EXPECT_EQ(SettingsFilePath(), (home == "/" ? "" : home) + "/.config/dralvo/DRAL16.INI");
    // Restores the variable, or removes it if it was absent before, so that later tests see the
    // original environment.
    if (savedXdg)
        ::setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
    else
        ::unsetenv("XDG_CONFIG_HOME");
}

} // namespace
