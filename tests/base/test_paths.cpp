/*
 * Covers the path helpers and ASCII case folding. ExpandFileName makes a path absolute against the
 * working directory and removes ".", ".." and repeated slashes. DriveOfPath picks a mount point
 * from a list, and MountedDrives reads the live list. DirectoryOf, ExtractName and JoinPath split
 * and join path text. SameTextIgnoringAsciiCase and FoldedNameLess give one equality and one order
 * that fold only ASCII letters.
 */
#include "base/Paths.h"

#include <algorithm>
#include <string>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "base/CaseFold.h"
#include "base/Drives.h"

namespace {

TEST(Paths, ExpandAndDrive)
{
    const struct
    {
        const char *text;
        const char *expected;
    } cases[] = {{"/a/./b/../C", "/a/C"}, {"//x//y/", "/x/y"}, {"/..", "/"}, {"/", "/"}};
    for (const auto &c : cases)
        EXPECT_EQ(ExpandFileName(c.text), c.expected) << c.text;
    const std::vector<std::string> drives{"/", "/home", "/media/usb stick"};
    EXPECT_EQ(DriveOfPath("/home/ann/pics", drives), "/home");
    // A match must end at a component boundary: "/homework" starts with the text "/home" but is
    // not under it, so the answer is "/".
    EXPECT_EQ(DriveOfPath("/homework", drives), "/");
    EXPECT_EQ(DriveOfPath("/media/usb stick", drives), "/media/usb stick");
    // Mount tables write a space as the octal escape \040, which this decodes.
    EXPECT_EQ(DecodeMountField("/media/usb\\040stick"), "/media/usb stick");
    const std::vector<std::string> mounted = MountedDrives();
    EXPECT_NE(std::find(mounted.begin(), mounted.end(), "/"), mounted.end());
    // The live list has "/" and leaves out /proc.
    EXPECT_EQ(std::find(mounted.begin(), mounted.end(), "/proc"), mounted.end());
}

TEST(Paths, PartsOfAPath)
{
    const struct
    {
        const char *path;
        const char *directory;
        const char *name;
    } cases[] = {
        {"/a/b.jpg", "/a", "b.jpg"},
        {"/b.jpg", "/", "b.jpg"},
        {"b.jpg", ".", "b.jpg"},
        {"a/b/", "a/b", ""},
        {"", ".", ""},
        {"/", "/", ""},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(DirectoryOf(c.path), c.directory) << c.path;
        EXPECT_EQ(ExtractName(c.path), c.name) << c.path;
    }
    EXPECT_EQ(JoinPath("/a", "b"), "/a/b");
    EXPECT_EQ(JoinPath("/a/", "b"), "/a/b");
    EXPECT_EQ(JoinPath("/", "b"), "/b");
    // An empty directory is taken as the root.
    EXPECT_EQ(JoinPath("", "b"), "/b");
}

TEST(Paths, RelativePathsAreJoinedToTheWorkingDirectoryAndNeverCut)
{
    char cwd[4096];
    ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
    const std::string here = cwd;
    // When the working directory is "/" its text is dropped, so the result is "/y.jpg" and not
    // "//y.jpg".
    EXPECT_EQ(ExpandFileName("x/../y.jpg"), (here == "/" ? "" : here) + "/y.jpg");
    EXPECT_EQ(ExpandFileName(""), here);
    // 5000 characters is longer than the 4096-byte buffer above, and the result must still come
    // back whole.
    const std::string longPath = "/" + std::string(5000, 'n') + "/f.jpg";
    EXPECT_EQ(ExpandFileName(longPath), longPath);
}

TEST(CaseFold, OneOrderAndOneEquality)
{
    EXPECT_TRUE(SameTextIgnoringAsciiCase("Screen Position", "SCREEN position"));
    EXPECT_FALSE(SameTextIgnoringAsciiCase("Top", "Top "));
    EXPECT_FALSE(SameTextIgnoringAsciiCase("\xc3\xa9", "\xc3\x89")); // only ASCII folds
    std::vector<std::string> names = {"b.jpg", "\xc3\xa9.jpg", "A.jpg", "a.jpg", "a", "B.JPG", "_x", "Z"};
    std::sort(names.begin(), names.end(),
              [](const std::string &a, const std::string &b) { return FoldedNameLess(a, b); });
    // Names compare with ASCII folded to lower case: '_' sorts before letters, and "a" comes
    // before "A.jpg" as a prefix. Equal folded names fall back to raw bytes, so "A.jpg" precedes
    // "a.jpg" and "B.JPG" precedes "b.jpg". Bytes of 0x80 and above come after every ASCII letter.
    EXPECT_EQ(names,
              (std::vector<std::string>{"_x", "a", "A.jpg", "a.jpg", "B.JPG", "b.jpg", "Z", "\xc3\xa9.jpg"}));
}

} // namespace
