// Every file operation of the program, run with a fault at each system call it makes, one call at a time:
// the call is made to fail by strace's injection, and the disk is checked afterwards.
#include <cstdio>
#include <map>
#include <sstream>

#include <gtest/gtest.h>

#include "faults/FaultScenario.h"
#include "faults/FaultSupport.h"

namespace {

// One fault to inject: the system call name as strace's trace= and inject= take it, and the errno
// name that call is made to fail with.
struct TInjectedFault
{
    const char *Syscall;
    const char *Errno;
};

// Disk full and I/O errors on the data path; cross-device and permission errors on the name operations.
constexpr TInjectedFault Faults[] = {
    {"openat", "ENOSPC"},   {"openat", "EIO"},     {"read", "ENOSPC"},    {"read", "EIO"},
    {"write", "ENOSPC"},    {"write", "EIO"},      {"fsync", "ENOSPC"},   {"fsync", "EIO"},
    {"close", "ENOSPC"},    {"close", "EIO"},      {"mkdir", "ENOSPC"},   {"rename", "EXDEV"},
    {"rename", "EPERM"},    {"renameat", "EXDEV"}, {"renameat", "EPERM"}, {"renameat2", "EXDEV"},
    {"renameat2", "EPERM"}, {"unlink", "EXDEV"},   {"unlink", "EPERM"},   {"unlinkat", "EXDEV"},
    {"unlinkat", "EPERM"},
};

// Per-operation counts, summed over every case of that operation and printed once at the end of
// the run.
struct TTally
{
    int Cases = 0;
    // Cases whose strace log shows "(INJECTED)"; a case can run without the fault landing when
    // that run makes fewer calls of the name than the fault-free run did.
    int Injected = 0;
    int Safe = 0;
    // Cases left out because the fault hit the sanitizer runtime; they are not in Cases and not in
    // the total.
    int SanitizerOnly = 0;
};

// Under AddressSanitizer some of the calls belong to the sanitizer's own runtime (it probes memory with a
// write it expects to fail with EFAULT); a fault there stops the runtime before the program runs. Such a
// case says nothing about the program and is left out, in the sanitizer build only.
bool FaultHitTheSanitizer(const TProcessResult &result)
{
#ifdef DRALVO_UNDER_ASAN
    // The runtime's own failed internal check shows up in stderr under this prefix.
    return result.Stderr.find("CHECK failed: sanitizer_") != std::string::npos;
#else
    (void)result;
    return false;
#endif
}
// Keyed by FaultOpName; the parameterised test fills it and TTallyPrinter reads it after every
// test has run.
std::map<std::string, TTally> Tallies;

class TTallyPrinter : public ::testing::Environment
{
  public:
    // A global environment's TearDown runs once after all tests, so this prints one line per
    // operation and then a grand total of Cases, Injected and Safe.
    void TearDown() override
    {
        TTally total;
        for (const auto &[op, tally] : Tallies) {
            std::printf("[ faults ] %-18s %4d fault cases (%4d injected), %4d files kept safe\n", op.c_str(),
                        tally.Cases, tally.Injected, tally.Safe);
            if (tally.SanitizerOnly > 0)
                std::printf(
                    "[ faults ] %-18s %4d cases skipped: the fault hit the sanitizer's runtime, not the "
                    "program\n",
                    op.c_str(), tally.SanitizerOnly);
            total.Cases += tally.Cases;
            total.Injected += tally.Injected;
            total.Safe += tally.Safe;
        }
        std::printf("[ faults ] total: %d fault cases run (%d with the fault injected), %d files kept safe\n",
                    total.Cases, total.Injected, total.Safe);
    }
};
// Registering during static initialisation hands the printer to gtest before any test runs; the
// pointer is kept only so that the call is made.
const auto *const Printer = ::testing::AddGlobalTestEnvironment(new TTallyPrinter);

// Builds the distinct names of Faults, comma-separated, in first-seen order, e.g.
// "openat,read,write,...". The post-increment is zero only for a name's first entry, so each name
// is added once.
std::string TraceList()
{
    std::map<std::string, int> seen;
    std::string list;
    for (const TInjectedFault &fault : Faults)
        if (seen[fault.Syscall]++ == 0)
            list += (list.empty() ? "" : ",") + std::string(fault.Syscall);
    return list;
}

// Calls per system call name in an strace log written with -f -qq.
std::map<std::string, int> CountCalls(const std::string &log)
{
    std::map<std::string, int> counts;
    std::istringstream lines(log);
    std::string line;
    while (std::getline(lines, line)) {
        std::size_t i = 0;
        // With -f a line may start with a process id; the digits and spaces before the call name
        // are skipped.
        while (i < line.size() && (std::isdigit(static_cast<unsigned char>(line[i])) || line[i] == ' '))
            ++i;
        const std::size_t paren = line.find('(', i);
        // A "<... name resumed>" line is the second half of a call another process interrupted;
        // counting it would count that call twice. Lines without a parenthesis are not calls.
        if (paren == std::string::npos || line.compare(i, 4, "<...") == 0)
            continue;
        // For "1234 write(3, ...) = 5" the name is "write", which gets one count.
        ++counts[line.substr(i, paren - i)];
    }
    return counts;
}

class FaultInjection : public ::testing::TestWithParam<TFaultOp>
{
};

// A fault-free traced run gives the call counts. Then, for each fault and each n from 1 to that
// name's count, a fresh scenario runs with only the nth call failing. Only the verdict's Problem
// is checked, since a fault may or may not make the operation fail.
TEST_P(FaultInjection, EveryCallFailingOnceKeepsTheFiles)
{
    const std::string strace = FindProgram("strace");
    if (strace.empty())
        GTEST_SKIP() << "strace is not installed; the fault injection cases need it";
    const TFaultOp op = GetParam();
    const std::string driver = FaultDriverPath();

    // First the operation without faults: it must complete, and strace counts its calls.
    std::map<std::string, int> counts;
    {
        TScratchDir scratch(FastScratchBase());
        const TFaultScenario scenario(op, scratch.Path());
        const std::string log = scratch.Path() + "/strace.log";
        // Tracing exactly the names in Faults makes the counts number the calls the way inject's
        // when= does.
        std::vector<std::string> argv = {strace, "-f", "-qq", "-o", log, "-e", "trace=" + TraceList(),
                                         driver};
        for (const std::string &arg : scenario.DriverArgs())
            argv.push_back(arg);
        const TProcessResult result = RunProcess(argv);
        ASSERT_EQ(result.ExitCode, 0) << result.Stderr;
        const TFaultVerdict verdict = scenario.Verify(result);
        ASSERT_TRUE(verdict.Problem.empty()) << verdict.Problem;
        ASSERT_TRUE(verdict.Completed);
        counts = CountCalls(ReadFileBytes(log).value_or(std::string()));
        if (counts.empty())
            GTEST_SKIP() << "strace could not trace here (no calls logged): " << result.Stderr;
    }

    TTally &tally = Tallies[FaultOpName(op)];
    for (const TInjectedFault &fault : Faults) {
        // operator[] yields zero for a name the operation never calls, so that fault runs no
        // cases.
        const int calls = counts[fault.Syscall];
        for (int when = 1; when <= calls; ++when) {
            TScratchDir scratch(FastScratchBase());
            const TFaultScenario scenario(op, scratch.Path());
            const std::string log = scratch.Path() + "/strace.log";
            // Tracing only the faulted name keeps the log small; strace marks the failed call
            // "(INJECTED)".
            std::vector<std::string> argv = {strace,
                                             "-f",
                                             "-qq",
                                             "-o",
                                             log,
                                             "-e",
                                             std::string("trace=") + fault.Syscall,
                                             "-e",
                                             std::string("inject=") + fault.Syscall +
                                                 ":error=" + fault.Errno + ":when=" + std::to_string(when),
                                             driver};
            for (const std::string &arg : scenario.DriverArgs())
                argv.push_back(arg);
            const TProcessResult result = RunProcess(argv);
            const bool injected =
                ReadFileBytes(log).value_or(std::string()).find("(INJECTED)") != std::string::npos;
            // Left out before Verify, so such a case adds nothing to Cases, Injected or Safe.
            if (FaultHitTheSanitizer(result)) {
                ++tally.SanitizerOnly;
                continue;
            }
            const TFaultVerdict verdict = scenario.Verify(result);
            ++tally.Cases;
            tally.Injected += injected ? 1 : 0;
            // FilesSafe counts as one when true and zero when false.
            tally.Safe += verdict.FilesSafe;
            EXPECT_TRUE(verdict.Problem.empty())
                << FaultOpName(op) << " with " << fault.Syscall << " failing " << fault.Errno << " at call "
                << when << ": " << verdict.Problem << "\nexit " << result.ExitCode
                << ", stderr: " << result.Stderr;
        }
    }
}

// Test names come from FaultOpName with each '-' turned into '_', because gtest accepts only
// letters, digits and underscores in parameter names.
INSTANTIATE_TEST_SUITE_P(AllOperations, FaultInjection, ::testing::ValuesIn(AllFaultOps()),
                         [](const ::testing::TestParamInfo<TFaultOp> &info) {
                             std::string name = FaultOpName(info.param);
                             for (char &c : name)
                                 if (c == '-')
                                     c = '_';
                             return name;
                         });

} // namespace
