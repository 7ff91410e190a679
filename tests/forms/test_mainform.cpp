// The main window on real files: layout rules, the information labels after a real decode, the key
// handler, the busy state driven through the progress hook, and the settings read at creation and written
// at close, with the settings file in a temporary XDG_CONFIG_HOME.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QImageWriter>
#include <QLabel>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolTip>
#include <QWindow>

#include "ScratchProfile.h"
#include "forms/Dral161e.h"
#include "forms/toolkit/TApplication.h"
#include "forms/toolkit/TBitBtn.h"
#include "forms/toolkit/TDirectoryListBox.h"
#include "forms/toolkit/TDriveComboBox.h"
#include "forms/toolkit/TFileListBox.h"
#include "forms/toolkit/TGauge.h"
#include "forms/toolkit/TStringGrid.h"
#include "preview/ImageLibProgress.h"
#include "preview/TPMultiImage.h"
#include "support/ScopedRestore.h"
#include "support/TestFiles.h"

namespace {

using testfiles::readFile;
using testfiles::writeFile;

// The main window with the delete handler counted (the workflow behind it is tested on its own); with
// realDelete it also deletes.
class CountingMainForm : public TMainForm
{
  public:
    // Counts every call to DeleteClick, whether it comes from the key handler, Esc or the Delete
    // button; tests set it back to 0 before each case they measure.
    int deletes = 0;
    // While false, the override only counts and no photo leaves the disk;
    // EscDeletesUnlessItClosesAPopup turns it on so that each delete shows up as one entry fewer
    // in pics.
    bool realDelete = false;
    // Overrides the window's delete handler so that a test can see how often a key reached it,
    // without running the delete workflow unless realDelete is set.
    void DeleteClick() override
    {
        ++deletes;
        if (realDelete)
            TMainForm::DeleteClick();
    }
};

// The fields used below, pics, home, config, iniPath and tmp, come from ScratchProfile; each test
// writes iniPath before Create when it needs stored settings.
class MainFormTest : public ::testing::Test, protected ScratchProfile
{
  protected:
    void SetUp() override
    {
        // Nothing else in the test may touch files if the scratch profile could not be made, and a
        // fatal assertion here skips the test body.
        ASSERT_TRUE(Valid());
        // Several tests expect Terminated() to be false until their own close, and
        // BusyStateFollowsTheProgressHook calls Terminate(), so the flag is cleared before every
        // test.
        TApplication::ResetTerminated();
    }

    // Destroys the window after each test, so the next Create always starts from a window built
    // afresh from the settings file.
    void TearDown() override { form.reset(); }

    // Creates the window as start-up does, shows it and lets its first activation run.
    CountingMainForm &Create()
    {
        // Create may run more than once in a test, as in LayoutRulesFromTheOptions; the new window
        // replaces and destroys the previous one.
        form = std::make_unique<CountingMainForm>();
        // The global is pointed at the window before FormCreate, in the order start-up uses.
        MainForm = form.get();
        // Reads the settings file, so any stored values a test needs must be in iniPath before
        // this call.
        form->FormCreate();
        form->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        // The activation arrives as an event, and tests check the directory list right after
        // Create, so pending events are handled before returning.
        QApplication::processEvents();
        return *form;
    }

    // Quality 20 keeps the file small, so that a padTo such as 2047 stays above the encoded size.
    void SaveJpeg(const std::string &name, int width, int height, std::size_t padTo = 0)
    {
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(QColor(200, 120, 40));
        const std::string path = pics + "/" + name;
        ASSERT_TRUE(image.save(QString::fromStdString(path), "JPEG", 20));
        if (padTo != 0) {
            std::string bytes = readFile(path);
            // Padding may only grow the file, since a resize to fewer bytes would cut the JPEG.
            ASSERT_LE(bytes.size(), padTo);
            // Example: small.jpg becomes exactly 2047 bytes, which the size label shows as 2047 /
            // 1024 = 1 k.
            bytes.resize(padTo, '\0'); // bytes after the end marker are ignored by readers
            writeFile(path, bytes);
        }
    }

    // This is the central widget's height, without the menu bar or the frame; the layout gives 265
    // pixels, or 311 with statistics shown.
    int ClientHeight() const { return form->centralWidget()->height(); }

    // The photos left in pics.
    int PhotosLeft() const
    {
        // Counts every entry in pics, which equals the photo count only because the tests using it
        // put nothing else there.
        int count = 0;
        for ([[maybe_unused]] const auto &entry : std::filesystem::directory_iterator(pics))
            ++count;
        return count;
    }

    // Presses a key as the user does: through the window that has the keyboard, so that shortcuts, popups
    // and the focused control all see it in their order. (When a popup closes, the offscreen platform
    // leaves the keyboard with no window or with the closed one; a desktop gives it back to the main
    // window.)
    void PressKey(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QWindow *window = QGuiApplication::focusWindow();
        // A hidden window cannot take the key, so the main window's handle stands in; processing
        // events afterwards lets a delete or a popup close finish before the caller counts photos.
        QTest::keyClick(window && window->isVisible() ? window : form->windowHandle(), key, modifiers);
        QApplication::processEvents();
    }

    // Collects the text of shown exceptions and of image-library information, so tests can require
    // it empty or assert the exact message.
    std::vector<std::string> messages;
    // Sends exceptions shown through the application hook into messages instead of a dialog, which
    // would block the test.
    const testsupport::TScopedHook<decltype(TApplication::ShowExceptionHook)> showException{
        TApplication::ShowExceptionHook,
        [this](const QString &message) { messages.push_back(message.toStdString()); }};
    // Image-library information messages land in the same list as exceptions.
    const testsupport::TScopedHook<decltype(ImageLibInformation)> information{
        ImageLibInformation, [this](const QString &text) { messages.push_back(text.toStdString()); }};
    // Declared after the hooks, so the window is destroyed before the hooks and messages it may
    // call into, even if TearDown did not reset it.
    std::unique_ptr<CountingMainForm> form;
};

TEST_F(MainFormTest, LayoutRulesFromTheOptions)
{
    // Each case gives settings under Options and the client height, outer width and file mask they
    // must lead to: statistics add 46 pixels of height, and targets widen the frame from 372 to
    // 545.
    const struct
    {
        const char *options;
        int clientHeight;
        int outerWidth;
        const char *mask;
    } cases[] = {
        {"", 265, 372, "*.jpg;*.gif"},
        {"Show Statistics=1\n", 311, 372, "*.jpg;*.gif"},
        {"Use Targets=1\nExtended File Formats=1\n", 265, 545, "*.jpg;*.gif;*.bmp;*.pcx;*.png;*.tif"},
    };
    // Each Create replaces the window, so after the loop the form is the one from the last case,
    // with targets and extended formats on.
    for (const auto &c : cases) {
        writeFile(iniPath, std::string("[Options]\n") + c.options);
        Create();
        EXPECT_EQ(ClientHeight(), c.clientHeight) << c.options;
        EXPECT_EQ(form->frameGeometry().width(), c.outerWidth) << c.options;
        EXPECT_EQ(form->FileListBox1->Mask(), c.mask) << c.options;
        // The grid's cell size is the same, 80 by 18, under every option set.
        EXPECT_EQ(form->StringGrid1->DefaultColWidth(), 80);
        EXPECT_EQ(form->StringGrid1->DefaultRowHeight(), 18);
        EXPECT_EQ(form->StringGrid1->columnWidth(1), 80);
        EXPECT_EQ(form->StringGrid1->rowHeight(1), 18);
        // Controls lie below the menu bar at their layout positions.
        EXPECT_EQ(form->FileListBox1->geometry(), QRect(8, 136, 145, 125));
        EXPECT_EQ(form->Delete->geometry(), QRect(160, 236, 201, 25));
        EXPECT_GE(form->centralWidget()->y(), form->menuBar()->height());
    }

    // The option items toggle their rule and back.
    const bool statsOn = form->Showstatistics1->isChecked();
    // Called directly, each click flips the statistics rule: 265 becomes 311 and back.
    form->Showstatistics1Click();
    EXPECT_EQ(ClientHeight(), statsOn ? 265 : 311);
    form->Showstatistics1Click();
    EXPECT_EQ(ClientHeight(), statsOn ? 311 : 265);
    // The last case had Use Targets=1, so one trigger unchecks it and the width returns to the 372
    // of the first case.
    form->UseTargets1->trigger(); // through the menu: the item turns over once
    QApplication::processEvents();
    EXPECT_FALSE(form->UseTargets1->isChecked());
    EXPECT_EQ(form->frameGeometry().width(), 372);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Dralvo 1.24e-16"));
}

TEST_F(MainFormTest, ExtendedFormatsAddFilesAtOnce)
{
    // The files hold one byte and are no images: the list chooses by extension alone, and f.txt
    // never matches.
    for (const char *name : {"a.jpg", "b.BMP", "c.pcx", "d.png", "e.tif", "f.txt"})
        writeFile(pics + "/" + name, "x");
    writeFile(iniPath, "[Other]\nCurrent Directory=" + pics + "\n");
    Create();
    // Only a.jpg matches the base mask; after the toggle b.BMP counts as well, so matching ignores
    // case, giving 5.
    EXPECT_EQ(form->FileListBox1->Count(), 1);
    form->Extendedfileformats1Click();
    EXPECT_EQ(form->FileListBox1->Count(), 5);
    // The total label is updated by the toggle itself, without a reselect.
    EXPECT_EQ(form->Label1->text(), QStringLiteral("Total images: 5"));
}

// "All image formats" lists every extension a reader takes, in any case, over the two masks; its flag is
// read at creation and written at close after the other keys.
TEST_F(MainFormTest, AllImageFormatsListsEveryReadableFile)
{
    // Thirty-four names with mixed-case extensions; all must be listed when the flag is on.
    const char *const names[] = {"a.jpg",  "b.JPEG", "c.jpe",  "d.jfif", "e.TIFF", "f.heic", "g.HEIF",
                                 "h.avif", "i.webp", "j.dng",  "k.CR2",  "l.cr3",  "m.crw",  "n.nef",
                                 "o.nrw",  "p.arw",  "q.srf",  "r.sr2",  "s.raf",  "t.orf",  "u.rw2",
                                 "v.pef",  "w.srw",  "x.3fr",  "y.iiq",  "z.erf",  "za.kdc", "zb.mrw",
                                 "zc.x3f", "zd.bmp", "ze.pcx", "zf.png", "zg.tif", "zh.gif"};
    for (const char *name : names)
        writeFile(pics + "/" + name, "x");
    // A text file is the one entry that must stay out under every mask.
    writeFile(pics + "/skip.txt", "x");
    writeFile(iniPath, "[Options]\nAll Image Formats=1\n[Other]\nCurrent Directory=" + pics + "\n");
    Create();
    // The four options, a line, then the program's own: all formats, the Trash, the companions.
    ASSERT_EQ(form->Options1->actions().size(), 8);
    // Index 4 is the line that separates the four standard options from the program's own three.
    EXPECT_TRUE(form->Options1->actions()[4]->isSeparator());
    EXPECT_EQ(form->Options1->actions()[5], form->Allimageformats1);
    EXPECT_EQ(form->Options1->actions()[6], form->DeletetoTrash1);
    EXPECT_EQ(form->Options1->actions()[7], form->KeepRAWJPEGtogether1);
    EXPECT_EQ(form->Allimageformats1->text(), QStringLiteral("All image formats"));
    EXPECT_TRUE(form->Allimageformats1->isChecked());
    EXPECT_EQ(form->FileListBox1->Count(), static_cast<int>(std::size(names)));
    // Turning the flag off returns to the base mask, not the extended one: only a.jpg and zh.gif,
    // so 2.
    form->Allimageformats1Click();
    EXPECT_EQ(form->FileListBox1->Mask(), "*.jpg;*.gif");
    EXPECT_EQ(form->FileListBox1->Count(), 2);
    // The extended mask adds zd.bmp, ze.pcx, zf.png and zg.tif, giving 6; e.TIFF stays out because
    // the mask ends in tif.
    form->Extendedfileformats1Click();
    EXPECT_EQ(form->FileListBox1->Count(), 6);
    // Through the menu, all formats turn on again and take over from the extended mask: back to
    // 34.
    form->Allimageformats1->trigger();
    QApplication::processEvents();
    EXPECT_EQ(form->FileListBox1->Count(), static_cast<int>(std::size(names)));
    // Close writes the settings, and the flag set from the menu must reach the file as 1.
    ASSERT_TRUE(form->close());
    const std::string ini = readFile(iniPath);
    EXPECT_NE(ini.find("All Image Formats=1\n"), std::string::npos) << ini;
}

TEST_F(MainFormTest, LabelsDescribeTheSelectedImage)
{
    SaveJpeg("big.jpg", 640, 480);
    // Padded to 2047 bytes so that its size label rounds down to 1 k, while the decode still gives
    // 16x12.
    SaveJpeg("small.jpg", 16, 12, 2047);
    writeFile(iniPath, "[Other]\nCurrent Directory=" + pics + "\n");
    Create();
    ASSERT_EQ(form->DirectoryListBox1->Directory(), pics);
    EXPECT_EQ(form->Label1->text(), QStringLiteral("Total images: 2"));

    // Integer division, as in the label: a file of, say, 5000 bytes shows 4 k.
    const auto bigSize = static_cast<long>(readFile(pics + "/big.jpg").size());
    const struct
    {
        int index;
        QString size;
        QString resolution;
    } cases[] = {
        {0, QStringLiteral("Image size           : %1 k").arg(bigSize / 1024),
         QStringLiteral("Image resolution: 640x480")},
        {1, QStringLiteral("Image size           : 1 k"), QStringLiteral("Image resolution: 16x12")},
    };
    for (const auto &c : cases) {
        // A real click on the row goes through the list's own change handling rather than a direct
        // FileListBox1Change call.
        QTest::mouseClick(
            form->FileListBox1->viewport(), Qt::LeftButton, {},
            form->FileListBox1->visualRect(form->FileListBox1->model()->index(c.index, 0)).center());
        EXPECT_EQ(form->FileListBox1->ItemIndex(), c.index);
        EXPECT_EQ(form->Label2->text(), c.size);
        EXPECT_EQ(form->Label3->text(), c.resolution);
        EXPECT_TRUE(form->PMultiImage1->HasPicture());
        // The decode went through the hook and ended idle.
        EXPECT_FALSE(form->Gauge1->isVisible());
        EXPECT_TRUE(form->FileListBox1->isEnabled());
        EXPECT_EQ(TApplication::ScreenCursor(), TApplication::crDefault);
    }
    EXPECT_TRUE(messages.empty());
}

TEST_F(MainFormTest, KeyHandlerDeletesRefreshesAndIgnoresWhileBusy)
{
    writeFile(pics + "/one.jpg", "x");
    writeFile(iniPath, "[Other]\nCurrent Directory=" + pics + "\n");
    Create();
    // Each case gives a key code passed to the handler, the busy state, and whether it must call
    // delete once or refresh the list; 46 deletes and 116 refreshes only when idle.
    const struct
    {
        uint16_t key;
        bool busy;
        int deletes;
        bool refreshed;
    } cases[] = {{46, false, 1, false},
                 {116, false, 0, true},
                 {46, true, 0, false},
                 {116, true, 0, false},
                 {65, false, 0, false}};
    int fileNumber = 0;
    for (const auto &c : cases) {
        // A new file is written before each case, so the count grows only if the handler reread
        // the directory.
        writeFile(pics + "/new" + std::to_string(++fileNumber) + ".jpg", "x");
        const int countBefore = form->FileListBox1->Count();
        form->deletes = 0;
        // A visible gauge is the window's busy state, in which the handler ignores every key.
        form->Gauge1->setVisible(c.busy);
        uint16_t key = c.key;
        form->FileListBox1KeyDown(key, Qt::NoModifier);
        // The key is passed by reference, and the handler hands every code back unchanged.
        EXPECT_EQ(key, c.key);
        EXPECT_EQ(form->deletes, c.deletes) << c.key << " busy " << c.busy;
        EXPECT_EQ(form->FileListBox1->Count() > countBefore, c.refreshed) << c.key << " busy " << c.busy;
    }
    // Hidden again so the real key presses below are not ignored as busy.
    form->Gauge1->hide();

    // Real keys: Del in the file list, Esc anywhere clicks the Delete button unless it is disabled.
    form->deletes = 0;
    form->FileListBox1->setFocus();
    QTest::keyClick(form->FileListBox1, Qt::Key_Delete);
    QTest::keyClick(form->FileListBox1, Qt::Key_Escape);
    // Del in the list and Esc each reach DeleteClick once; with the button disabled, Esc does
    // nothing.
    EXPECT_EQ(form->deletes, 2);
    form->Delete->setEnabled(false);
    QTest::keyClick(form->FileListBox1, Qt::Key_Escape);
    EXPECT_EQ(form->deletes, 2);
}

// Esc clicks the Delete button from every control of the window, and an Esc that closes a popup (the drive
// box's list, a menu, the menu bar's keyboard mode, a tooltip) closes it and deletes nothing.
TEST_F(MainFormTest, EscDeletesUnlessItClosesAPopup)
{
    // Thirty photos leave room: the five controls and fifteen popup cases delete at most 20.
    for (int i = 0; i < 30; ++i)
        SaveJpeg("photo" + std::to_string(100 + i) + ".jpg", 8, 8);
    writeFile(iniPath, "[Other]\nCurrent Directory=" + pics + "\n");
    CountingMainForm &window = Create();
    // Real deletes make PhotosLeft the measure of whether an Esc reached the Delete button.
    window.realDelete = true;
    window.activateWindow();
    QApplication::processEvents();
    // Keys are sent through the focus window, so the main window must be active first.
    ASSERT_TRUE(window.isActiveWindow());

    const std::pair<const char *, QWidget *> controls[] = {
        {"drive box", window.DriveComboBox1}, {"directory list", window.DirectoryListBox1},
        {"file list", window.FileListBox1},   {"Delete", window.Delete},
        {"grid", window.StringGrid1},
    };
    // The first photo selected and previewed (which gives the file list the focus), then the focus put on
    // the control.
    const auto focus = [&](QWidget *control) {
        // The previous Esc deleted the selected photo, so the first one is selected and previewed
        // again.
        window.FileListBox1->SetItemIndex(0);
        window.FileListBox1Change();
        window.activateWindow();
        control->setFocus();
        QApplication::processEvents();
        ASSERT_EQ(QApplication::focusWidget(), control);
    };
    for (const auto &[name, control] : controls) {
        SCOPED_TRACE(name);
        focus(control);
        const int before = PhotosLeft();
        PressKey(Qt::Key_Escape);
        // One Esc from each control removes exactly one photo.
        EXPECT_EQ(PhotosLeft(), before - 1);
    }

    const std::pair<const char *, std::function<bool()>> popups[] = {
        {"drive box's list",
         [&] {
             window.DriveComboBox1->setFocus();
             window.DriveComboBox1->showPopup();
             // The drive box's list counts as soon as any popup is active.
             return QApplication::activePopupWidget() != nullptr;
         }},
        {"File menu",
         [&] {
             // Alt+F goes through PressKey so that the menu bar's shortcut sees it.
             PressKey(Qt::Key_F, Qt::AltModifier);
             return QApplication::activePopupWidget() == window.File1;
         }},
        {"tooltip",
         [&] {
             // A tooltip is no popup widget, so it is checked by its own visibility.
             QToolTip::showText(window.mapToGlobal(QPoint(200, 100)), QStringLiteral("a tip"), &window);
             return QToolTip::isVisible();
         }},
    };
    for (const auto &[name, control] : controls) {
        for (const auto &[popupName, open] : popups) {
            SCOPED_TRACE(std::string(popupName) + " over the " + name);
            focus(control);
            ASSERT_TRUE(open());
            const int before = PhotosLeft();
            PressKey(Qt::Key_Escape);
            EXPECT_EQ(PhotosLeft(), before) << "the Esc that closed it deleted a photo";
            EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
            EXPECT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); })); // it fades out
            // A menu may leave the menu bar in keyboard mode: the Esc that ends it deletes nothing either.
            for (int tries = 0; tries < 3 && window.menuBar()->activeAction() != nullptr; ++tries) {
                PressKey(Qt::Key_Escape);
                EXPECT_EQ(PhotosLeft(), before) << "the Esc that left the menu bar deleted a photo";
            }
            // Once the popup and menu bar are gone, a plain Esc deletes again, so the earlier Esc
            // was consumed by the popup rather than disabled.
            PressKey(Qt::Key_Escape);
            EXPECT_EQ(PhotosLeft(), before - 1);
        }
    }
    EXPECT_TRUE(messages.empty());
}

// After a copy by mouse the keyboard is the file list's: Down shows the next photo and does not move the
// grid's cell, which would copy the photo again to another target.
TEST_F(MainFormTest, DownAfterACopyByMouseGoesToTheFileList)
{
    SaveJpeg("a.jpg", 8, 8);
    SaveJpeg("b.jpg", 8, 8);
    const std::string target1 = tmp.path().toStdString() + "/t1";
    const std::string target3 = tmp.path().toStdString() + "/t3";
    for (const std::string &dir : {target1, target3})
        ASSERT_EQ(::mkdir(dir.c_str(), 0755), 0);
    // Only targets 1 and 3 are set, and Move Files=0 copies, so a.jpg stays in pics after the
    // click.
    writeFile(iniPath, "[Other]\nCurrent Directory=" + pics + "\n[Options]\nUse Targets=1\n[Targets]\n" +
                           "Move Files=0\nTarget 1 Directory=" + target1 + "\nTarget 3 Directory=" + target3 +
                           "\n");
    CountingMainForm &window = Create();
    window.activateWindow();
    window.FileListBox1->setFocus();
    window.FileListBox1->SetItemIndex(0);
    window.FileListBox1Change();

    TStringGrid &grid = *window.StringGrid1;
    // Cell (0, 0) is target 1; Cells(0, 1) holds target 3, so a Down in the grid would move to
    // target 3 and copy again.
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {},
                      grid.visualRect(grid.model()->index(0, 0)).center());
    QApplication::processEvents();
    ASSERT_TRUE(std::filesystem::exists(target1 + "/a.jpg"));
    // After the copy the window hands the focus back to the file list, which is why Down reaches
    // it.
    EXPECT_EQ(QApplication::focusWidget(), window.FileListBox1);

    PressKey(Qt::Key_Down);
    EXPECT_EQ(window.FileListBox1->ItemIndex(), 1);
    EXPECT_EQ(window.PMultiImage1->ImageName(), pics + "/b.jpg");
    EXPECT_EQ(grid.Row(), 0);
    EXPECT_FALSE(std::filesystem::exists(target3 + "/a.jpg")) << "Down copied the photo again";
    EXPECT_TRUE(messages.empty());
}

TEST_F(MainFormTest, BusyStateFollowsTheProgressHook)
{
    Create();
    ASSERT_TRUE(ImageLibProgress);
    // Each step gives whether the application is terminated, the percent reported, and the return
    // value, gauge position and busy state that must follow.
    const struct
    {
        bool terminated;
        int16_t percent;
        bool result;
        int gauge;
        bool busy;
    } steps[] = {
        {false, 0, true, 0, true},      {false, 40, true, 40, true},    {false, 140, true, 40, true},
        {false, 100, true, 100, false}, {false, 100, true, 100, false}, {false, 30, true, 30, true},
        {true, 60, false, 30, true},    {true, 100, false, 30, true},
    };
    for (const auto &s : steps) {
        // Terminate stays in effect for the remaining steps; SetUp clears it for the next test.
        if (s.terminated)
            TApplication::Terminate();
        EXPECT_EQ(ImageLibProgress(s.percent), s.result) << s.percent;
        EXPECT_EQ(form->Gauge1->Progress(), s.gauge) << s.percent;
        EXPECT_EQ(form->Gauge1->isVisible(), s.busy) << s.percent;
        // All five controls are disabled while busy and enabled when idle.
        for (QWidget *control :
             std::initializer_list<QWidget *>{form->DriveComboBox1, form->DirectoryListBox1,
                                              form->FileListBox1, form->StringGrid1, form->Delete})
            EXPECT_EQ(control->isEnabled(), !s.busy) << s.percent;
        EXPECT_EQ(TApplication::ScreenCursor(), s.busy ? TApplication::crHourGlass : TApplication::crDefault);
    }

    // A load that stopped part-way ends the busy state through the end-of-load hook.
    ASSERT_TRUE(ImageLibLoadEnded);
    // Clears the busy state the terminated steps left behind.
    ImageLibLoadEnded();
    EXPECT_FALSE(form->Gauge1->isVisible());
    EXPECT_TRUE(form->FileListBox1->isEnabled());
    EXPECT_EQ(TApplication::ScreenCursor(), TApplication::crDefault);
}

TEST_F(MainFormTest, TruncatedImageDoesNotLeaveTheWindowBusy)
{
    SaveJpeg("cut.jpg", 800, 600);
    std::string bytes = readFile(pics + "/cut.jpg");
    // Only the first third is kept, so the decode stops part-way through the data.
    writeFile(pics + "/cut.jpg", bytes.substr(0, bytes.size() / 3));
    writeFile(iniPath, "[Other]\nCurrent Directory=" + pics + "\n");
    Create();
    form->FileListBox1->SetItemIndex(0);
    form->FileListBox1Change();
    EXPECT_FALSE(form->Gauge1->isVisible());
    EXPECT_TRUE(form->FileListBox1->isEnabled());
    EXPECT_TRUE(form->Delete->isEnabled());
    EXPECT_EQ(TApplication::ScreenCursor(), TApplication::crDefault);
}

TEST_F(MainFormTest, ClosingDuringAReadStopsItAndTheProgramEnds)
{
    // A large progressive picture of varied pixels makes a read with many progress reports.
    QImage image(1600, 1200, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb(x % 256, y % 256, (x * y) % 256));
    QImageWriter writer(QString::fromStdString(pics + "/slow.jpg"), "jpeg");
    writer.setProgressiveScanWrite(true);
    ASSERT_TRUE(writer.write(image));
    writeFile(iniPath, "[Other]\nCurrent Directory=" + pics + "\n");
    Create();

    // The close waits in the queue; the read dispatches it while it runs.
    QTimer::singleShot(0, form.get(), [this] { form->close(); });
    form->FileListBox1->SetItemIndex(0);
    form->FileListBox1Change();
    // The close ended the program and stopped the load, yet the window ends idle and the settings
    // are written.
    EXPECT_TRUE(TApplication::Terminated());
    EXPECT_TRUE(form->isHidden());
    EXPECT_FALSE(form->PMultiImage1->LastLoadSucceeded());
    EXPECT_TRUE(form->Gauge1->isHidden());
    EXPECT_TRUE(form->FileListBox1->isEnabled());
    EXPECT_EQ(TApplication::ScreenCursor(), TApplication::crDefault);
    EXPECT_NE(readFile(iniPath).find("Current Directory=" + pics + "\n"), std::string::npos);
    EXPECT_TRUE(messages.empty());
}

TEST_F(MainFormTest, FirstRunWritesEveryKeyInWritingOrder)
{
    // No settings file exists, so every value is a default: the home directory, position 100,100
    // and the target names None.
    Create();
    EXPECT_EQ(form->DirectoryListBox1->Directory(), home);
    EXPECT_EQ(form->pos(), QPoint(100, 100));
    EXPECT_EQ(form->StringGrid1->Cells(1, 1), "None");
    ASSERT_TRUE(form->close());
    EXPECT_TRUE(TApplication::Terminated());
    // An exact comparison fixes both the defaults and the order of sections and keys.
    EXPECT_EQ(readFile(iniPath),
              "[Screen Position]\nTop=100\nLeft=100\n"
              "[Options]\nDelete On Convert=0\nShow Statistics=0\nExtended File Formats=0\n"
              "Use Targets=0\nAll Image Formats=0\nDelete To Trash=1\nKeep Companions=1\n"
              "[Other]\nCurrent Directory=" +
                  home +
                  "\n"
                  "[Targets]\nMove Files=0\n"
                  "Target 1 Name=None\nTarget 1 Directory=Undefined\n"
                  "Target 2 Name=None\nTarget 2 Directory=Undefined\n"
                  "Target 3 Name=None\nTarget 3 Directory=Undefined\n"
                  "Target 4 Name=None\nTarget 4 Directory=Undefined\n"
                  "[Statistics]\nTotal Files Deleted=0\nTotal Space Deleted=0\n"
                  "Total Files Transfered=0\nTotal Space Transfered=0\n"
                  "[Large View]\nLeft=0\nTop=0\nWidth=0\nHeight=0\nFull Screen=0\nOpen=0\n");
}

TEST_F(MainFormTest, StoredValuesComeBackAndGoOutAgain)
{
    // Top is hex 0x78, 120, and Left is $50, 80; Use Targets=2 reads as on; 70000 deleted files
    // come back as 4464, which is 70000 - 65536; pics/./ becomes pics.
    writeFile(iniPath,
              "[Screen Position]\nTop=0x78\nLeft=$50\n[Options]\nDelete On Convert=1\n"
              "Show Statistics=1\nUse Targets=2\n[Targets]\nMove Files=1\nTarget 2 Name=\n"
              "Target 3 Name=C\nTarget 3 Directory=/sorted/c\n[Statistics]\nTotal Files Deleted=70000\n"
              "Total Space Deleted=0.5\n[Other]\nCurrent Directory=" +
                  pics + "/./\n");
    Create();
    EXPECT_EQ(form->pos(), QPoint(80, 120));
    EXPECT_TRUE(form->Deleteonconvert1->isChecked());
    EXPECT_TRUE(form->UseTargets1->isChecked());
    EXPECT_EQ(ClientHeight(), 311);
    // Target 2's empty name stays empty rather than falling back to None.
    EXPECT_EQ(form->StringGrid1->Cells(1, 0), "");
    EXPECT_EQ(form->StringGrid1->Cells(0, 1), "C");
    EXPECT_EQ(form->Targets().Directory(3), "/sorted/c");
    EXPECT_TRUE(form->Targets().MoveFiles);
    EXPECT_EQ(form->Statistics().TotalFilesDeleted, 4464);
    EXPECT_EQ(form->DirectoryListBox1->Directory(), pics);
    EXPECT_EQ(form->DriveComboBox1->Drive(), form->DirectoryListBox1->Drive());

    // Activation runs once per run: a later activation leaves the directory alone.
    form->DirectoryListBox1->SetDirectory(home);
    form->FormActivate();
    EXPECT_EQ(form->DirectoryListBox1->Directory(), home);

    // The list was moved to home, so close writes home as the current directory, and Use Targets
    // is written as 1.
    ASSERT_TRUE(form->close());
    const std::string text = readFile(iniPath);
    for (const char *line :
         {"Top=120\n", "Left=80\n", "Use Targets=1\n", "Total Files Deleted=4464\n",
          "Total Space Deleted=0.5\n", "Target 2 Name=\n", "Target 3 Directory=/sorted/c\n"})
        EXPECT_NE(text.find(line), std::string::npos) << line;
    EXPECT_NE(text.find("Current Directory=" + home + "\n"), std::string::npos);
}

TEST_F(MainFormTest, RefusedWriteKeepsTheWindowOpenAndClosingAgainWritesAll)
{
    Create();
    // rmdir succeeds only because nothing has been written there yet; a plain file with the
    // directory's name makes the settings write fail.
    ASSERT_EQ(::rmdir((config + "/dralvo").c_str()), 0);
    writeFile(config + "/dralvo", "in the way");
    // A refused write keeps the window open and the program running, with one message.
    EXPECT_FALSE(form->close());
    EXPECT_TRUE(form->isVisible());
    EXPECT_FALSE(TApplication::Terminated());
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "Unable to write to DRAL16.INI");

    // With the blocker gone, the second close creates the directory and writes every key, defaults
    // included.
    ASSERT_EQ(::unlink((config + "/dralvo").c_str()), 0);
    EXPECT_TRUE(form->close());
    EXPECT_TRUE(TApplication::Terminated());
    const std::string text = readFile(iniPath);
    EXPECT_NE(text.find("Top=100\n"), std::string::npos);
    EXPECT_NE(text.find("Target 4 Directory=Undefined\n"), std::string::npos);
}

TEST_F(MainFormTest, UnconvertibleTotalIsReportedAndNotOverwritten)
{
    // 2.25MB is no floating point value; it is reported once, and the other keys are still read.
    writeFile(iniPath,
              "[Statistics]\nTotal Files Deleted=7\nTotal Space Deleted=2.25MB\n"
              "Total Space Transfered=1.5\n[Options]\nShow Statistics=1\n[Targets]\nTarget 1 Name=A\n");
    Create();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "'2.25MB' is not a valid floating point value");
    // The rest was still read.
    EXPECT_EQ(ClientHeight(), 311);
    EXPECT_EQ(form->StringGrid1->Cells(0, 0), "A");
    EXPECT_EQ(form->Statistics().TotalFilesDeleted, 7);

    ASSERT_TRUE(form->close());
    const std::string text = readFile(iniPath);
    // On close the unreadable total keeps its stored text instead of being overwritten with a
    // converted value.
    for (const char *line : {"Total Space Deleted=2.25MB\n", "Total Space Transfered=1.5\n",
                             "Total Files Deleted=7\n", "Show Statistics=1\n", "Target 1 Name=A\n"})
        EXPECT_NE(text.find(line), std::string::npos) << line;
}

// Help, Contents hands the page beside the program to the desktop's opener; a missing page, an opener that
// cannot open it, and no opener at all each give a message that names the page.
TEST_F(MainFormTest, HelpContentsOpensThePageOrSaysWhyNot)
{
    Create();
    // The bin directory is the only entry on PATH, so the fake xdg-open or no opener at all is
    // what the help command finds.
    const std::string bin = tmp.path().toStdString() + "/bin";
    ASSERT_EQ(::mkdir(bin.c_str(), 0755), 0);
    // The desktop's opener, as xdg-open answers: 0 when a program showed the page, 3 when none can.
    const auto installOpener = [&](int exitCode) {
        // The script writes its argument to the opened file and exits with the given code.
        writeFile(bin + "/xdg-open", "#!/bin/sh\nprintf '%s' \"$1\" > '" + bin + "/opened'\nexit " +
                                         std::to_string(exitCode) + "\n");
        ASSERT_EQ(::chmod((bin + "/xdg-open").c_str(), 0755), 0);
        ::unlink((bin + "/opened").c_str());
    };
    const testsupport::TScopedEnv path("PATH", bin);
    const std::string page = home + "/dralvo16.html";
    TApplication::SetHelpFile(page);

    // The page does not exist yet, so the message comes before any opener runs.
    form->Contents1Click();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "The help file " + page + " was not found.");
    messages.clear();

    writeFile(page, "<html></html>");
    installOpener(0);
    form->Contents1Click();
    // The opener runs in the background, so the test waits for its record of the page.
    EXPECT_TRUE(QTest::qWaitFor([&] { return readFile(bin + "/opened") == page; }, 10000));

    // Exit code 3 means no program could show the page; the opened file still proves the opener
    // ran with the page.
    installOpener(3);
    form->Contents1Click();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !messages.empty(); }, 10000));
    ASSERT_EQ(messages.size(), 1u) << "the opener that showed the page was taken for a failure";
    EXPECT_EQ(messages[0], "No program is set up to show the help file " + page);
    EXPECT_EQ(readFile(bin + "/opened"), page);

    ::unlink((bin + "/xdg-open").c_str());
    messages.clear();
    // With no xdg-open on PATH the message is the same as for an opener that could not show the
    // page.
    form->Contents1Click();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !messages.empty(); }, 10000));
    EXPECT_EQ(messages, std::vector<std::string>{"No program is set up to show the help file " + page});
}

} // namespace
