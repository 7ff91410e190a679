/*
 * Covers CopyFile and the smaller file helpers. CopyFile copies into a directory (with or without
 * a trailing '/') or onto a file path. It throws EFOpenError for a source it cannot open and
 * EFCreateError naming the target for a target it cannot make or fill. It works through hidden
 * temporary copies named ".dralvo-copy-<pid>-<8 characters>", so a failure leaves the old target
 * as it was with nothing new beside it. Stale copies from dead runs are swept on the next copy
 * into that directory. The other tests cover existence and free-space checks, a delete that
 * refuses, a rename that never replaces, and path text.
 */
#include "core/FileOps.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/FileErrors.h"
#include "support/TestFiles.h"

using testfiles::listDir;
using testfiles::readFile;
using testfiles::TempDir;
using testfiles::writeFile;

namespace {

// Each byte depends on its offset and on which 8192-byte block it is in, so a repeated, dropped or
// swapped block is caught. Byte 0 is 0, and byte 8192 is (8192 * 31 + 1) & 0xFF = 1, because 8192
// * 31 is a multiple of 256.
std::string pattern(std::size_t size)
{
    std::string data(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        data[i] = static_cast<char>((i * 31 + i / 8192) & 0xFF);
    return data;
}

class CopySizeTest : public testing::TestWithParam<std::size_t>
{
};

TEST_P(CopySizeTest, CopiesEveryByteIntoADirectory)
{
    TempDir dir;
    std::filesystem::create_directory(dir / "target");
    const std::string data = pattern(GetParam());
    writeFile(dir / "photo.jpg", data);
    CopyFile(dir / "photo.jpg", dir / "target/"); // trailing '/' and directory destination
    EXPECT_EQ(readFile(dir / "target/photo.jpg"), data);
    EXPECT_EQ(listDir(dir / "target"), "photo.jpg");
}

// The sizes sit on and around multiples of 8192: empty, one byte, just under, on and just over one
// block, three whole blocks, and a larger odd size.
INSTANTIATE_TEST_SUITE_P(Sizes, CopySizeTest, testing::Values(0, 1, 8191, 8192, 8193, 3 * 8192, 100000));

TEST(CopyFile, OverwritesAnExistingFileAndKeepsTheSource)
{
    TempDir dir;
    writeFile(dir / "new.jpg", "new content");
    writeFile(dir / "old.jpg", std::string(20000, 'o'));
    // A 20000-byte file is replaced by an 11-byte one, so an exact match shows the target was cut
    // and not written over in place.
    CopyFile(dir / "new.jpg", dir / "old.jpg");
    EXPECT_EQ(readFile(dir / "old.jpg"), "new content");
    EXPECT_EQ(readFile(dir / "new.jpg"), "new content");
    EXPECT_EQ(listDir(dir.path()), "new.jpg,old.jpg");
}

TEST(CopyFile, WritesWhereTheKernelResolvesALinkFollowedByDotDot)
{
    // "a/lnk/../photos" is "b/photos" to the kernel (lnk points at b/c) and "a/photos" as text. A caller
    // tests "<destination>/<name>" for a clash as the kernel sees it, so the copy must land there and leave
    // the unchecked a/photos/x.jpg alone.
    TempDir dir;
    for (const char *sub : {"a", "a/photos", "b", "b/c", "b/photos"})
        std::filesystem::create_directory(dir / sub);
    ASSERT_EQ(::symlink((dir / "b/c").c_str(), (dir / "a/lnk").c_str()), 0);
    writeFile(dir / "x.jpg", "incoming");
    writeFile(dir / "a/photos/x.jpg", "unchecked photo");
    CopyFile(dir / "x.jpg", dir / "a/lnk/../photos");
    EXPECT_EQ(readFile(dir / "b/photos/x.jpg"), "incoming");
    EXPECT_EQ(readFile(dir / "a/photos/x.jpg"), "unchecked photo");
}

TEST(CopyFile, ErrorsNameThePathAndCreateNothing)
{
    TempDir dir;
    std::filesystem::create_directory(dir / "target");
    // Missing source: the source path as passed.
    try {
        CopyFile("missing.jpg", dir / "target");
        FAIL();
    } catch (const EFOpenError &error) {
        // The message quotes the relative source path as given, unchanged.
        EXPECT_STREQ(error.what(), "Cannot open file missing.jpg");
    }
    // A directory as the source is an open error, and nothing has appeared in target.
    EXPECT_THROW(CopyFile(dir / "target", dir / "x.jpg"), EFOpenError); // a directory is no source
    EXPECT_EQ(listDir(dir / "target"), "");

    // A read-only file of that name in the target: refused even for root, the old file untouched.
    writeFile(dir / "photo.jpg", "incoming");
    writeFile(dir / "target/photo.jpg", "old");
    ::chmod((dir / "target/photo.jpg").c_str(), 0444);
    try {
        CopyFile(dir / "photo.jpg", dir / "target/../target");
        FAIL();
    } catch (const EFCreateError &error) {
        // The destination had "/../target" in it, yet the message names dir/target/photo.jpg.
        EXPECT_EQ(error.what(), "Cannot create file " + dir.path() + "/target/photo.jpg");
    }
    // Both files keep their content and no temporary copy is left in target.
    EXPECT_EQ(readFile(dir / "target/photo.jpg"), "old");
    EXPECT_EQ(readFile(dir / "photo.jpg"), "incoming");
    EXPECT_EQ(listDir(dir / "target"), "photo.jpg");

    // A missing target directory.
    EXPECT_THROW(CopyFile(dir / "photo.jpg", dir / "nowhere/photo.jpg"), EFCreateError);
}

TEST(CopyFile, AFullDiskLeavesNoPartialFileAndKeepsTheOldOne)
{
    TempDir source;
    const std::string data = pattern(300000);
    writeFile(source / "big.jpg", data);
    // The lambda returns "" on success or text describing what went wrong, and inPrivateTmpfs
    // returns "unsupported" when it cannot make the mount. The 300000-byte source is meant to run
    // the small mount out of room.
    const std::string result = testfiles::inPrivateTmpfs(128, [&](const std::string &mount) -> std::string {
        writeFile(mount + "/big.jpg", "old picture");
        try {
            CopyFile(source / "big.jpg", mount);
            return "the copy onto a full disk returned normally";
        } catch (const EFCreateError &error) {
            // rfind at position 0 is a prefix test. The message must start with "Cannot write
            // file" and the final path, although the type thrown is EFCreateError.
            if (std::string(error.what()).rfind("Cannot write file " + mount + "/big.jpg", 0) != 0)
                return std::string("message: ") + error.what();
        }
        // Only the old file is listed, so the partial temporary copy was removed.
        if (listDir(mount) != "big.jpg")
            return "left behind: " + listDir(mount);
        if (readFile(mount + "/big.jpg") != "old picture")
            return "the old file changed";
        // With the old file gone there is still no room: nothing is left at all.
        ::unlink((mount + "/big.jpg").c_str());
        try {
            // The second round passes the directory with a trailing '/' and has no old file to
            // fall back on.
            CopyFile(source / "big.jpg", mount + "/");
            return "second copy returned normally";
        } catch (const EFCreateError &) {
        }
        if (listDir(mount) != "")
            return "left behind: " + listDir(mount);
        return "";
    });
    if (result == "unsupported")
        GTEST_SKIP() << "no private mount namespace here";
    EXPECT_EQ(result, "");
    EXPECT_EQ(readFile(source / "big.jpg"), data);
}

// Hidden copies that killed runs left are removed when the next copy goes into that directory; one that a
// running copy still owns (its lock held), one whose process still runs, and other names stay.
TEST(CopyFile, RemovesOnlyStaleTemporaryCopies)
{
    TempDir dir;
    std::filesystem::create_directory(dir / "target");
    writeFile(dir / "photo.jpg", "photo");
    const std::string self = std::to_string(::getpid());
    // deadPid gives the pid of a process that no longer runs, so this copy is stale and is
    // removed.
    const std::string dead = ".dralvo-copy-" + std::to_string(testfiles::deadPid()) + "-0123abcd";
    const std::string reused = ".dralvo-copy-" + self + "-00000001"; // this pid, nobody's lock
    const std::string owned = ".dralvo-copy-" + self + "-00000002";
    // Besides the dead and reused copies, which go, the list holds pid 1, a name with no pid part
    // and a non-numeric pid, all of which stay.
    for (const std::string &name :
         {dead, reused, owned, std::string(".dralvo-copy-1-00000003"), std::string(".dralvo-copy-0123abcd"),
          std::string(".dralvo-copy-x-00000004")})
        writeFile(dir / ("target/" + name), "stale");
    // The owned copy is locked through a separate descriptor held until the end, which marks it as
    // in use by a running copy.
    const int lock = ::open((dir / ("target/" + owned)).c_str(), O_RDONLY);
    ASSERT_EQ(::flock(lock, LOCK_EX), 0);

    CopyFile(dir / "photo.jpg", dir / "target");

    // The names come back sorted, so dot-names come before photo.jpg. The copy's own temporary is
    // gone as well.
    EXPECT_EQ(listDir(dir / "target"), ".dralvo-copy-0123abcd,.dralvo-copy-1-00000003," + owned +
                                           ",.dralvo-copy-x-00000004,photo.jpg");
    ::close(lock);
}

TEST(FileOps, ExistenceTests)
{
    TempDir dir;
    writeFile(dir / "a.jpg", "x");
    writeFile(dir / ".hidden.jpg", "x");
    std::filesystem::create_directory(dir / "sub");
    EXPECT_TRUE(FileExists(dir / "a.jpg"));
    // A name starting with '.' does not count as an existing file.
    EXPECT_FALSE(FileExists(dir / ".hidden.jpg"));
    EXPECT_FALSE(FileExists(dir / "sub"));
    EXPECT_FALSE(FileExists(dir / "b.jpg"));
    EXPECT_FALSE(FileExists(dir / "A.JPG")); // names keep their case
    EXPECT_TRUE(DirectoryExists(dir / "sub"));
    EXPECT_TRUE(DirectoryExists(dir / "sub/"));
    // A trailing slash is accepted, but "sub//x" names nothing.
    EXPECT_FALSE(DirectoryExists(dir / "sub//x"));
    EXPECT_TRUE(DirectoryExists("/"));
    EXPECT_FALSE(DirectoryExists(dir / "a.jpg"));
    EXPECT_FALSE(DirectoryExists(""));
    EXPECT_TRUE(SameDirectory(dir / "sub", dir.path() + "/./sub/../sub/"));
    EXPECT_FALSE(SameDirectory(dir / "sub", dir.path()));
    // Two paths that do not exist are not the same directory.
    EXPECT_FALSE(SameDirectory(dir / "gone", dir / "gone"));
    EXPECT_GT(DiskFree(dir.path()), 0);
    // DiskFree reports -1 for a path it cannot query.
    EXPECT_EQ(DiskFree(dir / "gone"), -1);
}

TEST(FileOps, DeleteRefusesReadOnlyFilesAndDirectories)
{
    TempDir dir;
    writeFile(dir / "a.jpg", "x");
    writeFile(dir / "ro.jpg", "x");
    ::chmod((dir / "ro.jpg").c_str(), 0444);
    std::filesystem::create_directory(dir / "sub");
    EXPECT_TRUE(DeleteFile(dir / "a.jpg"));
    // A second delete of the same name reports false.
    EXPECT_FALSE(DeleteFile(dir / "a.jpg"));
    EXPECT_FALSE(DeleteFile(dir / "ro.jpg"));
    EXPECT_FALSE(DeleteFile(dir / "sub"));
    EXPECT_EQ(listDir(dir.path()), "ro.jpg,sub");
}

TEST(FileOps, RenameNeverReplaces)
{
    TempDir dir;
    writeFile(dir / "a.jpg", "a");
    writeFile(dir / "b.jpg", "b");
    std::filesystem::create_directory(dir / "sub");
    EXPECT_FALSE(RenameFile(dir / "a.jpg", dir / "b.jpg"));
    EXPECT_EQ(readFile(dir / "b.jpg"), "b");
    EXPECT_FALSE(RenameFile(dir / "missing.jpg", dir / "c.jpg"));
    EXPECT_FALSE(RenameFile(dir / "a.jpg", dir / "nowhere/a.jpg"));
    EXPECT_TRUE(RenameFile(dir / "a.jpg", dir / "sub/c.jpg"));
    EXPECT_EQ(readFile(dir / "sub/c.jpg"), "a");
    EXPECT_EQ(listDir(dir.path()), "b.jpg,sub");
    // Another file system (/dev/shm is a tmpfs where there is one) fails and leaves the file.
    if (DirectoryExists("/dev/shm") && !SameDirectory("/dev/shm", dir.path())) {
        // Comparing st_dev makes sure /dev/shm really is on another file system. If it is not, the
        // check is skipped quietly.
        struct stat a
        {
        }, b{};
        ::stat("/dev/shm", &a);
        ::stat(dir.path().c_str(), &b);
        if (a.st_dev != b.st_dev) {
            const std::string elsewhere = "/dev/shm/dralvo-rename-" + std::to_string(::getpid());
            EXPECT_FALSE(RenameFile(dir / "b.jpg", elsewhere));
            EXPECT_TRUE(FileExists(dir / "b.jpg"));
            ::unlink(elsewhere.c_str());
        }
    }
}

TEST(FileOps, PathTexts)
{
    const struct
    {
        const char *path;
        const char *name;
    } names[] = {
        {"/home/u/IMG_0001.JPG", "IMG_0001.JPG"}, {"a:b.jpg", "a:b.jpg"}, {"/home/u/", ""}, {"x", "x"}};
    for (const auto &c : names)
        EXPECT_EQ(ExtractName(c.path), c.name);

    const struct
    {
        const char *path;
        const char *full;
    } full[] = {
        {"/a/./b/../C", "/a/C"}, {"/../..", "/"}, {"/a//b/", "/a/b"}, {"/", "/"}, {"/A/B.JPG", "/A/B.JPG"}};
    for (const auto &c : full)
        EXPECT_EQ(ExpandFileName(c.path), c.full);
    const std::string cwd = std::filesystem::current_path().string();
    EXPECT_EQ(ExpandFileName("x/../y.jpg"), (cwd == "/" ? "" : cwd) + "/y.jpg");
    const std::string longPath = "/" + std::string(300, 'p') + "/" + std::string(200, 'q');
    // 300 + 200 characters in two components come back whole.
    EXPECT_EQ(ExpandFileName(longPath), longPath); // never cut
}

} // namespace
