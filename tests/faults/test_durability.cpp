// The order of the calls that make a change durable, read from an strace log of the driver: after the
// last change of a name in a directory, that directory is fsync'ed.
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "faults/FaultScenario.h"
#include "faults/FaultSupport.h"

namespace {

// The lines of an strace log (with -y, so descriptors show their paths) of the driver running op.
std::vector<std::string> TraceOf(const TFaultScenario &scenario, const std::string &strace,
                                 const std::string &log)
{
    std::vector<std::string> argv = {strace,
                                     "-f",
                                     "-qq",
                                     "-y",
                                     "-o",
                                     log,
                                     "-e",
                                     "trace=fsync,unlink,unlinkat,rename,renameat,renameat2",
                                     FaultDriverPath()};
    for (const std::string &arg : scenario.DriverArgs())
        argv.push_back(arg);
    const TProcessResult result = RunProcess(argv);
    EXPECT_EQ(result.ExitCode, 0) << result.Stderr;
    std::vector<std::string> lines;
    std::istringstream in(ReadFileBytes(log).value_or(std::string()));
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The index of the last line holding every one of parts, or -1.
int LastLineWith(const std::vector<std::string> &lines, const std::vector<std::string> &parts)
{
    for (int i = static_cast<int>(lines.size()) - 1; i >= 0; --i) {
        bool all = true;
        for (const std::string &part : parts)
            all = all && lines[i].find(part) != std::string::npos;
        if (all)
            return i;
    }
    return -1;
}

std::string DirectoryOfPath(const std::string &path)
{
    return path.substr(0, path.rfind('/'));
}

TEST(Durability, MoveAndRenameSyncTheDirectoriesTheyChanged)
{
    const std::string strace = FindProgram("strace");
    if (strace.empty())
        GTEST_SKIP() << "strace is not installed";
    struct TCase
    {
        TFaultOp Op;
        const char *Change; // the call that changes the source directory
    };
    for (const TCase &c : {TCase{TFaultOp::Move, "unlink"}, TCase{TFaultOp::Rename, "rename"}}) {
        SCOPED_TRACE(FaultOpName(c.Op));
        TScratchDir scratch(FastScratchBase());
        const TFaultScenario scenario(c.Op, scratch.Path());
        const std::vector<std::string> lines = TraceOf(scenario, strace, scratch.Path() + "/strace.log");
        const int change = LastLineWith(lines, {c.Change, "\"" + scenario.SourcePath() + "\"", "= 0"});
        ASSERT_GE(change, 0) << "no " << c.Change << " of the source in the trace";
        const std::string sourceDir = DirectoryOfPath(scenario.SourcePath());
        EXPECT_GT(LastLineWith(lines, {"fsync(", "<" + sourceDir + ">", "= 0"}), change)
            << "the source directory is not synced after the " << c.Change;
        EXPECT_GT(LastLineWith(lines, {"fsync(", "<" + scenario.TargetDirectory() + ">", "= 0"}),
                  c.Op == TFaultOp::Rename ? change : -1)
            << "the target directory is not synced";
    }
}

} // namespace
