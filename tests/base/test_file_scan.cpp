/*
 * Covers TFileMask and the two directory scans. A mask is ';'-separated patterns matched against
 * the whole name ignoring case, where '*' spans any run, dots included, and an empty mask matches
 * nothing. ScanDirectory fills a vector with matching file names and reports whether the directory
 * could be read. ScanSubdirectories returns directory names. Both leave out names starting with
 * '.', follow symbolic links and sort in the same order.
 */
#include "base/FileScan.h"

#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "support/TestFiles.h"

namespace {

TEST(FileMask, Patterns)
{
    const struct
    {
        const char *mask;
        const char *name;
        bool matches;
    } cases[] = {
        {"*.jpg", "IMG_0001.JPG", true}, {"*.jpg", "a.jpg.bak", false}, {"*.jpg", "a.b.jpg", true},
        {"*.jpg;*.gif", "x.GiF", true},  {"a*b*c", "aXbYc", true},      {"a*b*c", "aXbY", false},
        {"*.tif", "a.tiff", false},      {"", "a.jpg", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TFileMask(c.mask).Matches(c.name), c.matches) << c.mask << " " << c.name;
}

// One scan per kind, both in the one order; dot-entries left out, links followed.
TEST(FileScan, FilesAndDirectoriesInTheOneOrder)
{
    testfiles::TempDir dir;
    for (const char *name : {"b.JPG", "A.jpg", "a.jpg", ".hidden.jpg", "c.txt", "\xc3\xa9.jpg"})
        testfiles::writeFile(dir / name, "x");
    for (const char *name : {"Zeta", "alpha", ".git", "Beta", "\xc3\xa9t\xc3\xa9"})
        ::mkdir((dir / name).c_str(), 0755);
    ASSERT_EQ(::symlink((dir / "A.jpg").c_str(), (dir / "link.jpg").c_str()), 0);
    ASSERT_EQ(::symlink((dir / "alpha").c_str(), (dir / "gamma").c_str()), 0);
    // dangling.jpg matches the mask but its target is missing, so after links are followed it is
    // not listed.
    ASSERT_EQ(::symlink((dir / "missing").c_str(), (dir / "dangling.jpg").c_str()), 0);

    std::vector<std::string> files;
    ASSERT_TRUE(ScanDirectory(dir.path(), TFileMask("*.jpg"), files));
    EXPECT_EQ(files, (std::vector<std::string>{"A.jpg", "a.jpg", "b.JPG", "link.jpg", "\xc3\xa9.jpg"}));
    EXPECT_EQ(ScanSubdirectories(dir.path()),
              (std::vector<std::string>{"alpha", "Beta", "gamma", "Zeta", "\xc3\xa9t\xc3\xa9"}));
    // files still holds five names from the scan above, so an empty vector afterwards shows that a
    // failed scan clears it.
    EXPECT_FALSE(ScanDirectory(dir / "missing", TFileMask("*.*"), files));
    EXPECT_TRUE(files.empty());
    EXPECT_TRUE(ScanSubdirectories(dir / "missing").empty());
}

} // namespace
