// Performs one file operation on real files, the way the program does it, so that a harness can run it
// under fault injection and then inspect the disk.
//
//   fault_driver copy SOURCE DESTINATION          CopyFile(SOURCE, DESTINATION)
//   fault_driver move SOURCE TARGETDIR            a grid click in move mode (copy, then delete the source)
//   fault_driver overwrite SOURCE TARGETDIR       a grid click in move mode meeting a clash, answered
//   Overwrite fault_driver rename SOURCE TARGETDIR NEWNAME  a grid click meeting a clash, answered Rename to
//   NEWNAME fault_driver delete SOURCE                    the Delete button fault_driver settings INIFILE
//   [SNAPSHOTDIR]   the twenty writes of the settings file at close, in
//                                                 writing order and one batch; with SNAPSHOTDIR they are
//                                                 also made one at a time on a copy, which is copied there
//                                                 after each write (as 01 .. 20)
//
// Exit status: 0 when the operation ran to its end, 1 when it raised an error (the message goes to
// stderr), 2 when the workflow showed a warning (its text goes to stderr), 3 for a usage error. Nothing is
// printed on success, so that the harness sees only the operation's own system calls.
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <exception>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "core/FileOps.h"
#include "core/SortStatistics.h"
#include "core/TargetTable.h"
#include "core/Workflow.h"
#include "settings/IniFile.h"
#include "settings/SettingsSchema.h"

namespace {

std::string DirectoryOf(const std::string &path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

// The main window as the workflow sees it, with the current file given and the duplicate dialog's answers
// scripted. Warnings are remembered for the exit status.
class TScriptedWindow : public IWorkflowWindow
{
  public:
    explicit TScriptedWindow(std::string currentFile) : currentFile_(std::move(currentFile)) {}

    std::deque<TDuplicateAnswer> Answers;
    std::string Warning;

    std::string CurrentFileName() const override { return currentFile_; }
    std::string BrowsedDirectory() const override { return DirectoryOf(currentFile_); }
    int SelectedIndex() const override { return 0; }
    int64_t PreviewFileSize() const override { return FileSizeOnDisk(currentFile_).value_or(0); }
    bool PreviewDescribesCurrentFile() const override { return true; }
    void SetSpaceSavedText(const std::string &) override {}
    void SetTransferedKText(const std::string &) override {}
    void SetTransferedCountText(const std::string &) override {}
    void RefreshKeepingPosition(int) override {}
    void ShowWarning(const std::string &text, TWarningButton) override { Warning = text; }
    int GridCol() const override { return 0; }
    int GridRow() const override { return 0; }
    TDuplicateAnswer AskDuplicate(const std::string &) override
    {
        if (Answers.empty())
            return {2, {}}; // the close box
        TDuplicateAnswer answer = Answers.front();
        Answers.pop_front();
        return answer;
    }

  private:
    std::string currentFile_;
};

int RunWorkflow(const std::string &source, const std::string &targetDirectory, bool moveFiles,
                std::deque<TDuplicateAnswer> answers, bool deleteInstead)
{
    TScriptedWindow window(source);
    window.Answers = std::move(answers);
    TSortStatistics statistics;
    TTargetTable targets;
    targets.MoveFiles = moveFiles;
    targets.SetDirectory(1, targetDirectory);
    TWorkflow workflow(window, statistics, targets);
    if (deleteInstead)
        workflow.DeleteClick();
    else
        workflow.StringGrid1Click();
    if (!window.Warning.empty()) {
        std::fprintf(stderr, "%s\n", window.Warning.c_str());
        return 2;
    }
    return 0;
}

void Snapshot(const std::string &file, const std::string &snapshotDir, int step)
{
    char name[16];
    std::snprintf(name, sizeof name, "/%02d", step);
    std::ifstream in(file, std::ios::binary);
    std::ofstream out(snapshotDir + name, std::ios::binary | std::ios::trunc);
    out << in.rdbuf();
}

// The values a close writes, each different from what the harness stores beforehand, in one batch as the
// main window writes them. With a snapshot directory, each write is also made on its own to a copy of the
// file (the copy is taken after each, as 01 .. 20), so that the harness can check the batch against them.
int WriteSettingsAtClose(const std::string &iniPath, const std::string &snapshotDir)
{
    namespace S = SettingsSchema;
    const std::string oneByOnePath = snapshotDir.empty() ? std::string() : snapshotDir + "/one-by-one.ini";
    if (!oneByOnePath.empty()) {
        std::ifstream in(iniPath, std::ios::binary);
        if (in) {
            std::ofstream out(oneByOnePath, std::ios::binary | std::ios::trunc);
            out << in.rdbuf();
        }
    }
    TIniFile batch(iniPath);
    TIniFile oneByOne(oneByOnePath);
    int step = 0;
    batch.BeginBatch();
    // Writes one key into the batch and, with snapshots, on its own into the copy.
    struct TBoth
    {
        TIniFile &Batch;
        TIniFile *OneByOne;
        void WriteInteger(std::string_view section, std::string_view key, int32_t value)
        {
            Batch.WriteInteger(section, key, value);
            if (OneByOne)
                OneByOne->WriteInteger(section, key, value);
        }
        void WriteBool(std::string_view section, std::string_view key, bool value)
        {
            Batch.WriteBool(section, key, value);
            if (OneByOne)
                OneByOne->WriteBool(section, key, value);
        }
        void WriteString(std::string_view section, std::string_view key, std::string_view value)
        {
            Batch.WriteString(section, key, value);
            if (OneByOne)
                OneByOne->WriteString(section, key, value);
        }
    } ini{batch, oneByOnePath.empty() ? nullptr : &oneByOne};
    auto done = [&] {
        if (!snapshotDir.empty())
            Snapshot(oneByOnePath, snapshotDir, ++step);
    };
    ini.WriteInteger(S::Top.Section, S::Top.Key, 321);
    done();
    ini.WriteInteger(S::Left.Section, S::Left.Key, 654);
    done();
    ini.WriteBool(S::DeleteOnConvert.Section, S::DeleteOnConvert.Key, true);
    done();
    ini.WriteBool(S::ShowStatistics.Section, S::ShowStatistics.Key, true);
    done();
    ini.WriteString(S::CurrentDirectory.Section, S::CurrentDirectory.Key, "/home/new/photos");
    done();
    ini.WriteBool(S::ExtendedFileFormats.Section, S::ExtendedFileFormats.Key, true);
    done();
    ini.WriteBool(S::UseTargets.Section, S::UseTargets.Key, true);
    done();
    ini.WriteBool(S::MoveFiles.Section, S::MoveFiles.Key, true);
    done();
    ini.WriteInteger(S::TotalFilesDeleted.Section, S::TotalFilesDeleted.Key, 1234);
    done();
    ini.WriteString(S::TotalSpaceDeleted.Section, S::TotalSpaceDeleted.Key, "56.25");
    done();
    ini.WriteInteger(S::TotalFilesTransfered.Section, S::TotalFilesTransfered.Key, 4321);
    done();
    ini.WriteString(S::TotalSpaceTransfered.Section, S::TotalSpaceTransfered.Key, "78.5");
    done();
    for (int slot = 0; slot < 4; ++slot) {
        ini.WriteString(S::TargetName[slot].Section, S::TargetName[slot].Key,
                        "New name " + std::to_string(slot + 1));
        done();
        ini.WriteString(S::TargetDirectory[slot].Section, S::TargetDirectory[slot].Key,
                        "/home/new/target" + std::to_string(slot + 1));
        done();
    }
    batch.CommitBatch();
    return 0;
}

int Usage()
{
    std::fprintf(stderr, "usage: fault_driver copy|move|overwrite|rename|delete|settings ARGS...\n");
    return 3;
}

int Run(const std::vector<std::string> &args)
{
    if (args.size() < 2)
        return Usage();
    const std::string &op = args[0];
    if (op == "copy" && args.size() == 3) {
        CopyFile(args[1], args[2]);
        return 0;
    }
    if (op == "move" && args.size() == 3)
        return RunWorkflow(args[1], args[2], true, {}, false);
    if (op == "overwrite" && args.size() == 3)
        return RunWorkflow(args[1], args[2], true,
                           {{DuplicateOverwrite, {}}, {DuplicateOverwrite, {}}, {DuplicateOverwrite, {}}},
                           false);
    if (op == "rename" && args.size() == 4)
        return RunWorkflow(args[1], args[2], false, {{DuplicateRename, args[3]}}, false);
    if (op == "delete" && args.size() == 2)
        return RunWorkflow(args[1], {}, false, {}, true);
    if (op == "settings" && (args.size() == 2 || args.size() == 3))
        return WriteSettingsAtClose(args[1], args.size() == 3 ? args[2] : std::string());
    return Usage();
}

} // namespace

int main(int argc, char **argv)
{
    try {
        return Run(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const std::exception &error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
}
