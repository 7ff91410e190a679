#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cstdint>
#include <string>

#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QTemporaryDir>

#include "forms/Dral161e.h"
#include "forms/Dral163e.h"
#include "forms/toolkit/TDriveComboBox.h"
#include "forms/toolkit/TLabelEffect.h"
#include "settings/DecimalSeparator.h"
#include "support/ScopedRestore.h"
#include "DialogAnswer.h"

namespace {

constexpr int64_t MB = 1048576;

const QColor Red(255, 0, 0);

QColor TextColor(const QLabel *label)
{
    return label->palette().color(QPalette::WindowText);
}

QColor WindowText()
{
    return QGuiApplication::palette().color(QPalette::WindowText);
}

class AboutBoxTest : public ::testing::Test
{
  protected:
    void SetUp() override { AboutBox = &Box; }
    void TearDown() override { AboutBox = nullptr; }

    // Runs About1Click, closing the box with its OK button once it is shown.
    void ShowAbout()
    {
        AnswerWhenShown(&Box, [this] {
            shownWhileOpen_ = Box.isVisible();
            Box.BitBtn1->click();
        });
        Main.About1Click();
        ASSERT_TRUE(shownWhileOpen_);
        shownWhileOpen_ = false;
    }

    // The label's text with "{sep}" replaced by the system's decimal separator.
    static QString WithSep(const char *text)
    {
        return QString::fromLatin1(text).replace(QStringLiteral("{sep}"),
                                                 QChar::fromLatin1(SystemDecimalSeparator()));
    }

    WorkingDirectoryGuard Cwd;
    TMainForm Main;
    TAboutBox Box{&Main};

  private:
    bool shownWhileOpen_ = false;
};

struct TotalsCase
{
    int16_t FilesDeleted;
    long double MBDeleted;
    int16_t FilesTransfered;
    long double MBTransfered;
    const char *Label5;
    const char *Label6;
    const char *Label7;
    const char *Label8;
};

const TotalsCase TotalsCases[] = {
    {0, 0, 0, 0, "Files deleted: 0", "MB deleted  : 0 MB", "Files transfered: 0", "MB transfered  : 0 MB"},
    {1, 0.5L, 2, 12.3456789L, "Files deleted: 1", "MB deleted  : 0{sep}5 MB", "Files transfered: 2",
     "MB transfered  : 12{sep}345 MB"},
    {32767, 1234.56789L, 345, 0.5L, "Files deleted: 32767", "MB deleted  : 1234{sep}5 MB",
     "Files transfered: 345", "MB transfered  : 0{sep}5 MB"},
    {7, 12.3456789L, 8, 1234.56789L, "Files deleted: 7", "MB deleted  : 12{sep}345 MB", "Files transfered: 8",
     "MB transfered  : 1234{sep}5 MB"},
};

// Every showing writes the totals afresh: the same box shows each row of the table in turn.
TEST_F(AboutBoxTest, LabelsShowTheTotals)
{
    for (const TotalsCase &c : TotalsCases) {
        TSortStatistics &stats = Main.Statistics();
        stats.TotalFilesDeleted = c.FilesDeleted;
        stats.TotalSpaceDeleted = Real48::FromExtended(c.MBDeleted);
        stats.TotalFilesTransfered = c.FilesTransfered;
        stats.TotalSpaceTransfered = Real48::FromExtended(c.MBTransfered);
        ShowAbout();
        EXPECT_EQ(Box.Label5->text(), WithSep(c.Label5));
        EXPECT_EQ(Box.Label6->text(), WithSep(c.Label6));
        EXPECT_EQ(Box.Label7->text(), WithSep(c.Label7));
        EXPECT_EQ(Box.Label8->text(), WithSep(c.Label8));
    }
    // A deletion between two showings shows in the second.
    Main.Statistics().RecordDeletion(3 * MB);
    ShowAbout();
    EXPECT_EQ(Box.Label5->text(), QStringLiteral("Files deleted: 8"));
    EXPECT_EQ(Box.Label6->text(), WithSep("MB deleted  : 15{sep}345 MB"));
}

struct FreeSpaceCase
{
    int64_t FreeBytes;
    const char *Megabytes;
    bool Red;
};

// Around the 11 MB line, the system's "cannot tell" and a count beyond 32 bits; shown one after the other
// in the same box, so the colour must be set anew each time.
const FreeSpaceCase FreeSpaceCases[] = {
    {11 * MB - 1, "10", true},       {11 * MB, "11", false}, {-1, "0", true},
    {42 * MB + MB - 1, "42", false}, {0, "0", true},         {int64_t{5} << 40, "5242880", false},
    {10 * MB, "10", true},
};

TEST_F(AboutBoxTest, FreeSpaceLabelAndItsColour)
{
    const QString drive = QString::fromLocal8Bit(Main.DriveComboBox1->Drive());
    for (const FreeSpaceCase &c : FreeSpaceCases) {
        std::string askedFor;
        const testsupport::TScopedHook diskFree(AboutBoxDiskFree, [&](const std::string &path) {
            askedFor = path;
            return c.FreeBytes;
        });
        ShowAbout();
        EXPECT_EQ(askedFor, ".");
        EXPECT_EQ(Box.Label1->text(),
                  QStringLiteral("Drive ") + drive + QStringLiteral(": free space: ") + c.Megabytes + " MB");
        EXPECT_EQ(TextColor(Box.Label1), c.Red ? Red : WindowText()) << c.FreeBytes;
    }
}

// The real path: statvfs of the working directory's file system. In a private mount namespace a tmpfs of
// 11 MB gives exactly 11, and one page written into it 10 in red.
TEST_F(AboutBoxTest, FreeSpaceOfASmallTmpfs)
{
    QTemporaryDir mountPoint;
    ASSERT_TRUE(mountPoint.isValid());
    const std::string path = mountPoint.path().toStdString();
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("tmpfs", path.c_str(), "tmpfs", 0, "size=11m") != 0)
        GTEST_SKIP() << "no private mount namespace here; the real file system is tested below";

    ASSERT_EQ(::chdir(path.c_str()), 0);
    ShowAbout();
    EXPECT_TRUE(Box.Label1->text().endsWith(QStringLiteral(": free space: 11 MB")))
        << Box.Label1->text().toStdString();
    EXPECT_EQ(TextColor(Box.Label1), WindowText());

    const int fd = ::open("page", O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(fd, 0);
    const std::string page(4096, 'x');
    ASSERT_EQ(::write(fd, page.data(), page.size()), static_cast<ssize_t>(page.size()));
    ::close(fd);
    ShowAbout();
    EXPECT_TRUE(Box.Label1->text().endsWith(QStringLiteral(": free space: 10 MB")))
        << Box.Label1->text().toStdString();
    EXPECT_EQ(TextColor(Box.Label1), Red);

    ASSERT_EQ(::chdir("/"), 0);
    EXPECT_EQ(::umount(path.c_str()), 0);
}

// The real file system the tests run on: the figure lies between two readings taken around the showing
// (other programs may write meanwhile).
TEST_F(AboutBoxTest, FreeSpaceOfTheWorkingDirectory)
{
    const auto freeMB = [] {
        struct statvfs vfs
        {
        };
        return ::statvfs(".", &vfs) == 0 ? static_cast<int64_t>(vfs.f_bavail) * vfs.f_frsize / MB : -1;
    };
    const int64_t before = freeMB();
    ShowAbout();
    const int64_t after = freeMB();
    ASSERT_GE(before, 0);
    const QString text = Box.Label1->text();
    const QString prefix = QStringLiteral("Drive ") + QString::fromLocal8Bit(Main.DriveComboBox1->Drive()) +
                           QStringLiteral(": free space: ");
    ASSERT_TRUE(text.startsWith(prefix) && text.endsWith(QStringLiteral(" MB"))) << text.toStdString();
    const int64_t shown = text.mid(prefix.size()).chopped(3).toLongLong();
    EXPECT_GE(shown, std::min(before, after));
    EXPECT_LE(shown, std::max(before, after));
    EXPECT_EQ(TextColor(Box.Label1), shown < 11 ? Red : WindowText());
}

// The caption is drawn in its colour with an aqua highlight and a shadow below and to the right.
TEST_F(AboutBoxTest, LabelEffectDrawsCaptionHighlightAndShadow)
{
    TLabelEffect *effect = Box.LabelEffect1;
    EXPECT_EQ(effect->Caption(), QStringLiteral("Dralvo 1.24e (16 bit)"));
    EXPECT_EQ(effect->Depth(), 2);
    const QImage image = effect->grab().toImage();
    bool blue = false, aqua = false, shadow = false;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            blue = blue || pixel == QColor(Qt::blue);
            aqua = aqua || pixel == QColor(Qt::cyan);
            shadow = shadow || pixel == effect->ShadowColor();
        }
    EXPECT_TRUE(blue && aqua && shadow);
}

} // namespace
