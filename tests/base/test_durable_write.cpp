/*
 * Covers the temporary file behind atomic writes and WriteFileAtomically built on it.
 * TTempFile::Create opens a file in a given directory named prefix, pid, a dash and eight
 * characters, and holds an exclusive flock on it. Leaving scope without Commit removes the file.
 * Commit renames it over the target, and RemoveStaleTempFiles passes over a file whose lock is
 * held. WriteFileAtomically replaces content with the given mode and leaves no temporary behind.
 */
#include "base/DurableWrite.h"

#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "base/TempFile.h"
#include "support/TestFiles.h"

namespace {

using testfiles::listDir;
using testfiles::readFile;
using testfiles::TempDir;
using testfiles::writeFile;

// A temporary file carries its owner's pid, is locked while it exists, and goes unless committed.
TEST(TempFile, OwnedLockedAndRemovedUnlessCommitted)
{
    TempDir dir;
    std::string name;
    {
        TTempFile temp;
        const int fd = temp.Create(dir.path(), ".t.");
        ASSERT_GE(fd, 0);
        ::close(fd);
        name = temp.Path().substr(dir.path().size() + 1);
        EXPECT_EQ(name.rfind(".t." + std::to_string(::getpid()) + "-", 0), 0u) << name;
        // For example, prefix ".t." with pid 1234 gives 3 + 4 + 9 = 16 characters, the 9 being the
        // dash and eight characters.
        EXPECT_EQ(name.size(), std::string(".t.").size() + std::to_string(::getpid()).size() + 9);
        const int other = ::open(temp.Path().c_str(), O_RDONLY);
        // flock locks belong to an open file description, so a second open of the same file cannot
        // take the lock while Create's descriptor holds it.
        EXPECT_NE(::flock(other, LOCK_EX | LOCK_NB), 0) << "the lock is not held";
        ::close(other);
        RemoveStaleTempFiles(dir.path(), ".t.");
        EXPECT_EQ(listDir(dir.path()), name) << "an owned file was swept";
    }
    // Destroying the uncommitted temp removed its file.
    EXPECT_EQ(listDir(dir.path()), "");

    TTempFile temp;
    const int fd = temp.Create(dir.path(), ".t.");
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, "new", 3), 3);
    ::close(fd);
    writeFile(dir / "final", "old");
    ASSERT_TRUE(temp.Commit(dir / "final"));
    EXPECT_EQ(readFile(dir / "final"), "new");
    EXPECT_EQ(listDir(dir.path()), "final");
}

TEST(DurableWrite, ReplacesInOneStepWithTheGivenMode)
{
    TempDir dir;
    writeFile(dir / "f.ini", "old");
    ASSERT_TRUE(WriteFileAtomically(dir / "f.ini", "new content", 0640, ".f.ini."));
    EXPECT_EQ(readFile(dir / "f.ini"), "new content");
    struct stat st
    {
    };
    ASSERT_EQ(::stat((dir / "f.ini").c_str(), &st), 0);
    // 07777 masks off the file-type bits and keeps the permission, setuid, setgid and sticky bits.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(listDir(dir.path()), "f.ini");

    writeFile(dir / "plain", "x");
    // "plain" is a regular file, so "plain/f.ini" has no directory to be written into and the call
    // reports false.
    EXPECT_FALSE(WriteFileAtomically(dir / "plain/f.ini", "y", 0600, ".f.ini."));
    EXPECT_TRUE(SyncDirectory(dir.path()));
    EXPECT_FALSE(SyncDirectory(dir / "missing"));
}

} // namespace
