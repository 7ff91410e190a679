// The zoomable view: fitting never enlarges, zoom about the pointer keeps the photo point under it, the
// pan never shows an empty border, and the view asks for a sharper picture only when it needs one.
#include "preview/ZoomView.h"

#include <gtest/gtest.h>

#include <QTest>

namespace {

TEST(ZoomViewTest, FitSizeScalesDownOnly)
{
    const struct
    {
        QSize full, area, fitted;
    } cases[] = {
        {{6000, 4000}, {1920, 1080}, {1620, 1080}}, {{6000, 4000}, {900, 900}, {900, 600}},
        {{4000, 6000}, {900, 900}, {600, 900}},     {{640, 480}, {1920, 1080}, {640, 480}},
        {{10000, 10}, {100, 100}, {100, 1}},        {{0, 0}, {100, 100}, {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ZoomView::FitSize(c.full, c.area), c.fitted) << c.full.width() << "x" << c.full.height();
}

class ZoomViewWidgetTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        view.resize(600, 400);
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
        ratio = view.devicePixelRatioF();
        view.SetPhoto(QSize(3000, 2000));
    }
    // The photo point under a widget point.
    QPointF PhotoPoint(QPointF at) const { return (at - view.Origin()) * ratio / view.Zoom(); }

    ZoomView view;
    double ratio = 1.0;
};

TEST_F(ZoomViewWidgetTest, ToggleAndWheelKeepThePointUnderThePointer)
{
    EXPECT_TRUE(view.Fitted());
    EXPECT_NEAR(view.Zoom(), 600 * ratio / 3000, 1e-9);
    for (const QPointF at : {QPointF(150, 120), QPointF(450, 300)}) {
        const QPointF before = PhotoPoint(at);
        view.ToggleZoom(at);
        EXPECT_FALSE(view.Fitted());
        EXPECT_DOUBLE_EQ(view.Zoom(), 1.0);
        EXPECT_NEAR(PhotoPoint(at).x(), before.x(), 0.5);
        EXPECT_NEAR(PhotoPoint(at).y(), before.y(), 0.5);
        view.ToggleZoom(at);
        EXPECT_TRUE(view.Fitted());
    }
    // Wheel steps about a point, then back down to the fitted zoom and no further.
    const QPointF at(200, 100);
    const QPointF before = PhotoPoint(at);
    view.ZoomBy(2.0, at);
    EXPECT_NEAR(PhotoPoint(at).x(), before.x(), 0.5);
    EXPECT_NEAR(PhotoPoint(at).y(), before.y(), 0.5);
    view.ZoomBy(0.1, at);
    EXPECT_TRUE(view.Fitted());
    view.ZoomBy(1000, at);
    EXPECT_DOUBLE_EQ(view.Zoom(), ZoomView::kMaxZoom);
}

TEST_F(ZoomViewWidgetTest, PanStopsAtTheEdgesAndAClickToggles)
{
    view.ToggleZoom(QPointF(0, 0));
    EXPECT_EQ(view.Origin(), QPointF(0, 0));
    view.PanBy(QPointF(50, 50));
    EXPECT_EQ(view.Origin(), QPointF(0, 0));
    view.PanBy(QPointF(-100000, -100000));
    EXPECT_NEAR(view.Origin().x(), 600 - 3000 / ratio, 1e-9);
    EXPECT_NEAR(view.Origin().y(), 400 - 2000 / ratio, 1e-9);
    // A drag pans and does not toggle; a click toggles.
    QTest::mousePress(&view, Qt::LeftButton, {}, QPoint(300, 200));
    QTest::mouseMove(&view, QPoint(340, 230));
    QTest::mouseRelease(&view, Qt::LeftButton, {}, QPoint(340, 230));
    EXPECT_FALSE(view.Fitted());
    QTest::mouseClick(&view, Qt::LeftButton, {}, QPoint(300, 200));
    EXPECT_TRUE(view.Fitted());
}

TEST_F(ZoomViewWidgetTest, AsksForASharperPictureOnlyWhenNeeded)
{
    const QSize fitted = view.FittedSize();
    EXPECT_TRUE(view.NeedsSharperPicture());
    view.SetPicture(QImage(150, 100, QImage::Format_ARGB32)); // a stand-in
    EXPECT_TRUE(view.NeedsSharperPicture());
    EXPECT_EQ(view.ShownPicture().width(), 150);
    view.SetPicture(QImage(fitted, QImage::Format_ARGB32));
    EXPECT_FALSE(view.NeedsSharperPicture());
    view.ToggleZoom(QPointF(10, 10));
    EXPECT_EQ(view.NeededPictureSize(), QSize(3000, 2000));
    EXPECT_TRUE(view.NeedsSharperPicture());
    view.SetPicture(QImage(3000, 2000, QImage::Format_ARGB32));
    EXPECT_FALSE(view.NeedsSharperPicture());
    EXPECT_EQ(view.ShownPicture().width(), 3000);
    // Fitted again: the fitted picture is painted, not the full one scaled down.
    view.ToggleZoom(QPointF(10, 10));
    EXPECT_EQ(view.ShownPicture().size(), fitted);
    // A new photo drops both pictures.
    view.SetPhoto(QSize(800, 600));
    EXPECT_TRUE(view.ShownPicture().isNull());
}

} // namespace
