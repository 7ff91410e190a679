// Run with QT_SCALE_FACTOR=2: a view decodes at its size in device pixels.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QTemporaryDir>

#include "preview/ImageFixtures.h"
#include "preview/ImageLibProgress.h"
#include "preview/TPMultiImage.h"

// The expected size below doubles the view's 185 logical pixels, so this check means nothing at
// any other device pixel ratio.
TEST(HighDensityTest, PreviewDecodesAtDevicePixels)
{
    ASSERT_EQ(qApp->devicePixelRatio(), 2.0);
    QTemporaryDir dir;
    ImageLibProgress = nullptr;
    TPMultiImage view;
    view.resize(185, 185);
    for (const char *name : {"big.jpg", "big.png", "big.webp", "big.heic"}) {
        const std::string path =
            MakeImage(dir.path().toStdString(), name, "-size 1200x900 gradient:red-blue");
        view.SetImageName(path);
        ASSERT_TRUE(view.LastLoadSucceeded()) << name;
        // 185 logical pixels at ratio 2 are 370 device pixels; 1200x900 fitted into 370x370 gives
        // 370 by 900 * 370 / 1200 = 277.5, checked as 278.
        EXPECT_EQ(view.Picture().size(), QSize(370, 278)) << name;
    }
}
