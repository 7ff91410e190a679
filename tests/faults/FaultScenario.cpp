/*
 * Builds the on-disk layout for one file operation run under injected faults, then judges the disk
 * and the driver's report afterwards. The constructor places a source photo, an optional old file
 * in the target, or for the settings cases an initial settings file. DriverArgs turns that layout
 * into the driver's command line. Verify classifies each file by comparing its bytes with two
 * fixed patterns and records only the first problem found. Settings cases are judged against
 * reference states that SettingsStates produces once per op with a fault-free driver run and
 * caches for the rest of the process.
 */
#include "faults/FaultScenario.h"

#include <algorithm>
#include <map>
#include <stdexcept>
#include <sys/stat.h>

namespace {

const char *const PhotoName = "photo 1.jpg";
const char *const RenamedName = "renamed.jpg";

enum class TState { Absent, Whole, Old, Other };

// Absent when the file cannot be opened, Whole when it matches SourceBytes, Old when it matches
// OldBytes, and Other for anything else, which Verify reports as torn.
TState StateOf(const std::string &path)
{
    const std::optional<std::string> bytes = ReadFileBytes(path);
    if (!bytes)
        return TState::Absent;
    if (*bytes == TFaultScenario::SourceBytes())
        return TState::Whole;
    if (*bytes == TFaultScenario::OldBytes())
        return TState::Old;
    return TState::Other;
}

const char *StateText(TState state)
{
    switch (state) {
    case TState::Absent:
        return "absent";
    case TState::Whole:
        return "whole";
    case TState::Old:
        return "the old file";
    case TState::Other:
        return "torn";
    }
    return "?";
}

// Names in dir other than the allowed ones: partial or temporary files left behind.
std::string Leftovers(const std::string &dir, const std::vector<std::string> &allowed)
{
    std::string extra;
    for (const std::string &name : ListDirectory(dir))
        if (std::find(allowed.begin(), allowed.end(), name) == allowed.end())
            extra += " '" + name + "'";
    // Returns empty when nothing extra is found, or when the directory cannot be listed, so
    // callers only test for emptiness.
    return extra.empty() ? extra : "left behind in " + dir + ":" + extra;
}

bool IsSettingsOp(TFaultOp op)
{
    return op == TFaultOp::SettingsExisting || op == TFaultOp::SettingsNew;
}

} // namespace

// Only the ops returned by AllFaultOps have names here; any other value falls through to "?".
const char *FaultOpName(TFaultOp op)
{
    switch (op) {
    case TFaultOp::Copy:
        return "copy";
    case TFaultOp::CopyOntoExisting:
        return "copy-onto-existing";
    case TFaultOp::Move:
        return "move";
    case TFaultOp::Overwrite:
        return "overwrite";
    case TFaultOp::Rename:
        return "rename";
    case TFaultOp::Delete:
        return "delete";
    case TFaultOp::SettingsExisting:
        return "settings-existing";
    case TFaultOp::SettingsNew:
        return "settings-new";
    }
    return "?";
}

// The eight ops returned here are the ones the constructor, DriverArgs and Verify below lay out,
// run and check.
std::vector<TFaultOp> AllFaultOps()
{
    return {TFaultOp::Copy,
            TFaultOp::CopyOntoExisting,
            TFaultOp::Move,
            TFaultOp::Overwrite,
            TFaultOp::Rename,
            TFaultOp::Delete,
            TFaultOp::SettingsExisting,
            TFaultOp::SettingsNew};
}

const std::string &TFaultScenario::SourceBytes()
{
    // Two whole copy blocks and a part of a third.
    static const std::string bytes = PatternBytes(20000, 1);
    return bytes;
}

// Shorter than SourceBytes and made from another seed, so StateOf can never confuse the two.
const std::string &TFaultScenario::OldBytes()
{
    static const std::string bytes = PatternBytes(5000, 2);
    return bytes;
}

// Also the first entry of SettingsStates for SettingsExisting, which is how Verify recognises an
// untouched file.
std::string TFaultScenario::InitialSettings()
{
    return "[Screen Position]\nTop=100\nLeft=100\n"
           "[Options]\nDelete On Convert=0\nShow Statistics=0\nExtended File Formats=0\nUse Targets=0\n"
           "; kept as it is\n[Kept Section]\nkept=value\n"
           "[Other]\nCurrent Directory=/home/old\n"
           "[Targets]\nMove Files=0\nTarget 1 Name=Old 1\nTarget 1 Directory=/old/1\n"
           "Target 2 Name=Old 2\nTarget 2 Directory=/old/2\nTarget 3 Name=Old 3\nTarget 3 Directory=/old/3\n"
           "Target 4 Name=Old 4\nTarget 4 Directory=/old/4\n"
           "[Statistics]\nTotal Files Deleted=1\nTotal Space Deleted=0.5\nTotal Files Transfered=2\n"
           "Total Space Transfered=1.5\n";
}

// An empty targetParent puts the target beside the source under root. Settings ops return before
// the photo is written, and SettingsNew creates neither the file nor its directories, so both are
// absent when the driver starts.
TFaultScenario::TFaultScenario(TFaultOp op, const std::string &root, const std::string &targetParent)
    : op_(op), root_(root)
{
    const std::string sourceDir = root + "/source";
    targetDir_ = (targetParent.empty() ? root : targetParent) + "/target";
    ::mkdir(sourceDir.c_str(), 0755);
    ::mkdir(targetDir_.c_str(), 0755);
    source_ = sourceDir + "/" + PhotoName;
    settings_ = root + "/config/dralvo/DRAL16.INI";
    if (IsSettingsOp(op)) {
        if (op == TFaultOp::SettingsExisting) {
            ::mkdir((root + "/config").c_str(), 0700);
            ::mkdir((root + "/config/dralvo").c_str(), 0700);
            WriteFileBytes(settings_, InitialSettings());
        }
        return;
    }
    WriteFileBytes(source_, SourceBytes());
    // These three ops need a file already at the destination name; it holds OldBytes so Verify can
    // tell it from a delivered copy.
    if (op == TFaultOp::CopyOntoExisting || op == TFaultOp::Overwrite || op == TFaultOp::Rename)
        WriteFileBytes(targetDir_ + "/" + PhotoName, OldBytes());
}

// CopyOntoExisting names the existing file itself as destination while Copy names the directory;
// Rename adds the new name as a fourth argument.
std::vector<std::string> TFaultScenario::DriverArgs() const
{
    switch (op_) {
    case TFaultOp::Copy:
        return {"copy", source_, targetDir_};
    case TFaultOp::CopyOntoExisting:
        return {"copy", source_, targetDir_ + "/" + PhotoName};
    case TFaultOp::Move:
        return {"move", source_, targetDir_};
    case TFaultOp::Overwrite:
        return {"overwrite", source_, targetDir_};
    case TFaultOp::Rename:
        return {"rename", source_, targetDir_, RenamedName};
    case TFaultOp::Delete:
        return {"delete", source_};
    case TFaultOp::SettingsExisting:
    case TFaultOp::SettingsNew:
        return {"settings", settings_};
    }
    return {};
}

// Runs the driver once with no faults and a snapshots directory in which files 01 to 20 hold the
// settings after each write. The result is cached per op in a static map, whose element references
// stay valid as other ops are added. If the run throws, the entry stays empty and the next call
// tries again.
const std::vector<std::string> &TFaultScenario::SettingsStates(TFaultOp op, const std::string &driver)
{
    static std::map<TFaultOp, std::vector<std::string>> cache;
    std::vector<std::string> &states = cache[op];
    if (!states.empty())
        return states;
    TScratchDir scratch(FastScratchBase());
    const TFaultScenario scenario(op, scratch.Path());
    const std::string snapshots = scratch.Path() + "/snapshots";
    ::mkdir(snapshots.c_str(), 0755);
    const TProcessResult result = RunProcess({driver, "settings", scenario.SettingsPath(), snapshots});
    if (result.ExitCode != 0)
        throw std::runtime_error("settings reference run failed: " + result.Stderr);
    // Entry 0 is the state before any write: the initial text, or an empty string meaning no file
    // for SettingsNew.
    states.push_back(op == TFaultOp::SettingsExisting ? InitialSettings() : std::string());
    for (int step = 1; step <= 20; ++step) {
        char name[16];
        std::snprintf(name, sizeof name, "/%02d", step);
        // A missing snapshot becomes an empty string; for example, an absent 01 gives states[1] ==
        // "".
        states.push_back(ReadFileBytes(snapshots + name).value_or(std::string()));
    }
    // The file left at close must equal the twentieth snapshot, or the reference states themselves
    // would not describe the run.
    if (ReadFileBytes(scenario.SettingsPath()) != states.back())
        throw std::runtime_error("the settings written at close differ from the twenty writes one by one");
    return states;
}

TFaultVerdict TFaultScenario::Verify(const TProcessResult &result) const
{
    TFaultVerdict verdict;
    std::string &problem = verdict.Problem;
    // Each check still runs after an earlier failure, but only the first message is kept, so
    // Problem names the earliest failure in the order written below.
    auto fail = [&](const std::string &text) {
        if (problem.empty())
            problem = text;
    };
    if (result.Signal != 0)
        fail("the program was killed by signal " + std::to_string(result.Signal));

    if (IsSettingsOp(op_)) {
        const std::vector<std::string> &states = SettingsStates(op_, FaultDriverPath());
        const std::optional<std::string> now = ReadFileBytes(settings_);
        // The close replaces the file once: the old file or the whole new one, never a mix of the two.
        const bool old = op_ == TFaultOp::SettingsNew ? !now : now == states.front();
        // A file equal to an intermediate snapshot, such as states[7], that differs from both ends
        // counts as neither old nor complete, and fails.
        verdict.Completed = now == states.back();
        if (!old && !verdict.Completed)
            fail("DRAL16.INI is neither the old file nor a whole new one");
        else
            verdict.FilesSafe = 1;
        const std::string dir = root_ + "/config/dralvo";
        if (const std::string extra = Leftovers(dir, {"DRAL16.INI"}); !extra.empty())
            fail(extra);
    } else {
        const TState source = StateOf(source_);
        const std::string delivered = targetDir_ + "/" + (op_ == TFaultOp::Rename ? RenamedName : PhotoName);
        // Delete has no destination, so it is taken as absent and only the source is examined.
        const TState target = op_ == TFaultOp::Delete ? TState::Absent : StateOf(delivered);
        if (source == TState::Other || target == TState::Other)
            fail(std::string("source ") + StateText(source) + ", destination " + StateText(target));
        // For a move interrupted after the copy, source Whole with destination Whole passes;
        // source Absent with destination Old fails here, since no file holds the photo.
        if (op_ != TFaultOp::Delete && source != TState::Whole && target != TState::Whole)
            fail(std::string("neither the source nor the destination is whole: source ") + StateText(source) +
                 ", destination " + StateText(target));
        if ((op_ == TFaultOp::Copy || op_ == TFaultOp::CopyOntoExisting) && source != TState::Whole)
            fail("a copy changed its source");
        if ((op_ == TFaultOp::CopyOntoExisting || op_ == TFaultOp::Overwrite) && target == TState::Absent)
            fail("the old destination vanished");
        // The clashing file at the original name must still hold OldBytes, whatever happened to
        // the renamed copy.
        if (op_ == TFaultOp::Rename && StateOf(targetDir_ + "/" + PhotoName) != TState::Old)
            fail("the file in the way of the rename changed");
        // FilesSafe reflects the safety checks only; the leftover checks below can still add a
        // problem.
        if (problem.empty())
            verdict.FilesSafe = 1;

        // Delete completes when the source is gone, Rename when the photo is whole under the new
        // name and the source is gone, and every other op when the destination is whole, so a Move
        // that kept its source still counts as completed.
        switch (op_) {
        case TFaultOp::Delete:
            verdict.Completed = source == TState::Absent;
            break;
        case TFaultOp::Rename:
            verdict.Completed = target == TState::Whole && source == TState::Absent;
            break;
        default:
            verdict.Completed = target == TState::Whole;
            break;
        }
        std::vector<std::string> allowed = {PhotoName};
        if (op_ == TFaultOp::Rename)
            allowed.push_back(RenamedName);
        if (const std::string extra = Leftovers(targetDir_, allowed); !extra.empty())
            fail(extra);
        if (const std::string extra = Leftovers(root_ + "/source", {PhotoName}); !extra.empty())
            fail(extra);
    }

    // A run that ended normally has done its work; one that did not has said why. An old file that
    // refuses to be overwritten brings the duplicate dialog back, with no message of its own.
    const bool silentRefusal =
        op_ == TFaultOp::Overwrite && StateOf(targetDir_ + "/" + PhotoName) == TState::Old;
    if (result.ExitCode == 0 && !verdict.Completed && !silentRefusal)
        fail("the program reported success but the operation did not complete");
    // A non-zero exit without a signal must come with stderr text; a killed run was already
    // reported above.
    if (result.ExitCode != 0 && result.Signal == 0 && result.Stderr.empty())
        fail("the program failed without a message (exit " + std::to_string(result.ExitCode) + ")");
    // Exit code 2 from a Rename is accepted only with exactly this warning and its trailing
    // newline.
    if (op_ == TFaultOp::Rename && result.ExitCode == 2 && result.Stderr != "Rename Failed!\n")
        fail("unexpected warning: " + result.Stderr);
    return verdict;
}

std::string FaultDriverPath()
{
    return DRALVO_FAULT_DRIVER;
}

std::string ShortWriteShimPath()
{
    return DRALVO_SHORT_WRITE_SHIM;
}
