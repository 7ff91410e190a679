#include <gtest/gtest.h>

#include <unistd.h>

#include <memory>
#include <string>

#include <QDir>
#include <QLineEdit>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>

#include "forms/Dral161e.h"
#include "forms/Dral164e.h"
#include "forms/Dral165e.h"
#include "forms/toolkit/TDirectoryListBox.h"
#include "forms/toolkit/TRadioGroup.h"
#include "forms/toolkit/TStringGrid.h"
#include "DialogAnswer.h"

namespace {

struct TargetValues
{
    std::string Name[4];
    std::string Directory[4];
    bool MoveFiles = false;
};

// Names and directories as a user may leave them: a trailing slash, a relative path, empty texts and
// "Undefined" are all kept as typed.
const TargetValues Stored{
    {"Keep", "Family pics", "", "None"}, {"/srv/photos/keep/", "relative/dir", "", "Undefined"}, false};

class RelocSetupTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ASSERT_TRUE(StartDir.isValid() && OtherDir.isValid());
        // The dialogs are created with the program's start-up directory as the working directory; the main
        // window moves to its own directory only later.
        ASSERT_EQ(::chdir(StartDir.path().toLocal8Bit().constData()), 0);
        BrowserForm = std::make_unique<TBrowser>(&Main);
        Browser = BrowserForm.get();
        RelocSetup = &SetupForm;
        ASSERT_EQ(::chdir(OtherDir.path().toLocal8Bit().constData()), 0);
        Put(Stored);
    }
    void TearDown() override
    {
        Browser = nullptr;
        RelocSetup = nullptr;
    }

    void Put(const TargetValues &values)
    {
        for (int n = 1; n <= 4; ++n) {
            Main.TargetNames().SetTargetName(n, values.Name[n - 1]);
            Main.Targets().SetDirectory(n, values.Directory[n - 1]);
        }
        Main.Targets().MoveFiles = values.MoveFiles;
    }
    void ExpectTable(const TargetValues &values)
    {
        for (int n = 1; n <= 4; ++n) {
            EXPECT_EQ(Main.TargetNames().TargetName(n), values.Name[n - 1]) << "slot " << n;
            EXPECT_EQ(Main.Targets().Directory(n), values.Directory[n - 1]) << "slot " << n;
        }
        EXPECT_EQ(Main.Targets().MoveFiles, values.MoveFiles);
    }

    WorkingDirectoryGuard Cwd;
    QTemporaryDir StartDir;
    QTemporaryDir OtherDir;
    TMainForm Main;
    TRelocSetup SetupForm{&Main};
    std::unique_ptr<TBrowser> BrowserForm;
};

enum class CloseBy { OkButton, CloseBox, EnterInEdit };

struct UntouchedCase
{
    bool MoveFiles;
    CloseBy How;
    int ModalResult;
};

class RelocSetupUntouched : public RelocSetupTest, public ::testing::WithParamInterface<UntouchedCase>
{
};

// The dialog shows exactly the table's values, and closing it without touching anything leaves the table
// as it was, however it is closed.
TEST_P(RelocSetupUntouched, ShowsTheTableAndGivesItBackUnchanged)
{
    TargetValues values = Stored;
    values.MoveFiles = GetParam().MoveFiles;
    Put(values);

    AnswerWhenShown(&SetupForm, [&] {
        for (int n = 1; n <= 4; ++n) {
            EXPECT_EQ(SetupForm.Category(n), values.Name[n - 1]);
            EXPECT_EQ(SetupForm.CatDir(n), values.Directory[n - 1]);
        }
        EXPECT_EQ(SetupForm.CopyOrMoveIndex(), values.MoveFiles ? 1 : 0);
        switch (GetParam().How) {
        case CloseBy::OkButton:
            SetupForm.BitBtn1->click();
            break;
        case CloseBy::CloseBox:
            SetupForm.close();
            break;
        case CloseBy::EnterInEdit:
            QTest::keyClick(SetupForm.CatDir3, Qt::Key_Return);
            break;
        }
    });
    Main.ConfigureTargets1Click();

    EXPECT_FALSE(SetupForm.isVisible());
    EXPECT_EQ(SetupForm.ModalResult(), GetParam().ModalResult);
    ExpectTable(values);
}

INSTANTIATE_TEST_SUITE_P(CopyAndMove, RelocSetupUntouched,
                         ::testing::Values(UntouchedCase{false, CloseBy::OkButton, 1},
                                           UntouchedCase{true, CloseBy::OkButton, 1},
                                           UntouchedCase{true, CloseBy::CloseBox, 2},
                                           UntouchedCase{false, CloseBy::EnterInEdit, 1}));

// Typed names and directories and the chosen mode come back even through the close box; Esc does nothing.
TEST_F(RelocSetupTest, EditsComeBackThroughTheCloseBoxAndEscDoesNothing)
{
    bool stillShownAfterEsc = false;
    AnswerWhenShown(&SetupForm, [&] {
        SetupForm.Category2->selectAll();
        QTest::keyClicks(SetupForm.Category2, QStringLiteral("Holiday"));
        SetupForm.CatDir4->setText(QStringLiteral("../elsewhere\\"));
        QTest::mouseClick(SetupForm.CopyOrMove->Button(1), Qt::LeftButton);
        QTest::keyClick(SetupForm.Category1, Qt::Key_Escape);
        QTest::keyClick(&SetupForm, Qt::Key_Escape);
        stillShownAfterEsc = SetupForm.isVisible();
        SetupForm.close();
    });
    Main.ConfigureTargets1Click();

    EXPECT_TRUE(stillShownAfterEsc);
    EXPECT_EQ(SetupForm.ModalResult(), 2);
    TargetValues expected = Stored;
    expected.Name[1] = "Holiday";
    expected.Directory[3] = "../elsewhere\\";
    expected.MoveFiles = true;
    ExpectTable(expected);
    // Slot 2's name is in the grid's top right cell at once.
    EXPECT_EQ(Main.StringGrid1->Cells(1, 0), "Holiday");
}

// Enter in any of the eight edits closes the dialog as OK.
TEST_F(RelocSetupTest, EnterInEveryEditClosesAsOk)
{
    for (QLineEdit *edit : {SetupForm.Category1, SetupForm.CatDir1, SetupForm.Category2, SetupForm.CatDir2,
                            SetupForm.Category3, SetupForm.CatDir3, SetupForm.Category4, SetupForm.CatDir4}) {
        AnswerWhenShown(&SetupForm, [edit] {
            edit->setFocus();
            QTest::keyClick(edit, Qt::Key_Enter);
        });
        EXPECT_EQ(SetupForm.ShowModal(), 1) << edit->geometry().x() << "," << edit->geometry().y();
    }
}

// Tab visits the controls in their order, the mode being one stop at its checked button.
TEST_F(RelocSetupTest, TabOrder)
{
    for (int mode : {0, 1}) {
        SCOPED_TRACE(mode ? "move" : "copy");
        SetupForm.SetCopyOrMoveIndex(mode);
        const std::vector<QWidget *> order = {
            SetupForm.Category1, SetupForm.CatDir1,   SetupForm.Category2,
            SetupForm.CatDir2,   SetupForm.Category3, SetupForm.CatDir3,
            SetupForm.Category4, SetupForm.CatDir4,   SetupForm.CopyOrMove->Button(mode),
            SetupForm.BitBtn1,   SetupForm.Browse1,   SetupForm.Browse2,
            SetupForm.Browse3,   SetupForm.Browse4,   SetupForm.Category1};
        AnswerWhenShown(&SetupForm, [&] {
            SetupForm.Category1->setFocus();
            for (std::size_t i = 1; i < order.size(); ++i) {
                QTest::keyClick(SetupForm.focusWidget(), Qt::Key_Tab);
                EXPECT_EQ(SetupForm.focusWidget(), order[i]) << "stop " << i;
            }
            SetupForm.close();
        });
        SetupForm.ShowModal();
    }
}

enum class BrowserAnswer { Ok, Cancel, Esc, CloseBox };

struct BrowseCase
{
    int Row;
    BrowserAnswer Answer;
};

class RelocSetupBrowse : public RelocSetupTest, public ::testing::WithParamInterface<BrowseCase>
{
};

// A Browse button puts the browser's open directory into its own row after Ok (here, not navigated: the
// start-up directory, not the working directory of the moment) and "Undefined" after anything else.
TEST_P(RelocSetupBrowse, WritesTheOpenDirectoryOrUndefinedIntoItsRow)
{
    const int row = GetParam().Row;
    Main.Targets().SetDirectory(row, StartDir.path().toStdString() + "/some/valid");
    Main.Targets().TargetsToSetupDialog(Main.TargetNames(), SetupForm);

    AnswerWhenShown(BrowserForm.get(), [&] {
        switch (GetParam().Answer) {
        case BrowserAnswer::Ok:
            BrowserForm->BitBtn1->click();
            break;
        case BrowserAnswer::Cancel:
            BrowserForm->BitBtn2->click();
            break;
        case BrowserAnswer::Esc:
            QTest::keyClick(BrowserForm->DirectoryListBox1, Qt::Key_Escape);
            break;
        case BrowserAnswer::CloseBox:
            BrowserForm->close();
            break;
        }
    });
    TButton *browse[] = {SetupForm.Browse1, SetupForm.Browse2, SetupForm.Browse3, SetupForm.Browse4};
    browse[row - 1]->click();

    const std::string startDir = QDir(StartDir.path()).canonicalPath().toStdString();
    const std::string expected = GetParam().Answer == BrowserAnswer::Ok ? startDir : "Undefined";
    for (int n = 1; n <= 4; ++n)
        EXPECT_EQ(SetupForm.CatDir(n), n == row ? expected : Main.Targets().Directory(n)) << "row " << n;
}

INSTANTIATE_TEST_SUITE_P(Rows, RelocSetupBrowse,
                         ::testing::Values(BrowseCase{1, BrowserAnswer::Ok},
                                           BrowseCase{2, BrowserAnswer::Cancel},
                                           BrowseCase{3, BrowserAnswer::Esc},
                                           BrowseCase{4, BrowserAnswer::CloseBox},
                                           BrowseCase{4, BrowserAnswer::Ok}));

// The whole road: Browse from inside the shown dialog, then OK; the table takes the browsed directory.
TEST_F(RelocSetupTest, BrowsedDirectoryReachesTheTable)
{
    AnswerWhenShown(&SetupForm, [&] {
        AnswerWhenShown(BrowserForm.get(),
                        [&] { QTest::keyClick(BrowserForm->DirectoryListBox1, Qt::Key_Return); });
        SetupForm.Browse2->click();
        SetupForm.BitBtn1->click();
    });
    Main.ConfigureTargets1Click();

    EXPECT_EQ(Main.Targets().Directory(2), QDir(StartDir.path()).canonicalPath().toStdString());
    EXPECT_EQ(Main.Targets().Directory(1), Stored.Directory[0]);
}

} // namespace
