// Faults that come from the disk itself rather than from one failing call: writes that come up short, a
// file system that fills up, files and directories that refuse to change.
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "faults/FaultScenario.h"
#include "faults/FaultSupport.h"

namespace {

TProcessResult RunDriver(const TFaultScenario &scenario,
                         const std::vector<std::pair<std::string, std::string>> &env = {})
{
    std::vector<std::string> argv = {FaultDriverPath()};
    for (const std::string &arg : scenario.DriverArgs())
        argv.push_back(arg);
    return RunProcess(argv, env);
}

std::string Describe(TFaultOp op, const std::string &how, const TProcessResult &result,
                     const TFaultVerdict &verdict)
{
    return std::string(FaultOpName(op)) + " " + how + ": " + verdict.Problem + " (exit " +
           std::to_string(result.ExitCode) + ", stderr: " + result.Stderr + ")";
}

// The sanitizer runtime wants to come first among the libraries; the shim is preloaded ahead of it.
std::vector<std::pair<std::string, std::string>> ShimEnvironment(const std::string &key,
                                                                 const std::string &value)
{
    const char *asan = std::getenv("ASAN_OPTIONS");
    return {{"LD_PRELOAD", ShortWriteShimPath()},
            {"ASAN_OPTIONS",
             std::string(asan ? asan : "") + (asan && *asan ? ":" : "") + "verify_asan_link_order=0"},
            {key, value}};
}

constexpr TFaultOp ShortWriteOps[] = {TFaultOp::Copy,      TFaultOp::CopyOntoExisting, TFaultOp::Move,
                                      TFaultOp::Overwrite, TFaultOp::SettingsExisting, TFaultOp::SettingsNew};

TEST(ShortWrites, HalfWritesStillGiveWholeFiles)
{
    for (const TFaultOp op : ShortWriteOps) {
        TScratchDir scratch(FastScratchBase());
        const TFaultScenario scenario(op, scratch.Path());
        const TProcessResult result = RunDriver(scenario, ShimEnvironment("DRALVO_WRITE_HALF", "1"));
        const TFaultVerdict verdict = scenario.Verify(result);
        EXPECT_TRUE(verdict.Problem.empty()) << Describe(op, "with half writes", result, verdict);
        EXPECT_TRUE(verdict.Completed && result.ExitCode == 0)
            << Describe(op, "with half writes", result, verdict);
    }
}

TEST(ShortWrites, ADiskFillingUpMidwayIsReportedAndKeepsTheFiles)
{
    // Byte budgets: nothing, one byte, part of the settings file, just short of and exactly one copy block,
    // one byte short of the photo (20000 bytes).
    constexpr long Limits[] = {0, 1, 700, 3000, 8191, 8192, 19999};
    for (const TFaultOp op : ShortWriteOps) {
        long needed = static_cast<long>(TFaultScenario::SourceBytes().size());
        if (op == TFaultOp::SettingsExisting || op == TFaultOp::SettingsNew) {
            // The close writes the whole new file once.
            needed = static_cast<long>(TFaultScenario::SettingsStates(op, FaultDriverPath()).back().size());
        }
        for (const long limit : Limits) {
            if (limit >= needed)
                continue;
            TScratchDir scratch(FastScratchBase());
            const TFaultScenario scenario(op, scratch.Path());
            const TProcessResult result =
                RunDriver(scenario, ShimEnvironment("DRALVO_WRITE_LIMIT", std::to_string(limit)));
            const TFaultVerdict verdict = scenario.Verify(result);
            const std::string how = "with " + std::to_string(limit) + " bytes of room";
            EXPECT_TRUE(verdict.Problem.empty()) << Describe(op, how, result, verdict);
            EXPECT_FALSE(verdict.Completed) << Describe(op, how, result, verdict);
            EXPECT_NE(result.ExitCode, 0) << Describe(op, how, result, verdict);
        }
    }
}

// A tmpfs of a given size mounted over dir in this process's own mount namespace, so that it vanishes
// with the test process even when the test fails half-way.
class TPrivateTmpfs
{
  public:
    TPrivateTmpfs(const std::string &dir, const std::string &size) : dir_(dir)
    {
        static bool unshared = false;
        if (!unshared) {
            if (::unshare(CLONE_NEWNS) != 0) {
                error_ = std::string("unshare(CLONE_NEWNS) refused: ") + std::strerror(errno);
                return;
            }
            unshared = true;
            if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
                error_ = std::string("making / private refused: ") + std::strerror(errno);
                return;
            }
        }
        if (::mount("tmpfs", dir.c_str(), "tmpfs", 0, ("size=" + size).c_str()) != 0)
            error_ = std::string("mount -t tmpfs refused: ") + std::strerror(errno);
        else
            mounted_ = true;
    }
    ~TPrivateTmpfs()
    {
        if (mounted_)
            ::umount2(dir_.c_str(), MNT_DETACH);
    }
    const std::string &Error() const { return error_; }

  private:
    std::string dir_;
    std::string error_;
    bool mounted_ = false;
};

// Fills the file system holding dir until a write fails.
void FillUp(const std::string &dir)
{
    const int fd = ::open((dir + "/filler").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    const std::string block(4096, 'x');
    while (::write(fd, block.data(), block.size()) > 0) {
    }
    while (::write(fd, block.data(), 1) > 0) {
    }
    ::close(fd);
}

TEST(SmallTmpfs, FullFileSystemAndOtherDeviceKeepTheFiles)
{
    struct TCase
    {
        TFaultOp Op;
        const char *Size; // of the tmpfs holding the target (or, for the settings, everything)
        bool Fill;        // fill the tmpfs up after the files are laid out
        int Exit;         // what the driver must end with
        bool Completed;
    };
    const TCase cases[] = {
        // 20000 bytes do not fit into four pages.
        {TFaultOp::Copy, "16k", false, 1, false},
        {TFaultOp::Move, "16k", false, 1, false},
        {TFaultOp::Overwrite, "16k", false, 1, false},
        {TFaultOp::SettingsExisting, "64k", true, 1, false},
        {TFaultOp::SettingsNew, "64k", true, 1, false},
        // Room enough, but another file system: a move copies and deletes, a rename is refused.
        {TFaultOp::Move, "1m", false, 0, true},
        {TFaultOp::Rename, "1m", false, 2, false},
    };
    for (const TCase &c : cases) {
        TScratchDir scratch;
        const bool settings = c.Op == TFaultOp::SettingsExisting || c.Op == TFaultOp::SettingsNew;
        const std::string mountPoint = scratch.Path() + "/mnt";
        ASSERT_EQ(::mkdir(mountPoint.c_str(), 0755), 0);
        const TPrivateTmpfs tmpfs(mountPoint, c.Size);
        if (!tmpfs.Error().empty())
            GTEST_SKIP() << "no private tmpfs here, the full-disk cases are skipped: " << tmpfs.Error();
        const TFaultScenario scenario =
            settings ? TFaultScenario(c.Op, mountPoint) : TFaultScenario(c.Op, scratch.Path(), mountPoint);
        if (c.Fill)
            FillUp(mountPoint);
        const TProcessResult result = RunDriver(scenario);
        const TFaultVerdict verdict = scenario.Verify(result);
        const std::string how = std::string("on a tmpfs of ") + c.Size;
        EXPECT_TRUE(verdict.Problem.empty()) << Describe(c.Op, how, result, verdict);
        EXPECT_EQ(result.ExitCode, c.Exit) << Describe(c.Op, how, result, verdict);
        EXPECT_EQ(verdict.Completed, c.Completed) << Describe(c.Op, how, result, verdict);
        if (c.Op == TFaultOp::Move && c.Completed) {
            EXPECT_FALSE(ReadFileBytes(scenario.SourcePath())) << "the moved file is still in the source";
        }
        if (settings) {
            EXPECT_NE(result.Stderr.find("Unable to write to DRAL16.INI"), std::string::npos)
                << result.Stderr;
        }
    }
}

// Sets the immutable flag on a path and clears it again when the object goes.
class TImmutable
{
  public:
    explicit TImmutable(std::string path) : path_(std::move(path))
    {
        ok_ = std::system(("chattr +i '" + path_ + "' 2>/dev/null").c_str()) == 0;
    }
    ~TImmutable()
    {
        if (ok_ && std::system(("chattr -i '" + path_ + "'").c_str()) != 0)
            ADD_FAILURE() << "could not clear the immutable flag of " << path_;
    }
    bool Ok() const { return ok_; }

  private:
    std::string path_;
    bool ok_ = false;
};

TEST(ImmutableFiles, FilesThatRefuseToChangeAreKept)
{
    enum class TWhich { Source, OldTarget, TargetDirectory, SettingsDirectory };
    struct TCase
    {
        TFaultOp Op;
        TWhich Immutable;
        int Exit;
        bool SourceStays;
    };
    const TCase cases[] = {
        // A refused delete says so: the file stays.
        {TFaultOp::Delete, TWhich::Source, 1, true},
        // The copy is made; the source refuses to go, which is reported.
        {TFaultOp::Move, TWhich::Source, 1, true},
        // The old file refuses to be replaced: reported, the old file kept.
        {TFaultOp::Overwrite, TWhich::OldTarget, 1, true},
        {TFaultOp::Copy, TWhich::TargetDirectory, 1, true},
        {TFaultOp::Move, TWhich::TargetDirectory, 1, true},
        {TFaultOp::Rename, TWhich::TargetDirectory, 2, true},
        {TFaultOp::SettingsExisting, TWhich::SettingsDirectory, 1, false},
    };
    for (const TCase &c : cases) {
        TScratchDir scratch; // a real disk: tmpfs has no immutable flag
        const TFaultScenario scenario(c.Op, scratch.Path());
        std::string path;
        switch (c.Immutable) {
        case TWhich::Source:
            path = scenario.SourcePath();
            break;
        case TWhich::OldTarget:
            path =
                scenario.TargetDirectory() + scenario.SourcePath().substr(scenario.SourcePath().rfind('/'));
            break;
        case TWhich::TargetDirectory:
            path = scenario.TargetDirectory();
            break;
        case TWhich::SettingsDirectory:
            path = scratch.Path() + "/config/dralvo";
            break;
        }
        const TImmutable immutable(path);
        if (!immutable.Ok())
            GTEST_SKIP() << "chattr +i does not work on " << scratch.Path()
                         << "; the immutable cases are skipped";
        const TProcessResult result = RunDriver(scenario);
        const TFaultVerdict verdict = scenario.Verify(result);
        const std::string how = "with " + path + " immutable";
        EXPECT_TRUE(verdict.Problem.empty()) << Describe(c.Op, how, result, verdict);
        EXPECT_EQ(result.ExitCode, c.Exit) << Describe(c.Op, how, result, verdict);
        if (c.SourceStays) {
            EXPECT_EQ(ReadFileBytes(scenario.SourcePath()), TFaultScenario::SourceBytes())
                << Describe(c.Op, how, result, verdict);
        }
    }
}

} // namespace
