#include "forms/Dral161eWorkflow.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include "forms/Dral161e.h"
#include "forms/Dral166e.h"
#include "forms/toolkit/MessageDlg.h"
#include "forms/toolkit/TApplication.h"
#include "forms/toolkit/TDirectoryListBox.h"
#include "forms/toolkit/TFileListBox.h"
#include "preview/TPMultiImage.h"
#include "support/ScopedRestore.h"
#include "DialogAnswer.h"

namespace {

// The real main window and dialog over a browsed directory "src" (a.png 40 x 30, b.png) and a target
// directory "t" in the top-left cell that already holds an a.png (20 x 10). Only the answers of the modal
// boxes are given by the test.
struct TMainFormWorkflowTest : ::testing::Test
{
    QTemporaryDir Dir;
    QString Src = Dir.filePath(QStringLiteral("src"));
    QString Target = Dir.filePath(QStringLiteral("t"));
    TMainForm Main;
    TOverForm Over{&Main};
    std::vector<QString> Warnings;
    std::vector<QString> Errors;
    const testsupport::TScopedHook<decltype(MessageDlgHook)> AnswerWarnings{
        MessageDlgHook, [this](const QString &text, TMsgDlgType, TMsgDlgBtn) {
            Warnings.push_back(text);
            return 1;
        }};
    const testsupport::TScopedHook<decltype(TApplication::ShowExceptionHook)> CollectErrors{
        TApplication::ShowExceptionHook, [this](const QString &message) { Errors.push_back(message); }};

    static void SavePng(const QString &path, int width, int height)
    {
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(Qt::blue);
        ASSERT_TRUE(image.save(path, "PNG"));
    }

    void SetUp() override
    {
        QDir().mkpath(Src);
        QDir().mkpath(Target);
        SavePng(Src + QStringLiteral("/a.png"), 40, 30);
        SavePng(Src + QStringLiteral("/b.png"), 8, 8);
        SavePng(Target + QStringLiteral("/a.png"), 20, 10);
        Main.setGeometry(100, 120, 545, 311);
        Main.DirectoryListBox1->SetDirectory(Src.toStdString());
        Main.FileListBox1->SetItemIndex(0);
        Main.FileListBox1Change();
        Main.Targets().SetDirectory(1, Target.toStdString());
    }
};

// A clash answered with Rename through the dialog: the preview is marked while the dialog is up, the
// dialog lies over the main window's centre and shows both files' figures, and the incoming file moves in
// under the typed name.
TEST_F(TMainFormWorkflowTest, ClashAnsweredWithRename)
{
    QString textDuring;
    QPoint placed;
    QString oldResolution;
    AnswerWhenShown(&Over, [&] {
        textDuring = Main.PMultiImage1->Text();
        placed = Over.pos();
        oldResolution = Over.Label6->text();
        Over.Button2->click();
        Over.Edit2->setText(QStringLiteral("renamed.png"));
        Over.BitBtn1->click();
    });
    RunStringGrid1Click(Main, &Over);

    EXPECT_EQ(textDuring, QStringLiteral("Duplicate Filename!"));
    EXPECT_TRUE(Main.PMultiImage1->Text().isEmpty());
    const QRect frame = Main.frameGeometry();
    EXPECT_EQ(placed,
              QPoint(frame.left() + frame.width() / 2 - 309 / 2, frame.top() + frame.height() / 2 - 258 / 2));
    EXPECT_EQ(oldResolution, QStringLiteral("Resolution: 20 x 10"));
    EXPECT_EQ(Over.Label2->text(), QStringLiteral("Resolution: 40 x 30"));
    EXPECT_EQ(Over.Edit1->text(), QStringLiteral("a.png"));

    EXPECT_FALSE(QFile::exists(Src + QStringLiteral("/a.png")));
    EXPECT_EQ(QImage(Target + QStringLiteral("/renamed.png")).size(), QSize(40, 30));
    EXPECT_EQ(QImage(Target + QStringLiteral("/a.png")).size(), QSize(20, 10));
    EXPECT_EQ(Main.Label7->text(), QStringLiteral("# Transfered: 1"));
    EXPECT_EQ(Main.FileListBox1->FileName(), (Src + QStringLiteral("/b.png")).toStdString());
    EXPECT_TRUE(Warnings.empty());
}

// Through the window's own handlers: a failed copy ends at the handler with its message shown, a target
// that is the browsed directory gives the warning; the file stays in both cases.
TEST_F(TMainFormWorkflowTest, HandlersShowErrorsAndWarnings)
{
    Main.FileListBox1->SetItemIndex(1);
    Main.FileListBox1Change();
    QDir().mkpath(Target + QStringLiteral("/b.png")); // a directory where the copy must create its file
    Main.StringGrid1Click();
    ASSERT_EQ(Errors.size(), 1u);
    EXPECT_TRUE(Errors[0].startsWith(QStringLiteral("Cannot create file "))) << Errors[0].toStdString();

    Main.Targets().SetDirectory(1, (Src + QStringLiteral("/")).toStdString());
    Main.StringGrid1Click();
    ASSERT_EQ(Warnings.size(), 1u);
    EXPECT_EQ(Warnings[0], QStringLiteral("Source and destination are the same!"));
    EXPECT_TRUE(QFile::exists(Src + QStringLiteral("/b.png")));
}

} // namespace
