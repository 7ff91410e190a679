#include "faults/FaultScenario.h"

#include <algorithm>
#include <map>
#include <stdexcept>
#include <sys/stat.h>

namespace {

const char *const PhotoName = "photo 1.jpg";
const char *const RenamedName = "renamed.jpg";

enum class TState { Absent, Whole, Old, Other };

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
    return extra.empty() ? extra : "left behind in " + dir + ":" + extra;
}

bool IsSettingsOp(TFaultOp op)
{
    return op == TFaultOp::SettingsExisting || op == TFaultOp::SettingsNew;
}

bool IsUndoOp(TFaultOp op)
{
    return op == TFaultOp::TrashUndo || op == TFaultOp::GroupMoveUndo || op == TFaultOp::OverwriteUndo;
}

// The photo's companions in the undo cases, with their bytes.
struct TMember
{
    std::string Name;
    std::string Bytes;
};
const std::vector<TMember> &Companions()
{
    static const std::vector<TMember> members = {{"photo 1.CR2", PatternBytes(12000, 3)},
                                                 {"photo 1.xmp", PatternBytes(300, 4)}};
    return members;
}

// The places where a file with these bytes lies whole: "source", "target", "trash" (once per copy).
std::vector<std::string> PlacesOf(const std::string &bytes, const std::string &name,
                                  const std::string &sourceDir, const std::string &targetDir,
                                  const std::string &trashFiles)
{
    std::vector<std::string> places;
    if (ReadFileBytes(sourceDir + "/" + name) == bytes)
        places.push_back("source");
    if (ReadFileBytes(targetDir + "/" + name) == bytes)
        places.push_back("target");
    for (const std::string &entry : ListDirectory(trashFiles))
        if (ReadFileBytes(trashFiles + "/" + entry) == bytes)
            places.push_back("trash");
    return places;
}

// The decoded Path of a .trashinfo, empty when it has none.
std::string TrashInfoPath(const std::string &infoFile)
{
    const std::string text = ReadFileBytes(infoFile).value_or(std::string());
    const std::size_t at = text.find("\nPath=");
    if (text.rfind("[Trash Info]\n", 0) != 0 || at == std::string::npos ||
        text.find("\nDeletionDate=") == std::string::npos)
        return {};
    const std::string encoded = text.substr(at + 6, text.find('\n', at + 6) - at - 6);
    std::string decoded;
    for (std::size_t i = 0; i < encoded.size(); ++i)
        if (encoded[i] == '%' && i + 2 < encoded.size()) {
            decoded += static_cast<char>(std::stoi(encoded.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            decoded += encoded[i];
        }
    return decoded;
}

} // namespace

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
    case TFaultOp::TrashUndo:
        return "trash-undo";
    case TFaultOp::GroupMoveUndo:
        return "group-move-undo";
    case TFaultOp::OverwriteUndo:
        return "overwrite-undo";
    case TFaultOp::SettingsExisting:
        return "settings-existing";
    case TFaultOp::SettingsNew:
        return "settings-new";
    }
    return "?";
}

std::vector<TFaultOp> AllFaultOps()
{
    return {
        TFaultOp::Copy,          TFaultOp::CopyOntoExisting, TFaultOp::Move,       TFaultOp::Overwrite,
        TFaultOp::Rename,        TFaultOp::Delete,           TFaultOp::TrashUndo,  TFaultOp::GroupMoveUndo,
        TFaultOp::OverwriteUndo, TFaultOp::SettingsExisting, TFaultOp::SettingsNew};
}

const std::string &TFaultScenario::SourceBytes()
{
    // Two whole copy blocks and a part of a third.
    static const std::string bytes = PatternBytes(20000, 1);
    return bytes;
}

const std::string &TFaultScenario::OldBytes()
{
    static const std::string bytes = PatternBytes(5000, 2);
    return bytes;
}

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
    if (IsUndoOp(op)) {
        dataHome_ = root + "/data";
        ::mkdir(dataHome_.c_str(), 0700);
        for (const TMember &member : Companions())
            WriteFileBytes(sourceDir + "/" + member.Name, member.Bytes);
    }
    if (op == TFaultOp::CopyOntoExisting || op == TFaultOp::Overwrite || op == TFaultOp::Rename ||
        op == TFaultOp::OverwriteUndo)
        WriteFileBytes(targetDir_ + "/" + PhotoName, OldBytes());
}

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
    case TFaultOp::TrashUndo:
        return {"trash-undo", source_, dataHome_};
    case TFaultOp::GroupMoveUndo:
        return {"group-move-undo", source_, targetDir_, dataHome_};
    case TFaultOp::OverwriteUndo:
        return {"overwrite-undo", source_, targetDir_, dataHome_};
    case TFaultOp::SettingsExisting:
    case TFaultOp::SettingsNew:
        return {"settings", settings_};
    }
    return {};
}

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
    states.push_back(op == TFaultOp::SettingsExisting ? InitialSettings() : std::string());
    for (int step = 1; step <= 22; ++step) {
        char name[16];
        std::snprintf(name, sizeof name, "/%02d", step);
        states.push_back(ReadFileBytes(snapshots + name).value_or(std::string()));
    }
    if (ReadFileBytes(scenario.SettingsPath()) != states.back())
        throw std::runtime_error("the settings written at close differ from the twenty writes one by one");
    return states;
}

TFaultVerdict TFaultScenario::Verify(const TProcessResult &result) const
{
    TFaultVerdict verdict;
    std::string &problem = verdict.Problem;
    auto fail = [&](const std::string &text) {
        if (problem.empty())
            problem = text;
    };
    if (result.Signal != 0)
        fail("the program was killed by signal " + std::to_string(result.Signal));

    if (IsUndoOp(op_)) {
        // A source that refuses deletion in a move is reported and stays beside its copy.
        VerifyGroup(verdict, result.Stderr.find("Cannot delete file ") != std::string::npos);
    } else if (IsSettingsOp(op_)) {
        const std::vector<std::string> &states = SettingsStates(op_, FaultDriverPath());
        const std::optional<std::string> now = ReadFileBytes(settings_);
        // The close replaces the file once: the old file or the whole new one, never a mix of the two.
        const bool old = op_ == TFaultOp::SettingsNew ? !now : now == states.front();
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
        const TState target = op_ == TFaultOp::Delete ? TState::Absent : StateOf(delivered);
        if (source == TState::Other || target == TState::Other)
            fail(std::string("source ") + StateText(source) + ", destination " + StateText(target));
        if (op_ != TFaultOp::Delete && source != TState::Whole && target != TState::Whole)
            fail(std::string("neither the source nor the destination is whole: source ") + StateText(source) +
                 ", destination " + StateText(target));
        if ((op_ == TFaultOp::Copy || op_ == TFaultOp::CopyOntoExisting) && source != TState::Whole)
            fail("a copy changed its source");
        if ((op_ == TFaultOp::CopyOntoExisting || op_ == TFaultOp::Overwrite) && target == TState::Absent)
            fail("the old destination vanished");
        if (op_ == TFaultOp::Rename && StateOf(targetDir_ + "/" + PhotoName) != TState::Old)
            fail("the file in the way of the rename changed");
        if (problem.empty())
            verdict.FilesSafe = 1;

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

    if (IsUndoOp(op_)) {
        if (result.ExitCode == 0 && !verdict.Completed)
            fail("the program reported success but the files are not back where they were");
        if (result.ExitCode != 0 && result.Signal == 0 && result.Stderr.empty())
            fail("the program failed without a message (exit " + std::to_string(result.ExitCode) + ")");
        return verdict;
    }
    // A run that ended normally has done its work; one that did not has said why. An old file that
    // refuses to be overwritten brings the duplicate dialog back, with no message of its own.
    const bool silentRefusal =
        op_ == TFaultOp::Overwrite && StateOf(targetDir_ + "/" + PhotoName) == TState::Old;
    if (result.ExitCode == 0 && !verdict.Completed && !silentRefusal)
        fail("the program reported success but the operation did not complete");
    if (result.ExitCode != 0 && result.Signal == 0 && result.Stderr.empty())
        fail("the program failed without a message (exit " + std::to_string(result.ExitCode) + ")");
    if (op_ == TFaultOp::Rename && result.ExitCode == 2 && result.Stderr != "Rename Failed!\n")
        fail("unexpected warning: " + result.Stderr);
    return verdict;
}

void TFaultScenario::VerifyGroup(TFaultVerdict &verdict, bool refusedDeleteReported) const
{
    std::string &problem = verdict.Problem;
    auto fail = [&](const std::string &text) {
        if (problem.empty())
            problem = text;
    };
    const std::string sourceDir = root_ + "/source";
    const std::string trashFiles = dataHome_ + "/Trash/files";
    std::vector<TMember> members = {{PhotoName, SourceBytes()}};
    for (const TMember &member : Companions())
        members.push_back(member);

    // Every member whole in exactly one place, and the group in one place together.
    std::string groupPlace;
    bool home = true;
    for (const TMember &member : members) {
        const std::vector<std::string> places =
            PlacesOf(member.Bytes, member.Name, sourceDir, targetDir_, trashFiles);
        if (refusedDeleteReported && places == std::vector<std::string>{"source", "target"})
            continue;
        if (places.size() != 1) {
            std::string where;
            for (const std::string &place : places)
                where += " " + place;
            fail("'" + member.Name + "' is whole in " + std::to_string(places.size()) + " places:" + where);
            continue;
        }
        if (groupPlace.empty())
            groupPlace = places[0];
        else if (groupPlace != places[0])
            fail("the group is split: '" + member.Name + "' lies in " + places[0] + ", the photo in " +
                 groupPlace);
        home = home && places[0] == "source";
    }
    if (op_ == TFaultOp::OverwriteUndo) {
        const std::vector<std::string> places =
            PlacesOf(OldBytes(), PhotoName, sourceDir, targetDir_, trashFiles);
        if (places.size() != 1)
            fail("the old file is whole in " + std::to_string(places.size()) + " places");
        home = home && places == std::vector<std::string>{"target"};
    }
    // Every file in the Trash has the .trashinfo that names where it came from.
    for (const std::string &entry : ListDirectory(trashFiles)) {
        const std::string path = TrashInfoPath(dataHome_ + "/Trash/info/" + entry + ".trashinfo");
        const std::string name = path.substr(path.rfind('/') + 1);
        const std::string dir = path.substr(0, path.rfind('/'));
        const bool known =
            std::any_of(members.begin(), members.end(), [&](const TMember &m) { return m.Name == name; });
        if (!known || (dir != sourceDir && dir != targetDir_))
            fail("'" + entry + "' in the Trash has no .trashinfo that names it (Path '" + path + "')");
    }
    std::vector<std::string> allowed;
    for (const TMember &member : members)
        allowed.push_back(member.Name);
    if (const std::string extra = Leftovers(targetDir_, allowed); !extra.empty())
        fail(extra);
    if (const std::string extra = Leftovers(sourceDir, allowed); !extra.empty())
        fail(extra);
    if (problem.empty())
        verdict.FilesSafe = static_cast<int>(members.size());
    verdict.Completed = home;
}

std::string FaultDriverPath()
{
    return DRALVO_FAULT_DRIVER;
}

std::string ShortWriteShimPath()
{
    return DRALVO_SHORT_WRITE_SHIM;
}
