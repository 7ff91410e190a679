#include "core/Workflow.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "core/FileErrors.h"
#include "core/SortStatistics.h"
#include "core/TargetTable.h"
#include "core/test_workflow_window.h"

namespace {

// Set in the re-executed test process: the directory on which it mounts the small file system.
constexpr const char *MountPointVariable = "DRALVO_TEST_FULL_DISK_AT";
constexpr int MountRefused = 77;

int RunAndWait(const std::vector<std::string> &args)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        std::vector<char *> argv;
        for (const std::string &arg : args)
            argv.push_back(const_cast<char *>(arg.c_str()));
        argv.push_back(nullptr);
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

// The transfer in move mode into a directory on a 64 KiB tmpfs of a file four times that size: the copy
// runs out of space part-way. It must raise, leave no partial file (nor a temporary one) in the target,
// keep the source, keep the labels, record nothing and leave the list alone.
void MoveOntoFullDisk(const std::string &mountPoint)
{
    if (::mount("dralvo-full", mountPoint.c_str(), "tmpfs", 0, "size=64k") != 0) {
        std::perror("mount");
        std::_Exit(MountRefused);
    }
    TTempDir root;
    const std::string src = root / "src";
    ::mkdir(src.c_str(), 0755);
    std::string content(256 * 1024, '\0');
    std::mt19937 random(5);
    for (char &c : content)
        c = static_cast<char>(random());
    WriteFile(src + "/big.jpg", content);
    WriteFile(src + "/next.jpg", "next");

    TFakeWorkflowWindow window;
    window.Open(src, 0);
    TSortStatistics statistics;
    TTargetTable targets;
    targets.MoveFiles = true;
    targets.SetDirectory(1, mountPoint);
    TWorkflow workflow(window, statistics, targets);

    EXPECT_THROW(workflow.StringGrid1Click(), EFCreateError);
    EXPECT_TRUE(ReadFile(src + "/big.jpg") == content) << "the source changed";
    EXPECT_TRUE(std::filesystem::is_empty(mountPoint));
    EXPECT_EQ(statistics.TotalFilesTransfered, 0);
    EXPECT_EQ(window.Label6, "K Transfered:");
    EXPECT_EQ(window.Label7, "# Transfered:");
    EXPECT_EQ(window.Refreshes, 0);
    EXPECT_EQ(window.CurrentEntry(), "big.jpg");
    ::umount(mountPoint.c_str());
}

// Runs the body in a private mount namespace (unshare -m, with a user namespace so no privilege is
// needed), by re-executing this test binary filtered to this test.
TEST(TWorkflowFullDisk, MoveOntoAFullDiskKeepsTheSource)
{
    if (const char *mountPoint = std::getenv(MountPointVariable)) {
        MoveOntoFullDisk(mountPoint);
        return;
    }
    if (RunAndWait({"unshare", "-m", "-r", "true"}) != 0)
        GTEST_SKIP() << "no private mount namespace here (unshare -m -r refused); full-disk case not run";
    TTempDir mountPoint;
    ::setenv(MountPointVariable, mountPoint.Path().c_str(), 1);
    const int status =
        RunAndWait({"unshare", "-m", "-r", std::filesystem::read_symlink("/proc/self/exe").string(),
                    "--gtest_filter=TWorkflowFullDisk.MoveOntoAFullDiskKeepsTheSource"});
    ::unsetenv(MountPointVariable);
    if (status == MountRefused)
        GTEST_SKIP() << "mounting a tmpfs was refused; full-disk case not run";
    EXPECT_EQ(status, 0) << "the full-disk transfer failed inside the private mount namespace (output above)";
}

} // namespace
