#include "core/Workflow.h"

#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "core/FileErrors.h"
#include "core/SortStatistics.h"
#include "core/TargetTable.h"
#include "core/test_workflow_window.h"

namespace {

const std::string Incoming(5000, 'N'); // 4 k
const std::string Old(3000, 'o');

// Names the content of a file so that a failure reads "old" rather than 5000 bytes of it.
std::string Holds(const std::string &path)
{
    if (!Exists(path))
        return "nothing";
    const std::string content = ReadFile(path);
    return content == Incoming ? "incoming"
           : content == Old    ? "old"
                               : std::to_string(content.size()) + " bytes";
}

// A browsed directory "src" holding a.jpg, b.jpg (current, the incoming file) and c.jpg, and a target
// directory "t1" in slot 1 (the grid's top-left cell).
struct TScene
{
    TTempDir Root;
    std::string Src = Root / "src";
    std::string Target = Root / "t1";
    TFakeWorkflowWindow Window;
    TSortStatistics Statistics;
    TTargetTable Targets;
    TWorkflow Workflow{Window, Statistics, Targets};

    TScene()
    {
        ::mkdir(Src.c_str(), 0755);
        ::mkdir(Target.c_str(), 0755);
        WriteFile(Src + "/a.jpg", "aaaa");
        WriteFile(Src + "/b.jpg", Incoming);
        WriteFile(Src + "/c.jpg", "cccc");
        Targets.SetDirectory(1, Target);
        Window.Open(Src, 1);
    }
};

struct TWorkflowTest : ::testing::Test, TScene
{
};

// What the target holds under the incoming file's name after the transfer.
enum class THolds { Nothing, Incoming, Old };

struct TTransferCase
{
    const char *Name;
    bool Move;
    bool Clash;
    std::vector<TDuplicateAnswer> Answers;
    bool SourceRemains;
    THolds TargetHolds;
    const char *RenamedTo; // the name the incoming file has in the target, or nullptr
    int Deleted;
    int Transfered;
    const char *Warning; // nullptr for none
    bool Refreshed;
};

const std::vector<TTransferCase> TransferCases = {
    // name              move   clash  answers           remains target           renamed   del tr warning
    // refr
    {"copy", false, false, {}, true, THolds::Incoming, nullptr, 0, 1, nullptr, false},
    {"move", true, false, {}, false, THolds::Incoming, nullptr, 0, 1, nullptr, true},
    {"copy delete", false, true, {{7, ""}}, false, THolds::Old, nullptr, 1, 0, nullptr, true},
    {"move delete", true, true, {{7, ""}}, false, THolds::Old, nullptr, 1, 0, nullptr, true},
    {"copy overwrite", false, true, {{6, ""}}, true, THolds::Incoming, nullptr, 0, 1, nullptr, false},
    {"move overwrite", true, true, {{6, ""}}, false, THolds::Incoming, nullptr, 0, 1, nullptr, true},
    {"copy rename", false, true, {{4, "new.jpg"}}, false, THolds::Old, "new.jpg", 0, 1, nullptr, true},
    {"move rename", true, true, {{4, "new.jpg"}}, false, THolds::Old, "new.jpg", 0, 1, nullptr, true},
    {"copy close box", false, true, {{2, "x.jpg"}}, true, THolds::Old, nullptr, 0, 0, nullptr, false},
    {"move close box", true, true, {{2, "x.jpg"}}, true, THolds::Old, nullptr, 0, 0, nullptr, false},
    {"move other result", true, true, {{1, "x.jpg"}}, true, THolds::Old, nullptr, 0, 0, nullptr, false},
    {"rename onto existing",
     true,
     true,
     {{4, "other.jpg"}},
     true,
     THolds::Old,
     nullptr,
     0,
     0,
     RenameFailedWarning,
     false},
    {"rename empty name",
     false,
     true,
     {{4, ""}},
     true,
     THolds::Old,
     nullptr,
     0,
     0,
     RenameFailedWarning,
     false},
};

TEST(TWorkflow, TransferOutcomes)
{
    for (const TTransferCase &c : TransferCases) {
        SCOPED_TRACE(c.Name);
        TScene f;
        f.Targets.MoveFiles = c.Move;
        WriteFile(f.Target + "/other.jpg", "keep me");
        if (c.Clash)
            WriteFile(f.Target + "/b.jpg", Old);
        f.Window.Answers.assign(c.Answers.begin(), c.Answers.end());

        f.Workflow.StringGrid1Click();

        EXPECT_EQ(Exists(f.Src + "/b.jpg"), c.SourceRemains);
        EXPECT_EQ(Holds(f.Target + "/b.jpg"), c.TargetHolds == THolds::Incoming ? "incoming" : "old");
        if (c.RenamedTo) {
            EXPECT_EQ(Holds(f.Target + "/" + c.RenamedTo), "incoming");
        }
        EXPECT_EQ(ReadFile(f.Target + "/other.jpg"), "keep me");
        EXPECT_EQ(f.Window.Asked.size(), c.Clash ? 1u : 0u);
        if (c.Clash) {
            EXPECT_EQ(f.Window.Asked[0], f.Target + "/b.jpg");
        }

        EXPECT_EQ(f.Statistics.TotalFilesDeleted, c.Deleted);
        EXPECT_EQ(f.Statistics.TotalFilesTransfered, c.Transfered);
        EXPECT_EQ(f.Window.Label4, c.Deleted ? "Space saved: 4 k" : "Space saved:");
        EXPECT_EQ(f.Window.Label6, c.Transfered ? "K Transfered: 4 k" : "K Transfered:");
        EXPECT_EQ(f.Window.Label7, c.Transfered ? "# Transfered: 1" : "# Transfered:");

        ASSERT_EQ(f.Window.Warnings.size(), c.Warning ? 1u : 0u);
        if (c.Warning) {
            EXPECT_EQ(f.Window.Warnings[0].first, c.Warning);
            EXPECT_EQ(f.Window.Warnings[0].second, TWarningButton::Ok);
        }
        EXPECT_EQ(f.Window.Refreshes, c.Refreshed ? 1 : 0);
        // After a refresh the file that followed is current; otherwise the same file stays selected.
        EXPECT_EQ(f.Window.CurrentEntry(), c.Refreshed ? "c.jpg" : "b.jpg");
    }
}

// Overwrite answered twice because the old file refuses deletion the first time: the second run meets the
// clash again; one transfer is recorded in the end.
TEST_F(TWorkflowTest, OverwriteRunsAgainUntilTheOldFileIsGone)
{
    Targets.MoveFiles = true;
    WriteFile(Target + "/b.jpg", Old);
    ::chmod((Target + "/b.jpg").c_str(), 0444);
    Window.Answers = {{6, ""}, {2, ""}};
    Workflow.StringGrid1Click();
    EXPECT_EQ(Window.Asked.size(), 2u);
    EXPECT_EQ(Holds(Target + "/b.jpg"), "old");
    EXPECT_TRUE(Exists(Src + "/b.jpg"));
    EXPECT_EQ(Statistics.TotalFilesTransfered, 0);

    ::chmod((Target + "/b.jpg").c_str(), 0644);
    Window.Answers = {{6, ""}};
    Workflow.StringGrid1Click();
    EXPECT_EQ(Holds(Target + "/b.jpg"), "incoming");
    EXPECT_FALSE(Exists(Src + "/b.jpg"));
    EXPECT_EQ(Statistics.TotalFilesTransfered, 1);
    EXPECT_EQ(Window.Label7, "# Transfered: 1");
}

// The directory checks: the same directory in any spelling gives "Source and destination are the same!"
// (checked before the directory is tested), anything that is not an existing directory "Directory is not
// valid!". Either way nothing is recorded or touched.
TEST_F(TWorkflowTest, TargetDirectoryGuards)
{
    ASSERT_EQ(::symlink(Src.c_str(), (Root / "link").c_str()), 0);
    // Through "away", the kernel reaches Root/elsewhere; written out without the link, the same text names
    // Src.
    ::mkdir((Root / "elsewhere").c_str(), 0755);
    ::mkdir((Root / "elsewhere/deep").c_str(), 0755);
    ASSERT_EQ(::symlink((Root / "elsewhere/deep").c_str(), (Src + "/away").c_str()), 0);
    WriteFile(Root / "plainfile", "x");
    struct TGuardCase
    {
        std::string Target;
        const char *Warning;
        TWarningButton Button;
    };
    const std::vector<TGuardCase> cases = {
        {Src, SameDirectoryWarning, TWarningButton::Abort},
        {Src + "/", SameDirectoryWarning, TWarningButton::Abort},
        {Src + "/.", SameDirectoryWarning, TWarningButton::Abort},
        {Root / "t1/../src", SameDirectoryWarning, TWarningButton::Abort},
        {Root / "link", SameDirectoryWarning, TWarningButton::Abort},
        {Src + "/away/..", SameDirectoryWarning, TWarningButton::Abort}, // the copy would land on its source
        {".", SameDirectoryWarning, TWarningButton::Abort},              // relative to the working directory
        {"Undefined", InvalidDirectoryWarning, TWarningButton::Ok},
        {"", InvalidDirectoryWarning, TWarningButton::Ok},
        {Root / "missing", InvalidDirectoryWarning, TWarningButton::Ok},
        {Root / "plainfile", InvalidDirectoryWarning, TWarningButton::Ok},
    };
    const std::string cwd = std::filesystem::current_path().string();
    ASSERT_EQ(::chdir(Src.c_str()), 0);
    for (bool move : {false, true}) {
        for (const TGuardCase &c : cases) {
            SCOPED_TRACE(c.Target + (move ? " move" : " copy"));
            Targets.MoveFiles = move;
            Targets.SetDirectory(1, c.Target);
            Window.Warnings.clear();
            Window.Answers = {{6, ""}};
            Workflow.StringGrid1Click();
            ASSERT_EQ(Window.Warnings.size(), 1u);
            EXPECT_EQ(Window.Warnings[0].first, c.Warning);
            EXPECT_EQ(Window.Warnings[0].second, c.Button);
            EXPECT_TRUE(Window.Asked.empty());
            EXPECT_EQ(Holds(Src + "/b.jpg"), "incoming");
        }
    }
    ASSERT_EQ(::chdir(cwd.c_str()), 0);
    EXPECT_EQ(Statistics.TotalFilesTransfered, 0);
    EXPECT_EQ(Window.Label7, "# Transfered:");
    EXPECT_EQ(Window.Refreshes, 0);
}

TEST_F(TWorkflowTest, MoveOfTheSecondOfFiveSelectsTheFileThatWasThird)
{
    WriteFile(Src + "/d.jpg", "dddd");
    WriteFile(Src + "/e.jpg", "eeee");
    Window.Open(Src, 1);
    Targets.MoveFiles = true;
    Workflow.StringGrid1Click();
    EXPECT_EQ(Window.Entries, (std::vector<std::string>{"a.jpg", "c.jpg", "d.jpg", "e.jpg"}));
    EXPECT_EQ(Window.Index, 1);
    EXPECT_EQ(Window.CurrentEntry(), "c.jpg");
    EXPECT_EQ(Window.PreviewFile, Src + "/c.jpg");
}

// Deleting: the file goes, the next one becomes current; deleting the last entry leaves none selected.
TEST_F(TWorkflowTest, DeleteWalksDownTheList)
{
    Workflow.DeleteClick();
    EXPECT_FALSE(Exists(Src + "/b.jpg"));
    EXPECT_EQ(Window.CurrentEntry(), "c.jpg");
    EXPECT_EQ(Window.Label4, "Space saved: 4 k");
    Workflow.DeleteClick();
    EXPECT_EQ(Window.Index, -1);
    EXPECT_EQ(Window.Entries, std::vector<std::string>{"a.jpg"});
    EXPECT_EQ(Statistics.TotalFilesDeleted, 2);
    EXPECT_EQ(Window.Label4, "Space saved: 4 k"); // c.jpg has 4 bytes
}

// A file that refuses deletion says so, naming the file and the reason; nothing is recorded, the labels and
// the list stay, and the file stays current. In move mode the copy is made and recorded, and the source
// stays.
TEST(TWorkflow, RefusedDeletionIsReportedAndNotRecorded)
{
    for (bool move : {false, true}) {
        SCOPED_TRACE(move ? "move" : "delete");
        TScene f;
        f.Targets.MoveFiles = move;
        ::chmod((f.Src + "/b.jpg").c_str(), 0444);
        try {
            if (move)
                f.Workflow.StringGrid1Click();
            else
                f.Workflow.DeleteClick();
            ADD_FAILURE() << "no error raised";
        } catch (const EDeleteError &error) {
            EXPECT_EQ(std::string(error.what()),
                      "Cannot delete file " + f.Src + "/b.jpg: the file is read-only");
        }
        EXPECT_EQ(Holds(f.Src + "/b.jpg"), "incoming");
        EXPECT_EQ(f.Statistics.TotalFilesDeleted, 0);
        EXPECT_EQ(f.Window.Label4, "Space saved:");
        EXPECT_EQ(f.Statistics.TotalFilesTransfered, move ? 1 : 0);
        EXPECT_EQ(Holds(f.Target + "/b.jpg"), move ? "incoming" : "nothing");
        EXPECT_EQ(f.Window.Refreshes, 0);
        EXPECT_EQ(f.Window.CurrentEntry(), "b.jpg");
    }
}

// Overwrite replaces the old file's name in one step and leaves nothing else in the target: a symbolic
// link in the way is replaced itself, never the file it points to.
TEST_F(TWorkflowTest, OverwriteReplacesTheOldNameOnly)
{
    WriteFile(Root / "elsewhere.jpg", Old);
    ASSERT_EQ(::symlink((Root / "elsewhere.jpg").c_str(), (Target + "/b.jpg").c_str()), 0);
    Window.Answers = {{6, ""}};
    Workflow.StringGrid1Click();
    struct stat st
    {
    };
    ASSERT_EQ(::lstat((Target + "/b.jpg").c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(Holds(Target + "/b.jpg"), "incoming");
    EXPECT_EQ(Holds(Root / "elsewhere.jpg"), "old");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Target), {}), 1);
    EXPECT_EQ(Statistics.TotalFilesTransfered, 1);
}

// With no file selected, or with the selected file gone from the disk, neither action records or does
// anything.
TEST_F(TWorkflowTest, NoCurrentFileDoesNothing)
{
    Targets.MoveFiles = true;
    for (bool vanished : {false, true}) {
        SCOPED_TRACE(vanished ? "file vanished" : "no selection");
        Window.Open(Src, 1);
        if (vanished)
            ::rename((Src + "/b.jpg").c_str(), (Root / "b.jpg").c_str());
        else
            Window.Select(-1);
        Workflow.DeleteClick();
        Workflow.StringGrid1Click();
        EXPECT_EQ(Statistics.TotalFilesDeleted, 0);
        EXPECT_EQ(Statistics.TotalFilesTransfered, 0);
        EXPECT_EQ(Window.Label4, "Space saved:");
        EXPECT_EQ(Window.Label7, "# Transfered:");
        EXPECT_EQ(Window.Refreshes, 0);
        EXPECT_FALSE(Exists(Target + "/b.jpg"));
        EXPECT_TRUE(Window.Warnings.empty());
    }
}

// A preview that kept an earlier file's values: the file's own length is recorded, never the stale one.
TEST_F(TWorkflowTest, StalePreviewSizeIsNotRecorded)
{
    for (bool stale : {false, true}) {
        SCOPED_TRACE(stale ? "stale" : "current");
        TScene f;
        f.Window.PreviewLoaded = !stale;
        f.Window.PreviewSize = stale ? 10 * 1024 * 1024 : 2048; // the preview's own figure when current
        f.Workflow.StringGrid1Click();
        f.Workflow.DeleteClick();
        EXPECT_EQ(f.Window.Label6, stale ? "K Transfered: 4 k" : "K Transfered: 2 k");
        EXPECT_EQ(f.Window.Label4, stale ? "Space saved: 4 k" : "Space saved: 2 k");
    }
}

// A copy that cannot create its file goes on to the caller as EFCreateError: nothing recorded, labels
// unchanged, nothing deleted, no refresh.
TEST_F(TWorkflowTest, FailedCopyInMoveModeKeepsTheSource)
{
    Targets.MoveFiles = true;
    ::mkdir((Target + "/b.jpg").c_str(), 0755); // a directory of that name: no clash, the copy fails
    EXPECT_THROW(Workflow.StringGrid1Click(), EFCreateError);
    EXPECT_EQ(Holds(Src + "/b.jpg"), "incoming");
    EXPECT_EQ(Statistics.TotalFilesTransfered, 0);
    EXPECT_EQ(Window.Label6, "K Transfered:");
    EXPECT_EQ(Window.Refreshes, 0);
    EXPECT_EQ(Window.CurrentEntry(), "b.jpg");
}

} // namespace
