// Reading ahead on real files: pictures kept by file and size, served to views of two sizes, never for a
// changed file, bounded, and dropped when the reader jumps elsewhere; a view takes a read ahead over.
#include "preview/PreviewCache.h"

#include <cstdio>
#include <filesystem>
#include <vector>

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

#include "preview/ImageLibProgress.h"
#include "preview/TPMultiImage.h"

namespace {

class PreviewCacheTest : public ::testing::Test
{
  protected:
    std::string Save(const std::string &name, int width, int height, int seed = 0)
    {
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(QColor(seed % 256, 100, 200));
        const std::string path = dir.path().toStdString() + "/" + name;
        EXPECT_TRUE(image.save(QString::fromStdString(path), nullptr, 90));
        return path;
    }

    static void Settle(PreviewCache &cache)
    {
        QElapsedTimer timer;
        timer.start();
        while (cache.PendingCount() > 0 && timer.elapsed() < 20000)
            QTest::qWait(2);
        ASSERT_EQ(cache.PendingCount(), 0);
    }

    QTemporaryDir dir;
};

TEST_F(PreviewCacheTest, ServesEachSizeOnlyForTheUnchangedFile)
{
    const std::string photo = Save("photo.jpg", 1200, 800);
    PreviewCache cache;
    const QSize small(150, 150), large(600, 600);
    cache.ReadAhead({photo}, small);
    cache.ReadAhead({photo}, large);
    Settle(cache);

    for (const QSize target : {small, large}) {
        const std::optional<ImageLoad> ready = cache.Ready(photo, target);
        ASSERT_TRUE(ready) << target.width();
        EXPECT_EQ(ready->kind, LoadKind::Completed);
        EXPECT_EQ(ready->picture.width(), target.width());
        EXPECT_EQ(ready->header.width, 1200);
        EXPECT_EQ(ready->fileSize, static_cast<int64_t>(std::filesystem::file_size(photo)));
    }
    EXPECT_FALSE(cache.Ready(photo, QSize(151, 151)));

    // The same file under another name is still the file that was read; a rewritten one is not.
    const std::string renamed = dir.path().toStdString() + "/renamed.jpg";
    std::filesystem::rename(photo, renamed);
    EXPECT_TRUE(cache.Ready(renamed, small));
    Save("renamed.jpg", 1200, 800, 7);
    EXPECT_FALSE(cache.Ready(renamed, small));
    std::filesystem::remove(renamed);
    EXPECT_FALSE(cache.Ready(renamed, small));
}

TEST_F(PreviewCacheTest, BoundedAndCancelledOnAJump)
{
    std::vector<std::string> photos;
    for (int i = 0; i < 8; ++i)
        photos.push_back(Save("p" + std::to_string(i) + ".png", 300, 200, i));
    PreviewCache cache(3, 1);
    const QSize target(100, 100);
    for (const std::string &photo : photos) {
        cache.ReadAhead({photo}, target);
        Settle(cache);
    }
    EXPECT_EQ(cache.ReadyCount(target), 3);
    EXPECT_TRUE(cache.Ready(photos[7], target));
    EXPECT_FALSE(cache.Ready(photos[0], target));

    // One worker: the first of three is read, the two queued behind it are dropped by the jump.
    std::vector<std::string> big;
    for (int i = 0; i < 3; ++i)
        big.push_back(Save("big" + std::to_string(i) + ".png", 2000, 1500, i));
    cache.ReadAhead(big, target);
    cache.ReadAhead({photos[1]}, target);
    Settle(cache);
    EXPECT_TRUE(cache.Ready(photos[1], target));
    EXPECT_FALSE(cache.Ready(big[1], target));
    EXPECT_FALSE(cache.Ready(big[2], target));
}

// A view given a cache shows a picture read ahead without a report, takes over a read ahead still running
// (its reports from there on reach the hook, ending in 100), and keeps what it read itself.
TEST_F(PreviewCacheTest, ViewTakesReadyAndRunningReads)
{
    const std::string first = Save("first.png", 400, 300, 1);
    const std::string second = Save("second.png", 3000, 2000, 2);
    const std::string third = Save("third.jpg", 640, 480, 3);
    PreviewCache cache;
    TPMultiImage view;
    view.resize(120, 120);
    view.SetPreviewCache(&cache);
    std::vector<int> reports;
    int loadEnded = 0;
    ImageLibProgress = [&reports](int16_t percent) {
        reports.push_back(percent);
        return true;
    };
    ImageLibLoadEnded = [&loadEnded] { ++loadEnded; };

    cache.ReadAhead({first}, view.LoadTarget());
    Settle(cache);
    view.SetImageName(first);
    EXPECT_TRUE(reports.empty());
    EXPECT_EQ(loadEnded, 1);
    EXPECT_TRUE(view.LastLoadSucceeded());
    EXPECT_EQ(view.ImageWidth(), 400);
    EXPECT_EQ(view.Picture().width(), 120);

    cache.ReadAhead({second}, view.LoadTarget());
    view.SetImageName(second);
    EXPECT_TRUE(view.LastLoadSucceeded());
    EXPECT_EQ(view.ImageWidth(), 3000);
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports.back(), 100);
    EXPECT_TRUE(std::is_sorted(reports.begin(), reports.end()));
    Settle(cache);
    EXPECT_TRUE(cache.Ready(second, view.LoadTarget()));

    view.SetImageName(third);
    EXPECT_TRUE(cache.Ready(third, view.LoadTarget()));
    ImageLibProgress = nullptr;
    ImageLibLoadEnded = nullptr;
}

} // namespace
