/*
 * Tests how TPMultiImage keeps and paints its picture. SetPicture must keep its own copy of the
 * image, apart from the caller's. The picture must be painted inside StretchRect with the
 * background colour around it. Text must appear at its set place, with a black shadow that can be
 * turned on. Render paints the view over magenta, so any pixel the view leaves unpainted can be
 * told apart from the background colour.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "preview/TPMultiImage.h"

namespace {

QImage Render(TPMultiImage &view)
{
    QImage out(view.size(), QImage::Format_ARGB32);
    out.fill(Qt::magenta);
    view.render(&out);
    return out;
}

QImage Filled(int w, int h, QColor color)
{
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(color);
    return image;
}

TEST(ImageViewTest, PictureIsAnIndependentCopyAndKeepsValues)
{
    TPMultiImage view;
    QImage source = Filled(10, 10, Qt::red);
    view.SetPicture(source);
    source.fill(Qt::green);
    EXPECT_EQ(view.Picture().pixelColor(5, 5), QColor(Qt::red));

    TPMultiImage other;
    other.SetPicture(view.Picture());
    view.SetPicture(Filled(10, 10, Qt::blue));
    EXPECT_EQ(other.Picture().pixelColor(5, 5), QColor(Qt::red));
    // A picture set directly leaves the reported width, height and file size at zero.
    EXPECT_EQ(other.ImageWidth(), 0);
    EXPECT_EQ(other.ImageHeight(), 0);
    EXPECT_EQ(other.ImageFileSize(), 0);
}

struct GeometryCase
{
    const char *name;
    QSize picture;
    QSize client;
    // Stretched rectangle in client coordinates; name becomes the test-name suffix.
    QRect expected;
};

class StretchGeometryTest : public ::testing::TestWithParam<GeometryCase>
{
};

TEST_P(StretchGeometryTest, PaintsPictureInStretchRectAndBackgroundElsewhere)
{
    const GeometryCase &c = GetParam();
    EXPECT_EQ(TPMultiImage::StretchRect(c.picture, c.client), c.expected);

    TPMultiImage view;
    view.resize(c.client);
    view.SetBackgroundColor(Qt::blue);
    view.SetPicture(Filled(c.picture.width(), c.picture.height(), Qt::red));
    const QImage out = Render(view);
    // Clips to the client because a rectangle may start outside it: TallInNarrowView's
    // (-5,0,50,100) clipped to 40x100 becomes (0,0,40,100).
    const QRect r = c.expected.intersected(QRect(QPoint(0, 0), c.client));
    EXPECT_EQ(out.pixelColor(r.center()), QColor(Qt::red));
    EXPECT_EQ(out.pixelColor(r.topLeft()), QColor(Qt::red));
    EXPECT_EQ(out.pixelColor(r.bottomRight()), QColor(Qt::red));
    // Background is checked only beside edges that leave a margin inside the client.
    if (r.left() > 0) {
        EXPECT_EQ(out.pixelColor(r.left() - 1, r.center().y()), QColor(Qt::blue));
    }
    if (r.top() > 0) {
        EXPECT_EQ(out.pixelColor(r.center().x(), r.top() - 1), QColor(Qt::blue));
    }
    if (r.bottom() < c.client.height() - 1) {
        EXPECT_EQ(out.pixelColor(r.center().x(), r.bottom() + 1), QColor(Qt::blue));
    }
}

// Tall and square pictures fill the height and are centred across: 50x100 in 200x100 gives
// x=(200-50)/2=75. Wide ones fill the width: 3x2 in 100x100 gives height 66.7, rounded to 67, and
// top 16.5, rounded to 17.
INSTANTIATE_TEST_SUITE_P(
    Geometry, StretchGeometryTest,
    ::testing::Values(GeometryCase{"TallFillsHeight", {50, 100}, {200, 100}, {75, 0, 50, 100}},
                      GeometryCase{"WideFillsWidth", {100, 20}, {200, 100}, {0, 30, 200, 40}},
                      GeometryCase{"SquareCountsAsTall", {30, 30}, {90, 60}, {15, 0, 60, 60}},
                      GeometryCase{"RoundsToNearest", {3, 2}, {100, 100}, {0, 17, 100, 67}},
                      GeometryCase{"TallInNarrowView", {100, 200}, {40, 100}, {-5, 0, 50, 100}}),
    [](const auto &info) { return std::string(info.param.name); });

// Empty if the colour is absent; otherwise the smallest box around every matching pixel.
QRect BoundsOf(const QImage &image, QColor color)
{
    QRect bounds;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y) == color)
                bounds |= QRect(x, y, 1, 1);
    return bounds;
}

TEST(ImageViewTest, TextIsDrawnAtItsPlaceAfterABlackShadowTwoPixelsOff)
{
    TPMultiImage view;
    view.resize(200, 100);
    QFont font = view.font();
    font.setPixelSize(30);
    // Without antialiasing every glyph pixel is exactly the text colour, so BoundsOf measures the
    // text precisely.
    font.setStyleStrategy(QFont::NoAntialias);
    view.setFont(font);
    view.SetBackgroundColor(Qt::blue);
    view.SetText("Hi 42");
    view.SetTextLeft(20);
    view.SetTextTop(10);
    view.SetTextColor(Qt::white);

    view.SetTextShadow(false);
    const QRect text = BoundsOf(Render(view), Qt::white);
    ASSERT_FALSE(text.isEmpty());
    EXPECT_GE(text.left(), 20);
    EXPECT_GE(text.top(), 10);

    // With the text in the background colour only the shadow shows.
    view.SetTextShadow(true);
    view.SetTextColor(Qt::blue);
    EXPECT_EQ(BoundsOf(Render(view), Qt::black), text.translated(2, 2));

    // Both together: the text is drawn over its shadow and the shadow peeks out 2 right and 2 down.
    view.SetTextColor(Qt::white);
    const QImage both = Render(view);
    EXPECT_EQ(BoundsOf(both, Qt::white), text);
    // The white text covers the shadow's top-left part, so only its bottom-right corner can be
    // compared.
    EXPECT_EQ(BoundsOf(both, Qt::black).bottomRight(), text.bottomRight() + QPoint(2, 2));
}

} // namespace
