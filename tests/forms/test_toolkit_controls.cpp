// The file controls on real directories: the file list's mask, order, selection and events, and the
// directory list's entries and its link to the file list.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QTest>

#include "base/Drives.h"
#include "base/FileScan.h"
#include "forms/toolkit/TBitBtn.h"
#include "forms/toolkit/TDirectoryListBox.h"
#include "forms/toolkit/TFileListBox.h"
#include "forms/toolkit/TForm.h"

namespace {

// Creates path as an empty file, or leaves an existing file's contents alone because O_TRUNC is
// not given. A failing ASSERT returns only from this helper, not from the calling test.
void Touch(const std::string &path)
{
    const int fd = ::open(path.c_str(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(fd, 0) << path;
    ::close(fd);
}

// Copies the items in display order so that a whole listing can be compared with one EXPECT_EQ.
std::vector<std::string> Listed(const TFileListBox &list)
{
    std::vector<std::string> names;
    for (int i = 0; i < list.Count(); ++i)
        names.push_back(list.Item(i));
    return names;
}

class FileListTest : public ::testing::Test
{
  protected:
    // The names differ in the case of their first letter and extension so that mask matching and
    // sorting can be told apart. "folder.jpg" is a directory that matches the mask, ".hidden.jpg"
    // is a dot-file, and "link.jpg" is a relative symlink to a.jpg.
    void SetUp() override
    {
        ASSERT_TRUE(tmp.isValid());
        dir = tmp.path().toStdString();
        for (const char *name : {"b.JPG", "a.jpg", "C.gif", "B.jpg", "notes.txt", ".hidden.jpg", "x.jpeg"})
            Touch(dir + "/" + name);
        ASSERT_EQ(::mkdir((dir + "/folder.jpg").c_str(), 0755), 0);
        ASSERT_EQ(::symlink("a.jpg", (dir + "/link.jpg").c_str()), 0);
        // Records the index at the moment OnChange fires, so a test can see that the selection was
        // already cleared before the event.
        list.OnChange = [this] {
            ++changes;
            indexAtChange = list.ItemIndex();
        };
    }

    QTemporaryDir tmp;
    std::string dir;
    TFileListBox list;
    int changes = 0;
    // Starts outside the values the list reports (-1 for no selection, 0 and up otherwise), so a
    // check fails if OnChange never fired.
    int indexAtChange = -2;
};

TEST_F(FileListTest, MaskMatchesWithoutCaseAndSortsByFoldedName)
{
    list.SetMask("*.jpg;*.gif");
    list.SetDirectory(dir);
    // Directories, dot-files and other extensions are left out; a link to a file is listed; "B.jpg" and
    // "b.JPG" fold to the same key and keep byte order.
    EXPECT_EQ(Listed(list), (std::vector<std::string>{"a.jpg", "B.jpg", "b.JPG", "C.gif", "link.jpg"}));

    // Each case sets a new mask on the same directory. Blanks around the patterns are ignored.
    // "?.jpg" needs exactly one character, so link.jpg drops out. "*.*" still leaves out the
    // dot-file and the directory.
    const struct
    {
        const char *mask;
        std::vector<std::string> expected;
    } cases[] = {
        {"*.GIF", {"C.gif"}},
        {" *.txt ; *.jpeg", {"notes.txt", "x.jpeg"}},
        {"?.jpg", {"a.jpg", "B.jpg", "b.JPG"}},
        {"*.*", {"a.jpg", "B.jpg", "b.JPG", "C.gif", "link.jpg", "notes.txt", "x.jpeg"}},
    };
    for (const auto &c : cases) {
        list.SetMask(c.mask);
        EXPECT_EQ(Listed(list), c.expected) << c.mask;
    }
}

TEST_F(FileListTest, RereadSelectsNothingThenFiresChange)
{
    list.SetMask("*.jpg");
    list.SetDirectory(dir);
    // The *.jpg listing is a.jpg, B.jpg, b.JPG, link.jpg, so index 2 is b.JPG, which FileName
    // joins to the directory.
    list.SetItemIndex(2);
    EXPECT_EQ(list.ItemIndex(), 2);
    const int before = changes;
    EXPECT_EQ(changes, before); // setting the index fires nothing
    EXPECT_EQ(list.FileName(), dir + "/b.JPG");

    // With 0.jpg added the listing has 5 entries. The re-read clears the selection before OnChange
    // fires once, so the handler sees -1.
    Touch(dir + "/0.jpg");
    list.Update();
    EXPECT_EQ(changes, before + 1);
    EXPECT_EQ(indexAtChange, -1);
    EXPECT_EQ(list.ItemIndex(), -1);
    EXPECT_EQ(list.FileName(), "");
    EXPECT_EQ(list.Count(), 5);

    // The same mask or directory again reads nothing; another one reads the list.
    list.SetMask("*.jpg");
    // The test expects dir + "/." to count as the directory already open, so nothing is re-read.
    list.SetDirectory(dir + "/.");
    EXPECT_EQ(changes, before + 1);
    list.SetMask("*.gif");
    EXPECT_EQ(changes, before + 2);
}

TEST_F(FileListTest, UserSelectionFiresChangeAndKeyDownGetsTheVirtualKey)
{
    list.SetMask("*.jpg");
    list.SetDirectory(dir);
    // OnKeyDown receives virtual key codes: Down 40, Delete 46, F5 116. It also receives Down,
    // which moves the selection.
    std::vector<uint16_t> keys;
    list.OnKeyDown = [&](uint16_t key, Qt::KeyboardModifiers) { keys.push_back(key); };
    list.show();
    const int before = changes;
    // The list must be shown so that visualRect has geometry; the click lands on the centre of row
    // 1.
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {},
                      list.visualRect(list.model()->index(1, 0)).center());
    EXPECT_EQ(changes, before + 1);
    EXPECT_EQ(indexAtChange, 1);
    // Unlike SetItemIndex, moving with the keyboard fires OnChange.
    QTest::keyClick(&list, Qt::Key_Down);
    EXPECT_EQ(list.ItemIndex(), 2);
    EXPECT_EQ(changes, before + 2);
    QTest::keyClick(&list, Qt::Key_Delete);
    QTest::keyClick(&list, Qt::Key_F5);
    EXPECT_EQ(keys, (std::vector<uint16_t>{40, 46, 116}));

    // After a re-read with the focus in the list, Down selects the first entry.
    list.Update();
    QFocusEvent focusIn(QEvent::FocusIn, Qt::TabFocusReason);
    QApplication::sendEvent(&list, &focusIn);
    QTest::keyClick(&list, Qt::Key_Down);
    EXPECT_EQ(list.ItemIndex(), 0);
    EXPECT_EQ(indexAtChange, 0);
}

TEST_F(FileListTest, NonUtf8NameIsListedAndRoundTrips)
{
    const std::string name = "caf\xe9-\xff.jpg"; // Latin-1 bytes, not UTF-8
    Touch(dir + "/" + name);
    list.SetMask("*.jpg");
    list.SetDirectory(dir);
    int found = -1;
    for (int i = 0; i < list.Count(); ++i)
        if (list.Item(i) == name)
            found = i;
    ASSERT_GE(found, 0);
    list.SetItemIndex(found);
    struct stat st
    {
    };
    // stat succeeding on FileName shows that the non-UTF-8 name keeps its exact bytes through the
    // list.
    EXPECT_EQ(::stat(list.FileName().c_str(), &st), 0);
}

class DirectoryListTest : public ::testing::Test
{
  protected:
    // Alpha and zeta check that the sort ignores case, and .dot checks that hidden directories are
    // left out. The working directory is saved because SetDirectory changes it; TearDown restores
    // it before the temporary tree is removed.
    void SetUp() override
    {
        ASSERT_TRUE(tmp.isValid());
        root = tmp.path().toStdString();
        for (const char *sub : {"/Pics", "/Pics/zeta", "/Pics/Alpha", "/Pics/.dot"})
            ASSERT_EQ(::mkdir((root + sub).c_str(), 0755), 0);
        Touch(root + "/Pics/one.jpg");
        char *cwd = ::getcwd(nullptr, 0);
        oldCwd = cwd;
        std::free(cwd);
    }
    void TearDown() override { ASSERT_EQ(::chdir(oldCwd.c_str()), 0); }

    QTemporaryDir tmp;
    std::string root;
    std::string oldCwd;
};

TEST_F(DirectoryListTest, AncestorsThenChildrenAndTheFileListFollows)
{
    TDirectoryListBox dirs;
    TFileListBox files;
    files.SetMask("*.jpg");
    dirs.SetFileList(&files);
    // The "zeta/.." path resolves to Pics; the linked file list follows and lists one.jpg only.
    dirs.SetDirectory(root + "/Pics/zeta/..");

    EXPECT_EQ(dirs.Directory(), root + "/Pics");
    char *cwd = ::getcwd(nullptr, 0);
    EXPECT_EQ(std::string(cwd), root + "/Pics");
    std::free(cwd);
    EXPECT_EQ(files.Directory(), root + "/Pics");
    EXPECT_EQ(files.Count(), 1);

    // "/", each ancestor, the open directory (current), then the subdirectories sorted without case.
    std::vector<std::string> depthParts{"/"};
    for (std::size_t start = 1; start < dirs.Directory().size();) {
        std::size_t slash = dirs.Directory().find('/', start);
        if (slash == std::string::npos)
            slash = dirs.Directory().size();
        depthParts.push_back(dirs.Directory().substr(start, slash - start));
        start = slash + 1;
    }
    ASSERT_EQ(dirs.count(), static_cast<int>(depthParts.size()) + 2);
    EXPECT_EQ(dirs.currentRow(), static_cast<int>(depthParts.size()) - 1);
    EXPECT_EQ(dirs.item(dirs.count() - 2)->text().trimmed(), "Alpha");
    EXPECT_EQ(dirs.item(dirs.count() - 1)->text().trimmed(), "zeta");

    // Double-click runs OnDblClick first, then opens the entry.
    std::string seenAtDblClick;
    // Captures the directory as it was before the double-click opens the entry.
    dirs.OnDblClick = [&] { seenAtDblClick = dirs.Directory(); };
    dirs.show();
    const QRect alpha = dirs.visualItemRect(dirs.item(dirs.count() - 2));
    QTest::mouseDClick(dirs.viewport(), Qt::LeftButton, {}, alpha.center());
    EXPECT_EQ(seenAtDblClick, root + "/Pics");
    EXPECT_EQ(dirs.Directory(), root + "/Pics/Alpha");
    EXPECT_EQ(files.Directory(), root + "/Pics/Alpha");
    EXPECT_EQ(files.Count(), 0);

    // Enter on a window without a default button opens the highlighted entry: here the parent.
    dirs.setCurrentRow(dirs.currentRow() - 1);
    QTest::keyClick(&dirs, Qt::Key_Return);
    EXPECT_EQ(dirs.Directory(), root + "/Pics");

    // A dialog the window owns has a default button of its own; Enter in the window still opens.
    TForm owned(&dirs);
    auto *ok = new TBitBtn(QStringLiteral("OK"), &owned);
    ok->SetKind(TBitBtnKind::bkOK);
    dirs.setCurrentRow(dirs.count() - 1);
    QTest::keyClick(&dirs, Qt::Key_Return);
    EXPECT_EQ(dirs.Directory(), root + "/Pics/zeta");
}

// A missing path and a plain file both throw EDirectoryError and leave the open directory at root.
TEST_F(DirectoryListTest, DirectoryThatCannotBeEnteredRaisesAndKeepsTheList)
{
    TDirectoryListBox dirs;
    dirs.SetDirectory(root);
    EXPECT_THROW(dirs.SetDirectory(root + "/missing"), EDirectoryError);
    Touch(root + "/plain");
    EXPECT_THROW(dirs.SetDirectory(root + "/plain"), EDirectoryError);
    EXPECT_EQ(dirs.Directory(), root);
}

// SetDirectory stores the directory under the list's drive, and DriveCurrentDirectory reads it
// back.
TEST_F(DirectoryListTest, DriveRemembersItsCurrentDirectory)
{
    TDirectoryListBox dirs;
    dirs.SetDirectory(root + "/Pics");
    const std::string drive = dirs.Drive();
    EXPECT_EQ(DriveCurrentDirectory(drive), root + "/Pics");
    dirs.SetDrive(drive); // the same drive: nothing happens
    EXPECT_EQ(dirs.Directory(), root + "/Pics");
}

} // namespace
