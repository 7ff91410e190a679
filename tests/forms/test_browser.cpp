#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <string>

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include "forms/Dral165e.h"
#include "forms/toolkit/TDirectoryListBox.h"
#include "forms/toolkit/TDriveComboBox.h"
#include "DialogAnswer.h"

namespace {

class BrowserTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ASSERT_TRUE(Tmp.isValid());
        Start = QDir(Tmp.path()).canonicalPath().toStdString();
        ASSERT_EQ(::mkdir((Start + "/Alpha").c_str(), 0755), 0);
        ASSERT_EQ(::mkdir((Start + "/beta").c_str(), 0755), 0);
        ASSERT_EQ(::mkdir((Start + "/Alpha/beta").c_str(), 0755), 0);
        // The form is created while the start-up directory is the working directory; then the program
        // moves on (the main window restores its own directory).
        ASSERT_EQ(::chdir(Start.c_str()), 0);
        Form = std::make_unique<TBrowser>();
        ASSERT_EQ(::chdir("/"), 0);
    }

    // Shows the browser, runs action inside it and returns the modal result.
    int Show(std::function<void()> action)
    {
        AnswerWhenShown(Form.get(), std::move(action));
        return Form->ShowModal();
    }

    // Highlights the list's entry for name with one click.
    void Highlight(const QString &name)
    {
        TDirectoryListBox *list = Form->DirectoryListBox1;
        const auto found = list->findItems(name, Qt::MatchEndsWith);
        ASSERT_EQ(found.size(), 1);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(found[0]).center());
        ASSERT_EQ(list->currentItem(), found[0]);
    }

    void Open(const QString &name)
    {
        TDirectoryListBox *list = Form->DirectoryListBox1;
        const auto found = list->findItems(name, Qt::MatchEndsWith);
        ASSERT_EQ(found.size(), 1);
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(found[0]).center());
    }

    WorkingDirectoryGuard Cwd;
    QTemporaryDir Tmp;
    std::string Start;
    std::unique_ptr<TBrowser> Form;
};

TEST_F(BrowserTest, OkAtOnceGivesTheStartUpDirectoryAndItsDrive)
{
    EXPECT_EQ(Show([this] { Form->BitBtn1->click(); }), 1);
    EXPECT_EQ(Form->DirectoryListBox1->Directory(), Start);
    EXPECT_EQ(Form->DriveComboBox1->Drive(), Form->DirectoryListBox1->Drive());
}

struct PickCase
{
    const char *Name;
    bool DoubleClick;
    bool EnterInList;
    const char *Expected; // relative to the start-up directory
};

class BrowserPick : public BrowserTest, public ::testing::WithParamInterface<PickCase>
{
};

// Ok and Enter in the list both close with 1 and give the open directory, never an entry that is only
// highlighted; Enter does not open the highlighted entry.
TEST_P(BrowserPick, GivesTheOpenDirectoryNotTheHighlightedOne)
{
    const PickCase &c = GetParam();
    const int result = Show([&] {
        if (c.DoubleClick)
            Open(QString::fromLatin1(c.Name));
        Highlight(QStringLiteral("beta"));
        if (c.EnterInList)
            QTest::keyClick(Form->DirectoryListBox1, Qt::Key_Return);
        else
            Form->BitBtn1->click();
    });
    EXPECT_EQ(result, 1);
    EXPECT_EQ(Form->DirectoryListBox1->Directory(), Start + c.Expected);
}

INSTANTIATE_TEST_SUITE_P(Picks, BrowserPick,
                         ::testing::Values(PickCase{"", false, false, ""}, PickCase{"", false, true, ""},
                                           PickCase{"Alpha", true, false, "/Alpha"},
                                           PickCase{"Alpha", true, true, "/Alpha"}));

enum class Dismiss { CancelButton, EscInList, EscOnForm, CloseBox };

class BrowserDismiss : public BrowserTest, public ::testing::WithParamInterface<Dismiss>
{
};

TEST_P(BrowserDismiss, GivesTwo)
{
    const int result = Show([this] {
        switch (GetParam()) {
        case Dismiss::CancelButton:
            Form->BitBtn2->click();
            break;
        case Dismiss::EscInList:
            QTest::keyClick(Form->DirectoryListBox1, Qt::Key_Escape);
            break;
        case Dismiss::EscOnForm:
            QTest::keyClick(Form.get(), Qt::Key_Escape);
            break;
        case Dismiss::CloseBox:
            Form->close();
            break;
        }
    });
    EXPECT_EQ(result, 2);
    EXPECT_FALSE(Form->isVisible());
}

INSTANTIATE_TEST_SUITE_P(Ways, BrowserDismiss,
                         ::testing::Values(Dismiss::CancelButton, Dismiss::EscInList, Dismiss::EscOnForm,
                                           Dismiss::CloseBox));

// A second use opens where the first one ended, even when the first was cancelled.
TEST_F(BrowserTest, SecondUseOpensWhereTheFirstEnded)
{
    EXPECT_EQ(Show([this] {
                  Open(QStringLiteral("Alpha"));
                  Form->BitBtn2->click();
              }),
              2);
    EXPECT_EQ(Show([this] { Form->BitBtn1->click(); }), 1);
    EXPECT_EQ(Form->DirectoryListBox1->Directory(), Start + "/Alpha");
}

// Only the root keeps a trailing "/".
TEST_F(BrowserTest, RootKeepsItsTrailingSlash)
{
    EXPECT_EQ(Show([this] {
                  Form->DirectoryListBox1->SetDirectory("/");
                  Form->BitBtn1->click();
              }),
              1);
    EXPECT_EQ(Form->DirectoryListBox1->Directory(), "/");
}

// Choosing the drive the list already shows changes nothing; another drive opens its current directory
// and focuses the list.
TEST_F(BrowserTest, DriveBoxHandsANewDriveToTheList)
{
    TDirectoryListBox *list = Form->DirectoryListBox1;
    list->SetDirectory(Start + "/beta");
    Form->DriveComboBox1->SetDrive(list->Drive());
    EXPECT_EQ(list->Directory(), Start + "/beta");

    const std::string before = list->Drive();
    for (int i = 0; i < Form->DriveComboBox1->count(); ++i) {
        const std::string drive = Form->DriveComboBox1->itemText(i).toStdString();
        if (drive == before)
            continue;
        Show([&] {
            Form->DriveComboBox1->setCurrentIndex(i);
            EXPECT_EQ(list->Drive(), drive);
            EXPECT_EQ(Form->focusWidget(), list);
            Form->BitBtn2->click();
        });
        return;
    }
    GTEST_SKIP() << "only one drive is mounted";
}

} // namespace
