#include "forms/toolkit/TLabelEffect.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPainter>

namespace {

// The highlight is drawn one pixel up and left of the caption; the caption starts one pixel in so that
// the highlight is not cut off.
constexpr int HighlightOffset = 1;

} // namespace

TLabelEffect::TLabelEffect(const QString &caption, QWidget *parent) : QWidget(parent), caption_(caption)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setAutoFillBackground(false);
    autoSize();
}

void TLabelEffect::SetCaption(const QString &caption)
{
    caption_ = caption;
    autoSize();
}

void TLabelEffect::SetFontColor(const QColor &color)
{
    fontColor_ = color;
    update();
}

void TLabelEffect::SetHighlightColor(const QColor &color)
{
    highlightColor_ = color;
    update();
}

void TLabelEffect::SetShadowColor(const QColor &color)
{
    shadowColor_ = color;
    update();
}

void TLabelEffect::SetDepth(int depth)
{
    depth_ = depth < 0 ? 0 : depth;
    autoSize();
}

QSize TLabelEffect::sizeHint() const
{
    const QFontMetrics metrics(font());
    return {metrics.horizontalAdvance(caption_) + HighlightOffset + depth_,
            metrics.height() + HighlightOffset + depth_};
}

void TLabelEffect::autoSize()
{
    resize(sizeHint());
    update();
}

void TLabelEffect::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        autoSize();
}

void TLabelEffect::paintEvent(QPaintEvent * /*event*/)
{
    QPainter painter(this);
    painter.setFont(font());
    const int baseline = HighlightOffset + QFontMetrics(font()).ascent();
    const auto draw = [&](const QColor &color, int dx, int dy) {
        painter.setPen(color);
        painter.drawText(HighlightOffset + dx, baseline + dy, caption_);
    };
    // Back to front: the shadow, the highlight, the caption.
    for (int step = depth_; step >= 1; --step)
        draw(shadowColor_, step, step);
    draw(highlightColor_, -HighlightOffset, -HighlightOffset);
    draw(fontColor_, 0, 0);
}
