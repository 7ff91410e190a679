// The main window's Trash, Undo and companion options on real files with the real Trash: the menus, the
// two settings keys, Del and Ctrl+Z as the user presses them.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QTest>

#include "forms/Dral161e.h"
#include "forms/toolkit/TApplication.h"
#include "forms/toolkit/TDirectoryListBox.h"
#include "forms/toolkit/TFileListBox.h"
#include "preview/TPMultiImage.h"

namespace {

// Reads the whole file as raw bytes, so the tests can compare a restored picture byte for byte and
// search the INI text; a missing file gives an empty string.
std::string ReadFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The temporary stream is flushed and closed when the statement ends, so the text is on disk
// before the form or ReadFile opens the file.
void WriteFile(const std::string &path, const std::string &text)
{
    std::ofstream(path, std::ios::binary) << text;
}

// One home for the whole process: GLib reads HOME and XDG_DATA_HOME once.
const QTemporaryDir &ProcessHome()
{
    // The lambda runs only on the first call, so every test shares this one directory, and the
    // Trash under its .local/share lives inside it rather than in the real user's home.
    static QTemporaryDir dir;
    static const bool set = [] {
        const std::string home = dir.path().toStdString();
        ::setenv("HOME", home.c_str(), 1);
        ::setenv("XDG_DATA_HOME", (home + "/.local/share").c_str(), 1);
        ::setenv("GIO_USE_VFS", "local", 1);
        return true;
    }();
    (void)set;
    return dir;
}

class MainFormUndoTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // Each test wipes pics and config inside the shared home, so files and settings left by an
        // earlier test cannot leak in; the home and its Trash persist.
        home = ProcessHome().path().toStdString();
        pics = home + "/pics";
        config = home + "/config";
        std::filesystem::remove_all(pics);
        std::filesystem::remove_all(config);
        std::filesystem::create_directories(pics);
        std::filesystem::create_directories(config + "/dralvo");
        ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
        TApplication::ResetTerminated();
        // Any exception the application would report in a message becomes a test failure instead.
        TApplication::ShowExceptionHook = [](const QString &message) {
            ADD_FAILURE() << message.toStdString();
        };
        for (const char *name : {"a.jpg", "b.jpg", "c.jpg"}) {
            QImage image(40, 30, QImage::Format_RGB32);
            // The first letter of each name ('a', 'b', 'c') sets the red channel, so the three
            // files differ in content.
            image.fill(QColor(name[0], 100, 50));
            ASSERT_TRUE(image.save(QString::fromStdString(pics + "/" + name), "JPEG"));
        }
        // Points the current directory at pics, so the form opens there and lists a.jpg, b.jpg and
        // c.jpg.
        WriteFile(config + "/dralvo/DRAL16.INI", "[Other]\nCurrent Directory=" + pics + "\n");
    }
    void TearDown() override
    {
        // The form is destroyed while the hook is still set, so anything it reports during
        // teardown still fails the test.
        form.reset();
        TApplication::ShowExceptionHook = nullptr;
    }
    TMainForm &Create()
    {
        form = std::make_unique<TMainForm>();
        MainForm = form.get();
        form->FormCreate();
        form->show();
        // Waits for exposure and drains pending events, so the list and the preview are settled
        // before keys are sent.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        QApplication::processEvents();
        return *form;
    }
    void Select(int index)
    {
        form->FileListBox1->SetItemIndex(index);
        // Runs the change handler as a user's selection would, so the preview follows the new
        // index.
        form->FileListBox1Change();
    }
    std::string Current() const { return form->FileListBox1->FileName(); }

    std::string home, pics, config;
    std::unique_ptr<TMainForm> form;
};

// Options ends with the two new items after the four of old; "&Photo" with "&Undo" (Ctrl+Z) lies between
// Options and Help.
TEST_F(MainFormUndoTest, MenusAndSettingsKeys)
{
    // Replaces the SetUp INI with one that sets only Delete To Trash=0; Keep Companions is absent,
    // so its checked item shows that the default is on.
    WriteFile(config + "/dralvo/DRAL16.INI", "[Options]\nDelete To Trash=0\n");
    Create();
    QList<QAction *> options;
    for (QAction *action : form->Options1->actions())
        if (!action->isSeparator())
            options.push_back(action);
    // Separators are skipped, so options[3] is the fourth real item.
    ASSERT_GE(options.size(), 6);
    EXPECT_EQ(options[3], form->UseTargets1);
    EXPECT_EQ(options[options.size() - 2]->text(), "Delete to Trash");
    EXPECT_EQ(options.back()->text(), "Keep RAW+JPEG together");
    EXPECT_FALSE(form->DeletetoTrash1->isChecked());
    EXPECT_TRUE(form->KeepRAWJPEGtogether1->isChecked());

    const QList<QAction *> bar = form->menuBar()->actions();
    const auto at = [&](QMenu *menu) { return bar.indexOf(menu->menuAction()); };
    EXPECT_EQ(at(form->Photo1), at(form->Options1) + 1);
    EXPECT_LT(at(form->Photo1), at(form->Help1));
    EXPECT_EQ(form->Undo1->text(), "&Undo");
    EXPECT_EQ(form->Undo1->shortcut(), QKeySequence(QStringLiteral("Ctrl+Z")));

    // Each click toggles its option: Delete to Trash goes from 0 to 1 and Keep RAW+JPEG goes from
    // on to off, and closing writes these values as 1 and 0.
    form->DeletetoTrash1Click();
    form->KeepRAWJPEGtogether1Click();
    ASSERT_TRUE(form->close());
    const std::string text = ReadFile(config + "/dralvo/DRAL16.INI");
    EXPECT_NE(text.find("Delete To Trash=1\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Keep Companions=0\n"), std::string::npos) << text;
}

// Del twice, then Ctrl+Z twice, as the user presses them: both files come back byte for byte, each is
// selected and previewed again, and the totals written at close are those of a run without the deletes.
TEST_F(MainFormUndoTest, DelThenCtrlZRestoresAndSelects)
{
    const std::string b = ReadFile(pics + "/b.jpg");
    const std::string c = ReadFile(pics + "/c.jpg");
    Create();
    form->FileListBox1->setFocus();
    Select(1);
    ASSERT_EQ(Current(), pics + "/b.jpg");
    // The first Del removes b.jpg and the selection moves to c.jpg, so the second Del removes
    // c.jpg.
    QTest::keyClick(form->FileListBox1, Qt::Key_Delete);
    QTest::keyClick(form->FileListBox1, Qt::Key_Delete);
    EXPECT_FALSE(std::filesystem::exists(pics + "/b.jpg"));
    EXPECT_FALSE(std::filesystem::exists(pics + "/c.jpg"));
    EXPECT_EQ(form->Statistics().TotalFilesDeleted, 2);

    // Undo goes in reverse order: c.jpg, deleted last, comes back first and is selected and
    // previewed.
    QTest::keyClick(form->FileListBox1, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(ReadFile(pics + "/c.jpg"), c);
    EXPECT_EQ(Current(), pics + "/c.jpg");
    EXPECT_EQ(form->PMultiImage1->ImageName(), pics + "/c.jpg");
    QTest::keyClick(form->FileListBox1, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(ReadFile(pics + "/b.jpg"), b);
    EXPECT_EQ(Current(), pics + "/b.jpg");
    // After both undos the count of deleted files and the space saved are back to zero.
    EXPECT_EQ(form->Label4->text(), "Space saved: 0 k");

    ASSERT_TRUE(form->close());
    const std::string text = ReadFile(config + "/dralvo/DRAL16.INI");
    // The totals read 0, as if nothing had been deleted.
    EXPECT_NE(text.find("Total Files Deleted=0\nTotal Space Deleted=0\n"), std::string::npos) << text;
}

} // namespace
