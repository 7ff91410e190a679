// The Trash, undo and companion groups of the workflow, on real files with the real Trash (GIO), in a
// home made for the test.
#include "core/Workflow.h"

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "core/Companions.h"
#include "core/FileErrors.h"
#include "base/Paths.h"
#include "core/FileOps.h"
#include "core/SortStatistics.h"
#include "core/TargetTable.h"
#include "core/test_workflow_window.h"
#include "desktop/DesktopTrash.h"

namespace {

// HOME and XDG_DATA_HOME of this process, set before the Trash is first used (GLib reads them once).
std::string Home;

class THomeEnvironment : public ::testing::Environment
{
  public:
    void SetUp() override
    {
        Home = home_.Path();
        ::setenv("HOME", Home.c_str(), 1);
        ::setenv("XDG_DATA_HOME", (Home + "/.local/share").c_str(), 1);
        ::setenv("GIO_USE_VFS", "local", 1);
    }

  private:
    TTempDir home_;
};
const auto *const HomeEnvironment = ::testing::AddGlobalTestEnvironment(new THomeEnvironment);

std::vector<std::string> ListDirectoryNames(const std::string &dir)
{
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto &entry : std::filesystem::directory_iterator(dir, ec))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::string TrashDir()
{
    return Home + "/.local/share/Trash";
}

// Every file under dir (recursively, dot-files included) with its bytes; .trashinfo files by name only,
// since their DeletionDate differs between runs.
std::map<std::string, std::string> Snapshot(const std::string &dir)
{
    std::map<std::string, std::string> files;
    std::error_code ec;
    for (const auto &entry : std::filesystem::recursive_directory_iterator(dir, ec))
        if (entry.is_regular_file()) {
            const std::string path = entry.path().string();
            files[path] = path.ends_with(".trashinfo") ? std::string() : ReadFile(path);
        }
    return files;
}

// A browsed directory "src" under the test's home with a.jpg, b.jpg (current) and c.jpg, a target "t1".
struct TUndoScene
{
    TTempDir Root;
    std::string Base = Home + "/" + ExtractName(Root.Path());
    std::string Src = Base + "/src";
    std::string Target = Base + "/t1";
    TFakeWorkflowWindow Window;
    TSortStatistics Statistics;
    TTargetTable Targets;
    TDesktopTrash Trash;
    TWorkflowSession Session;
    TWorkflow Workflow{Window, Statistics, Targets, &Session};

    TUndoScene()
    {
        ::mkdir(Base.c_str(), 0755);
        ::mkdir(Src.c_str(), 0755);
        ::mkdir(Target.c_str(), 0755);
        WriteFile(Src + "/a.jpg", "aaaa");
        WriteFile(Src + "/b.jpg", std::string(5000, 'N'));
        WriteFile(Src + "/c.jpg", "cccc");
        Targets.SetDirectory(1, Target);
        Session.Trash = &Trash;
        Statistics.TotalSpaceDeleted = Real48::FromExtended(0.1L);
        Statistics.TotalSpaceTransfered = Real48::FromExtended(1.0L / 3.0L);
        Window.Open(Src, 1);
    }
    ~TUndoScene() { std::filesystem::remove_all(Base); }
    std::map<std::string, std::string> Disk() const
    {
        auto all = Snapshot(Base);
        for (auto &[path, bytes] : Snapshot(TrashDir()))
            all[path] = bytes;
        return all;
    }
};

void ExpectSameStatistics(const TSortStatistics &a, const TSortStatistics &b)
{
    EXPECT_EQ(a.SpaceSavedK, b.SpaceSavedK);
    EXPECT_EQ(a.TransferedK, b.TransferedK);
    EXPECT_EQ(a.TransferedCount, b.TransferedCount);
    EXPECT_EQ(a.TotalFilesDeleted, b.TotalFilesDeleted);
    EXPECT_EQ(a.TotalFilesTransfered, b.TotalFilesTransfered);
    EXPECT_TRUE(a.TotalSpaceDeleted == b.TotalSpaceDeleted);
    EXPECT_TRUE(a.TotalSpaceTransfered == b.TotalSpaceTransfered);
}

// The URL-encoded Path of a .trashinfo.
std::string TrashInfoPath(const std::string &infoFile)
{
    const std::string text = ReadFile(infoFile);
    const std::size_t at = text.find("\nPath=");
    if (at == std::string::npos)
        return {};
    std::string encoded = text.substr(at + 6, text.find('\n', at + 6) - at - 6);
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

struct TActionCase
{
    const char *Name;
    bool Move;
    bool Clash;
    TDuplicateAnswer Answer;
    bool Delete;
};

class TUndoAction : public ::testing::TestWithParam<TActionCase>
{
};

// Each action, then Ctrl+Z: the disk (source, target, Trash) and every counter are as before the action,
// the labels show the counters, and the photo is current again.
TEST_P(TUndoAction, UndoLeavesEverythingAsBefore)
{
    const TActionCase &c = GetParam();
    TUndoScene f;
    f.Targets.MoveFiles = c.Move;
    if (c.Clash)
        WriteFile(f.Target + "/a.jpg", "old file");
    // An earlier action that stays: its counters must survive the undo.
    f.Workflow.DeleteClick();
    f.Window.Open(f.Src, 0);
    f.Window.Answers = {c.Answer};
    const auto before = f.Disk();
    const TSortStatistics statistics = f.Statistics;
    const std::string label4 = f.Window.Label4;

    if (c.Delete)
        f.Workflow.DeleteClick();
    else
        f.Workflow.StringGrid1Click();
    ASSERT_TRUE(f.Window.Warnings.empty()) << f.Window.Warnings[0].first;
    ASSERT_NE(f.Disk(), before);
    ASSERT_EQ(f.Session.Journal.Size(), 2u);

    EXPECT_TRUE(f.Workflow.UndoClick());
    EXPECT_TRUE(f.Window.Warnings.empty());
    EXPECT_EQ(f.Disk(), before);
    ExpectSameStatistics(f.Statistics, statistics);
    EXPECT_EQ(f.Window.Label4, label4);
    EXPECT_EQ(f.Window.Label7, "# Transfered: 0");
    EXPECT_EQ(f.Window.CurrentEntry(), "a.jpg");
    EXPECT_EQ(f.Session.Journal.Size(), 1u);

    // And the earlier delete comes back too.
    EXPECT_TRUE(f.Workflow.UndoClick());
    EXPECT_EQ(ReadFile(f.Src + "/b.jpg"), std::string(5000, 'N'));
    EXPECT_EQ(f.Window.CurrentEntry(), "b.jpg");
    EXPECT_EQ(f.Statistics.TotalFilesDeleted, 0);
    EXPECT_FALSE(f.Workflow.UndoClick());
}

INSTANTIATE_TEST_SUITE_P(Actions, TUndoAction,
                         ::testing::Values(TActionCase{"delete", false, false, {}, true},
                                           TActionCase{"copy", false, false, {}, false},
                                           TActionCase{"move", true, false, {}, false},
                                           TActionCase{"copy_overwrite", false, true, {6, ""}, false},
                                           TActionCase{"move_overwrite", true, true, {6, ""}, false},
                                           TActionCase{"rename", false, true, {4, "new.jpg"}, false},
                                           TActionCase{"clash_delete", true, true, {7, ""}, false}),
                         [](const auto &info) { return std::string(info.param.Name); });

// Odd names go into the Trash with a .trashinfo that names them, and come back byte for byte.
class TTrashNames : public ::testing::TestWithParam<std::string>
{
};

TEST_P(TTrashNames, RoundTrip)
{
    TUndoScene f;
    const std::string name = GetParam();
    const std::string path = f.Src + "/" + name;
    WriteFile(path, "odd " + name);
    f.Window.Open(f.Src, -1);
    f.Window.Index = static_cast<int>(std::find(f.Window.Entries.begin(), f.Window.Entries.end(), name) -
                                      f.Window.Entries.begin());
    f.Window.Select(f.Window.Index);
    ASSERT_EQ(f.Window.CurrentEntry(), name);

    f.Workflow.DeleteClick();
    ASSERT_FALSE(Exists(path));
    const TTrashedFile trashed = f.Session.Journal.Newest().Steps.at(0).Trash;
    EXPECT_EQ(ReadFile(trashed.TrashedPath), "odd " + name);
    EXPECT_EQ(trashed.TrashedPath.rfind(TrashDir() + "/files/", 0), 0u);
    EXPECT_EQ(TrashInfoPath(trashed.InfoPath), path);

    f.Workflow.UndoClick();
    EXPECT_EQ(ReadFile(path), "odd " + name);
    EXPECT_FALSE(Exists(trashed.TrashedPath));
    EXPECT_FALSE(Exists(trashed.InfoPath));
    EXPECT_EQ(f.Window.CurrentEntry(), name);
}

INSTANTIATE_TEST_SUITE_P(Names, TTrashNames,
                         ::testing::Values(std::string("with space.jpg"), std::string("new\nline.jpg"),
                                           std::string("latin1 \xe9t\xe9.jpg"),
                                           std::string("%25 percent.jpg")));

// Two deletes, two undos: both come back; the second undo brings back the first delete.
TEST(TUndo, TwoDeletesComeBackInReverseOrder)
{
    TUndoScene f;
    f.Workflow.DeleteClick();
    f.Workflow.DeleteClick();
    EXPECT_EQ(f.Window.Entries, std::vector<std::string>{"a.jpg"});
    f.Workflow.UndoClick();
    EXPECT_EQ(f.Window.CurrentEntry(), "c.jpg");
    f.Workflow.UndoClick();
    EXPECT_EQ(f.Window.CurrentEntry(), "b.jpg");
    EXPECT_EQ(ReadFile(f.Src + "/c.jpg"), "cccc");
    EXPECT_EQ(ReadFile(f.Src + "/b.jpg"), std::string(5000, 'N'));
    EXPECT_EQ(f.Statistics.TotalFilesDeleted, 0);
    EXPECT_TRUE(f.Statistics.TotalSpaceDeleted == Real48::FromExtended(0.1L));
}

// Undo never replaces a file: with the old path taken, a warning names it, nothing moves, and the action
// can be undone once the path is free again.
TEST(TUndo, ATakenPathBlocksTheUndo)
{
    TUndoScene f;
    f.Workflow.DeleteClick();
    WriteFile(f.Src + "/b.jpg", "newcomer");
    EXPECT_TRUE(f.Workflow.UndoClick());
    ASSERT_EQ(f.Window.Warnings.size(), 1u);
    EXPECT_EQ(f.Window.Warnings[0].first, UndoBlockedWarning(f.Src + "/b.jpg"));
    EXPECT_EQ(ReadFile(f.Src + "/b.jpg"), "newcomer");
    EXPECT_EQ(f.Session.Journal.Size(), 1u);
    EXPECT_EQ(f.Statistics.TotalFilesDeleted, 1);

    ::unlink((f.Src + "/b.jpg").c_str());
    EXPECT_TRUE(f.Workflow.UndoClick());
    EXPECT_EQ(ReadFile(f.Src + "/b.jpg"), std::string(5000, 'N'));
    EXPECT_EQ(f.Session.Journal.Size(), 0u);
}

// A copy changed since the program wrote it is the user's: the undo leaves it and reverts the counters.
TEST(TUndo, AChangedCopyStays)
{
    TUndoScene f;
    f.Workflow.StringGrid1Click();
    WriteFile(f.Target + "/b.jpg", "edited since");
    f.Workflow.UndoClick();
    EXPECT_EQ(ReadFile(f.Target + "/b.jpg"), "edited since");
    EXPECT_EQ(f.Statistics.TotalFilesTransfered, 0);
}

// "Delete to Trash" clear: the delete is for good and cannot be undone; a read-only file is not
// trashed either.
TEST(TUndo, PermanentDeleteAndReadOnlyFiles)
{
    TUndoScene f;
    f.Session.DeleteToTrash = false;
    f.Workflow.DeleteClick();
    EXPECT_FALSE(Exists(f.Src + "/b.jpg"));
    EXPECT_FALSE(f.Workflow.CanUndo());

    f.Session.DeleteToTrash = true;
    ::chmod((f.Src + "/c.jpg").c_str(), 0444);
    f.Window.Open(f.Src, 1);
    try {
        f.Workflow.DeleteClick();
        ADD_FAILURE() << "no error raised";
    } catch (const EDeleteError &error) {
        EXPECT_EQ(std::string(error.what()), "Cannot delete file " + f.Src + "/c.jpg: the file is read-only");
    }
    EXPECT_TRUE(Exists(f.Src + "/c.jpg"));
    EXPECT_EQ(f.Statistics.TotalFilesDeleted, 1);
    EXPECT_EQ(f.Window.CurrentEntry(), "c.jpg");
}

TEST(TCompanions, Names)
{
    struct TCase
    {
        const char *Photo;
        const char *Name;
        bool Companion;
    };
    const TCase cases[] = {
        {"IMG_1.JPG", "IMG_1.CR2", true},      {"IMG_1.JPG", "img_1.nef", true},
        {"IMG_1.JPG", "IMG_1.xmp", true},      {"IMG_1.JPG", "IMG_1.JPG.xmp", true},
        {"IMG_1.JPG", "IMG_1.CR2.XMP", true},  {"IMG_1.JPG", "IMG_1.pp3", true},
        {"IMG_1.JPG", "IMG_1.3fr", true},      {"IMG_1.JPG", "IMG_10.CR2", false},
        {"IMG_1.JPG", "IMG_1.png", false},     {"IMG_1.JPG", "IMG_1.JPG", false},
        {"IMG_1.JPG", ".IMG_1.CR2", false},    {"IMG_1.JPG", "IMG_1.png.xmp", false},
        {"IMG_1.JPG", "IMG_1.tif.CR2", false}, {"a.b.jpg", "a.b.dng", true},
    };
    for (const TCase &c : cases)
        EXPECT_EQ(IsCompanionName(c.Photo, c.Name), c.Companion) << c.Photo << " / " << c.Name;
    EXPECT_EQ(RenamedMember("IMG_1.JPG", "Beach.jpg", "IMG_1.JPG"), "Beach.jpg");
    EXPECT_EQ(RenamedMember("IMG_1.JPG", "Beach.jpg", "img_1.CR2"), "Beach.CR2");
    EXPECT_EQ(RenamedMember("IMG_1.JPG", "Beach.jpg", "IMG_1.JPG.xmp"), "Beach.JPG.xmp");
    EXPECT_EQ(RenamedMember("IMG_1.JPG", "Beach", "IMG_1.xmp"), "Beach.xmp");
}

// A photo with its RAW and sidecars in a folder with a look-alike.
struct TGroupScene : TUndoScene
{
    TGroupScene()
    {
        for (const char *name : {"a.jpg", "b.jpg", "c.jpg"})
            ::unlink((Src + "/" + name).c_str());
        WriteFile(Src + "/IMG_1.JPG", std::string(3000, 'j'));
        WriteFile(Src + "/IMG_1.CR2", std::string(9000, 'r'));
        WriteFile(Src + "/IMG_1.xmp", "<xmp/>");
        WriteFile(Src + "/IMG_10.CR2", "not a companion");
        Window.Open(Src, 0);
    }
    bool InSource(const char *name) const { return Exists(Src + "/" + name); }
    bool InTarget(const char *name) const { return Exists(Target + "/" + name); }
};

// The group moves, is counted once with the sum of sizes, and comes back together.
TEST(TCompanionGroup, MoveAndUndo)
{
    TGroupScene f;
    f.Targets.MoveFiles = true;
    ASSERT_EQ(f.Window.CurrentEntry(), "IMG_1.CR2"); // sorted: IMG_1.CR2, IMG_1.JPG, ...
    f.Window.Select(1);
    const auto before = f.Disk();
    f.Workflow.StringGrid1Click();
    for (const char *name : {"IMG_1.JPG", "IMG_1.CR2", "IMG_1.xmp"}) {
        EXPECT_TRUE(f.InTarget(name)) << name;
        EXPECT_FALSE(f.InSource(name)) << name;
    }
    EXPECT_TRUE(f.InSource("IMG_10.CR2"));
    EXPECT_EQ(f.Statistics.TotalFilesTransfered, 1);
    EXPECT_EQ(f.Statistics.TransferedK, (3000 + 9000 + 6) / 1024);

    f.Workflow.UndoClick();
    EXPECT_EQ(f.Disk(), before);
    EXPECT_EQ(f.Window.CurrentEntry(), "IMG_1.JPG");
}

// Delete, rename and a clash on a companion act on the whole group.
TEST(TCompanionGroup, DeleteRenameAndCompanionClash)
{
    TGroupScene f;
    f.Window.Select(1);
    const auto before = f.Disk();
    f.Workflow.DeleteClick();
    EXPECT_FALSE(f.InSource("IMG_1.CR2"));
    EXPECT_FALSE(f.InSource("IMG_1.xmp"));
    EXPECT_EQ(f.Statistics.SpaceSavedK, (3000 + 9000 + 6) / 1024);
    f.Workflow.UndoClick();
    EXPECT_EQ(f.Disk(), before);

    // Only the RAW clashes: the dialog asks about the photo; Rename renames every member.
    WriteFile(f.Target + "/IMG_1.CR2", "old raw");
    f.Window.Open(f.Src, 1);
    f.Window.Answers = {{4, "Beach.jpg"}};
    f.Workflow.StringGrid1Click();
    ASSERT_EQ(f.Window.Asked.size(), 1u);
    EXPECT_EQ(f.Window.Asked[0], f.Target + "/IMG_1.CR2");
    EXPECT_EQ(ReadFile(f.Target + "/Beach.jpg"), std::string(3000, 'j'));
    EXPECT_EQ(ReadFile(f.Target + "/Beach.CR2"), std::string(9000, 'r'));
    EXPECT_EQ(ReadFile(f.Target + "/Beach.xmp"), "<xmp/>");
    EXPECT_EQ(ReadFile(f.Target + "/IMG_1.CR2"), "old raw");
    f.Workflow.UndoClick();
    ::unlink((f.Target + "/IMG_1.CR2").c_str());
    EXPECT_EQ(f.Disk(), before);
}

// A failure on one member takes back what was done to the others.
TEST(TCompanionGroup, AFailingMemberUndoesTheOthers)
{
    TGroupScene f;
    f.Window.Select(1);
    f.Targets.MoveFiles = true;
    // IMG_1.xmp cannot be written into the target: a directory holds its name.
    ::mkdir((f.Target + "/IMG_1.xmp").c_str(), 0755);
    const auto before = f.Disk();
    EXPECT_THROW(f.Workflow.StringGrid1Click(), EFCreateError);
    EXPECT_EQ(f.Disk(), before);
    EXPECT_EQ(f.Statistics.TotalFilesTransfered, 0);
    EXPECT_FALSE(f.Workflow.CanUndo());

    // A read-only RAW keeps the whole group from the Trash.
    ::chmod((f.Src + "/IMG_1.CR2").c_str(), 0444);
    EXPECT_THROW(f.Workflow.DeleteClick(), EDeleteError);
    EXPECT_EQ(f.Disk(), before);
}

// On another mount without a usable Trash (GIO declines tmpfs): the user is asked once per run; No keeps
// the file and records nothing, and nothing lands in the home's Trash; Yes deletes for good, without an
// undo.
constexpr const char *MountPointVariable = "DRALVO_TEST_TRASHLESS_MOUNT_AT";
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

void DeleteOnATrashlessMount(const std::string &mountPoint)
{
    if (::mount("dralvo-notrash", mountPoint.c_str(), "tmpfs", 0, "size=1m") != 0) {
        std::perror("mount");
        std::_Exit(MountRefused);
    }
    const std::string src = mountPoint + "/src";
    ::mkdir(src.c_str(), 0755);
    for (const char *name : {"a.jpg", "b.jpg", "c.jpg"})
        WriteFile(src + "/" + name, name);
    TFakeWorkflowWindow window;
    window.Open(src, 1);
    TSortStatistics statistics;
    TTargetTable targets;
    TDesktopTrash trash;
    TWorkflowSession session;
    session.Trash = &trash;
    TWorkflow workflow(window, statistics, targets, &session);
    const auto homeTrashBefore = Snapshot(TrashDir());

    workflow.DeleteClick();
    workflow.DeleteClick();
    EXPECT_EQ(window.AskedDeleteForGood, std::vector<std::string>{src + "/b.jpg"});
    EXPECT_EQ(ReadFile(src + "/b.jpg"), "b.jpg");
    EXPECT_EQ(statistics.TotalFilesDeleted, 0);
    EXPECT_TRUE(window.Warnings.empty());
    EXPECT_FALSE(workflow.CanUndo());
    EXPECT_EQ(window.CurrentEntry(), "b.jpg");
    EXPECT_EQ(Snapshot(TrashDir()), homeTrashBefore);
    EXPECT_EQ(ListDirectoryNames(mountPoint), std::vector<std::string>{"src"});

    TWorkflowSession yes;
    yes.Trash = &trash;
    window.DeleteForGoodAnswers = {true};
    TWorkflow(window, statistics, targets, &yes).DeleteClick();
    EXPECT_FALSE(Exists(src + "/b.jpg"));
    EXPECT_EQ(statistics.TotalFilesDeleted, 1);
    EXPECT_TRUE(yes.Journal.Empty());
    EXPECT_EQ(Snapshot(TrashDir()), homeTrashBefore);
    ::umount(mountPoint.c_str());
}

TEST(TTrashOnAnotherMount, NoTrashAsksOnceAndKeepsTheFile)
{
    if (const char *mountPoint = std::getenv(MountPointVariable)) {
        DeleteOnATrashlessMount(mountPoint);
        return;
    }
    if (RunAndWait({"unshare", "-m", "-r", "true"}) != 0)
        GTEST_SKIP()
            << "no private mount namespace here (unshare -m -r refused); the other-mount case not run";
    TTempDir mountPoint;
    ::setenv(MountPointVariable, mountPoint.Path().c_str(), 1);
    const int status =
        RunAndWait({"unshare", "-m", "-r", std::filesystem::read_symlink("/proc/self/exe").string(),
                    "--gtest_filter=TTrashOnAnotherMount.NoTrashAsksOnceAndKeepsTheFile"});
    ::unsetenv(MountPointVariable);
    if (status == MountRefused)
        GTEST_SKIP() << "mounting a tmpfs was refused; the other-mount case not run";
    EXPECT_EQ(status, 0)
        << "the delete on another mount failed inside the private mount namespace (output above)";
}

} // namespace
