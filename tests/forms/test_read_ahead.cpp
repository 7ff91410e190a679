// The main window reading ahead on real files: a picture read ahead is shown at once with no progress
// report and the labels of its own read; a changed or vanished file is read again; and a thousand quick
// Del, Down and Up presses over mixed and broken images, with files deleted and rewritten behind the
// program's back, end idle with every photo accounted for.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

#include "ScratchProfile.h"
#include "forms/Dral161e.h"
#include "forms/toolkit/TApplication.h"
#include "forms/toolkit/TBitBtn.h"
#include "forms/toolkit/TFileListBox.h"
#include "forms/toolkit/TGauge.h"
#include "preview/ImageLibProgress.h"
#include "preview/PreviewCache.h"
#include "preview/TPMultiImage.h"

namespace {

namespace fs = std::filesystem;

void WriteFile(const std::string &path, const std::string &text)
{
    std::ofstream(path, std::ios::binary) << text;
}

void SaveImage(const std::string &path, int width, int height, const char *format, int seed)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb((x + seed) % 256, (y * 3 + seed) % 256, (x ^ y) % 256));
    ASSERT_TRUE(image.save(QString::fromStdString(path), format, 80));
}

class ReadAheadTest : public ::testing::Test, protected ScratchProfile
{
  protected:
    void SetUp() override
    {
        ASSERT_TRUE(Valid());
        TApplication::ResetTerminated();
        TApplication::ShowExceptionHook = [this](const QString &message) {
            messages.push_back(message.toStdString());
        };
        ImageLibInformation = [this](const QString &text) { messages.push_back(text.toStdString()); };
    }

    void TearDown() override
    {
        form.reset();
        TApplication::ShowExceptionHook = nullptr;
    }

    void Create()
    {
        // Deletes are permanent here: each test has a home of its own, which the Trash's library would
        // remember from the first test of the run.
        WriteFile(iniPath,
                  "[Options]\nExtended File Formats=1\nDelete To Trash=0\n[Other]\nCurrent Directory=" +
                      pics + "\n");
        form = std::make_unique<TMainForm>();
        MainForm = form.get();
        form->FormCreate();
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        QApplication::processEvents();
        // Every report of a read is counted on its way to the window's hook.
        TImageLibProgress windowHook = ImageLibProgress;
        ImageLibProgress = [this, windowHook](int16_t percent) {
            ++reports;
            return windowHook(percent);
        };
    }

    void Select(int index)
    {
        form->FileListBox1->setFocus();
        form->FileListBox1->SetItemIndex(index);
        form->FileListBox1Change();
    }

    // Lets the reads ahead end.
    void SettleReadAhead()
    {
        QElapsedTimer timer;
        timer.start();
        while (form->ReadAheadCache()->PendingCount() > 0 && timer.elapsed() < 20000)
            QTest::qWait(2);
        ASSERT_EQ(form->ReadAheadCache()->PendingCount(), 0);
    }

    bool Idle() const
    {
        return form->Gauge1->isHidden() && form->FileListBox1->isEnabled() && form->Delete->isEnabled() &&
               TApplication::ScreenCursor() == TApplication::crDefault;
    }

    std::vector<std::string> messages;
    std::unique_ptr<TMainForm> form;
    int reports = 0;
};

// Down, Del and Up onto a picture read ahead show it without a read; the labels come from its read. A file
// rewritten after its read ahead is read again and shows its new values.
TEST_F(ReadAheadTest, ReadyPictureIsShownAtOnceOnlyForTheUnchangedFile)
{
    for (int i = 0; i < 5; ++i)
        SaveImage(pics + "/p" + std::to_string(i) + ".jpg", 900 + i, 600, "JPEG", i);
    Create();
    Select(0);
    EXPECT_GT(reports, 0);

    const auto expectShownAtOnce = [this](const char *name, int width) {
        EXPECT_EQ(reports, 0) << name;
        EXPECT_TRUE(Idle()) << name;
        EXPECT_TRUE(form->FileListBox1->hasFocus()) << name;
        EXPECT_EQ(form->FileListBox1->FileName(), pics + "/" + name);
        EXPECT_TRUE(form->PMultiImage1->LastLoadSucceeded()) << name;
        EXPECT_TRUE(form->PMultiImage1->HasPicture()) << name;
        EXPECT_EQ(form->Label2->text(),
                  QStringLiteral("Image size           : %1 k").arg(fs::file_size(pics + "/" + name) / 1024));
        EXPECT_EQ(form->Label3->text(), QStringLiteral("Image resolution: %1x600").arg(width));
    };

    SettleReadAhead();
    reports = 0;
    QTest::keyClick(form->FileListBox1, Qt::Key_Down);
    expectShownAtOnce("p1.jpg", 901);

    SettleReadAhead();
    reports = 0;
    QTest::keyClick(form->FileListBox1, Qt::Key_Delete);
    EXPECT_FALSE(fs::exists(pics + "/p1.jpg"));
    expectShownAtOnce("p2.jpg", 902);

    SettleReadAhead();
    reports = 0;
    QTest::keyClick(form->FileListBox1, Qt::Key_Up);
    expectShownAtOnce("p0.jpg", 900);

    // p2 was read ahead (it is the next file); rewritten now, with another size, it is read again.
    SettleReadAhead();
    SaveImage(pics + "/p2.jpg", 640, 480, "JPEG", 9);
    reports = 0;
    QTest::keyClick(form->FileListBox1, Qt::Key_Down);
    EXPECT_GT(reports, 0);
    EXPECT_TRUE(Idle());
    EXPECT_EQ(form->Label3->text(), QStringLiteral("Image resolution: 640x480"));

    // The next file vanished behind the program's back: nothing is shown, as for any missing file.
    SettleReadAhead();
    ASSERT_TRUE(fs::remove(pics + "/p3.jpg"));
    reports = 0;
    QTest::keyClick(form->FileListBox1, Qt::Key_Down);
    EXPECT_EQ(reports, 0);
    EXPECT_FALSE(form->PMultiImage1->HasPicture());
    EXPECT_TRUE(Idle());
    EXPECT_TRUE(messages.empty());

    // The reads ahead keep a few pictures of this size, not every one read.
    EXPECT_LE(form->ReadAheadCache()->ReadyCount(form->PMultiImage1->LoadTarget()), 5);
}

// A thousand quick presses of Del, Down and Up, with files deleted and rewritten behind the program's
// back while it reads ahead; the window closes in the middle of reads and writes its settings.
TEST_F(ReadAheadTest, ThousandQuickPressesOverMixedAndBrokenImages)
{
    std::mt19937 random(13);
    std::set<std::string> photos;
    for (int i = 0; i < 420; ++i) {
        char name[32];
        const int kind = i % 7;
        const char *ext = kind == 1 ? "png" : kind == 4 ? "gif" : kind == 6 ? "bmp" : "jpg";
        std::snprintf(name, sizeof name, "img%03d.%s", i, ext);
        const std::string path = pics + "/" + name;
        switch (kind) {
        case 3: { // cut in its image data
            SaveImage(path, 400, 300, "JPEG", i);
            fs::resize_file(path, fs::file_size(path) / 2);
            break;
        }
        case 5: // not an image at all
            WriteFile(path, std::string(static_cast<size_t>(i), 'x'));
            break;
        case 4: // a PNG named .gif
            SaveImage(path, 320, 240, "png", i);
            break;
        default:
            SaveImage(path, i % 3 == 0 ? 1600 : 320, i % 3 == 0 ? 1200 : 240, ext, i);
        }
        photos.insert(name);
    }
    Create();
    Select(0);

    std::set<std::string> deletedBehind;
    int deletesPressed = 0;
    for (int press = 0; press < 1000 && form->FileListBox1->Count() > 0; ++press) {
        const unsigned roll = random() % 100;
        if (roll < 45) {
            QTest::keyClick(form->FileListBox1, Qt::Key_Delete);
            ++deletesPressed;
        } else {
            QTest::keyClick(form->FileListBox1, roll < 90 ? Qt::Key_Down : Qt::Key_Up);
        }
        ASSERT_TRUE(Idle()) << "press " << press;
        // Behind the program's back: the file after the current one (often being read ahead) goes, or a
        // file near it is rewritten.
        const int index = form->FileListBox1->ItemIndex();
        if (press % 9 == 4 && index >= 0 && index + 1 < form->FileListBox1->Count()) {
            const std::string name = form->FileListBox1->Item(index + 1);
            ASSERT_TRUE(fs::remove(pics + "/" + name));
            deletedBehind.insert(name);
        } else if (press % 11 == 7 && index >= 0 && index + 2 < form->FileListBox1->Count()) {
            const std::string name = form->FileListBox1->Item(index + 2);
            if (name.ends_with(".jpg"))
                SaveImage(pics + "/" + name, 200, 100, "JPEG", press);
        }
        if (press % 5 == 0)
            QTest::qWait(static_cast<int>(random() % 20));
        // Back to the top now and then, so that the run goes on until the presses are spent.
        if (index < 0 || index + 1 >= form->FileListBox1->Count())
            Select(0);
    }
    ASSERT_GT(deletesPressed, 300);

    // Every photo is still there, was deleted by the program (and counted) or deleted behind its back.
    std::set<std::string> remaining;
    for (const auto &entry : fs::directory_iterator(pics))
        remaining.insert(entry.path().filename().string());
    int deletedByProgram = 0;
    for (const std::string &name : photos) {
        const bool there = remaining.count(name) == 1;
        const bool behind = deletedBehind.count(name) == 1;
        EXPECT_FALSE(there && behind) << name;
        if (!there && !behind)
            ++deletedByProgram;
    }
    EXPECT_EQ(remaining.size() + deletedBehind.size() + static_cast<size_t>(deletedByProgram), photos.size());
    EXPECT_EQ(form->Statistics().TotalFilesDeleted, deletedByProgram);
    for (const std::string &text : messages) {
        EXPECT_TRUE(text.starts_with("Reading ")) << text;
    }

    // Closing with reads ahead running ends them and writes the settings.
    Select(0);
    ASSERT_TRUE(form->close());
    EXPECT_TRUE(TApplication::Terminated());
    form.reset();
    std::ifstream in(iniPath);
    const std::string ini((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(ini.find("Total Files Deleted=" + std::to_string(deletedByProgram) + "\n"), std::string::npos);
}

} // namespace
