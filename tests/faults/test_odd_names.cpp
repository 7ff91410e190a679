// Photos with awkward names and paths go through the whole road: listed by the file list, previewed,
// moved to a target on another file system, refused a rename across file systems, and deleted.
#include <sys/stat.h>

#include <QBuffer>
#include <QImage>

#include <gtest/gtest.h>

#include "core/FileOps.h"
#include "core/SortStatistics.h"
#include "core/TargetTable.h"
#include "core/Workflow.h"
#include "faults/FaultSupport.h"
#include "forms/toolkit/TFileListBox.h"
#include "preview/ImageLibProgress.h"
#include "preview/TPMultiImage.h"
#include "support/ScopedRestore.h"

namespace {

// The main window's side of the workflow over a real file list and a real preview; only the dialog's
// answer and the warnings are made up.
class TListWindow : public IWorkflowWindow
{
  public:
    // The real file list; its current file name and directory are what the workflow reads as the
    // current file and browsed directory.
    TFileListBox List;
    TPMultiImage Preview;
    // Returned unchanged by every AskDuplicate call; the test replaces it before the second click
    // so the duplicate case takes the rename path.
    TDuplicateAnswer Answer{2, {}};
    // Collects each ShowWarning text in order, so the test can compare the whole sequence at once.
    std::vector<std::string> Warnings;

    TListWindow() { Preview.resize(185, 185); }

    std::string CurrentFileName() const override { return List.FileName(); }
    std::string BrowsedDirectory() const override { return List.Directory(); }
    int SelectedIndex() const override { return List.ItemIndex(); }
    int64_t PreviewFileSize() const override { return Preview.ImageFileSize(); }
    // True only when the preview was last loaded from the list's current full path, which Select
    // keeps in step.
    bool PreviewDescribesCurrentFile() const override { return Preview.ImageName() == List.FileName(); }
    void SetSpaceSavedText(const std::string &) override {}
    void SetTransferedKText(const std::string &) override {}
    void SetTransferedCountText(const std::string &) override {}
    // Rereads the directory, then goes through Select so the preview is reloaded for whatever file
    // now sits at the saved index.
    void RefreshKeepingPosition(int savedIndex) override
    {
        List.Update();
        Select(savedIndex);
    }
    void ShowWarning(const std::string &text, TWarningButton) override { Warnings.push_back(text); }
    int GridCol() const override { return 0; }
    int GridRow() const override { return 0; }
    TDuplicateAnswer AskDuplicate(const std::string &) override { return Answer; }

    // The index must be set first, because the preview loads from the list's file name as it
    // stands after the change.
    void Select(int index)
    {
        List.SetItemIndex(index);
        Preview.SetImageName(List.FileName());
    }
    // Exact byte comparison against the listed names, so names with newlines or non-UTF-8 bytes
    // must come back unaltered; -1 means not listed, which the test uses to confirm deletion.
    int IndexOf(const std::string &name) const
    {
        for (int i = 0; i < List.Count(); ++i)
            if (List.Item(i) == name)
                return i;
        return -1;
    }
};

// Encodes in memory through Qt; if encoding fails the result is empty, which the test rejects
// before any case runs.
std::string SmallJpeg()
{
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG");
    return bytes.toStdString();
}

// A failed stat yields 0, so two unreadable paths compare as the same device and the test falls
// back to the same-file-system expectations.
dev_t DeviceOf(const std::string &path)
{
    struct stat st
    {
    };
    return ::stat(path.c_str(), &st) == 0 ? st.st_dev : 0;
}

// A directory nested deep enough that its path is some 3,600 bytes long.
std::string MakeDeepDirectory(const std::string &base)
{
    // Each of the 30 levels adds a slash and 110 letters, 111 bytes, so the path grows by 3,330
    // bytes beyond base; mkdir results are ignored and the test checks the last directory exists.
    std::string path = base;
    ::mkdir(path.c_str(), 0755);
    for (int level = 0; level < 30; ++level) {
        path += "/" + std::string(110, static_cast<char>('a' + level % 26));
        ::mkdir(path.c_str(), 0755);
    }
    return path;
}

TEST(OddNames, ListedPreviewedMovedAcrossFileSystemsAndDeleted)
{
    // Clears the progress hook for the whole test, so previews load without driving any gauge.
    const testsupport::TScopedHook noProgress(ImageLibProgress, nullptr);
    std::vector<QString> messages;
    const testsupport::TScopedHook information(ImageLibInformation,
                                               [&](const QString &text) { messages.push_back(text); });

    TScratchDir scratch;
    // The target lives under a different base; crossDevice compares st_dev to decide which outcome
    // the rename should have.
    TScratchDir other(FastScratchBase());
    const bool crossDevice = DeviceOf(other.Path()) != DeviceOf(scratch.Path());
    if (!crossDevice)
        std::printf("[ note ] /dev/shm is not another file system here; the targets share the source's\n");
    const std::string jpeg = SmallJpeg();
    ASSERT_FALSE(jpeg.empty());
    const std::string deep = MakeDeepDirectory(scratch.Path() + "/deep");
    ASSERT_TRUE(DirectoryExists(deep));

    struct TCase
    {
        const char *What;
        std::string Directory;
        std::string Name;
    };
    const std::string flat = scratch.Path() + "/flat";
    ::mkdir(flat.c_str(), 0755);
    // The 255-byte case is 251 letters plus ".jpg", exactly 255 bytes.
    const TCase cases[] = {
        {"spaces", flat, "summer holiday 2024.jpg"},
        {"quotes", flat, "it's \"the\" one.jpg"},
        {"leading dash", flat, "-rf.jpg"},
        {"newline", flat, "first\nsecond.jpg"},
        {"non-UTF-8 bytes", flat, "caf\xe9 \xff\xfe.jpg"},
        {"255-byte name", flat, std::string(251, 'n') + ".jpg"},
        {"glob characters", flat, "*?[a].jpg"},
        {"deep path", deep, "deep.jpg"},
    };

    for (const TCase &c : cases) {
        SCOPED_TRACE(c.What);
        const std::string source = c.Directory + "/" + c.Name;
        WriteFileBytes(source, jpeg);
        // Written beside every source so that, once the photo leaves the directory, the test can
        // expect this file to be current.
        WriteFileBytes(c.Directory + "/zz-neighbour.jpg", jpeg);
        const std::string target = other.Path() + "/target";
        // Removed and recreated each case, so the count of files checked at the end belongs to
        // this case alone.
        RemoveTree(target);
        ::mkdir(target.c_str(), 0755);

        TListWindow window;
        window.List.SetMask("*.jpg");
        window.List.SetDirectory(c.Directory);
        const int index = window.IndexOf(c.Name);
        ASSERT_GE(index, 0) << "not listed";
        window.Select(index);
        EXPECT_EQ(window.List.FileName(), source);
        EXPECT_TRUE(window.Preview.LastLoadSucceeded());
        EXPECT_EQ(window.Preview.ImageWidth(), 40);
        EXPECT_EQ(window.Preview.ImageHeight(), 30);
        EXPECT_EQ(window.Preview.ImageFileSize(), static_cast<int64_t>(jpeg.size()));

        // Move: copy to the other file system, then delete; the neighbour becomes current.
        TSortStatistics statistics;
        TTargetTable targets;
        targets.MoveFiles = true;
        targets.SetDirectory(1, target);
        TWorkflow workflow(window, statistics, targets);
        workflow.StringGrid1Click();
        EXPECT_TRUE(window.Warnings.empty());
        EXPECT_EQ(ReadFileBytes(target + "/" + c.Name), jpeg);
        // An empty result means the file could not be read, here because the move deleted the
        // copy's source.
        EXPECT_FALSE(ReadFileBytes(source)) << "the source is still there after the move";
        EXPECT_EQ(window.List.FileName(), c.Directory + "/zz-neighbour.jpg");

        // The same name again meets the moved file; a rename into the other file system is refused.
        WriteFileBytes(source, jpeg);
        window.List.Update();
        window.Select(window.IndexOf(c.Name));
        // The source is written again under the same name, so the copy meets the file already
        // moved into the target.
        window.Answer = {DuplicateRename, "renamed.jpg"};
        workflow.StringGrid1Click();
        // On separate file systems the rename must be refused with one warning and the source
        // kept; on one file system the test expects the rename to succeed, removing the source
        // with no delete and leaving two files in the target.
        if (crossDevice) {
            EXPECT_EQ(window.Warnings, std::vector<std::string>{RenameFailedWarning});
            EXPECT_EQ(ReadFileBytes(source), jpeg) << "the refused rename lost the file";
            EXPECT_FALSE(ReadFileBytes(target + "/renamed.jpg"));
            // Delete, which takes it out of the list.
            workflow.DeleteClick();
        }
        EXPECT_FALSE(ReadFileBytes(source)) << "not deleted";
        EXPECT_EQ(window.IndexOf(c.Name), -1);
        EXPECT_EQ(window.List.FileName(), c.Directory + "/zz-neighbour.jpg");
        // One file with the refused rename, two when the rename went through on a shared file
        // system.
        EXPECT_EQ(ListDirectory(target).size(), crossDevice ? 1u : 2u) << "left behind in the target";
        ::unlink((c.Directory + "/zz-neighbour.jpg").c_str());
    }
    // Any failure message from the image library during listing, previewing or moving fails the
    // test.
    EXPECT_TRUE(messages.empty());
}

} // namespace
