// Keys 1 to 4 in the file list on real files: each sends the current file to its target as a click on the
// target's cell does, with the grid shown or not, and none reaches the list's type-ahead.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include "forms/Dral161e.h"
#include "forms/Dral166e.h"
#include "forms/toolkit/MessageDlg.h"
#include "forms/toolkit/TApplication.h"
#include "forms/toolkit/TBitBtn.h"
#include "forms/toolkit/TDirectoryListBox.h"
#include "forms/toolkit/TFileListBox.h"
#include "forms/toolkit/TGauge.h"
#include "forms/toolkit/TStringGrid.h"
#include "DialogAnswer.h"

namespace {

// A browsed directory "src" of PNG files whose names begin with the digits 1 to 4 (so that the list's
// type-ahead would jump if a key reached it), targets 1 and 2 existing directories, target 3 the browsed
// directory itself and target 4 not a directory.
struct TargetKeysTest : ::testing::Test
{
    QTemporaryDir Dir;
    QString Src = Dir.filePath(QStringLiteral("src"));
    QString T1 = Dir.filePath(QStringLiteral("t1"));
    QString T2 = Dir.filePath(QStringLiteral("t2"));
    TMainForm Main;
    TOverForm Over{&Main};
    std::vector<QString> Warnings;

    static void SavePng(const QString &path)
    {
        QImage image(30, 20, QImage::Format_RGB32);
        image.fill(Qt::green);
        ASSERT_TRUE(image.save(path, "PNG"));
    }

    void SetUp() override
    {
        OverForm = &Over;
        for (const QString &dir : {Src, T1, T2})
            QDir().mkpath(dir);
        for (const char *name : {"a.png", "b.png", "c.png", "1.png", "2.png", "3.png", "4.png"})
            SavePng(Src + QLatin1Char('/') + QLatin1String(name));
        MessageDlgHook = [this](const QString &text, TMsgDlgType, TMsgDlgBtn) {
            Warnings.push_back(text);
            return 1;
        };
        Main.Extendedfileformats1Click();
        Main.DirectoryListBox1->SetDirectory(Src.toStdString());
        Main.Targets().SetDirectory(1, T1.toStdString());
        Main.Targets().SetDirectory(2, T2.toStdString());
        Main.Targets().SetDirectory(3, Src.toStdString());
        Main.Targets().SetDirectory(4, Dir.filePath(QStringLiteral("missing")).toStdString());
        Main.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&Main));
        Main.FileListBox1->setFocus();
        Select(4);
    }
    void TearDown() override
    {
        MessageDlgHook = nullptr;
        OverForm = nullptr;
    }

    void Select(int index)
    {
        Main.FileListBox1->SetItemIndex(index);
        Main.FileListBox1Change();
    }
    std::string Current() const
    {
        return QFileInfo(QString::fromStdString(Main.FileListBox1->FileName())).fileName().toStdString();
    }
};

struct KeyCase
{
    const char *name;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    bool move;
    const char *landsIn;  // target directory that receives the file, or null
    const char *warning;  // the warning shown, or null
    int gridCol, gridRow; // the grid's current cell afterwards
    const char *nextFile; // the current file afterwards
};

class TargetKeyCaseTest : public TargetKeysTest, public ::testing::WithParamInterface<KeyCase>
{
};

TEST_P(TargetKeyCaseTest, KeySendsTheFileAsAClickOnItsCell)
{
    const KeyCase &c = GetParam();
    Main.Targets().MoveFiles = c.move;
    ASSERT_EQ(Current(), "a.png");
    QTest::keyClick(Main.FileListBox1, c.key, c.modifiers);

    if (c.landsIn) {
        EXPECT_TRUE(QFile::exists(Dir.filePath(QLatin1String(c.landsIn)) + QStringLiteral("/a.png")));
        EXPECT_EQ(QFile::exists(Src + QStringLiteral("/a.png")), !c.move);
        EXPECT_EQ(Main.Label7->text(), QStringLiteral("# Transfered: 1"));
    } else {
        EXPECT_TRUE(QFile::exists(Src + QStringLiteral("/a.png")));
        EXPECT_EQ(Main.Statistics().TransferedCount, 0);
    }
    ASSERT_EQ(Warnings.size(), c.warning ? 1u : 0u);
    if (c.warning) {
        EXPECT_EQ(Warnings[0], QLatin1String(c.warning));
    }
    EXPECT_EQ(Main.StringGrid1->Col(), c.gridCol);
    EXPECT_EQ(Main.StringGrid1->Row(), c.gridRow);
    // The list's type-ahead never saw the digit: the current file is the transfer's next file.
    EXPECT_EQ(Current(), c.nextFile);
    EXPECT_FALSE(Main.Gauge1->isVisible());
    EXPECT_TRUE(Main.FileListBox1->hasFocus());
}

INSTANTIATE_TEST_SUITE_P(
    Keys, TargetKeyCaseTest,
    ::testing::Values(
        KeyCase{"TopRowOneMoves", Qt::Key_1, Qt::NoModifier, true, "t1", nullptr, 0, 0, "b.png"},
        KeyCase{"KeypadTwoMoves", Qt::Key_2, Qt::KeypadModifier, true, "t2", nullptr, 1, 0, "b.png"},
        KeyCase{"TwoCopiesAndStays", Qt::Key_2, Qt::NoModifier, false, "t2", nullptr, 1, 0, "a.png"},
        KeyCase{"ThreeIsTheBrowsedDirectory", Qt::Key_3, Qt::NoModifier, true, nullptr,
                "Source and destination are the same!", 0, 1, "a.png"},
        KeyCase{"FourIsNoDirectory", Qt::Key_4, Qt::KeypadModifier, true, nullptr, "Directory is not valid!",
                1, 1, "a.png"}),
    [](const auto &info) { return std::string(info.param.name); });

// A clash through a key opens the duplicate filename dialog, whose Delete answer deletes the incoming file
// and moves on; a Ctrl+digit, and a digit while an image decodes, do nothing.
TEST_F(TargetKeysTest, ClashDialogAndIgnoredKeys)
{
    Main.Targets().MoveFiles = true;
    SavePng(T1 + QStringLiteral("/a.png"));
    bool dialogShown = false;
    AnswerWhenShown(&Over, [&] {
        dialogShown = Over.isVisible();
        Over.Button1->click();
    });
    QTest::keyClick(Main.FileListBox1, Qt::Key_1);
    EXPECT_TRUE(dialogShown);
    EXPECT_FALSE(QFile::exists(Src + QStringLiteral("/a.png")));
    EXPECT_EQ(Main.Statistics().TotalFilesDeleted, 1);
    EXPECT_EQ(Current(), "b.png");

    QTest::keyClick(Main.FileListBox1, Qt::Key_2, Qt::ControlModifier);
    Main.Gauge1->show();
    QTest::keyClick(Main.FileListBox1, Qt::Key_2);
    Main.Gauge1->hide();
    EXPECT_TRUE(QFile::exists(Src + QStringLiteral("/b.png")));
    EXPECT_FALSE(QFile::exists(T2 + QStringLiteral("/b.png")));
    EXPECT_TRUE(Warnings.empty());

    // The grid's cells name their keys.
    for (int target = 1; target <= 4; ++target)
        EXPECT_TRUE(Main.StringGrid1->item((target - 1) / 2, (target - 1) % 2)
                        ->toolTip()
                        .contains(QStringLiteral("Key %1").arg(target)));
}

} // namespace
