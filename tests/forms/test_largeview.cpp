// The large view beside the real main window, on real files in a temporary directory: how it opens and
// closes, its keys on the main file list, delete and transfer through the main window's road, keys that
// wait while the main window is busy, the sharp decode at the window's size and at 100 %, and its
// placement in DRAL16.INI.
#include "forms/LargeView.h"

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QImageWriter>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "ScratchProfile.h"
#include "forms/Dral161e.h"
#include "forms/Dral166e.h"
#include "forms/toolkit/MessageDlg.h"
#include "forms/toolkit/TApplication.h"
#include "forms/toolkit/TFileListBox.h"
#include "forms/toolkit/TGauge.h"
#include "preview/ImageLibProgress.h"
#include "preview/TPMultiImage.h"
#include "preview/ZoomView.h"

namespace {

std::string ReadFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void WriteFile(const std::string &path, const std::string &text)
{
    std::ofstream(path, std::ios::binary) << text;
}

bool Exists(const std::string &path)
{
    struct stat st
    {
    };
    return ::stat(path.c_str(), &st) == 0;
}

// Vertical black and white stripes of the given period.
QImage Stripes(int width, int height, int period)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        auto *row = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < width; ++x)
            row[x] = (x / (period / 2)) % 2 ? qRgb(255, 255, 255) : qRgb(0, 0, 0);
    }
    return image;
}

// The number of black stripes (runs darker than 64, between runs brighter than 192) across the middle
// row of the picture.
int DarkStripes(const QImage &picture)
{
    int stripes = 0;
    bool inDark = false;
    const int y = picture.height() / 2;
    for (int x = 0; x < picture.width(); ++x) {
        const int grey = qGray(picture.pixel(x, y));
        if (grey < 64 && !inDark) {
            ++stripes;
            inDark = true;
        } else if (grey > 192) {
            inDark = false;
        }
    }
    return stripes;
}

class LargeViewTest : public ::testing::Test, protected ScratchProfile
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
        MessageDlgHook = [this](const QString &text, TMsgDlgType, TMsgDlgBtn) {
            messages.push_back(text.toStdString());
            return 1;
        };
    }

    void TearDown() override
    {
        over.reset();
        form.reset();
        OverForm = nullptr;
        MainForm = nullptr;
        TApplication::ShowExceptionHook = nullptr;
        MessageDlgHook = nullptr;
    }

    // The main window as start-up creates it, shown on the photo directory.
    TMainForm &Create(const std::string &extraSettings = "")
    {
        // Deletes are permanent here: each test has a home of its own, which the Trash's library would
        // remember from the first test of the run. The undo of a transfer needs no Trash.
        WriteFile(iniPath,
                  "[Options]\nDelete To Trash=0\n[Other]\nCurrent Directory=" + pics + "\n" + extraSettings);
        over.reset();
        form = std::make_unique<TMainForm>();
        MainForm = form.get();
        form->FormCreate();
        over = std::make_unique<TOverForm>(form.get());
        OverForm = over.get();
        form->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        QApplication::processEvents();
        return *form;
    }

    void SaveJpeg(const std::string &name, const QImage &image, bool progressive = false)
    {
        QImageWriter writer(QString::fromStdString(pics + "/" + name), "jpeg");
        writer.setQuality(95);
        writer.setProgressiveScanWrite(progressive);
        ASSERT_TRUE(writer.write(image)) << name;
    }

    // Three photos told apart by their size.
    void SaveThree()
    {
        const struct
        {
            const char *name;
            int width;
        } photos[] = {{"a.jpg", 64}, {"b.jpg", 80}, {"c.jpg", 96}};
        for (const auto &p : photos) {
            QImage image(p.width, p.width * 3 / 4, QImage::Format_RGB32);
            image.fill(QColor(30, 140, 200));
            SaveJpeg(p.name, image);
        }
    }

    // Answers the duplicate filename dialog once it shows (the old file's load before it lets timers in).
    void AnswerClash(int result)
    {
        auto *timer = new QTimer(over.get());
        QObject::connect(timer, &QTimer::timeout, over.get(), [this, timer, result] {
            if (!over->isVisible())
                return;
            over->SetModalResult(result);
            timer->deleteLater();
        });
        timer->start(5);
    }

    void Select(int index)
    {
        form->FileListBox1->SetItemIndex(index);
        form->FileListBox1Change();
    }

    TLargeView &View() { return *form->LargeView(); }

    void Press(int key) { QTest::keyClick(&View(), static_cast<Qt::Key>(key)); }

    bool WaitForSharp()
    {
        return QTest::qWaitFor([this] { return !View().Decoding() && !View().View1->NeedsSharperPicture(); },
                               10000);
    }

    // The view, the main file list and the main labels name the same file.
    void ExpectSameFile(const std::string &name)
    {
        EXPECT_EQ(form->FileListBox1->FileName(), pics + "/" + name);
        EXPECT_EQ(View().FileName(), pics + "/" + name);
        EXPECT_TRUE(View().StatusText().startsWith(QString::fromStdString(name)))
            << View().StatusText().toStdString();
        const QString resolution = form->Label3->text().mid(QStringLiteral("Image resolution: ").size());
        EXPECT_TRUE(View().StatusText().contains(resolution)) << View().StatusText().toStdString();
    }

    std::vector<std::string> messages;
    std::unique_ptr<TMainForm> form;
    std::unique_ptr<TOverForm> over;
};

TEST_F(LargeViewTest, OpensThreeWaysAndClosesThreeWaysWithoutDeleting)
{
    SaveThree();
    Create();
    Select(1);
    const std::vector<std::pair<const char *, std::function<void()>>> openers = {
        {"Return in the file list", [this] { QTest::keyClick(form->FileListBox1, Qt::Key_Return); }},
        {"double-click on the preview",
         [this] { QTest::mouseDClick(form->PMultiImage1, Qt::LeftButton, {}, QPoint(90, 90)); }},
        {"menu item", [this] { form->Largeview1->trigger(); }},
    };
    const std::vector<std::pair<const char *, std::function<void()>>> closers = {
        {"Esc", [this] { Press(Qt::Key_Escape); }},
        {"Return", [this] { Press(Qt::Key_Return); }},
        {"close box", [this] { View().close(); }},
    };
    for (const auto &[openName, open] : openers) {
        for (const auto &[closeName, close] : closers) {
            open();
            ASSERT_TRUE(View().isVisible()) << openName;
            ExpectSameFile("b.jpg");
            EXPECT_TRUE(View().StatusText().contains(QStringLiteral("2 / 3"))) << openName;
            close();
            EXPECT_FALSE(View().isVisible()) << closeName;
        }
    }
    for (const char *name : {"a.jpg", "b.jpg", "c.jpg"})
        EXPECT_TRUE(Exists(pics + "/" + name)) << name;
    EXPECT_EQ(form->Statistics().SpaceSavedK, 0);
    EXPECT_TRUE(messages.empty());
}

TEST_F(LargeViewTest, KeysMoveTheMainSelection)
{
    SaveThree();
    Create();
    const struct
    {
        int key;
        int from;
        int to;
    } cases[] = {
        {Qt::Key_Right, 0, 1}, {Qt::Key_Down, 0, 1}, {Qt::Key_Space, 1, 2},     {Qt::Key_Right, 2, 2},
        {Qt::Key_Left, 2, 1},  {Qt::Key_Up, 1, 0},   {Qt::Key_Backspace, 1, 0}, {Qt::Key_Left, 0, 0},
        {Qt::Key_Home, 2, 0},  {Qt::Key_End, 0, 2},
    };
    const char *names[] = {"a.jpg", "b.jpg", "c.jpg"};
    form->Largeview1Click();
    for (const auto &c : cases) {
        Select(c.from);
        Press(c.key);
        EXPECT_EQ(form->FileListBox1->ItemIndex(), c.to) << c.key << " from " << c.from;
        ExpectSameFile(names[c.to]);
        EXPECT_TRUE(View().StatusText().contains(QStringLiteral("%1 / 3").arg(c.to + 1)));
    }
}

TEST_F(LargeViewTest, DeleteAndTargetKeysTakeTheMainWindowsRoad)
{
    SaveThree();
    for (const char *name : {"d.jpg", "e.jpg"})
        SaveJpeg(name, QImage(40, 30, QImage::Format_RGB32));
    const std::string moved = tmp.path().toStdString() + "/moved";
    const std::string clash = tmp.path().toStdString() + "/clash";
    ASSERT_EQ(::mkdir(moved.c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(clash.c_str(), 0755), 0);
    WriteFile(clash + "/b.jpg", ReadFile(pics + "/c.jpg"));
    Create("[Targets]\nMove Files=1\nTarget 1 Directory=" + moved + "\nTarget 2 Directory=" + clash + "\n");
    Select(0);
    form->Largeview1Click();
    const auto aSize = static_cast<int64_t>(ReadFile(pics + "/a.jpg").size());

    // Del: the file goes as with the main window's Del, counted, and the next one is shown.
    Press(Qt::Key_Delete);
    EXPECT_FALSE(Exists(pics + "/a.jpg"));
    EXPECT_EQ(form->Statistics().TotalFilesDeleted, 1);
    EXPECT_EQ(form->Label4->text(), QStringLiteral("Space saved: %1 k").arg(aSize / 1024));
    ExpectSameFile("b.jpg");

    // 2 into a target that holds a b.jpg: the clash dialog, closed by its close box, changes nothing.
    AnswerClash(2);
    Press(Qt::Key_2);
    EXPECT_EQ(over->ModalResult(), 2);
    EXPECT_TRUE(Exists(pics + "/b.jpg"));
    ExpectSameFile("b.jpg");
    // Answered with Delete, the incoming file goes and the next file is shown.
    AnswerClash(7);
    Press(Qt::Key_2);
    EXPECT_FALSE(Exists(pics + "/b.jpg"));
    EXPECT_EQ(ReadFile(clash + "/b.jpg"), ReadFile(pics + "/c.jpg"));
    ExpectSameFile("c.jpg");

    // 1 moves into target 1 and shows the next file; the keypad's 1 does the same.
    const std::string cBytes = ReadFile(pics + "/c.jpg");
    Press(Qt::Key_1);
    EXPECT_FALSE(Exists(pics + "/c.jpg"));
    EXPECT_EQ(ReadFile(moved + "/c.jpg"), cBytes);
    EXPECT_EQ(form->Statistics().TransferedCount, 1);
    ExpectSameFile("d.jpg");
    QTest::keyClick(&View(), Qt::Key_1, Qt::KeypadModifier);
    EXPECT_TRUE(Exists(moved + "/d.jpg"));
    ExpectSameFile("e.jpg");

    // 3 names a target that was never set up: the main window's warning, nothing moves.
    Press(Qt::Key_3);
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back(), "Directory is not valid!");
    EXPECT_TRUE(Exists(pics + "/e.jpg"));

    // Ctrl+Z takes back the newest action, the keypad's move of d.jpg, and the view shows it again.
    QTest::keyClick(&View(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_TRUE(Exists(pics + "/d.jpg"));
    EXPECT_FALSE(Exists(moved + "/d.jpg"));
    EXPECT_EQ(form->Statistics().TransferedCount, 1);
    ExpectSameFile("d.jpg");

    // Esc closes the view and deletes nothing.
    Press(Qt::Key_Escape);
    EXPECT_FALSE(View().isVisible());
    EXPECT_TRUE(Exists(pics + "/e.jpg"));
}

TEST_F(LargeViewTest, KeysWaitWhileTheMainWindowIsBusyAndRunInOrder)
{
    SaveThree();
    Create();
    Select(0);
    form->Largeview1Click();

    // The main preview's busy state: the keys wait, none is lost.
    form->Gauge1->show();
    Press(Qt::Key_Right);
    Press(Qt::Key_Delete);
    EXPECT_EQ(View().PendingKeys(), 2u);
    EXPECT_EQ(form->FileListBox1->ItemIndex(), 0);
    EXPECT_TRUE(Exists(pics + "/b.jpg"));
    form->Gauge1->hide();
    ASSERT_TRUE(QTest::qWaitFor([this] { return View().PendingKeys() == 0; }, 5000));
    // Right, then Del of the file Right showed.
    EXPECT_TRUE(Exists(pics + "/a.jpg"));
    EXPECT_FALSE(Exists(pics + "/b.jpg"));
    ExpectSameFile("c.jpg");
}

TEST_F(LargeViewTest, KeyArrivingDuringTheLoadOfTheNextFileActsOnThatFile)
{
    // Progressive files report progress in many steps; each report lets queued input in.
    QImage noise(1200, 900, QImage::Format_RGB32);
    for (int y = 0; y < noise.height(); ++y)
        for (int x = 0; x < noise.width(); ++x)
            noise.setPixel(x, y, qRgb((x * 7) % 256, (y * 13) % 256, (x * y) % 256));
    for (const char *name : {"a.jpg", "b.jpg", "c.jpg"})
        SaveJpeg(name, noise, true);
    Create();
    Select(0);
    form->Largeview1Click();

    // Del waits in the queue; Right's load of b.jpg dispatches it while it reads.
    bool sawBusy = false;
    QTimer::singleShot(0, &View(), [&] {
        sawBusy = !form->Gauge1->isHidden() || form->FileListBox1->FileName() == pics + "/b.jpg";
        QTest::keyClick(&View(), Qt::Key_Delete);
    });
    Press(Qt::Key_Right);
    ASSERT_TRUE(QTest::qWaitFor([this] { return View().PendingKeys() == 0; }, 5000));
    EXPECT_TRUE(sawBusy);
    EXPECT_TRUE(Exists(pics + "/a.jpg"));
    EXPECT_FALSE(Exists(pics + "/b.jpg"));
    ExpectSameFile("c.jpg");
}

TEST_F(LargeViewTest, DecodesAtTheWindowSizeAndAtFullSize)
{
    SaveJpeg("stripes.jpg", Stripes(2400, 1600, 16));
    Create();
    Select(0);
    form->Largeview1Click();
    View().resize(900, 900);
    ASSERT_TRUE(WaitForSharp());
    const ZoomView &zoom = *View().View1;
    EXPECT_TRUE(zoom.Fitted());
    EXPECT_EQ(zoom.PhotoSize(), QSize(2400, 1600));
    const QImage fitted = zoom.ShownPicture();
    EXPECT_EQ(fitted.size(), zoom.FittedSize());
    EXPECT_EQ(fitted.width(), zoom.width());
    // All 150 stripes (16 pixels apart, 6 on the screen) are there, each black and white.
    EXPECT_GE(DarkStripes(fitted), 145);

    Press(Qt::Key_Z);
    ASSERT_TRUE(WaitForSharp());
    EXPECT_FALSE(zoom.Fitted());
    EXPECT_DOUBLE_EQ(zoom.Zoom(), 1.0);
    EXPECT_EQ(zoom.ShownPicture().size(), QSize(2400, 1600));
    EXPECT_GE(DarkStripes(zoom.ShownPicture()), 149);
    EXPECT_TRUE(View().StatusText().endsWith(QStringLiteral("100 %")));
    Press(Qt::Key_Z);
    EXPECT_TRUE(zoom.Fitted());
    EXPECT_EQ(zoom.ShownPicture().size(), zoom.FittedSize());
}

// Once the photo is sharp, the files beside it are read ahead at the window's size: the next one is sharp
// as soon as it is shown, and no more than the photo and one neighbour each way are kept.
TEST_F(LargeViewTest, NeighboursAreReadAheadAtTheWindowSize)
{
    for (const char *name : {"a.jpg", "b.jpg", "c.jpg", "d.jpg"})
        SaveJpeg(name, Stripes(1200, 800, 16));
    Create();
    Select(1);
    form->Largeview1Click();
    View().resize(600, 600);
    ASSERT_TRUE(WaitForSharp());
    const QSize sharp = View().View1->ShownPicture().size();
    ASSERT_TRUE(QTest::qWaitFor([this] { return View().Neighbours().PendingCount() == 0; }, 10000));
    EXPECT_EQ(View().Neighbours().ReadyCount(sharp), 2);

    Press(Qt::Key_Right);
    QApplication::processEvents(); // the view asks for its picture from the event loop
    EXPECT_EQ(View().FileName(), pics + "/c.jpg");
    EXPECT_FALSE(View().Decoding());
    EXPECT_EQ(View().View1->ShownPicture().size(), sharp);
    ASSERT_TRUE(QTest::qWaitFor([this] { return View().Neighbours().PendingCount() == 0; }, 10000));
    EXPECT_LE(View().Neighbours().ReadyCount(sharp), 3);
    EXPECT_GE(DarkStripes(View().View1->ShownPicture()), 70);
}

TEST_F(LargeViewTest, PlacementIsWrittenAfterEveryOtherKeyAndRestored)
{
    SaveThree();
    Create();
    form->Largeview1Click();
    View().setGeometry(120, 130, 500, 400);
    ASSERT_TRUE(form->close());
    EXPECT_FALSE(View().isVisible());
    const std::string text = ReadFile(iniPath);
    const std::string section =
        "[Large View]\nLeft=120\nTop=130\nWidth=500\nHeight=400\nFull Screen=0\nOpen=1\n";
    ASSERT_GE(text.size(), section.size());
    EXPECT_EQ(text.substr(text.size() - section.size()), section) << text;
    EXPECT_LT(text.find("[Statistics]"), text.find("[Large View]"));

    const struct
    {
        const char *stored;
        bool restored;
        bool fullScreen;
    } cases[] = {
        {"[Large View]\nLeft=120\nTop=130\nWidth=500\nHeight=400\nOpen=1\n", true, false},
        {"[Large View]\nLeft=-5000\nTop=130\nWidth=500\nHeight=400\nOpen=1\n", false, false},
        {"[Large View]\nLeft=120\nTop=40000\nWidth=500\nHeight=400\nOpen=1\n", false, false},
        {"[Large View]\nLeft=120\nTop=130\nWidth=500\nHeight=400\nFull Screen=1\nOpen=1\n", true, true},
    };
    for (const auto &c : cases) {
        TApplication::ResetTerminated();
        Create(c.stored);
        ASSERT_TRUE(QTest::qWaitFor([this] { return View().isVisible(); }, 2000)) << c.stored;
        EXPECT_EQ(View().isFullScreen(), c.fullScreen) << c.stored;
        if (!c.fullScreen) {
            EXPECT_EQ(View().geometry() == QRect(120, 130, 500, 400), c.restored) << c.stored;
        }
        const QRect onScreen = View().frameGeometry();
        EXPECT_TRUE(onScreen.intersects(View().screen()->availableGeometry())) << c.stored;
        // Closed and written again: the normal placement and the full-screen state go back.
        ASSERT_TRUE(form->close());
        const std::string again = ReadFile(iniPath);
        EXPECT_NE(again.find(std::string("Full Screen=") + (c.fullScreen ? "1" : "0")), std::string::npos);
        if (c.restored) {
            EXPECT_NE(again.find("Left=120\nTop=130\nWidth=500\nHeight=400\n"), std::string::npos) << again;
        }
    }

    // Closed before the main window: not opened at the next start.
    Create();
    QApplication::processEvents();
    View().close();
    ASSERT_TRUE(form->close());
    EXPECT_NE(ReadFile(iniPath).find("Open=0\n"), std::string::npos);
    Create();
    QApplication::processEvents();
    EXPECT_FALSE(View().isVisible());
}

TEST(LargeViewPlacement, OffEveryScreenIsIgnored)
{
    const QList<QRect> screens = {QRect(0, 0, 1920, 1080), QRect(1920, 0, 1280, 1024)};
    const struct
    {
        QRect window;
        bool onScreen;
    } cases[] = {
        {QRect(100, 100, 800, 600), true},   {QRect(2000, 100, 800, 600), true},
        {QRect(-790, 100, 800, 600), false}, {QRect(-700, 100, 800, 600), true},
        {QRect(3190, 10, 800, 600), false},  {QRect(100, 1050, 800, 600), false},
        {QRect(100, 2000, 800, 600), false}, {QRect(0, 0, 0, 0), false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(PlacementOnSomeScreen(c.window, screens), c.onScreen)
            << c.window.x() << "," << c.window.y();
}

} // namespace
