// The command line: how arguments are read, what the program answers without a window (run as a process),
// and where the main window opens for a directory, a file and a path that does not exist.
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "app/CommandLine.h"
#include "forms/Dral161e.h"
#include "forms/toolkit/TApplication.h"
#include "forms/toolkit/TDirectoryListBox.h"
#include "forms/toolkit/TFileListBox.h"
#include "preview/TPMultiImage.h"

namespace {

using TAction = TCommandLine::TAction;

// Puts a program path in front of the given arguments so ParseCommandLine gets an argv whose first
// entry is the program, as main() does. The vector is taken by value, so the caller's list is not
// changed.
TCommandLine Parse(std::vector<const char *> arguments)
{
    arguments.insert(arguments.begin(), "/usr/bin/dral16e2");
    return ParseCommandLine(static_cast<int>(arguments.size()), arguments.data());
}

// One row of the parse table: the arguments that follow the program name, the action and path
// expected, and a piece that line.Text must contain. An empty TextHas matches any text, because
// every string contains the empty string.
struct TParseCase
{
    std::vector<const char *> Arguments;
    TAction Action;
    std::string Path;
    const char *TextHas;
};

class CommandLineParseTest : public ::testing::TestWithParam<TParseCase>
{
};

// Each row is checked for action, path and text. Fail rows must also give a message with no
// newline in it.
TEST_P(CommandLineParseTest, ReadsTheArguments)
{
    const TParseCase &c = GetParam();
    const TCommandLine line = Parse(c.Arguments);
    EXPECT_EQ(line.Action, c.Action);
    EXPECT_EQ(line.Path, c.Path);
    EXPECT_TRUE(line.Text.contains(QString::fromUtf8(c.TextHas))) << line.Text.toStdString();
    if (c.Action == TAction::Fail) {
        EXPECT_FALSE(line.Text.contains(QLatin1Char('\n'))) << "an error is one line";
    }
}

// The rows cover no argument (Run with an empty path), absolute, relative and non-UTF-8 names, and
// "--" ending the options so that a leading dash is read as a name. They also cover each help and
// version flag, an unknown long option, an unknown short option, and two paths, which fail.
INSTANTIATE_TEST_SUITE_P(
    Cases, CommandLineParseTest,
    ::testing::Values(TParseCase{{}, TAction::Run, "", ""},
                      TParseCase{{"/home/pat/photos"}, TAction::Run, "/home/pat/photos", ""},
                      TParseCase{{"relative/dir"}, TAction::Run, "relative/dir", ""},
                      // A name that is not valid UTF-8 reaches the file system byte for byte.
                      TParseCase{{"/tmp/caf\xe9.jpg"}, TAction::Run, "/tmp/caf\xe9.jpg", ""},
                      TParseCase{{"--", "-odd name"}, TAction::Run, "-odd name", ""},
                      TParseCase{{"--help"}, TAction::ShowHelp, "", "DRAL16.INI"},
                      TParseCase{{"-h"}, TAction::ShowHelp, "", "[DIRECTORY | FILE]"},
                      TParseCase{{"--help-all"}, TAction::ShowHelp, "", "DRAL16.INI"},
                      TParseCase{{"--version"}, TAction::ShowVersion, "", "1.24"},
                      TParseCase{{"--bogus"}, TAction::Fail, "", "bogus"},
                      TParseCase{{"-x", "/tmp"}, TAction::Fail, "", "'x'"},
                      TParseCase{{"/a", "/b"}, TAction::Fail, "", "only one"}));

// The program itself, as a shell starts it: help and version on standard output with status 0, a bad
// command line as one line on standard error with status 2, none of them needing a display.
TEST(CommandLineProcessTest, AnswersWithoutAWindow)
{
    // A case gives the arguments, the expected exit code, a piece that standard output must
    // contain, and how many newline characters standard error may hold.
    const struct
    {
        QStringList Arguments;
        int Status;
        const char *StdoutHas;
        int StderrLines;
    } cases[] = {
        {{QStringLiteral("--help")}, 0, "Settings file:", 0},
        {{QStringLiteral("--version")}, 0, "Dralvo 1.24", 0},
        {{QStringLiteral("--no-such-option")}, 2, "", 1},
        {{QStringLiteral("/a"), QStringLiteral("/b")}, 2, "", 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Arguments.join(QLatin1Char(' ')).toStdString());
        QProcess process;
        // The child gets a copy of this process's environment with the variables that point Qt at
        // a display or a platform taken out. A hidden dependence on a window then shows up as a
        // failure here.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("DISPLAY"));
        environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
        environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
        process.setProcessEnvironment(environment);
        process.start(QStringLiteral(DRALVO_PROGRAM), c.Arguments);
        // Waits at most 60 seconds. An ASSERT inside the loop returns from the whole test, so the
        // cases after a hang do not run.
        ASSERT_TRUE(process.waitForFinished(60000));
        // NormalExit rules out a crash, so the code compared next is one the program chose.
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process.exitCode(), c.Status);
        const QString out = QString::fromLocal8Bit(process.readAllStandardOutput());
        const QString err = QString::fromLocal8Bit(process.readAllStandardError());
        EXPECT_TRUE(out.contains(QString::fromUtf8(c.StdoutHas))) << out.toStdString();
        // Counting newlines checks both claims at once: help and version must leave stderr without
        // a full line, and each bad command line must leave exactly one.
        EXPECT_EQ(err.count(QLatin1Char('\n')), c.StderrLines) << err.toStdString();
    }
}

// A directory comes back whole with no file name. An existing file is split into its directory and
// name. A path that does not exist comes back whole as Directory with an empty FileName, so the
// window is the one that reports it.
TEST(StartLocationTest, SplitsAFileFromItsDirectory)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const std::string root = tmp.path().toStdString();
    ASSERT_EQ(::mkdir((root + "/dir").c_str(), 0755), 0);
    std::ofstream(root + "/dir/a.jpg") << "x";

    EXPECT_EQ(StartLocationOf(root + "/dir").Directory, root + "/dir");
    EXPECT_EQ(StartLocationOf(root + "/dir").FileName, "");
    EXPECT_EQ(StartLocationOf(root + "/dir/a.jpg").Directory, root + "/dir");
    EXPECT_EQ(StartLocationOf(root + "/dir/a.jpg").FileName, "a.jpg");
    EXPECT_EQ(StartLocationOf(root + "/missing.jpg").Directory, root + "/missing.jpg");
    EXPECT_EQ(StartLocationOf(root + "/missing.jpg").FileName, "");

    // getcwd with a null buffer and size 0 allocates the buffer itself under glibc, hence the
    // free. The old directory is kept so it can be restored after the relative case.
    char *cwd = ::getcwd(nullptr, 0);
    const std::string oldCwd = cwd;
    std::free(cwd);
    ASSERT_EQ(::chdir(root.c_str()), 0);
    const TStartLocation relative = StartLocationOf("dir/a.jpg");
    // The directory is restored before the EXPECTs below, so a failing expectation cannot leave
    // later tests running in the temporary directory.
    ASSERT_EQ(::chdir(oldCwd.c_str()), 0);
    // "dir/a.jpg" resolved from root gives the absolute root + "/dir", so the result does not
    // depend on the directory current later.
    EXPECT_EQ(relative.Directory, root + "/dir");
    EXPECT_EQ(relative.FileName, "a.jpg");
}

// The main window started with a place from the command line, the settings file naming another directory.
class StartPathTest : public ::testing::Test
{
  protected:
    // XDG_CONFIG_HOME points at root/config, so the DRAL16.INI written below under dralvo is the
    // settings file the window reads. It names root/stored, which lets a test tell the start path
    // apart from the stored directory.
    void SetUp() override
    {
        ASSERT_TRUE(tmp.isValid());
        root = tmp.path().toStdString();
        for (const std::string dir : {"/config", "/config/dralvo", "/stored", "/pics"})
            ASSERT_EQ(::mkdir((root + dir).c_str(), 0755), 0);
        ::setenv("XDG_CONFIG_HOME", (root + "/config").c_str(), 1);
        std::ofstream(root + "/config/dralvo/DRAL16.INI")
            << "[Other]\nCurrent Directory=" << root << "/stored\n";
        char *cwd = ::getcwd(nullptr, 0);
        oldCwd = cwd;
        std::free(cwd);
        // Error reports the application would show are collected in messages through the hook, so
        // a test can count them and read their text without a dialog.
        TApplication::ResetTerminated();
        TApplication::ShowExceptionHook = [this](const QString &message) {
            messages.push_back(message.toStdString());
        };
        // Three real JPEGs give the file list a known count of 3, and in name order b.jpg is at
        // index 1.
        for (const char *name : {"a.jpg", "b.jpg", "c.jpg"}) {
            QImage image(40, 30, QImage::Format_RGB32);
            image.fill(Qt::darkGreen);
            ASSERT_TRUE(image.save(QString::fromStdString(root + "/pics/" + name), "JPEG"));
        }
    }

    // The window is destroyed and the global MainForm cleared before the hook goes, so nothing
    // refers to a dead form or a dead fixture.
    void TearDown() override
    {
        form.reset();
        MainForm = nullptr;
        TApplication::ShowExceptionHook = nullptr;
        ASSERT_EQ(::chdir(oldCwd.c_str()), 0);
    }

    // Starts the window as main() does with `dral16e2 <path>`.
    TMainForm &Start(const std::string &path)
    {
        // The start place is set after FormCreate and before show. processEvents then lets work
        // queued by showing run before a test reads the lists.
        form = std::make_unique<TMainForm>();
        MainForm = form.get();
        form->FormCreate();
        const TStartLocation start = StartLocationOf(path);
        form->StartDirectory = start.Directory;
        form->StartFileName = start.FileName;
        form->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        QApplication::processEvents();
        return *form;
    }

    // Returns the text after the first "Current Directory=" key, whose 18 characters are cut off.
    // It is empty when the file is missing or has no such line.
    std::string StoredDirectory() const
    {
        std::ifstream in(root + "/config/dralvo/DRAL16.INI");
        std::string line;
        while (std::getline(in, line)) {
            if (line.rfind("Current Directory=", 0) == 0)
                return line.substr(18);
        }
        return {};
    }

    QTemporaryDir tmp;
    std::string root;
    std::string oldCwd;
    std::vector<std::string> messages;
    // The fixture owns the window, and MainForm only points at it.
    std::unique_ptr<TMainForm> form;
};

// The start directory is listed with its 3 pictures and no error.
TEST_F(StartPathTest, DirectoryOpensThereForThisRunOnly)
{
    Start(root + "/pics");
    EXPECT_EQ(form->DirectoryListBox1->Directory(), root + "/pics");
    EXPECT_EQ(form->FileListBox1->Count(), 3);
    EXPECT_TRUE(messages.empty());
    // The close stores where the user ended, as without an argument.
    form->DirectoryListBox1->SetDirectory(root + "/stored");
    form->FormClose();
    EXPECT_EQ(StoredDirectory(), root + "/stored");
}

// A file argument opens its directory, selects b.jpg (index 1 of a, b, c) and loads it into the
// preview.
TEST_F(StartPathTest, FileOpensItsDirectoryWithTheFileSelectedAndPreviewed)
{
    Start(root + "/pics/b.jpg");
    EXPECT_EQ(form->DirectoryListBox1->Directory(), root + "/pics");
    EXPECT_EQ(form->FileListBox1->ItemIndex(), 1);
    EXPECT_EQ(form->PMultiImage1->ImageName(), root + "/pics/b.jpg");
    EXPECT_TRUE(form->PMultiImage1->HasPicture());
    EXPECT_TRUE(messages.empty());
    form->FormClose();
    // After the close, the directory of the file is stored.
    EXPECT_EQ(StoredDirectory(), root + "/pics");
}

// A missing path gives exactly one report, which names the path, and the window still shows.
TEST_F(StartPathTest, MissingPathIsReportedAndTheWindowStillStarts)
{
    Start(root + "/no/such/place");
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find(root + "/no/such/place"), std::string::npos) << messages[0];
    EXPECT_TRUE(form->isVisible());
    // The test only asserts that the window does not fall back to the directory in the settings
    // file.
    EXPECT_NE(form->DirectoryListBox1->Directory(), root + "/stored");
}

} // namespace
